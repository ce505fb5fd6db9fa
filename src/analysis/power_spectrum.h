#pragma once
// Power spectrum of one Hann-windowed frame, in the scaling of the packed real FFT:
// output[k] = 4·|X[k]|² for 1 ≤ k < N/2 and output[0] = 4·X[0]², the Nyquist term dropped.
// One object per thread; compute() allocates nothing.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/fft.h"

namespace sorvane {

class PowerSpectrum {
public:
    // size must be a power of two (1 included); any other size stops the process.
    explicit PowerSpectrum(size_t size);
    ~PowerSpectrum();
    PowerSpectrum(const PowerSpectrum&) = delete;
    PowerSpectrum& operator=(const PowerSpectrum&) = delete;

    size_t size() const { return size_; }
    unsigned log2n() const { return log2n_; }
    const std::vector<float>& window() const { return window_; }

    // Reads size() samples from input and writes size()/2 power values to output.
    void compute(const float* input, float* output);

private:
    size_t size_;
    unsigned log2n_;
    std::unique_ptr<RealFFT> setup_;
    std::vector<float> window_;
    std::vector<float> real_;
    std::vector<float> imag_;
};

}  // namespace sorvane
