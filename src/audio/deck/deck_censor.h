#pragma once
// ACTIVE CENSOR's sound on the render path: while the play head is inside a censor section the
// deck plays an effect (vinyl brake, echo, trans gate, reverse roll) in place of the music, with
// a 128-frame crossfade at both ends. The sections themselves live in the deck's performance
// state; this part reads them through a plain view.
#include <cstdint>

#include "audio/deck/deck_voice.h"

namespace sorvane {

struct DeckCensor {
    enum Effect { revRoll = 0, trans = 1, echo = 2, vinylBrake = 3 };
    static constexpr double crossfadeFrames = 128;
    static constexpr double minimumPeriod = 64;

    // The deck's censor sections, in store order (frames; effect raw values; beat steps).
    struct SectionsView {
        const double* starts = nullptr;
        const double* ends = nullptr;
        const int* effects = nullptr;
        const int* beats = nullptr;
        int count = 0;
    };
    // The section playing in this block.
    struct Live {
        bool live = false;
        double in = 0, out = 0;
        int effect = 0;
        double param = 0;  // frames: the effect's period or length
    };

    // An effect's length in beats for a beat step.
    static double effectBeats(int effect, int step);
    // Once per block: the first section that the block touches becomes live, when the censor is
    // on, the deck moves forward and is not reversing.
    static Live prepare(const DeckVoice& v, const SectionsView& sections, bool censorOn, double rate, int frames);
    // The sample pair for the play head inside the live section.
    static void censored(const DeckVoice& v, const Live& live, float& l, float& r);
    // The cubic read of the track at a fractional frame (clamped to the track; 0 for non-finite).
    static void read(const DeckVoice& v, double x, float& l, float& r);
};

}  // namespace sorvane
