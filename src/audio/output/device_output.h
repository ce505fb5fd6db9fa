#pragma once
// Drives one output device with the mixing engine: the real-time callback asks the engine for
// its buses and adds them into the device channels the routing names. Also the device queries
// the application and the preferences use, and the callback load meter.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_backend.h"
#include "platform/result.h"

namespace sorvane {

class MixEngine;

struct AudioDeviceInfo {
    uint32_t id = 0;
    std::string name;
    int outputChannels = 0;
    double sampleRate = 0;
    bool operator==(const AudioDeviceInfo&) const = default;
};

struct OutputRouting {
    int master = 0;
    int headphones = -1;
    int booth = -1;
    bool external = false;
    std::vector<int> decks;
    int sampler = 8;
    int preview = -1;
    bool monoSplit = false;
    bool operator==(const OutputRouting&) const = default;

    static OutputRouting make(int master, int headphones, int booth);
    static OutputRouting standard(int channels);
    static OutputRouting monoSplitFor(int channels);
    OutputRouting fitted(int channels) const;
    struct ExternalDefaults {
        std::vector<int> decks;
        int sampler, preview;
    };
    static ExternalDefaults externalDefaults(const std::string& device, int channels);
    void applyExternalDefaults(const std::string& device, int channels);
    static std::vector<int> externalDecks(int channels);
};

struct DeviceOutputError {
    enum class Kind { coreAudio, noDevice };
    Kind kind = Kind::coreAudio;
    std::string step;  // the failing step, or the device name asked for
    int status = 0;
    std::string description() const;
};

class DropoutMeter {
public:
    float load() const;
    int64_t dropouts() const { return overrunCount_.load(std::memory_order_relaxed); }
    void reset();
    void record(double renderSeconds, double bufferSeconds);
    // Times `work` and records it against a buffer of `frames` at `sampleRate`.
    template <class F>
    void measure(int frames, double sampleRate, F&& work) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const auto t1 = std::chrono::steady_clock::now();
        record(std::chrono::duration<double>(t1 - t0).count(), sampleRate > 1 ? frames / sampleRate : double(frames));
    }

private:
    std::atomic<uint32_t> heldLoadBits_{0};
    std::atomic<int64_t> overrunCount_{0};
};

class DeviceOutput {
public:
    // ---- Device queries (never fail: empty or zero results instead) ----
    static std::vector<AudioDeviceInfo> outputDevices(AudioBackend& backend);
    static std::optional<AudioDeviceInfo> defaultOutputDevice(AudioBackend& backend);
    static std::optional<AudioDeviceInfo> pick(AudioBackend& backend, const std::optional<std::string>& preferredName);
    static std::vector<double> availableSampleRates(AudioBackend& backend, uint32_t id);
    static bool setSampleRate(AudioBackend& backend, double rate, uint32_t id);
    static std::vector<int> availableBufferSizes(AudioBackend& backend, uint32_t id);
    static double currentRate(AudioBackend& backend, uint32_t id) { return backend.currentRate(id); }
    static int currentBufferSize(AudioBackend& backend, uint32_t id) { return backend.currentBufferSize(id); }

    // Builds the output on a device (not running). `fallback` takes over the callback when the
    // device disappears; it must outlive the output.
    static Result<std::unique_ptr<DeviceOutput>, DeviceOutputError> create(AudioBackend& backend,
                                                                           const AudioDeviceInfo& device,
                                                                           std::shared_ptr<MixEngine> engine,
                                                                           uint32_t bufferFrames,
                                                                           AudioBackend* fallback = nullptr);
    ~DeviceOutput();
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    Status<DeviceOutputError> start();
    void stop();
    void setRouting(const OutputRouting& routing);
    const AudioDeviceInfo& device() const { return device_; }
    DropoutMeter& dropoutMeter() { return meter_; }
    const std::shared_ptr<MixEngine>& engine() const { return engine_; }
    // The device went away and the fallback device runs the engine now.
    bool onFallback() const { return onFallback_.load(); }

    // The callback (public for the backends' function pointer).
    static void renderCallback(void* context, const AudioBufferRef* buffers, int bufferCount, int frames);

private:
    DeviceOutput(AudioBackend& backend, AudioDeviceInfo device, std::shared_ptr<MixEngine> engine, uint32_t bufferFrames,
                 AudioBackend* fallback);
    void render(const AudioBufferRef* buffers, int bufferCount, int frames);
    void deviceVanished();

    static constexpr int busFrames = 8192;
    AudioBackend& backend_;
    AudioBackend* fallback_;
    AudioDeviceInfo device_;
    std::shared_ptr<MixEngine> engine_;
    uint32_t bufferFrames_;
    std::mutex streamLock_;
    std::unique_ptr<AudioOutputStream> stream_;
    std::unique_ptr<AudioOutputStream> fallbackStream_;
    std::atomic<bool> onFallback_{false};
    std::vector<float*> channelPointers_;
    std::vector<std::unique_ptr<float[]>> bus_;
    float* busPointers_[6];
    std::vector<std::unique_ptr<float[]>> deckBus_;
    std::vector<float*> deckBusPointers_;
    std::atomic<int> routeMaster_{0}, routeHeadphones_{-1}, routeBooth_{-1}, routeSampler_{-1}, routePreview_{-1};
    std::atomic<bool> routeExternal_{false}, routeMonoSplit_{false};
    std::atomic<int> routeDecks_{0};
    DropoutMeter meter_;
};

}  // namespace sorvane
