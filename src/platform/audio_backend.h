#pragma once
// Audio devices behind one interface: ALSA cards, a null device that keeps the render
// callback running from a clock when no real device runs, and a test device pumped by hand.
// Output and capture share the device list; a device has output channels, input channels or both.
//
// The render callback runs on the device's own thread inside a real-time render scope; it is
// handed one buffer per device channel (non-interleaved floats) or no buffer list at all.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace sorvane {

struct AudioBufferRef {
    float* data = nullptr;
    uint32_t byteSize = 0;
};

// buffers is null when the platform passes no buffer list; bufferCount may be below the
// device's channel count.
using AudioRenderCallback = void (*)(void* context, const AudioBufferRef* buffers, int bufferCount, int frames);

enum class AudioDeviceKind { builtIn, usb, other, null, test };

struct AudioDeviceDescription {
    uint32_t id = 0;             // stable: a hash of `key`
    std::string key;             // stable platform identifier ("hw:CARD=PCH,DEV=0")
    std::string name;
    int outputChannels = 0;
    int inputChannels = 0;       // capture channels; listed by inputDevices() when above 0
    double nominalRate = 0;      // 0 when unknown
    std::vector<std::pair<double, double>> rateRanges;  // empty when the property cannot be read
    bool rateRangesReadable = true;
    std::optional<std::pair<int, int>> periodRange;     // none when the property cannot be read
    AudioDeviceKind kind = AudioDeviceKind::other;
};

struct AudioBackendError {
    std::string step;  // the step that failed, in the output's own step names
    int status = 0;    // the platform status (negative errno for ALSA)
};

struct AudioStreamConfig {
    uint32_t deviceId = 0;
    double sampleRate = 44100;
    int channels = 2;
    uint32_t periodFrames = 256;
    AudioRenderCallback callback = nullptr;
    void* context = nullptr;
    // Called once, off the render scope, when the device disappears while running.
    std::function<void()> onVanished;
};

class AudioOutputStream {
public:
    virtual ~AudioOutputStream() = default;
    virtual Status<AudioBackendError> start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

// Capture: `channels` holds one pointer per mapped input channel, `frames` samples each, valid
// only during the call. Runs on the device's own thread inside a real-time render scope.
using AudioCaptureCallback = void (*)(void* context, const float* const* channels, int channelCount, int frames);

struct AudioInputConfig {
    uint32_t deviceId = 0;
    double sampleRate = 0;        // 0: the device's own rate
    // The device channels delivered, in order, 0-based; empty delivers channel 0 alone.
    std::vector<int> channelMap;
    uint32_t periodFrames = 256;
    AudioCaptureCallback callback = nullptr;
    void* context = nullptr;
    // Called once, off the render scope, when the device disappears while capturing.
    std::function<void()> onVanished;
};

class AudioInputStream {
public:
    virtual ~AudioInputStream() = default;
    virtual Status<AudioBackendError> start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // The rate the callback's samples are at.
    virtual double sampleRate() const = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Devices with at least one output channel; empty when the list cannot be read.
    virtual std::vector<AudioDeviceDescription> outputDevices() = 0;
    virtual std::optional<uint32_t> defaultOutputDevice() = 0;
    virtual bool setNominalRate(uint32_t deviceId, double rate) = 0;
    virtual double currentRate(uint32_t deviceId) = 0;       // 0 when unreadable
    virtual int currentBufferSize(uint32_t deviceId) = 0;    // 0 when unreadable
    virtual Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> openOutput(const AudioStreamConfig& config) = 0;
    // Devices with at least one input channel; empty when the list cannot be read or the backend
    // captures nothing.
    virtual std::vector<AudioDeviceDescription> inputDevices() { return {}; }
    // Step names of failures: "set CurrentDevice", "set ChannelMap", "set client format",
    // "AudioUnitInitialize".
    virtual Result<std::unique_ptr<AudioInputStream>, AudioBackendError> openInput(const AudioInputConfig& config);
};

// 32-bit FNV-1a of a device key.
uint32_t audioDeviceId(const std::string& key);

// ALSA (alsa-lib): cards and PCM playback devices, with a callback thread per stream that asks
// for real-time priority where the system allows it.
std::unique_ptr<AudioBackend> makeAlsaBackend();

// A device that is always there. Its stream calls back from a clock thread: in real time, or as
// fast as it can, or only when pumped by hand.
class NullAudioBackend : public AudioBackend {
public:
    enum class Clock { realTime, fast, manual };
    explicit NullAudioBackend(Clock clock = Clock::realTime, int channels = 2);
    ~NullAudioBackend() override;

    static constexpr uint32_t deviceId = 0x4E554C4C;  // "NULL"

    std::vector<AudioDeviceDescription> outputDevices() override;
    std::optional<uint32_t> defaultOutputDevice() override { return deviceId; }
    bool setNominalRate(uint32_t id, double rate) override;
    double currentRate(uint32_t id) override;
    int currentBufferSize(uint32_t id) override;
    Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> openOutput(const AudioStreamConfig& config) override;
    // A two-channel input that hears silence: each output period first hands a running input
    // the same number of silent frames.
    static constexpr uint32_t inputDeviceId = 0x4E554C49;  // "NULI"
    std::vector<AudioDeviceDescription> inputDevices() override;
    Result<std::unique_ptr<AudioInputStream>, AudioBackendError> openInput(const AudioInputConfig& config) override;

    // Manual clock: runs the open, started stream for `frames` frames in periods. Returns the
    // frames run (0 when no stream runs).
    int64_t pump(int64_t frames);
    // Sees every period's channels after the callback (tools capture the output with it). Set it
    // before a clocked stream starts; the manual clock may change it between pumps.
    using Sink = std::function<void(const float* const* channels, int channelCount, int frames)>;
    void setSink(Sink sink);
    // Callbacks made so far by any stream of this backend.
    int64_t callbacks() const { return callbacks_.load(); }

    struct Shared;

private:
    Clock clock_;
    int channels_;
    double rate_ = 44100;
    std::shared_ptr<Shared> shared_;
    std::atomic<int64_t> callbacks_{0};
    friend class NullStream;
    friend class NullInputStream;
};

// A device for tests: synchronous `pump(frames)` that captures every channel, any frame count
// per call, property reads that fail, a device that vanishes, fewer buffers than channels or a
// null buffer pointer.
class TestAudioBackend : public AudioBackend {
public:
    TestAudioBackend();
    ~TestAudioBackend() override;

    void addDevice(AudioDeviceDescription device);
    bool failDeviceList = false;
    bool failRateRanges = false;
    bool failPeriodRange = false;
    bool failOpen = false;
    int failStartStatus = 0;  // non-zero: start() fails with it

    std::vector<AudioDeviceDescription> outputDevices() override;
    std::optional<uint32_t> defaultOutputDevice() override;
    bool setNominalRate(uint32_t id, double rate) override;
    double currentRate(uint32_t id) override;
    int currentBufferSize(uint32_t id) override;
    Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> openOutput(const AudioStreamConfig& config) override;
    std::vector<AudioDeviceDescription> inputDevices() override;
    Result<std::unique_ptr<AudioInputStream>, AudioBackendError> openInput(const AudioInputConfig& config) override;

    // Runs one callback of `frames` frames on the running stream and appends what each channel
    // received to `captured`. A running input stream is called first with the next `frames`
    // frames of `input` (silence past its end). Returns false when no output stream runs (none
    // open, stopped, vanished).
    bool pump(int frames);
    // What the input device hears, per device input channel, and how far it has been read.
    std::vector<std::vector<float>> input;
    size_t inputRead = 0;
    int64_t inputCallbacks = 0;
    // The channel map of the last input opened.
    std::vector<int> openedChannelMap;
    // How the next pumps hand their buffers: -1 all channels; otherwise that many buffers.
    int bufferCount = -1;
    // A buffer whose data pointer is null (-1: none).
    int nullBuffer = -1;
    // Pass no buffer list at all.
    bool noBufferList = false;
    // Bytes of each buffer, as frames (-1: the frames pumped).
    int bufferFrames = -1;
    // The device disappears: the running streams (output and input) report it and stop calling back.
    void vanish();

    std::vector<std::vector<float>> captured;  // per device channel
    int64_t callbacks = 0;

    struct Stream;

private:
    std::vector<AudioDeviceDescription> devices_;
    Stream* stream_ = nullptr;
    struct InputStream;
    InputStream* inputStream_ = nullptr;
    std::vector<float> inputScratch_;
    std::vector<const float*> inputPointers_;
    std::mutex lock_;
    friend struct Stream;
    friend struct InputStream;
};

}  // namespace sorvane
