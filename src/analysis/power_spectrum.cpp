#include "analysis/power_spectrum.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace sorvane {

PowerSpectrum::PowerSpectrum(size_t size) : size_(size), log2n_(0) {
    if (!isPowerOfTwo(size)) {
        std::fprintf(stderr, "PowerSpectrum: size %zu is not a power of two\n", size);
        std::abort();
    }
    while ((size_t(1) << log2n_) < size) ++log2n_;
    window_.resize(size);
    for (size_t n = 0; n < size; ++n) {
        window_[n] = float(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * double(n) / double(size))));
    }
    real_.resize(size / 2);
    imag_.resize(size / 2);
    if (size >= 2) setup_ = std::make_unique<RealFFT>(size);
}

PowerSpectrum::~PowerSpectrum() = default;

void PowerSpectrum::compute(const float* input, float* output) {
    const size_t half = size_ / 2;
    if (half == 0) return;
    // Window and pack in one pass: even samples are the real parts, odd ones the imaginary parts.
    const float* w = window_.data();
    for (size_t k = 0; k < half; ++k) {
        real_[k] = input[2 * k] * w[2 * k];
        imag_[k] = input[2 * k + 1] * w[2 * k + 1];
    }
    setup_->forward(real_.data(), imag_.data());
    imag_[0] = 0.0f;  // drop the Nyquist term packed beside DC
    for (size_t k = 0; k < half; ++k) output[k] = real_[k] * real_[k] + imag_[k] * imag_[k];
}

}  // namespace sorvane
