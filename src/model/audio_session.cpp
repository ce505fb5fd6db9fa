#include "model/audio_session.h"

#include "platform/defaults.h"
#include "platform/log.h"

namespace sorvane {

AudioSession::AudioSession() : AudioSession(makeAlsaBackend()) {}

AudioSession::AudioSession(std::unique_ptr<AudioBackend> backend, NullAudioBackend::Clock nullClock)
    : backend_(std::move(backend)), null_(std::make_unique<NullAudioBackend>(nullClock)) {}

AudioSession::~AudioSession() { stop(); }

void AudioSession::start(const Defaults& defaults) {
    if (output_) return;
    const AudioStartPlan plan = planAudioStart(*backend_, AudioStartSettings::read(defaults));
    engine_ = std::make_shared<MixEngine>(plan.engineRate, deckCount);
    StartedAudio started = startAudio(*backend_, *null_, plan, engine_, std::nullopt);
    output_ = std::move(started.output);
    onNullDevice_ = started.onNullDevice;
    deviceError_ = started.deviceError;
    if (deviceError_) log::notice("audio", "output device not used: " + deviceError_->description());
    if (onNullDevice_) log::info("audio", "no output device: running on the null device");
}

void AudioSession::stop() {
    if (!output_) return;
    output_->stop();
    output_.reset();
    if (engine_) engine_->collectGarbage();
}

void AudioSession::tick() {
    if (engine_) engine_->collectGarbage();
}

}  // namespace sorvane
