#include "audio/deck/auto_beat_loop.h"

#include <cmath>
#include <cstdlib>

namespace sorvane {

int64_t AutoBeatLoopCueState::gcd(int64_t a, int64_t b) {
    a = std::llabs(a);
    b = std::llabs(b);
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a < 2 ? 1 : a;
}

uint32_t AutoBeatLoopCueState::fractionOf(double x) {
    if (!(std::isfinite(x) && x > 0)) return none;
    for (int64_t d = 1; d <= 512; d *= 2) {
        const double scaled = x * double(d);
        const double n = std::round(scaled);
        if (n >= 1 && n <= 65535 && std::fabs(scaled - n) < 1e-6) {
            const int64_t ni = int64_t(n);
            const int64_t g = gcd(ni, d);
            const int64_t rn = ni / g, rd = d / g;
            if (rn < 1 || rn > 65535) return none;
            return uint32_t(rn) | (uint32_t(rd) << 16);
        }
    }
    return none;
}

uint32_t AutoBeatLoopCueState::multiply(uint32_t a, uint32_t b) {
    const int64_t n = int64_t(a & 0xFFFF) * int64_t(b & 0xFFFF);
    const int64_t d = int64_t(a >> 16) * int64_t(b >> 16);
    if (n == 0 || d == 0) return none;
    const int64_t g = gcd(n, d);
    const int64_t rn = n / g, rd = d / g;
    if (rn < 1 || rn > 65535 || rd < 1 || rd > 65535) return none;
    return uint32_t(rn) | (uint32_t(rd) << 16);
}

void AutoBeatLoopCueState::setCurrentCue() {
    on = false;
    fraction = reloop = hotFraction = none;
    hotIndex = -1;
}

void AutoBeatLoopCueState::clearForNewCue() { setCurrentCue(); }

void AutoBeatLoopCueState::hotCueLaunched(int slot, bool loop) {
    if (on) {
        fraction = none;
        on = false;
    }
    if (loop && slot >= 0 && slot < 16) {
        hotIndex = slot;
        hotFraction = hotLoopBeats[slot];
        on = valid(hotFraction);
    } else {
        hotIndex = -1;
        hotFraction = none;
    }
}

void AutoBeatLoopCueState::hotCueRecorded(int slot, bool duringLoop) {
    if (slot < 0 || slot >= 16) return;
    hotLoopBeats[slot] = duringLoop ? (hotIndex >= 0 ? hotFraction : fraction) : none;
}

void AutoBeatLoopCueState::plainHotCue() {
    if (on) {
        fraction = none;
        on = false;
    }
    hotIndex = -1;
    hotFraction = none;
}

void AutoBeatLoopCueState::hotLoopPressed(int slot) {
    if (on) fraction = none;
    if (slot < 0 || slot >= 16) return;
    hotIndex = slot;
    hotFraction = hotLoopBeats[slot];
    on = valid(hotFraction);
}

}  // namespace sorvane
