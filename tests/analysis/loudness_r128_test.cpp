#include "analysis/loudness_r128.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/auto_gain.h"
#include "support/synth.h"

namespace sorvane {
namespace loudness_r128_test {
namespace {

constexpr double kRate = 48000;

double dbfs(double db) { return std::pow(10.0, db / 20.0); }

// Sections of a 997 Hz sine, each (seconds, peak level in dBFS), the same on both channels.
std::vector<float> sections(std::initializer_list<std::pair<double, double>> parts, double rate = kRate) {
    std::vector<float> out;
    for (auto [seconds, db] : parts) {
        auto s = test::sine(997, seconds, rate, dbfs(db));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

LoudnessR128::Result measureMono(const std::vector<float>& x, double rate = kRate) {
    return LoudnessR128::measure(x.data(), x.data(), x.size(), rate);
}

TEST(LoudnessR128, KnownAnswers) {
    struct Row { const char* name; std::vector<float> signal; double rate; double lufs; };
    const Row rows[] = {
        {"-20 dBFS sine", sections({{10, -20}}), kRate, -20.0},
        {"-20 dBFS sine at 44.1 kHz", sections({{5, -20}}, 44100), 44100, -20.0},
        {"-26 dBFS sine", sections({{5, -26}}), kRate, -26.0},
        // EBU Tech 3341 style: quiet sections fall to the relative gate.
        {"-36/-23/-36", sections({{5, -36}, {30, -23}, {5, -36}}), kRate, -23.0},
        {"-80/-23/-80 (absolute gate)", sections({{3, -80}, {20, -23}, {3, -80}}), kRate, -23.0},
        {"-26/-20/-26", sections({{10, -26}, {10.05, -20}, {10, -26}}), kRate, -23.0},
    };
    for (const Row& r : rows) {
        auto res = measureMono(r.signal, r.rate);
        EXPECT_NEAR(res.lufs, r.lufs, 0.1) << r.name;
    }
    auto res = measureMono(sections({{10, -20}}));
    EXPECT_NEAR(res.samplePeak, 0.1, 1e-4);
}

TEST(LoudnessR128, SilenceShortAndUnusableInput) {
    const double minusInf = -std::numeric_limits<double>::infinity();
    std::vector<float> silent(kRate * 2, 0.0f);
    EXPECT_EQ(measureMono(silent), (LoudnessR128::Result{minusInf, 0.0}));
    // Below 8000 Hz nothing is read at all.
    EXPECT_EQ(LoudnessR128::measure(nullptr, nullptr, 1000, 7999), (LoudnessR128::Result{minusInf, 0.0}));
    EXPECT_EQ(LoudnessR128::measure(nullptr, nullptr, 0, 48000), (LoudnessR128::Result{minusInf, 0.0}));
    EXPECT_EQ(LoudnessR128::measure(nullptr, nullptr, 10, std::nan("")), (LoudnessR128::Result{minusInf, 0.0}));

    // 300 ms: three sub-blocks, one block of all samples, still the sine's loudness.
    auto shortSine = sections({{0.3, -20}});
    EXPECT_NEAR(measureMono(shortSine).lufs, -20.0, 0.3);

    // Non-finite samples count as silence for the filter and are ignored by the peak.
    auto broken = sections({{5, -20}});
    broken[100] = std::numeric_limits<float>::infinity();
    broken[200] = std::nanf("");
    auto b = measureMono(broken);
    EXPECT_TRUE(std::isfinite(b.lufs));
    EXPECT_NEAR(b.lufs, -20.0, 0.1);
    EXPECT_NEAR(b.samplePeak, 0.1, 1e-4);
}

TEST(AutoGain, Rules) {
    EXPECT_EQ(AutoGain::gainForLoudness(-60), 0);
    EXPECT_EQ(AutoGain::gainForLoudness(-40), 6);
    EXPECT_EQ(AutoGain::gainForLoudness(5), -12);
    EXPECT_EQ(AutoGain::gainForLoudness(-14), 3);
    EXPECT_EQ(AutoGain::gainForLoudness(std::nan("")), 0);
    EXPECT_EQ(AutoGain::gainForLoudness(std::numeric_limits<double>::infinity()), 0);

    EXPECT_EQ(AutoGain::gain(-14, 0.5), 4);
    EXPECT_NEAR(AutoGain::gain(-6, 2), -6.0206, 1e-4);
    EXPECT_EQ(AutoGain::gain(-70, 1), 0);
    EXPECT_EQ(AutoGain::gain(-69.9, 0), 24);
    EXPECT_EQ(AutoGain::gain(-120, 0.5), 0);
    EXPECT_EQ(AutoGain::gain(std::nan(""), 0.5), 0);
    EXPECT_EQ(AutoGain::gain(30, std::nan("")), -24);
}

}  // namespace
}  // namespace loudness_r128_test
}  // namespace sorvane
