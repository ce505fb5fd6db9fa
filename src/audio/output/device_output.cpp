#include "audio/output/device_output.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

#include "audio/output/device_rules.h"
#include "audio/engine/mix_engine.h"
#include "platform/unicode.h"

namespace sorvane {

// ---- Routing ------------------------------------------------------------------------------------

OutputRouting OutputRouting::make(int master, int headphones, int booth) {
    OutputRouting r;
    r.master = master;
    r.headphones = headphones;
    r.booth = booth;
    return r;
}

OutputRouting OutputRouting::standard(int channels) { return make(0, channels >= 4 ? 2 : -1, -1); }

OutputRouting OutputRouting::monoSplitFor(int channels) {
    OutputRouting r = make(0, channels >= 2 ? 1 : -1, -1);
    r.monoSplit = true;
    return r;
}

OutputRouting OutputRouting::fitted(int channels) const {
    // Written so that no channel number, however large (a saved routing is outside input), overflows.
    auto pair = [channels](int c) { return c >= 0 && c < channels - 1; };
    OutputRouting r = *this;
    if (monoSplit && !external) {
        auto single = [channels](int c) { return c >= 0 && c < channels; };
        r.master = single(master) ? master : 0;
        r.headphones = single(headphones) ? headphones : -1;
        r.booth = single(booth) ? booth : -1;
        r.monoSplit = true;
        r.external = false;
    } else {
        r.master = pair(master) ? master : 0;
        r.headphones = pair(headphones) ? headphones : -1;
        r.booth = pair(booth) ? booth : -1;
        r.monoSplit = false;
    }
    r.decks.assign(4, -1);
    for (size_t i = 0; i < 4 && i < decks.size(); ++i) r.decks[i] = pair(decks[i]) ? decks[i] : -1;
    r.sampler = pair(sampler) ? sampler : -1;
    r.preview = pair(preview) ? preview : -1;
    return r;
}

OutputRouting::ExternalDefaults OutputRouting::externalDefaults(const std::string& device, int channels) {
    const auto list = DeviceRules::externalDefaultChannels(device);
    auto take = [&](int k) {
        const int a = list[size_t(2 * k)], b = list[size_t(2 * k + 1)];
        return (a >= 0 && a < channels && b >= 0 && b < channels) ? a : -1;
    };
    return {{take(0), take(1), take(2), take(3)}, take(4), take(5)};
}

void OutputRouting::applyExternalDefaults(const std::string& device, int channels) {
    auto d = externalDefaults(device, channels);
    decks = d.decks;
    sampler = d.sampler;
    preview = d.preview;
}

std::vector<int> OutputRouting::externalDecks(int channels) { return externalDefaults("", channels).decks; }

std::string DeviceOutputError::description() const {
    if (kind == Kind::noDevice) return "no output device matching \"" + step + "\"";
    return step + " failed: OSStatus " + std::to_string(status);
}

// ---- Meter --------------------------------------------------------------------------------------

float DropoutMeter::load() const { return std::bit_cast<float>(heldLoadBits_.load(std::memory_order_relaxed)); }

void DropoutMeter::reset() {
    heldLoadBits_.store(0, std::memory_order_relaxed);
    overrunCount_.store(0, std::memory_order_relaxed);
}

void DropoutMeter::record(double renderSeconds, double bufferSeconds) {
    if (!(bufferSeconds > 0) || !std::isfinite(renderSeconds)) return;
    const float load = float(renderSeconds / bufferSeconds);
    if (load >= 1) overrunCount_.fetch_add(1, std::memory_order_relaxed);
    const float held = std::max(load, this->load() * 0.97f);
    heldLoadBits_.store(std::bit_cast<uint32_t>(held), std::memory_order_relaxed);
}

// ---- Queries ------------------------------------------------------------------------------------

std::vector<AudioDeviceInfo> DeviceOutput::outputDevices(AudioBackend& backend) {
    std::vector<AudioDeviceInfo> out;
    for (const auto& d : backend.outputDevices())
        if (d.outputChannels > 0) out.push_back({d.id, d.name, d.outputChannels, d.nominalRate});
    return out;
}

std::optional<AudioDeviceInfo> DeviceOutput::defaultOutputDevice(AudioBackend& backend) {
    const auto id = backend.defaultOutputDevice();
    if (!id) return std::nullopt;
    for (auto& d : outputDevices(backend))
        if (d.id == *id) return d;
    return std::nullopt;
}

std::optional<AudioDeviceInfo> DeviceOutput::pick(AudioBackend& backend, const std::optional<std::string>& name) {
    if (name && !name->empty()) {
        const std::string wanted = foldCase(*name);
        for (auto& d : outputDevices(backend))
            if (foldCase(d.name).find(wanted) != std::string::npos) return d;
    }
    return defaultOutputDevice(backend);
}

std::vector<double> DeviceOutput::availableSampleRates(AudioBackend& backend, uint32_t id) {
    std::vector<double> out;
    for (const auto& d : backend.outputDevices()) {
        if (d.id != id) continue;
        for (double r : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
            for (auto [lo, hi] : d.rateRanges)
                if (lo <= r && r <= hi) {
                    out.push_back(r);
                    break;
                }
    }
    return out;
}

bool DeviceOutput::setSampleRate(AudioBackend& backend, double rate, uint32_t id) {
    return backend.setNominalRate(id, rate);
}

std::vector<int> DeviceOutput::availableBufferSizes(AudioBackend& backend, uint32_t id) {
    for (const auto& d : backend.outputDevices()) {
        if (d.id != id) continue;
        if (!d.periodRange) return {256};
        std::vector<int> out;
        for (int s : {64, 128, 256, 512, 1024, 2048})
            if (d.periodRange->first <= s && s <= d.periodRange->second) out.push_back(s);
        return out;
    }
    return {256};
}

// ---- Output -------------------------------------------------------------------------------------

DeviceOutput::DeviceOutput(AudioBackend& backend, AudioDeviceInfo device, std::shared_ptr<MixEngine> engine,
                           uint32_t bufferFrames, AudioBackend* fallback)
    : backend_(backend), fallback_(fallback), device_(std::move(device)), engine_(std::move(engine)),
      bufferFrames_(bufferFrames) {
    channelPointers_.assign(size_t(std::max(4, device_.outputChannels)), nullptr);
    for (int i = 0; i < 6; ++i) {
        bus_.emplace_back(new float[busFrames]());
        busPointers_[i] = bus_.back().get();
    }
    const int deckBusCount = 2 * std::max(0, engine_->deckCount()) + 4;
    for (int i = 0; i < deckBusCount; ++i) {
        deckBus_.emplace_back(new float[busFrames]());
        deckBusPointers_.push_back(deckBus_.back().get());
    }
    routeHeadphones_.store(OutputRouting::standard(device_.outputChannels).headphones);
}

Result<std::unique_ptr<DeviceOutput>, DeviceOutputError> DeviceOutput::create(AudioBackend& backend,
                                                                              const AudioDeviceInfo& device,
                                                                              std::shared_ptr<MixEngine> engine,
                                                                              uint32_t bufferFrames,
                                                                              AudioBackend* fallback) {
    if (!engine) return fail(DeviceOutputError{DeviceOutputError::Kind::coreAudio, "AudioComponentFindNext", -1});
    std::unique_ptr<DeviceOutput> out(new DeviceOutput(backend, device, std::move(engine), bufferFrames, fallback));
    AudioStreamConfig config;
    config.deviceId = device.id;
    config.sampleRate = out->engine_->sampleRate();
    config.channels = device.outputChannels;
    config.periodFrames = bufferFrames;
    config.callback = &DeviceOutput::renderCallback;
    config.context = out.get();
    DeviceOutput* self = out.get();
    config.onVanished = [self] { self->deviceVanished(); };
    auto stream = backend.openOutput(config);
    if (!stream) {
        const auto& e = stream.error();
        return fail(DeviceOutputError{DeviceOutputError::Kind::coreAudio, e.step, e.status});
    }
    out->stream_ = std::move(stream.value());
    return out;
}

DeviceOutput::~DeviceOutput() { stop(); }

Status<DeviceOutputError> DeviceOutput::start() {
    std::lock_guard<std::mutex> g(streamLock_);
    if (onFallback_.load() && fallbackStream_) {
        auto r = fallbackStream_->start();
        if (!r) return fail(DeviceOutputError{DeviceOutputError::Kind::coreAudio, r.error().step, r.error().status});
        return Ok{};
    }
    if (!stream_) return fail(DeviceOutputError{DeviceOutputError::Kind::coreAudio, "AudioOutputUnitStart", -1});
    auto r = stream_->start();
    if (!r) return fail(DeviceOutputError{DeviceOutputError::Kind::coreAudio, "AudioOutputUnitStart", r.error().status});
    return Ok{};
}

void DeviceOutput::stop() {
    AudioOutputStream* primary;
    {
        std::lock_guard<std::mutex> g(streamLock_);
        primary = stream_.get();
    }
    // Joins the device thread, which may be reporting a vanished device and take the lock.
    if (primary) primary->stop();
    std::lock_guard<std::mutex> g(streamLock_);
    if (fallbackStream_) fallbackStream_->stop();
}

void DeviceOutput::deviceVanished() {
    std::lock_guard<std::mutex> g(streamLock_);
    if (onFallback_.load() || !fallback_) return;
    AudioStreamConfig config;
    config.deviceId = fallback_->defaultOutputDevice().value_or(0);
    config.sampleRate = engine_->sampleRate();
    config.channels = device_.outputChannels;
    config.periodFrames = bufferFrames_;
    config.callback = &DeviceOutput::renderCallback;
    config.context = this;
    auto stream = fallback_->openOutput(config);
    if (!stream) return;
    fallbackStream_ = std::move(stream.value());
    onFallback_.store(true);
    (void)fallbackStream_->start();
}

void DeviceOutput::setRouting(const OutputRouting& routing) {
    const OutputRouting r = routing.fitted(device_.outputChannels);
    routeMaster_.store(r.master);
    routeHeadphones_.store(r.headphones);
    routeBooth_.store(r.booth);
    routeExternal_.store(r.external);
    routeMonoSplit_.store(r.monoSplit);
    routeSampler_.store(r.sampler);
    routePreview_.store(r.preview);
    int packed = 0;
    for (size_t d = 0; d < 4 && d < r.decks.size(); ++d)
        packed |= (std::clamp(r.decks[d] + 1, 0, 255)) << (8 * d);
    routeDecks_.store(packed);
}

void DeviceOutput::renderCallback(void* context, const AudioBufferRef* buffers, int bufferCount, int frames) {
    if (!buffers) {
        // No buffer list: the engine still runs so that commands drain and decks advance.
        auto* self = static_cast<DeviceOutput*>(context);
        self->render(nullptr, 0, frames);
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    auto* self = static_cast<DeviceOutput*>(context);
    self->render(buffers, bufferCount, frames);
    const auto t1 = std::chrono::steady_clock::now();
    const double rate = self->engine_->sampleRate();
    const double bufferSeconds = rate > 1 ? frames / rate : double(frames);
    self->meter_.record(std::chrono::duration<double>(t1 - t0).count(), bufferSeconds);
}

void DeviceOutput::render(const AudioBufferRef* buffers, int bufferCount, int frames) {
    frames = std::max(frames, 0);
    int usable = std::min(device_.outputChannels, std::max(bufferCount, 0));
    if (!buffers) usable = 0;
    int n = frames;
    bool missing = false;
    for (int i = 0; i < usable; ++i) {
        if (!buffers[i].data) missing = true;
        else n = std::min(n, int(buffers[i].byteSize / 4));
    }
    if (missing) {
        // Render nothing, but leave no stale audio in the buffers that are there.
        for (int i = 0; i < usable; ++i)
            if (buffers[i].data) std::memset(buffers[i].data, 0, size_t(buffers[i].byteSize / 4) * sizeof(float));
        return;
    }
    for (int i = 0; i < usable; ++i) {
        channelPointers_[size_t(i)] = buffers[i].data;
        std::memset(buffers[i].data, 0, size_t(n) * sizeof(float));
    }
    if (n < 1) return;
    const bool external = routeExternal_.load(std::memory_order_relaxed);
    const bool monoSplit = routeMonoSplit_.load(std::memory_order_relaxed);
    const bool pairs = external || !monoSplit;
    const int master = routeMaster_.load(std::memory_order_relaxed);
    const int headphones = routeHeadphones_.load(std::memory_order_relaxed);
    const int booth = routeBooth_.load(std::memory_order_relaxed);
    const bool boothOn = booth >= 0 && booth + (pairs ? 1 : 0) < usable;
    // Without a headphone output the engine renders the master pair alone, so the pre-listen and
    // the metronome clicks play into the master instead of a cue bus nobody hears.
    const bool cueOn = headphones >= 0 && headphones + (pairs ? 1 : 0) < usable;
    auto add = [&](int channel, const float* src, int offset, int count) {
        float* dst = channelPointers_[size_t(channel)] + offset;
        for (int i = 0; i < count; ++i) dst[i] += src[i];
    };
    for (int o = 0; o < n; o += busFrames) {
        const int m = std::min(busFrames, n - o);
        if (external) {
            engine_->render(m, busPointers_, 4, deckBusPointers_.data());
            const int packed = routeDecks_.load(std::memory_order_relaxed);
            const int decks = std::min(engine_->deckCount(), 4);
            for (int d = 0; d < decks; ++d) {
                const int c = (packed >> (8 * d)) & 0xFF;
                if (c >= 1 && c < usable) {
                    add(c - 1, deckBusPointers_[size_t(2 * d)], o, m);
                    add(c, deckBusPointers_[size_t(2 * d + 1)], o, m);
                }
            }
            const int pairBase = 2 * engine_->deckCount();
            const int s = routeSampler_.load(std::memory_order_relaxed);
            if (s >= 0 && s + 1 < usable) {
                add(s, deckBusPointers_[size_t(pairBase)], o, m);
                add(s + 1, deckBusPointers_[size_t(pairBase + 1)], o, m);
            }
            const int p = routePreview_.load(std::memory_order_relaxed);
            if (p >= 0 && p + 1 < usable) {
                add(p, deckBusPointers_[size_t(pairBase + 2)], o, m);
                add(p + 1, deckBusPointers_[size_t(pairBase + 3)], o, m);
            }
            continue;
        }
        engine_->render(m, busPointers_, boothOn ? 6 : cueOn ? 4 : 2, nullptr);
        const int routes[3] = {master, headphones, boothOn ? booth : -1};
        for (int b = 0; b < 3; ++b) {
            const int c = routes[b];
            const float* l = busPointers_[2 * b];
            const float* r = busPointers_[2 * b + 1];
            if (pairs) {
                if (c >= 0 && c + 1 < usable) {
                    add(c, l, o, m);
                    add(c + 1, r, o, m);
                }
            } else if (c >= 0 && c < usable) {
                add(c, l, o, m);
                add(c, r, o, m);
            }
        }
    }
}

}  // namespace sorvane
