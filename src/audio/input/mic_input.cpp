#include "audio/input/mic_input.h"

#include <algorithm>
#include <cmath>

#include "audio/input/live_ring.h"

namespace sorvane {

std::string MicInputError::description() const {
    if (kind == Kind::noInput) return step + " has no input channels";
    return step + " failed: OSStatus " + std::to_string(status);
}

std::vector<MicDeviceInfo> MicInput::inputDevices(AudioBackend& backend) {
    std::vector<MicDeviceInfo> out;
    for (const auto& d : backend.inputDevices())
        if (d.inputChannels > 0) out.push_back({d.id, d.name, d.inputChannels, d.nominalRate});
    return out;
}

std::vector<MicDeviceInfo> MicInput::chooserOrder(const std::vector<MicDeviceInfo>& devices,
                                                  std::optional<uint32_t> equipmentID) {
    if (!equipmentID) return devices;
    std::vector<MicDeviceInfo> out;
    for (const auto& d : devices)
        if (d.id == *equipmentID) out.push_back(d);
    for (const auto& d : devices)
        if (d.id != *equipmentID) out.push_back(d);
    return out;
}

MicDeviceChoice MicInput::resolve(const std::string& chosen, const std::vector<MicDeviceInfo>& among) {
    if (chosen.empty()) return {};
    for (const auto& d : among)
        if (d.name == chosen && d.inputChannels >= 1) return {MicDeviceChoice::Kind::open, d, {}};
    return {MicDeviceChoice::Kind::gone, {}, chosen};
}

MicInput::MicInput(MicDeviceInfo device, std::shared_ptr<LiveRing> ring, int clientChannels)
    : device_(std::move(device)), ring_(std::move(ring)), clientChannels_(clientChannels) {}

MicInput::~MicInput() { stop(); }

Result<std::unique_ptr<MicInput>, MicInputError> MicInput::create(AudioBackend& backend, const MicDeviceInfo& device,
                                                                  std::shared_ptr<LiveRing> ring, double engineRate,
                                                                  int channel, std::optional<int> secondChannel) {
    using K = MicInputError::Kind;
    if (device.inputChannels < 1) return fail(MicInputError{K::noInput, device.name, 0});
    if (channel < 1 || channel > device.inputChannels)
        return fail(MicInputError{K::noInput, device.name + " channel " + std::to_string(channel), 0});
    if (!ring) return fail(MicInputError{K::device, "set InputCallback", -1});
    const bool stereo = secondChannel && *secondChannel >= 1 && *secondChannel <= device.inputChannels &&
                        ring->channels() == 2;
    std::unique_ptr<MicInput> input(new MicInput(device, ring, stereo ? 2 : 1));

    AudioInputConfig config;
    config.deviceId = device.id;
    config.sampleRate = device.sampleRate;  // the device's own rate; the ring converts
    config.channelMap = stereo ? std::vector<int>{channel - 1, *secondChannel - 1} : std::vector<int>{channel - 1};
    config.periodFrames = 256;
    config.callback = &MicInput::captureCallback;
    config.context = input.get();
    MicInput* self = input.get();
    config.onVanished = [self] { self->vanished_.store(true); };
    auto stream = backend.openInput(config);
    if (!stream) return fail(MicInputError{K::device, stream.error().step, stream.error().status});
    input->stream_ = std::move(stream.value());

    double rate = input->stream_->sampleRate();
    if (!(rate > 0)) rate = device.sampleRate;
    ring->setRatio(rate / std::max(engineRate, 1.0));
    return input;
}

Status<MicInputError> MicInput::start() {
    ring_->restart();
    vanished_.store(false);
    if (auto s = stream_->start(); !s)
        return fail(MicInputError{MicInputError::Kind::device, "AudioOutputUnitStart", s.error().status});
    return Ok{};
}

void MicInput::stop() {
    if (stream_) stream_->stop();
}

void MicInput::captureCallback(void* context, const float* const* channels, int channelCount, int frames) {
    auto* self = static_cast<MicInput*>(context);
    if (!self || !channels || channelCount < 1 || frames <= 0) return;
    const int n = std::min(frames, maxFrames);
    if (self->clientChannels_ == 2 && channelCount >= 2) self->ring_->write(channels, n);
    else self->ring_->write(channels[0], n);
    self->callbacks_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace sorvane
