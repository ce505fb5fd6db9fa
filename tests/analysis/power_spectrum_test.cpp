#include "analysis/power_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>


namespace sorvane {
namespace power_spectrum_test {
namespace {

size_t argmax(const std::vector<float>& v) { return size_t(std::max_element(v.begin(), v.end()) - v.begin()); }

TEST(PowerSpectrum, CosineAtABinPeaksThereConstantGoesToDc) {
    PowerSpectrum ps(512);
    std::vector<float> out(256);
    for (size_t k : {2u, 5u, 37u, 200u, 255u}) {
        std::vector<float> x(512);
        for (size_t n = 0; n < 512; ++n) x[n] = float(std::cos(2 * std::numbers::pi * double(k * n) / 512.0));
        ps.compute(x.data(), out.data());
        EXPECT_EQ(argmax(out), k);
        // Hann-windowed cosine: X[k] = N/4, so the packed scaling gives 4·(N/4)² = N²/4.
        EXPECT_NEAR(out[k], 512.0 * 512.0 / 4.0, 512.0 * 512.0 / 4.0 * 1e-4);
    }
    std::vector<float> dc(512, 1.0f);
    ps.compute(dc.data(), out.data());
    // Σ w = N/2, so bin 0 is 4·(N/2)² = N²; only the window's own leakage reaches bin 1.
    EXPECT_NEAR(out[0], 512.0 * 512.0, 1.0);
    EXPECT_NEAR(out[1], 512.0 * 512.0 / 4.0, 1.0);
    for (size_t k = 2; k < 256; ++k) EXPECT_LT(out[k], 1e-3) << k;
}

TEST(PowerSpectrum, NyquistNeverShows) {
    PowerSpectrum ps(64);
    std::vector<float> x(64), out(32);
    for (size_t n = 0; n < 64; ++n) x[n] = (n % 2) ? -1.0f : 1.0f;
    ps.compute(x.data(), out.data());
    // The alternating signal is pure Nyquist apart from the window's spread into bin 31.
    EXPECT_LT(out[0], 1e-6);
    EXPECT_GT(out[31], 1.0f);
    for (size_t k = 0; k < 30; ++k) EXPECT_LT(out[k], 1e-3) << k;

    PowerSpectrum one(1);  // size 1: nothing to write, nothing to crash
    float in = 1, o = -7;
    one.compute(&in, &o);
    EXPECT_EQ(o, -7);
}

TEST(PowerSpectrumDeathTest, SizeNotAPowerOfTwoStops) {
    EXPECT_DEATH(PowerSpectrum(100), "power of two");
}

}  // namespace
}  // namespace power_spectrum_test
}  // namespace sorvane
