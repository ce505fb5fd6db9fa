#pragma once
// PC master out: a second output on the computer's built-in device that plays the master the
// engine copies into its PC master ring every block. The ring absorbs the two devices' clocks.
// The rules say which controllers offer it and where the user's choice is kept.
#include <memory>
#include <optional>
#include <string>

#include "audio/output/device_output.h"
#include "platform/audio_backend.h"
#include "platform/result.h"

namespace sorvane {

class LiveRing;

class PcMasterOutput {
public:
    static constexpr int maxFrames = 8192;

    static std::optional<AudioDeviceInfo> builtInOutputDevice(AudioBackend& backend);
    static bool isBuiltIn(AudioBackend& backend, uint32_t id);

    // `sampleRate` is the engine's rate; the stream runs at it.
    static Result<std::unique_ptr<PcMasterOutput>, DeviceOutputError> create(AudioBackend& backend,
                                                                             const AudioDeviceInfo& device,
                                                                             std::shared_ptr<LiveRing> ring,
                                                                             double sampleRate);
    ~PcMasterOutput();
    PcMasterOutput(const PcMasterOutput&) = delete;
    PcMasterOutput& operator=(const PcMasterOutput&) = delete;

    // Primes the ring again (the stale tail is dropped), then starts the device.
    Status<DeviceOutputError> start();
    void stop();
    const AudioDeviceInfo& device() const { return device_; }

    static void renderCallback(void* context, const AudioBufferRef* buffers, int bufferCount, int frames);

private:
    PcMasterOutput(AudioDeviceInfo device, std::shared_ptr<LiveRing> ring);
    void render(const AudioBufferRef* buffers, int bufferCount, int frames);

    AudioDeviceInfo device_;
    std::shared_ptr<LiveRing> ring_;
    std::unique_ptr<float[]> scratchL_, scratchR_;
    std::unique_ptr<AudioOutputStream> stream_;
};

namespace PcMasterOutRules {
extern const char* const units[34];
std::optional<int> unitIndex(const std::string& device);
std::string key(int unitIndex);
bool selected(std::optional<bool> saved);
bool plays(const std::string& device, bool selected, bool performance, bool externalMixer);
}  // namespace PcMasterOutRules

}  // namespace sorvane
