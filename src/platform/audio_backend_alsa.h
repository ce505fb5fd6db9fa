#pragma once
// The ALSA stream on a PCM opened elsewhere: the backend opens a card's plughw device; tests open
// an in-process device through alsa-lib's I/O plugin interface.
#include <memory>

#include "platform/audio_backend.h"

typedef struct _snd_pcm snd_pcm_t;

namespace sorvane {

// Sets the PCM up for interleaved float frames at the config's rate and channels and makes a
// stream with its own callback thread. Takes the PCM: it is closed on failure and by the stream.
Result<std::unique_ptr<AudioOutputStream>, AudioBackendError> openAlsaStream(snd_pcm_t* pcm,
                                                                             const AudioStreamConfig& config);

}  // namespace sorvane
