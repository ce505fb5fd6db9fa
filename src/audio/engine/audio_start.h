#pragma once
// How audio starts: the output device named by the saved setting (else the system default),
// the engine rate it implies, the buffer size, and a running output — on the null device when no
// device is found or the chosen one cannot be opened, so the engine always runs.
#include <memory>
#include <optional>
#include <string>

#include "audio/output/device_output.h"

namespace sorvane {

class Defaults;
class MixEngine;
class NullAudioBackend;

struct AudioStartSettings {
    std::optional<std::string> output;  // "audioOutput"
    double sampleRate = 0;              // "audioSampleRate"; 0: the device's own
    int bufferFrames = 0;               // "audioBufferFrames"; 0: none saved
    static AudioStartSettings read(const Defaults& defaults);
};

struct AudioStartPlan {
    std::optional<AudioDeviceInfo> device;  // none: the null device
    double engineRate = 44100;
    uint32_t bufferFrames = 256;
};

// Picks the device and sets its rate when a saved rate is offered. Main thread.
AudioStartPlan planAudioStart(AudioBackend& backend, const AudioStartSettings& settings);

struct StartedAudio {
    std::unique_ptr<DeviceOutput> output;
    bool onNullDevice = false;
    std::optional<DeviceOutputError> deviceError;  // why the planned device is not used
};

// Creates and starts the output for a plan, falling back to the null device; `null` must outlive
// the output (it is also where a vanished device's callback continues).
StartedAudio startAudio(AudioBackend& backend, NullAudioBackend& null, const AudioStartPlan& plan,
                        std::shared_ptr<MixEngine> engine, const std::optional<OutputRouting>& routing);

}  // namespace sorvane
