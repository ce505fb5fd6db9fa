#include "analysis/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "support/synth.h"

namespace sorvane {
namespace resampler_test {
namespace {

TEST(Resampler, LengthsAndPassThrough) {
    struct Row { size_t frames; double from, to; size_t expected; };
    const Row rows[] = {
        {44100, 44100, 11025, 11025}, {44101, 44100, 11025, 11025}, {44103, 44100, 11025, 11025},
        {44104, 44100, 11025, 11026}, {48000, 48000, 11025, 11024}, {0, 44100, 11025, 0},
        {3, 44100, 11025, 0}, {1000, 44100, 0, 0}, {1000, 44100, -5, 0},
        {1000, std::numeric_limits<double>::infinity(), 11025, 0},
    };
    for (const Row& r : rows) {
        auto l = test::whiteNoise(double(r.frames) / 44100.0 + 1, 44100);
        l.resize(r.frames);
        EXPECT_EQ(Resampler::monoDownsampled(l.data(), l.data(), r.frames, r.from, r.to).size(), r.expected)
            << r.frames << " " << r.from << " " << r.to;
    }
    // Not above the target rate: the plain mono mix, sample for sample.
    auto l = test::sine(440, 0.1, 8000), r = test::sine(300, 0.1, 8000);
    auto m = Resampler::monoDownsampled(l.data(), r.data(), l.size(), 8000, 11025);
    ASSERT_EQ(m.size(), l.size());
    for (size_t i = 0; i < m.size(); ++i) EXPECT_EQ(m[i], (l[i] + r[i]) * 0.5f);
    // Opposite channels cancel.
    std::vector<float> neg(l.size());
    for (size_t i = 0; i < l.size(); ++i) neg[i] = -l[i];
    auto z = Resampler::monoDownsampled(l.data(), neg.data(), l.size(), 44100, 11025);
    EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](float v) { return v == 0.0f; }));
}

// The downsampler written the plain way: whole mix, one section over all of it, then the other,
// then interpolation.
std::vector<float> plainDownsample(const std::vector<float>& l, const std::vector<float>& r, double from, double to) {
    std::vector<float> y(l.size());
    for (size_t i = 0; i < l.size(); ++i) y[i] = (l[i] + r[i]) * 0.5f;
    const double w = 2.0 * std::numbers::pi * (0.4 * to) / from;
    for (double twoQ : {1.0824, 2.6132}) {
        const double c = std::cos(w), alpha = std::sin(w) / twoQ, a0 = 1.0 + alpha;
        const float b0 = float((1.0 - c) / 2.0 / a0), b1 = float((1.0 - c) / a0), b2 = b0;
        const float a1 = float(-2.0 * c / a0), a2 = float((1.0 - alpha) / a0);
        float z1 = 0, z2 = 0;
        for (float& v : y) {
            const float x = v;
            const float out = b0 * x + z1;
            z1 = z2 + b1 * x - a1 * out;
            z2 = b2 * x - a2 * out;
            v = out;
        }
    }
    const double ratio = from / to;
    const size_t count = size_t(double(l.size()) / ratio);
    std::vector<float> out(count);
    for (size_t k = 0; k < count; ++k) {
        const double pos = ratio * double(k);
        const size_t i = size_t(pos), j = std::min(l.size() - 1, i + 1);
        out[k] = y[i] + (y[j] - y[i]) * float(pos - double(i));
    }
    return out;
}

TEST(Resampler, StreamingFilterMatchesWholePassesBitForBit) {
    for (double from : {44100.0, 48000.0, 96000.0, 22050.0, 11026.0, 12345.678}) {
        auto l = test::whiteNoise(0.5, from, 0.5, 3);
        auto r = test::sine(440, 0.5, from, 0.4);
        r.resize(l.size());
        const auto expected = plainDownsample(l, r, from, 11025);
        const auto got = Resampler::monoDownsampled(l.data(), r.data(), l.size(), from, 11025);
        ASSERT_EQ(got.size(), expected.size()) << from;
        for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], expected[k]) << from << " " << k;
    }
}

TEST(Resampler, PassesLowToneRemovesAliasingTone) {
    auto rms = [](const std::vector<float>& v, size_t from) {
        double s = 0;
        for (size_t i = from; i < v.size(); ++i) s += double(v[i]) * v[i];
        return std::sqrt(s / double(v.size() - from));
    };
    auto low = test::sine(1000, 1.0, 44100, 0.5);
    auto outLow = Resampler::monoDownsampled(low.data(), low.data(), low.size(), 44100, 11025);
    EXPECT_NEAR(rms(outLow, 1000), 0.5 / std::sqrt(2.0), 0.01);
    // 9 kHz would fold to 2025 Hz at 11025 Hz; the low-pass takes it far down.
    auto high = test::sine(9000, 1.0, 44100, 0.5);
    auto outHigh = Resampler::monoDownsampled(high.data(), high.data(), high.size(), 44100, 11025);
    EXPECT_LT(rms(outHigh, 1000), 0.5 / std::sqrt(2.0) * 0.05);
}

}  // namespace
}  // namespace resampler_test
}  // namespace sorvane
