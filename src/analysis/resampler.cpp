#include "analysis/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/index_guard.h"

namespace sorvane {

namespace {

// One second-order low-pass section in transposed direct form II, 32-bit float, zero state.
void lowPassSection(std::vector<float>& x, double omega, double q) {
    const double c = std::cos(omega);
    const double alpha = std::sin(omega) / q;
    const double a0 = 1.0 + alpha;
    const float b0 = float((1.0 - c) / 2.0 / a0);
    const float b1 = float((1.0 - c) / a0);
    const float b2 = b0;
    const float a1 = float(-2.0 * c / a0);
    const float a2 = float((1.0 - alpha) / a0);
    float z1 = 0.0f, z2 = 0.0f;
    for (float& v : x) {
        const float in = v;
        const float y = b0 * in + z1;
        z1 = z2 + b1 * in - a1 * y;
        z2 = b2 * in - a2 * y;
        v = y;
    }
}

}  // namespace

std::vector<float> Resampler::monoDownsampled(const float* left, const float* right, size_t frames,
                                              double from, double to) {
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) mono[i] = (left[i] + right[i]) * 0.5f;
    if (!(from > to)) return mono;

    const double ratio = from / to;
    // Integer part of frames / ratio; a rate pair that is not sane (zero or negative target,
    // infinities) gives nothing rather than an undefined conversion.
    const size_t count = size_t(truncClamped(double(frames) / ratio, 0, int64_t(frames)));
    if (count == 0) return {};

    // Two sections: 1.0824 and 2.6132 are 2·Q for Q = 0.5412 and 1.3066.
    const double omega = 2.0 * std::numbers::pi * (0.4 * to) / from;
    lowPassSection(mono, omega, 1.0824);
    lowPassSection(mono, omega, 2.6132);

    std::vector<float> out(count);
    for (size_t k = 0; k < count; ++k) {
        const double pos = ratio * double(k);
        const size_t i = std::min(size_t(truncClamped(pos, 0, int64_t(frames - 1))), frames - 1);
        const size_t j = std::min(frames - 1, i + 1);
        const float frac = float(pos - double(i));
        out[k] = mono[i] + (mono[j] - mono[i]) * frac;
    }
    return out;
}

}  // namespace sorvane
