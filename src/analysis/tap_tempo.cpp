#include "analysis/tap_tempo.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

void TapCount::start(double at) {
    count = 1;
    average = 0;
    last = at;
    deadline = at + maxInterval;
}

TapCount::Result TapCount::tap(double at) {
    if (!std::isfinite(at)) {
        reset();
        return Result::reset();
    }
    if (count == 0 || (deadline && *deadline < at)) {
        start(at);
        return Result::first();
    }
    const double a = at - last;
    if (count == 1) {
        if (!(a > minInterval && a <= maxInterval)) {
            reset();
            return Result::reset();
        }
        average = a;
    } else {
        const double e = std::clamp(a, minInterval, maxInterval);
        if (e < 0.84 * average || e > 1.16 * average) {
            reset();
            return Result::reset();
        }
        average = (a + double(count - 1) * average) / double(count);
    }
    ++count;
    last = at;
    deadline = at + std::min(std::trunc(average * 1.5), maxInterval);
    return Result::taken(bpm());
}

void TapCount::reset() {
    count = 0;
    average = 0;
    deadline.reset();
}

std::optional<double> TapCount::bpm() const {
    if (count > 1 && average > minInterval && average <= maxInterval) return 60000.0 / average;
    return std::nullopt;
}

double TapCount::gridBPM(double bpm) { return std::trunc(bpm * 100 + 0.0000001) / 100; }

}  // namespace sorvane
