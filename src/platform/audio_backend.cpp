#include "platform/audio_backend.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/realtime.h"

namespace sorvane {

uint32_t audioDeviceId(const std::string& key) {
    uint32_t h = 2166136261u;
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

Result<std::unique_ptr<AudioInputStream>, AudioBackendError> AudioBackend::openInput(const AudioInputConfig&) {
    return fail(AudioBackendError{"set CurrentDevice", -19});
}

namespace {
// The device channels an input delivers: the map, or channel 0 alone.
std::vector<int> mappedChannels(const std::vector<int>& map) { return map.empty() ? std::vector<int>{0} : map; }
bool mapFits(const std::vector<int>& map, int deviceChannels) {
    for (int c : mappedChannels(map))
        if (c < 0 || c >= deviceChannels) return false;
    return true;
}
}  // namespace

// ---- Null device ----------------------------------------------------------------------------

struct NullAudioBackend::Shared {
    std::mutex lock;
    class NullStream* running = nullptr;  // the started stream, if any
    class NullInputStream* input = nullptr;  // the started input, if any
    Sink sink;
};

class NullInputStream : public AudioInputStream {
public:
    NullInputStream(std::shared_ptr<NullAudioBackend::Shared> shared, AudioInputConfig config, double rate)
        : shared_(std::move(shared)), config_(std::move(config)), rate_(rate) {
        channels_ = int(mappedChannels(config_.channelMap).size());
        silence_.assign(8192, 0.0f);
        pointers_.assign(size_t(channels_), silence_.data());
    }
    ~NullInputStream() override { stop(); }
    Status<AudioBackendError> start() override {
        std::lock_guard<std::mutex> g(shared_->lock);
        shared_->input = this;
        return Ok{};
    }
    void stop() override {
        std::lock_guard<std::mutex> g(shared_->lock);
        if (shared_->input == this) shared_->input = nullptr;
    }
    bool running() const override {
        std::lock_guard<std::mutex> g(shared_->lock);
        return shared_->input == this;
    }
    double sampleRate() const override { return rate_; }
    // Called with the shared lock held.
    void deliver(int frames) {
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, int(silence_.size()));
            config_.callback(config_.context, pointers_.data(), channels_, n);
            done += n;
        }
    }

private:
    std::shared_ptr<NullAudioBackend::Shared> shared_;
    AudioInputConfig config_;
    double rate_;
    int channels_ = 1;
    std::vector<float> silence_;
    std::vector<const float*> pointers_;
};

class NullStream : public AudioOutputStream {
public:
    NullStream(NullAudioBackend& backend, std::shared_ptr<NullAudioBackend::Shared> shared, AudioStreamConfig config)
        : backend_(backend), shared_(std::move(shared)), config_(std::move(config)) {
        const int channels = std::max(config_.channels, 1);
        period_ = int(std::clamp<uint32_t>(config_.periodFrames, 16, 8192));
        storage_.assign(size_t(channels) * size_t(period_), 0.0f);
        buffers_.resize(size_t(channels));
        pointers_.resize(size_t(channels));
        for (int c = 0; c < channels; ++c) {
            buffers_[size_t(c)].data = storage_.data() + size_t(c) * size_t(period_);
            buffers_[size_t(c)].byteSize = uint32_t(period_) * 4;
            pointers_[size_t(c)] = buffers_[size_t(c)].data;
        }
    }
    ~NullStream() override { stop(); }

    Status<AudioBackendError> start() override {
        if (running_.load()) return Ok{};
        {
            std::lock_guard<std::mutex> g(shared_->lock);
            shared_->running = this;
        }
        running_.store(true);
        if (backend_.clock_ != NullAudioBackend::Clock::manual) {
            quit_.store(false);
            thread_ = std::thread([this] { loop(); });
        }
        return Ok{};
    }

    void stop() override {
        if (!running_.exchange(false)) return;
        quit_.store(true);
        if (thread_.joinable()) thread_.join();
        std::lock_guard<std::mutex> g(shared_->lock);
        if (shared_->running == this) shared_->running = nullptr;
    }

    bool running() const override { return running_.load(); }

    // One period; the sink sees the channels afterwards.
    void period(int frames) {
        for (auto& b : buffers_) b.byteSize = uint32_t(frames) * 4;
        {
            std::lock_guard<std::mutex> g(shared_->lock);
            if (shared_->input) {
                realtime::RenderScope scope;
                shared_->input->deliver(frames);
            }
        }
        {
            realtime::RenderScope scope;
            config_.callback(config_.context, buffers_.data(), int(buffers_.size()), frames);
        }
        backend_.callbacks_.fetch_add(1);
        if (shared_->sink) shared_->sink(pointers_.data(), int(pointers_.size()), frames);
    }

    int periodFrames() const { return period_; }

private:
    void loop() {
        using clock = std::chrono::steady_clock;
        const auto step = std::chrono::duration<double>(double(period_) / std::max(config_.sampleRate, 1.0));
        auto next = clock::now();
        while (!quit_.load()) {
            period(period_);
            if (backend_.clock_ == NullAudioBackend::Clock::realTime) {
                next += std::chrono::duration_cast<clock::duration>(step);
                const auto now = clock::now();
                if (next < now - std::chrono::milliseconds(200)) next = now;  // fell far behind
                std::this_thread::sleep_until(next);
            }
        }
    }

    NullAudioBackend& backend_;
    std::shared_ptr<NullAudioBackend::Shared> shared_;
    AudioStreamConfig config_;
    int period_ = 256;
    std::vector<float> storage_;
    std::vector<AudioBufferRef> buffers_;
    std::vector<float*> pointers_;
    std::atomic<bool> running_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

NullAudioBackend::NullAudioBackend(Clock clock, int channels)
    : clock_(clock), channels_(std::max(channels, 1)), shared_(std::make_shared<Shared>()) {}

NullAudioBackend::~NullAudioBackend() = default;

std::vector<AudioDeviceDescription> NullAudioBackend::outputDevices() {
    AudioDeviceDescription d;
    d.id = deviceId;
    d.key = "null";
    d.name = "Null output";
    d.outputChannels = channels_;
    d.nominalRate = rate_;
    d.rateRanges = {{8000, 384000}};
    d.periodRange = std::pair{16, 8192};
    d.kind = AudioDeviceKind::null;
    return {d};
}

bool NullAudioBackend::setNominalRate(uint32_t id, double rate) {
    if (id != deviceId || !(rate > 0)) return false;
    rate_ = rate;
    return true;
}
double NullAudioBackend::currentRate(uint32_t id) { return id == deviceId ? rate_ : 0; }
int NullAudioBackend::currentBufferSize(uint32_t id) { return id == deviceId ? 256 : 0; }

Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> NullAudioBackend::openOutput(const AudioStreamConfig& c) {
    if (!c.callback) return fail(AudioBackendError{"set RenderCallback", -1});
    std::unique_ptr<AudioOutputStream> s = std::make_unique<NullStream>(*this, shared_, c);
    return s;
}

std::vector<AudioDeviceDescription> NullAudioBackend::inputDevices() {
    AudioDeviceDescription d;
    d.id = inputDeviceId;
    d.key = "null-input";
    d.name = "Null input";
    d.inputChannels = 2;
    d.nominalRate = rate_;
    d.kind = AudioDeviceKind::null;
    return {d};
}

Result<std::unique_ptr<AudioInputStream>, AudioBackendError> NullAudioBackend::openInput(const AudioInputConfig& c) {
    if (c.deviceId != inputDeviceId) return fail(AudioBackendError{"set CurrentDevice", -19});
    if (!mapFits(c.channelMap, 2)) return fail(AudioBackendError{"set ChannelMap", -22});
    if (!c.callback) return fail(AudioBackendError{"set InputCallback", -1});
    std::unique_ptr<AudioInputStream> s = std::make_unique<NullInputStream>(shared_, c, rate_);
    return s;
}

int64_t NullAudioBackend::pump(int64_t frames) {
    NullStream* s;
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        s = shared_->running;
    }
    if (!s || clock_ != Clock::manual) return 0;
    int64_t done = 0;
    while (done < frames) {
        const int n = int(std::min<int64_t>(s->periodFrames(), frames - done));
        s->period(n);
        done += n;
    }
    return done;
}

void NullAudioBackend::setSink(Sink sink) {
    std::lock_guard<std::mutex> g(shared_->lock);
    shared_->sink = std::move(sink);
}

// ---- Test device -------------------------------------------------------------------------------

struct TestAudioBackend::Stream : AudioOutputStream {
    TestAudioBackend* owner;
    AudioStreamConfig config;
    bool started = false;
    bool vanished = false;
    std::vector<float> storage;
    std::vector<AudioBufferRef> buffers;

    Stream(TestAudioBackend* o, AudioStreamConfig c) : owner(o), config(std::move(c)) {}
    ~Stream() override {
        if (!owner) return;  // the backend went first
        std::lock_guard<std::mutex> g(owner->lock_);
        if (owner->stream_ == this) owner->stream_ = nullptr;
    }
    Status<AudioBackendError> start() override {
        if (owner->failStartStatus != 0) return fail(AudioBackendError{"AudioOutputUnitStart", owner->failStartStatus});
        if (vanished) return fail(AudioBackendError{"AudioOutputUnitStart", -19});
        started = true;
        return Ok{};
    }
    void stop() override { started = false; }
    bool running() const override { return started && !vanished; }
};

struct TestAudioBackend::InputStream : AudioInputStream {
    TestAudioBackend* owner;
    AudioInputConfig config;
    std::vector<int> channels;
    double rate;
    bool started = false;
    bool vanished = false;

    InputStream(TestAudioBackend* o, AudioInputConfig c, double r)
        : owner(o), config(std::move(c)), channels(mappedChannels(config.channelMap)), rate(r) {}
    ~InputStream() override {
        if (!owner) return;
        std::lock_guard<std::mutex> g(owner->lock_);
        if (owner->inputStream_ == this) owner->inputStream_ = nullptr;
    }
    Status<AudioBackendError> start() override {
        if (vanished) return fail(AudioBackendError{"AudioOutputUnitStart", -19});
        started = true;
        return Ok{};
    }
    void stop() override { started = false; }
    bool running() const override { return started && !vanished; }
    double sampleRate() const override { return rate; }
};

TestAudioBackend::TestAudioBackend() = default;
TestAudioBackend::~TestAudioBackend() {
    std::lock_guard<std::mutex> g(lock_);
    if (stream_) stream_->owner = nullptr;
    if (inputStream_) inputStream_->owner = nullptr;
}

std::vector<AudioDeviceDescription> TestAudioBackend::inputDevices() {
    if (failDeviceList) return {};
    std::vector<AudioDeviceDescription> out;
    for (const auto& d : devices_)
        if (d.inputChannels > 0) out.push_back(d);
    return out;
}

Result<std::unique_ptr<AudioInputStream>, AudioBackendError> TestAudioBackend::openInput(const AudioInputConfig& c) {
    if (failOpen) return fail(AudioBackendError{"set CurrentDevice", -2});
    const AudioDeviceDescription* device = nullptr;
    for (auto& d : devices_)
        if (d.id == c.deviceId && d.inputChannels > 0) device = &d;
    if (!device) return fail(AudioBackendError{"set CurrentDevice", -19});
    if (!mapFits(c.channelMap, device->inputChannels)) return fail(AudioBackendError{"set ChannelMap", -22});
    if (!c.callback) return fail(AudioBackendError{"set InputCallback", -1});
    const double rate = c.sampleRate > 0 ? c.sampleRate : device->nominalRate;
    auto s = std::make_unique<InputStream>(this, c, rate);
    {
        std::lock_guard<std::mutex> g(lock_);
        inputStream_ = s.get();
    }
    openedChannelMap = c.channelMap;
    std::unique_ptr<AudioInputStream> base = std::move(s);
    return base;
}

void TestAudioBackend::addDevice(AudioDeviceDescription d) {
    if (d.id == 0) d.id = audioDeviceId(d.key.empty() ? d.name : d.key);
    if (d.kind == AudioDeviceKind::other) d.kind = AudioDeviceKind::test;
    devices_.push_back(std::move(d));
}

std::vector<AudioDeviceDescription> TestAudioBackend::outputDevices() {
    if (failDeviceList) return {};
    std::vector<AudioDeviceDescription> out;
    for (auto d : devices_) {
        if (d.outputChannels <= 0) continue;
        if (failRateRanges) {
            d.rateRanges.clear();
            d.rateRangesReadable = false;
        }
        if (failPeriodRange) d.periodRange.reset();
        out.push_back(std::move(d));
    }
    return out;
}

std::optional<uint32_t> TestAudioBackend::defaultOutputDevice() {
    auto list = outputDevices();
    if (list.empty()) return std::nullopt;
    return list.front().id;
}

bool TestAudioBackend::setNominalRate(uint32_t id, double rate) {
    for (auto& d : devices_)
        if (d.id == id) {
            d.nominalRate = rate;
            return true;
        }
    return false;
}
double TestAudioBackend::currentRate(uint32_t id) {
    if (failRateRanges) return 0;
    for (auto& d : devices_)
        if (d.id == id) return d.nominalRate;
    return 0;
}
int TestAudioBackend::currentBufferSize(uint32_t id) {
    if (failPeriodRange) return 0;
    // The open stream's period, as a device reports the buffer it runs with.
    if (Stream* s = stream_; s && s->config.deviceId == id && s->config.periodFrames > 0)
        return int(s->config.periodFrames);
    for (auto& d : devices_)
        if (d.id == id) return 256;
    return 0;
}

Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> TestAudioBackend::openOutput(const AudioStreamConfig& c) {
    if (failOpen) return fail(AudioBackendError{"set CurrentDevice", -2});
    const AudioDeviceDescription* device = nullptr;
    for (auto& d : devices_)
        if (d.id == c.deviceId) device = &d;
    if (!device) return fail(AudioBackendError{"set CurrentDevice", -19});
    auto s = std::make_unique<Stream>(this, c);
    {
        std::lock_guard<std::mutex> g(lock_);
        stream_ = s.get();
    }
    captured.assign(size_t(std::max(device->outputChannels, 0)), {});
    std::unique_ptr<AudioOutputStream> base = std::move(s);
    return base;
}

bool TestAudioBackend::pump(int frames) {
    if (InputStream* in = inputStream_; in && in->running() && frames > 0) {
        const size_t count = in->channels.size();
        inputScratch_.assign(count * size_t(frames), 0.0f);
        inputPointers_.assign(count, nullptr);
        for (size_t j = 0; j < count; ++j) {
            float* dst = inputScratch_.data() + j * size_t(frames);
            const size_t ch = size_t(in->channels[j]);
            if (ch < input.size())
                for (size_t i = 0; i < size_t(frames) && inputRead + i < input[ch].size(); ++i) dst[i] = input[ch][inputRead + i];
            inputPointers_[j] = dst;
        }
        inputRead += size_t(frames);
        {
            realtime::RenderScope scope;
            in->config.callback(in->config.context, inputPointers_.data(), int(count), frames);
        }
        ++inputCallbacks;
    }
    Stream* s = stream_;
    if (!s || !s->running()) return false;
    const int channels = int(captured.size());
    const int count = bufferCount < 0 ? channels : std::min(bufferCount, channels);
    const int bytesFrames = bufferFrames < 0 ? std::max(frames, 0) : bufferFrames;
    s->storage.assign(size_t(std::max(count, 0)) * size_t(std::max(bytesFrames, 1)), 12345.0f);  // stale garbage
    s->buffers.assign(size_t(std::max(count, 0)), {});
    for (int i = 0; i < count; ++i) {
        s->buffers[size_t(i)].data = i == nullBuffer ? nullptr : s->storage.data() + size_t(i) * size_t(std::max(bytesFrames, 1));
        s->buffers[size_t(i)].byteSize = uint32_t(bytesFrames) * 4;
    }
    {
        realtime::RenderScope scope;
        s->config.callback(s->config.context, noBufferList ? nullptr : s->buffers.data(), noBufferList ? 0 : count,
                           frames);
    }
    ++callbacks;
    const int written = std::min(std::max(frames, 0), bytesFrames);
    for (int i = 0; i < channels; ++i) {
        auto& out = captured[size_t(i)];
        if (i < count && !noBufferList && s->buffers[size_t(i)].data)
            out.insert(out.end(), s->buffers[size_t(i)].data, s->buffers[size_t(i)].data + written);
        else
            out.insert(out.end(), size_t(written), 0.0f);
    }
    return true;
}

void TestAudioBackend::vanish() {
    if (InputStream* in = inputStream_; in && !in->vanished) {
        const bool wasRunning = in->running();
        in->vanished = true;
        if (wasRunning && in->config.onVanished) in->config.onVanished();
    }
    Stream* s = stream_;
    devices_.clear();
    if (!s || s->vanished) return;
    const bool wasRunning = s->running();
    s->vanished = true;
    if (wasRunning && s->config.onVanished) s->config.onVanished();
}

}  // namespace sorvane
