#include "platform/fft.h"

#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sorvane {

namespace {

// FFTW's planner and plan destruction are not thread-safe; only execution is.
std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}

[[noreturn]] void badSize(const char* what, size_t size) {
    std::fprintf(stderr, "%s: size %zu is not a supported power of two\n", what, size);
    std::abort();
}

float* allocFloats(size_t n) {
    // At least one element so that the planner always sees real, aligned storage.
    auto* p = static_cast<float*>(fftwf_malloc(sizeof(float) * (n == 0 ? 1 : n)));
    if (!p) {
        std::fprintf(stderr, "fft: out of memory\n");
        std::abort();
    }
    std::memset(p, 0, sizeof(float) * (n == 0 ? 1 : n));
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RealFFT: the packed halves are unpacked into an aligned real buffer, transformed with FFTW's
// split real-to-complex plan, and repacked with the factor 2 and the Nyquist term in imag[0].

struct RealFFT::Impl {
    size_t n = 0;
    size_t half = 0;
    float* samples = nullptr;  // n
    float* re = nullptr;       // half + 1
    float* im = nullptr;       // half + 1
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(plannerMutex());
            if (forwardPlan) fftwf_destroy_plan(forwardPlan);
            if (inversePlan) fftwf_destroy_plan(inversePlan);
        }
        fftwf_free(samples);
        fftwf_free(re);
        fftwf_free(im);
    }
};

RealFFT::RealFFT(size_t size) : size_(size), impl_(std::make_unique<Impl>()) {
    if (size < 2 || !isPowerOfTwo(size) || size > (size_t(1) << 30)) badSize("RealFFT", size);
    Impl& d = *impl_;
    d.n = size;
    d.half = size / 2;
    d.samples = allocFloats(d.n);
    d.re = allocFloats(d.half + 1);
    d.im = allocFloats(d.half + 1);
    fftwf_iodim dim{static_cast<int>(d.n), 1, 1};
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        d.forwardPlan = fftwf_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, d.samples, d.re, d.im, FFTW_ESTIMATE);
        d.inversePlan = fftwf_plan_guru_split_dft_c2r(1, &dim, 0, nullptr, d.re, d.im, d.samples, FFTW_ESTIMATE);
    }
    if (!d.forwardPlan || !d.inversePlan) badSize("RealFFT (planner)", size);
}

RealFFT::~RealFFT() = default;

void RealFFT::forward(float* real, float* imag) {
    Impl& d = *impl_;
    const size_t half = d.half;
    float* s = d.samples;
    for (size_t k = 0; k < half; ++k) {
        s[2 * k] = real[k];
        s[2 * k + 1] = imag[k];
    }
    fftwf_execute(d.forwardPlan);
    real[0] = 2.0f * d.re[0];
    imag[0] = 2.0f * d.re[half];
    for (size_t k = 1; k < half; ++k) {
        real[k] = 2.0f * d.re[k];
        imag[k] = 2.0f * d.im[k];
    }
}

void RealFFT::inverse(float* real, float* imag) {
    Impl& d = *impl_;
    const size_t half = d.half;
    d.re[0] = real[0];
    d.im[0] = 0.0f;
    d.re[half] = imag[0];
    d.im[half] = 0.0f;
    for (size_t k = 1; k < half; ++k) {
        d.re[k] = real[k];
        d.im[k] = imag[k];
    }
    // The unnormalised inverse of a spectrum that is twice the DFT returns 2N times the signal.
    fftwf_execute(d.inversePlan);
    const float* s = d.samples;
    for (size_t k = 0; k < half; ++k) {
        real[k] = s[2 * k];
        imag[k] = s[2 * k + 1];
    }
}

// ---------------------------------------------------------------------------------------------
// ComplexFFT: one in-place split plan on aligned scratch. The inverse is the forward transform
// with the real and imaginary arrays swapped. Caller arrays always go through the scratch: a
// split plan may only run on arrays with the planned alignment and the planned distance between
// the real and imaginary parts, which the caller's arrays need not have.

struct ComplexFFT::Impl {
    size_t n = 0;
    float* re = nullptr;
    float* im = nullptr;
    fftwf_plan plan = nullptr;

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(plannerMutex());
            if (plan) fftwf_destroy_plan(plan);
        }
        fftwf_free(re);
        fftwf_free(im);
    }

    void run(float* ri, float* ii) {
        std::memcpy(re, ri, sizeof(float) * n);
        std::memcpy(im, ii, sizeof(float) * n);
        fftwf_execute(plan);
        std::memcpy(ri, re, sizeof(float) * n);
        std::memcpy(ii, im, sizeof(float) * n);
    }
};

ComplexFFT::ComplexFFT(size_t size) : size_(size), impl_(std::make_unique<Impl>()) {
    if (!isPowerOfTwo(size) || size > (size_t(1) << 30)) badSize("ComplexFFT", size);
    Impl& d = *impl_;
    d.n = size;
    d.re = allocFloats(size);
    d.im = allocFloats(size);
    fftwf_iodim dim{static_cast<int>(size), 1, 1};
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        d.plan = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, d.re, d.im, d.re, d.im, FFTW_ESTIMATE);
    }
    if (!d.plan) badSize("ComplexFFT (planner)", size);
}

ComplexFFT::~ComplexFFT() = default;

void ComplexFFT::forward(float* real, float* imag) { impl_->run(real, imag); }

void ComplexFFT::inverse(float* real, float* imag) { impl_->run(imag, real); }

}  // namespace sorvane
