#pragma once
// The beat-loop length a deck shows while a beat loop plays, as a reduced fraction packed into
// one word: numerator in the low 16 bits, denominator in the high 16 bits.
#include <cstdint>

namespace sorvane {

struct AutoBeatLoopCueState {
    static constexpr uint32_t none = 0x10000;

    bool on = false;
    uint32_t fraction = none;
    uint32_t reloop = none;
    int hotIndex = -1;
    uint32_t hotFraction = none;
    uint32_t hotLoopBeats[16] = {none, none, none, none, none, none, none, none,
                                 none, none, none, none, none, none, none, none};

    static uint32_t fractionOf(double beats);
    static uint32_t multiply(uint32_t a, uint32_t b);
    static int64_t gcd(int64_t a, int64_t b);
    static bool valid(uint32_t f) { return (f & 0xFFFF) != 0; }

    void setCurrentCue();
    void hotCueLaunched(int slot, bool loop);
    void hotCueRecorded(int slot, bool duringLoop);
    // A new cue point (CUE) or a manual loop: everything shown goes.
    void clearForNewCue();
    // A plain hot cue pressed.
    void plainHotCue();
    // A hot loop pressed.
    void hotLoopPressed(int slot);
    void reset() { *this = AutoBeatLoopCueState{}; }
};

}  // namespace sorvane
