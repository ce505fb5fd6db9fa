#pragma once
// Stereo to mono at a lower rate: (L + R) / 2, a fourth-order Butterworth low-pass at 0.4 × the new
// rate, then linear interpolation.
#include <cstddef>
#include <vector>

namespace sorvane {

struct Resampler {
    // When `from` is not above `to` the mono mix comes back unfiltered at its own rate.
    static std::vector<float> monoDownsampled(const float* left, const float* right, size_t frames,
                                              double from, double to);
};

}  // namespace sorvane
