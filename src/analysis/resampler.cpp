#include "analysis/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/index_guard.h"

namespace sorvane {

namespace {

// One second-order low-pass section in transposed direct form II, 32-bit float, zero state.
struct Section {
    float b0, b1, b2, a1, a2;
    float z1 = 0.0f, z2 = 0.0f;

    Section(double omega, double twoQ) {
        const double c = std::cos(omega);
        const double alpha = std::sin(omega) / twoQ;
        const double a0 = 1.0 + alpha;
        b0 = float((1.0 - c) / 2.0 / a0);
        b1 = float((1.0 - c) / a0);
        b2 = b0;
        a1 = float(-2.0 * c / a0);
        a2 = float((1.0 - alpha) / a0);
    }
    float run(float in) {
        const float y = b0 * in + z1;
        z1 = z2 + b1 * in - a1 * y;
        z2 = b2 * in - a2 * y;
        return y;
    }
};

}  // namespace

std::vector<float> Resampler::monoDownsampled(const float* left, const float* right, size_t frames,
                                              double from, double to) {
    if (!(from > to)) {
        std::vector<float> mono(frames);
        for (size_t i = 0; i < frames; ++i) mono[i] = (left[i] + right[i]) * 0.5f;
        return mono;
    }

    const double ratio = from / to;
    // Integer part of frames / ratio; a rate pair that is not sane (zero or negative target,
    // infinities) gives nothing rather than an undefined conversion.
    const size_t count = size_t(truncClamped(double(frames) / ratio, 0, int64_t(frames)));
    if (count == 0) return {};

    // Two sections: 1.0824 and 2.6132 are 2·Q for Q = 0.5412 and 1.3066.
    const double omega = 2.0 * std::numbers::pi * (0.4 * to) / from;
    Section first(omega, 1.0824), second(omega, 2.6132);

    // The filters are causal and the read positions only move forward, so the filtered mix is
    // made sample by sample as the interpolation reaches it and never stored whole: the same
    // numbers as filtering the whole mix with one section, then the other, then interpolating.
    size_t computed = 0;            // filtered samples made so far
    float yPrev = 0.0f, yLast = 0.0f;  // samples computed − 2 and computed − 1
    std::vector<float> out(count);
    for (size_t k = 0; k < count; ++k) {
        const double pos = ratio * double(k);
        const size_t i = std::min(size_t(truncClamped(pos, 0, int64_t(frames - 1))), frames - 1);
        const size_t j = std::min(frames - 1, i + 1);
        while (computed <= j) {
            const float mono = (left[computed] + right[computed]) * 0.5f;
            yPrev = yLast;
            yLast = second.run(first.run(mono));
            ++computed;
        }
        const float yi = j == i ? yLast : yPrev;
        const float yj = yLast;
        const float frac = float(pos - double(i));
        out[k] = yi + (yj - yi) * frac;
    }
    return out;
}

}  // namespace sorvane
