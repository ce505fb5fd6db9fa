#include "audio/output/pc_master_output.h"

#include <algorithm>
#include <cstring>

#include "audio/input/live_ring.h"

namespace sorvane {

std::optional<AudioDeviceInfo> PcMasterOutput::builtInOutputDevice(AudioBackend& backend) {
    for (const auto& d : backend.outputDevices())
        if (d.kind == AudioDeviceKind::builtIn) return AudioDeviceInfo{d.id, d.name, d.outputChannels, d.nominalRate};
    return std::nullopt;
}

bool PcMasterOutput::isBuiltIn(AudioBackend& backend, uint32_t id) {
    for (const auto& d : backend.outputDevices())
        if (d.id == id) return d.kind == AudioDeviceKind::builtIn;
    return false;
}

PcMasterOutput::PcMasterOutput(AudioDeviceInfo device, std::shared_ptr<LiveRing> ring)
    : device_(std::move(device)),
      ring_(std::move(ring)),
      scratchL_(new float[maxFrames]()),
      scratchR_(new float[maxFrames]()) {}

PcMasterOutput::~PcMasterOutput() { stop(); }

Result<std::unique_ptr<PcMasterOutput>, DeviceOutputError> PcMasterOutput::create(AudioBackend& backend,
                                                                                   const AudioDeviceInfo& device,
                                                                                   std::shared_ptr<LiveRing> ring,
                                                                                   double sampleRate) {
    if (!ring) return fail(DeviceOutputError{DeviceOutputError::Kind::coreAudio, "set RenderCallback", -1});
    std::unique_ptr<PcMasterOutput> out(new PcMasterOutput(device, ring));
    ring->setRatio(1.0);
    AudioStreamConfig config;
    config.deviceId = device.id;
    config.sampleRate = sampleRate;
    config.channels = std::max(device.outputChannels, 1);
    config.periodFrames = 256;
    config.callback = &PcMasterOutput::renderCallback;
    config.context = out.get();
    auto stream = backend.openOutput(config);
    if (!stream)
        return fail(DeviceOutputError{DeviceOutputError::Kind::coreAudio, stream.error().step, stream.error().status});
    out->stream_ = std::move(stream.value());
    return out;
}

Status<DeviceOutputError> PcMasterOutput::start() {
    ring_->restart();
    if (auto s = stream_->start(); !s)
        return fail(DeviceOutputError{DeviceOutputError::Kind::coreAudio, "AudioOutputUnitStart", s.error().status});
    return Ok{};
}

void PcMasterOutput::stop() {
    if (stream_) stream_->stop();
}

void PcMasterOutput::renderCallback(void* context, const AudioBufferRef* buffers, int bufferCount, int frames) {
    static_cast<PcMasterOutput*>(context)->render(buffers, bufferCount, frames);
}

void PcMasterOutput::render(const AudioBufferRef* buffers, int bufferCount, int frames) {
    if (!buffers || frames <= 0) return;
    float* scratch[2] = {scratchL_.get(), scratchR_.get()};
    for (int o = 0; o < frames; o += maxFrames) {
        const int n = std::min(maxFrames, frames - o);
        ring_->read(scratch, n);
        if (ring_->channels() == 1) std::memcpy(scratch[1], scratch[0], size_t(n) * sizeof(float));
        for (int b = 0; b < bufferCount; ++b) {
            float* data = buffers[b].data;
            if (!data) continue;
            // Never past the buffer's own size.
            const int room = int(buffers[b].byteSize / sizeof(float));
            const int count = std::clamp(room - o, 0, n);
            std::memcpy(data + o, b == 0 ? scratch[0] : scratch[1], size_t(count) * sizeof(float));
        }
    }
}

// ---- Rules -------------------------------------------------------------------------------------

const char* const PcMasterOutRules::units[34] = {
    "KDC-RR",   "KDC-RB",   "KDC-RX",    "KDC-RZ",   "KDC-SX",    "KDC-SX2",   "KDC-SB",          "KDC-SB2",
    "KDC-RZX",  "KDC-SX2 2IN2OUT", "KDC_RX 2IN2OUT", "KDC-WEGA4", "KXP-AERO", "KXP-RX", "KDC-SR", "KDC-ERGO",
    "KDC-WEGA3", "KDC-WEGA2", "KDC-WEGA", "KXP-R1",   "KXP-RX2",   "KXP-RR",    "KDC-1000",        "KDC-400",
    "KDC-800",  "KDC-FLX6", "KXP-RX3",   "KDC-FLX4", "KDC-FLX10", "KDC-REV5",  "OMBRA-DUO",       "KDC-GRV6",
    "KDC-FLX2", "KXP-AN"};

std::optional<int> PcMasterOutRules::unitIndex(const std::string& device) {
    std::string name = device;
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const char* prefix : {"HALVORN DJ ", "HALVORN ", "CASTELLANE "})
        if (name.rfind(prefix, 0) == 0) {
            name = name.substr(std::strlen(prefix));
            break;
        }
    if (name.empty()) return std::nullopt;
    for (int i = 0; i < 34; ++i) {
        const std::string u = units[i];
        if (name.find(u) != std::string::npos || u.find(name) != std::string::npos) return i;
    }
    return std::nullopt;
}

std::string PcMasterOutRules::key(int unitIndex) { return "PCSpeakerSelected_" + std::to_string(unitIndex); }

bool PcMasterOutRules::selected(std::optional<bool> saved) { return !saved || *saved; }

bool PcMasterOutRules::plays(const std::string& device, bool sel, bool performance, bool externalMixer) {
    return sel && unitIndex(device).has_value() && performance && !externalMixer;
}

}  // namespace sorvane
