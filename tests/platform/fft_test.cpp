#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

#include "platform/fft.h"

namespace fft_test {

using sorvane::ComplexFFT;
using sorvane::RealFFT;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::complex<double>> dft(const std::vector<std::complex<double>>& x, int sign) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> acc = 0;
        for (size_t j = 0; j < n; ++j) {
            const double a = sign * 2.0 * kPi * double((k * j) % n) / double(n);
            acc += x[j] * std::complex<double>(std::cos(a), std::sin(a));
        }
        out[k] = acc;
    }
    return out;
}

struct Packed {
    std::vector<float> re, im;
};

Packed pack(const std::vector<float>& x) {
    Packed p;
    for (size_t k = 0; k < x.size() / 2; ++k) {
        p.re.push_back(x[2 * k]);
        p.im.push_back(x[2 * k + 1]);
    }
    return p;
}

Packed forwardOf(const std::vector<float>& x) {
    Packed p = pack(x);
    RealFFT fft(x.size());
    fft.forward(p.re.data(), p.im.data());
    return p;
}

std::vector<float> randomSignal(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (auto& v : x) v = u(rng);
    return x;
}

}  // namespace

// The packed layout: DC in real[0], Nyquist in imag[0], every value twice the DFT.
TEST(RealFFT, FrameOfOnesPutsTwiceNInDcOnly) {
    const size_t n = 512;
    Packed p = forwardOf(std::vector<float>(n, 1.0f));
    EXPECT_FLOAT_EQ(p.re[0], 2.0f * n);
    EXPECT_NEAR(p.im[0], 0.0f, 1e-3);
    for (size_t k = 1; k < n / 2; ++k) {
        ASSERT_NEAR(p.re[k], 0.0f, 1e-3) << k;
        ASSERT_NEAR(p.im[k], 0.0f, 1e-3) << k;
    }
}

TEST(RealFFT, UnitCosineAndSineAtBinK) {
    const size_t n = 512;
    for (size_t bin : {1u, 7u, 100u, 255u}) {
        std::vector<float> c(n), s(n);
        for (size_t i = 0; i < n; ++i) {
            const double a = 2.0 * kPi * double((bin * i) % n) / double(n);
            c[i] = float(std::cos(a));
            s[i] = float(std::sin(a));
        }
        Packed pc = forwardOf(c), ps = forwardOf(s);
        for (size_t k = 0; k < n / 2; ++k) {
            // cos: X[k] = N/2, so the packed value is N; sin: X[k] = -i N/2, packed -i N.
            ASSERT_NEAR(pc.re[k], k == bin ? float(n) : 0.0f, 2e-3) << bin << " " << k;
            ASSERT_NEAR(pc.im[k], 0.0f, 2e-3) << bin << " " << k;
            ASSERT_NEAR(ps.re[k], 0.0f, 2e-3) << bin << " " << k;
            ASSERT_NEAR(ps.im[k], k == bin ? -float(n) : 0.0f, 2e-3) << bin << " " << k;
        }
    }
}

TEST(RealFFT, NyquistTermOnlyInImagZero) {
    const size_t n = 64;
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = (i % 2 == 0) ? 1.0f : -1.0f;
    Packed p = forwardOf(x);
    EXPECT_FLOAT_EQ(p.im[0], 2.0f * n);
    EXPECT_NEAR(p.re[0], 0.0f, 1e-4);
    for (size_t k = 1; k < n / 2; ++k) {
        ASSERT_NEAR(p.re[k], 0.0f, 1e-4);
        ASSERT_NEAR(p.im[k], 0.0f, 1e-4);
    }
}

TEST(RealFFT, MatchesReferenceDftAndInverseScalesByTwoN) {
    for (size_t n : {2u, 4u, 8u, 32u, 512u, 4096u}) {
        const auto x = randomSignal(n, uint32_t(n));
        std::vector<std::complex<double>> xc(x.begin(), x.end());
        const auto ref = dft(xc, -1);
        Packed p = forwardOf(x);
        const double tol = 1e-4 * double(n);
        ASSERT_NEAR(p.re[0], 2 * ref[0].real(), tol) << n;
        ASSERT_NEAR(p.im[0], 2 * ref[n / 2].real(), tol) << n;
        for (size_t k = 1; k < n / 2; ++k) {
            ASSERT_NEAR(p.re[k], 2 * ref[k].real(), tol) << n << " " << k;
            ASSERT_NEAR(p.im[k], 2 * ref[k].imag(), tol) << n << " " << k;
        }
        RealFFT fft(n);
        fft.inverse(p.re.data(), p.im.data());
        for (size_t k = 0; k < n / 2; ++k) {
            ASSERT_NEAR(p.re[k], 2.0 * n * x[2 * k], tol) << n << " " << k;
            ASSERT_NEAR(p.im[k], 2.0 * n * x[2 * k + 1], tol) << n << " " << k;
        }
    }
}

TEST(RealFFT, RepeatedUseAndUnalignedArraysGiveIdenticalResults) {
    const size_t n = 1024;
    const auto x = randomSignal(n, 7);
    Packed a = forwardOf(x);
    RealFFT fft(n);
    // Arrays offset by one float, so they are not on the planner's alignment.
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1);
    for (int round = 0; round < 3; ++round) {
        Packed p = pack(x);
        std::copy(p.re.begin(), p.re.end(), re.begin() + 1);
        std::copy(p.im.begin(), p.im.end(), im.begin() + 1);
        fft.forward(re.data() + 1, im.data() + 1);
        for (size_t k = 0; k < n / 2; ++k) {
            ASSERT_EQ(re[k + 1], a.re[k]);
            ASSERT_EQ(im[k + 1], a.im[k]);
        }
    }
}

TEST(ComplexFFT, MatchesReferenceAndRoundTripScalesByN) {
    for (size_t n : {1u, 2u, 8u, 256u, 2048u}) {
        for (size_t offset : {0u, 1u}) {
            const auto r = randomSignal(n, uint32_t(3 * n + 1));
            const auto i = randomSignal(n, uint32_t(5 * n + 2));
            std::vector<std::complex<double>> xc(n);
            for (size_t k = 0; k < n; ++k) xc[k] = {r[k], i[k]};
            const auto fwd = dft(xc, -1);
            std::vector<float> re(n + offset), im(n + offset);
            std::copy(r.begin(), r.end(), re.begin() + offset);
            std::copy(i.begin(), i.end(), im.begin() + offset);
            ComplexFFT fft(n);
            fft.forward(re.data() + offset, im.data() + offset);
            const double tol = 1e-4 * double(n) + 1e-5;
            for (size_t k = 0; k < n; ++k) {
                ASSERT_NEAR(re[k + offset], fwd[k].real(), tol) << n << " " << k;
                ASSERT_NEAR(im[k + offset], fwd[k].imag(), tol) << n << " " << k;
            }
            fft.inverse(re.data() + offset, im.data() + offset);
            for (size_t k = 0; k < n; ++k) {
                ASSERT_NEAR(re[k + offset], double(n) * r[k], tol) << n << " " << k;
                ASSERT_NEAR(im[k + offset], double(n) * i[k], tol) << n << " " << k;
            }
        }
    }
}

TEST(ComplexFFT, InverseUsesPositiveExponent) {
    // A single impulse in bin 1 comes back as e^(+2πin/N).
    const size_t n = 16;
    std::vector<float> re(n, 0.0f), im(n, 0.0f);
    re[1] = 1.0f;
    ComplexFFT fft(n);
    fft.inverse(re.data(), im.data());
    for (size_t k = 0; k < n; ++k) {
        ASSERT_NEAR(re[k], std::cos(2 * kPi * k / n), 1e-5);
        ASSERT_NEAR(im[k], std::sin(2 * kPi * k / n), 1e-5);
    }
}

TEST(FFT, PlansMadeConcurrentlyGiveTheSameResults) {
    const size_t n = 2048;
    const auto x = randomSignal(n, 11);
    const Packed expected = forwardOf(x);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                RealFFT fft(n);
                ComplexFFT other(size_t(1) << (round % 10));  // other sizes planned meanwhile
                Packed p = pack(x);
                fft.forward(p.re.data(), p.im.data());
                if (p.re != expected.re || p.im != expected.im) ++mismatches[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

TEST(FFTDeathTest, SizeThatIsNotAPowerOfTwoStopsTheProcess) {
    EXPECT_DEATH(RealFFT(12), "power of two");
    EXPECT_DEATH(RealFFT(1), "power of two");
    EXPECT_DEATH(ComplexFFT(0), "power of two");
}

}  // namespace fft_test
