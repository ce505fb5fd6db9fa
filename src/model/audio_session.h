#pragma once
// The application's audio: the mixing engine with four decks on the saved output device, or on the
// null device when there is none, so the engine always runs and commands always drain.
#include <memory>
#include <optional>
#include <string>

#include "audio/engine/audio_start.h"
#include "audio/engine/mix_engine.h"
#include "platform/audio_backend.h"

namespace sorvane {

class Defaults;

class AudioSession {
public:
    static constexpr int deckCount = 4;

    // Real devices through ALSA.
    AudioSession();
    // Another backend (tests).
    explicit AudioSession(std::unique_ptr<AudioBackend> backend,
                          NullAudioBackend::Clock nullClock = NullAudioBackend::Clock::realTime);
    ~AudioSession();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    // Plans from the saved settings and starts the output. Main thread.
    void start(const Defaults& defaults);
    // Stops the output; the engine stays for readers until the session goes.
    void stop();
    // Main thread, every refresh tick: releases what the render thread retired.
    void tick();

    MixEngine* engine() const { return engine_.get(); }
    bool running() const { return output_ != nullptr; }
    bool onNullDevice() const { return onNullDevice_; }
    // Why the planned device is not used, for the notice line.
    const std::optional<DeviceOutputError>& deviceError() const { return deviceError_; }
    NullAudioBackend& nullBackend() { return *null_; }

private:
    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<NullAudioBackend> null_;
    std::shared_ptr<MixEngine> engine_;
    std::unique_ptr<DeviceOutput> output_;
    bool onNullDevice_ = false;
    std::optional<DeviceOutputError> deviceError_;
};

}  // namespace sorvane
