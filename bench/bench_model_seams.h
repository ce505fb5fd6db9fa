#pragma once
// A model for benchmarks: no audio device, a manually pumped null output, no timers.
#include "model/app/app_model.h"
#include "platform/audio_backend.h"

namespace sorvane::bench {

struct QuietModelSeams {
    TestAudioBackend noDevices;
    NullAudioBackend null{NullAudioBackend::Clock::manual};

    AppModel::Seams seams() {
        AppModel::Seams s;
        s.backend = &noDevices;
        s.nullBackend = &null;
        s.startTimers = false;
        return s;
    }
};

}  // namespace sorvane::bench
