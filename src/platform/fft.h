#pragma once
// Fast Fourier transforms in the packed layout and scaling the analysis code expects.
//
// RealFFT of size N (a power of two, N >= 2) works on N/2 complex values in split form:
//   forward: input packed as real[k] = x[2k], imag[k] = x[2k+1] (k < N/2). On return
//     real[0] = 2·X[0]        (DC)
//     imag[0] = 2·X[N/2]      (Nyquist)
//     real[k] + i·imag[k] = 2·X[k] for 1 <= k < N/2,
//   where X[k] = Σ x[n]·e^(−2πikn/N) is the unnormalised DFT.
//   inverse: takes that packed spectrum and returns the samples packed the same way, scaled by 2N
//     (forward then inverse multiplies a signal by 2N).
// ComplexFFT of size N (a power of two): split complex in place, unnormalised both ways
//   (forward then inverse multiplies by N).
// Plans are made under a process-wide lock with FFTW_ESTIMATE, so results never change between
// runs. transform() allocates nothing; one object serves one thread at a time.
#include <cstddef>
#include <memory>

namespace sorvane {

class RealFFT {
public:
    explicit RealFFT(size_t size);  // a power of two >= 2; any other size stops the process
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;
    size_t size() const { return size_; }
    void forward(float* real, float* imag);  // each of length size/2
    void inverse(float* real, float* imag);

private:
    size_t size_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class ComplexFFT {
public:
    explicit ComplexFFT(size_t size);  // a power of two >= 1; any other size stops the process
    ~ComplexFFT();
    ComplexFFT(const ComplexFFT&) = delete;
    ComplexFFT& operator=(const ComplexFFT&) = delete;
    size_t size() const { return size_; }
    void forward(float* real, float* imag);
    void inverse(float* real, float* imag);

private:
    size_t size_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

inline bool isPowerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace sorvane
