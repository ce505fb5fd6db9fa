#pragma once
// Shared fixtures of the engine tests: sine tracks and measurements of captured output.
#include <cmath>
#include <numbers>
#include <vector>

#include "audio/deck/track_buffer.h"

namespace sorvane::test {

inline Ref<TrackBuffer> sineTrack(double hz, double seconds, double rate, float amplitude = 0.5f) {
    const size_t n = size_t(seconds * rate);
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return TrackBuffer::copy("sine", "sine.wav", rate, x.data(), x.data(), int64_t(n));
}

inline float peakOf(const std::vector<float>& x, size_t from, size_t to) {
    float p = 0;
    for (size_t i = from; i < to && i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

// Frequency from rising zero crossings, with sub-sample interpolation.
inline double frequencyOf(const std::vector<float>& x, size_t from, size_t to, double rate) {
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = from + 1; i < to && i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = t;
            else ++count;
            last = t;
        }
    }
    return count > 0 ? count * rate / (last - first) : 0;
}

}  // namespace sorvane::test
