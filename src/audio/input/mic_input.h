#pragma once
// Captures one or two channels of an input device into the engine's microphone ring, and picks
// the device to open from the user's saved choice. The ring's reader converts the device's rate
// to the engine's.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/audio_backend.h"
#include "platform/result.h"

namespace sorvane {

class LiveRing;

struct MicDeviceInfo {
    uint32_t id = 0;
    std::string name;
    int inputChannels = 0;
    double sampleRate = 0;
    bool operator==(const MicDeviceInfo&) const = default;
};

struct MicDeviceChoice {
    enum class Kind { open, gone, chooseFirst };
    Kind kind = Kind::chooseFirst;
    MicDeviceInfo device;  // open
    std::string name;      // gone
    bool operator==(const MicDeviceChoice&) const = default;
};

struct MicInputError {
    enum class Kind { device, noInput };
    Kind kind = Kind::device;
    std::string step;  // device: the failing step; noInput: what has no input
    int status = 0;
    std::string description() const;
};

class MicInput {
public:
    static constexpr int maxFrames = 8192;

    static std::vector<MicDeviceInfo> inputDevices(AudioBackend& backend);
    static std::vector<MicDeviceInfo> chooserOrder(const std::vector<MicDeviceInfo>& devices,
                                                   std::optional<uint32_t> equipmentID);
    static MicDeviceChoice resolve(const std::string& chosen, const std::vector<MicDeviceInfo>& among);

    // `channel` and `secondChannel` count from 1.
    static Result<std::unique_ptr<MicInput>, MicInputError> create(AudioBackend& backend, const MicDeviceInfo& device,
                                                                   std::shared_ptr<LiveRing> ring, double engineRate,
                                                                   int channel, std::optional<int> secondChannel);
    ~MicInput();
    MicInput(const MicInput&) = delete;
    MicInput& operator=(const MicInput&) = delete;

    // Primes the ring again and starts capturing.
    Status<MicInputError> start();
    void stop();

    const MicDeviceInfo& device() const { return device_; }
    const std::shared_ptr<LiveRing>& ring() const { return ring_; }
    int clientChannels() const { return clientChannels_; }
    int64_t callbackCount() const { return callbacks_.load(std::memory_order_relaxed); }
    // The device went away while capturing: the ring gets nothing more, so the microphone
    // channel runs dry and plays silence.
    bool vanished() const { return vanished_.load(); }

    static void captureCallback(void* context, const float* const* channels, int channelCount, int frames);

private:
    MicInput(MicDeviceInfo device, std::shared_ptr<LiveRing> ring, int clientChannels);

    MicDeviceInfo device_;
    std::shared_ptr<LiveRing> ring_;
    int clientChannels_;
    std::unique_ptr<AudioInputStream> stream_;
    std::atomic<int64_t> callbacks_{0};
    std::atomic<bool> vanished_{false};
};

}  // namespace sorvane
