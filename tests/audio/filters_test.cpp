// Filters by their frequency response, the channel EQ's stepping and glides, and the output
// stage's limiter, with the numbers the mixer is specified by.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "audio/dsp/biquad.h"
#include "audio/dsp/crateline_eq.h"
#include "audio/output/output_stage.h"

namespace sorvane {
namespace filters_test {
namespace {

constexpr double kRate = 48000;

double responseDB(const Biquad& b, double hz, double rate = kRate) {
    const double w = 2 * std::numbers::pi * hz / rate;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
    return 20 * std::log10(std::abs((double(b.b0) + double(b.b1) * z1 + double(b.b2) * z2) /
                                    (1.0 + double(b.a1) * z1 + double(b.a2) * z2)));
}

// Gain of a sine through `f`: its correlation with the test frequency over the last half.
template <class F>
double measuredGain(double hz, F&& f, double rate = kRate) {
    const int n = int(rate * 0.5);
    std::complex<double> in, out;
    for (int i = 0; i < n; ++i) {
        const double ph = 2 * std::numbers::pi * hz * i / rate;
        const float x = float(std::sin(ph));
        const float y = f(x);
        if (i >= n / 2) {
            in += double(x) * std::polar(1.0, -ph);
            out += double(y) * std::polar(1.0, -ph);
        }
    }
    return std::abs(out) / std::abs(in);
}

TEST(Biquad, ShapesByTheirResponse) {
    Biquad b;
    b.set(Biquad::Shape::lowPass, 1000, 0, 0.70710678, kRate);
    EXPECT_NEAR(responseDB(b, 1000), -3.01, 0.02);
    EXPECT_NEAR(responseDB(b, 50), 0, 0.01);
    b.set(Biquad::Shape::highPass, 1000, 0, 0.70710678, kRate);
    EXPECT_NEAR(responseDB(b, 1000), -3.01, 0.02);
    EXPECT_NEAR(responseDB(b, 15000), 0, 0.05);
    b.set(Biquad::Shape::bandPass, 2000, 12, 2, kRate);
    EXPECT_NEAR(responseDB(b, 2000), 0, 0.01);  // gain has no say on a band-pass
    b.set(Biquad::Shape::peaking, 1000, 6, 1, kRate);
    EXPECT_NEAR(responseDB(b, 1000), 6, 0.01);
    b.set(Biquad::Shape::lowShelf, 200, -10, 0.7071, kRate);
    EXPECT_NEAR(responseDB(b, 10), -10, 0.05);
    b.set(Biquad::Shape::highShelf, 5000, 4, 0.7071, kRate);
    EXPECT_NEAR(responseDB(b, 20000), 4, 0.1);
    // Pass-through at 0 dB.
    b.set(Biquad::Shape::peaking, 1000, 0, 1, kRate);
    EXPECT_FLOAT_EQ(b.b0, 1);
    EXPECT_FLOAT_EQ(b.b1, b.a1);
    EXPECT_FLOAT_EQ(b.b2, b.a2);
}

TEST(Biquad, BadDesignsAndSamplesAreContained) {
    Biquad a, b;
    a.set(Biquad::Shape::lowPass, 30000, 0, 0.7071, kRate);
    b.set(Biquad::Shape::lowPass, 0.45 * kRate, 0, 0.7071, kRate);
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.a1, b.a1);
    const Biquad before = b;
    b.set(Biquad::Shape::lowPass, 1000, 0, 0, kRate);  // q = 0: infinite alpha
    EXPECT_EQ(b.b0, before.b0);
    EXPECT_EQ(b.a2, before.a2);
    b.process(0.5f);
    EXPECT_EQ(b.process(INFINITY), 0.0f);
    EXPECT_EQ(b.z1, 0.0f);
    EXPECT_EQ(b.z2, 0.0f);
    EXPECT_TRUE(std::isfinite(b.process(0.25f)));
}

TEST(ThreeBandSplit, SumIsFlatAndLowIsHalfAtTheCrossover) {
    for (double hz : {40.0, 284.0, 1000.0, 4649.0, 12000.0}) {
        ThreeBandSplit s;
        s.set(284, 4649, kRate);
        const double g = measuredGain(hz, [&](float x) {
            const auto b = s.process(x);
            return b.low + b.mid + b.high;
        });
        EXPECT_NEAR(20 * std::log10(g), 0, 0.05) << hz;
    }
    ThreeBandSplit s;
    s.set(284, 4649, kRate);
    const double low = measuredGain(284, [&](float x) { return s.process(x).low; });
    EXPECT_NEAR(20 * std::log10(low), -6.02, 0.1);
}

TEST(CratelineEQ, ClassicStepsOneUnitPerChunk) {
    for (int n : {1, 16, 17, 512, 4000, 10000})
        EXPECT_EQ(CratelineEQProbe::classicStep(n, 1, kRate), std::min(487, 239 + (n + 15) / 16)) << n;
}

TEST(CratelineEQ, NvsGlideUpdatesEveryChunkAndLandsInTheBlock) {
    CratelineEQ eq;
    eq.prepare(kRate, true);
    eq.setKnobs(255, 127, 127);
    eq.beginBlock(512);
    std::vector<int> updates;
    std::vector<float> glide;
    const uint32_t genBefore = eq.c[0].gen;
    for (int i = 0; i < 512; ++i)
        if (i >= eq.nextStep) {
            updates.push_back(i);
            eq.advance(i);
            glide.push_back(eq.gl[0]);
        }
    std::vector<int> expected;
    for (int i = 0; i <= 480; i += 32) expected.push_back(i);
    EXPECT_EQ(updates, expected);
    // 128 knob units in 16 equal moves of 8, the last one landing on the target itself.
    for (size_t j = 0; j + 1 < glide.size(); ++j) EXPECT_FLOAT_EQ(glide[j], 127 + 8.0f * float(j + 1)) << j;
    EXPECT_EQ(eq.knobNow[0], 255);
    EXPECT_GT(eq.c[0].gen, genBefore);
    // The same knobs again schedule nothing.
    eq.setKnobs(255, 127, 127);
    eq.beginBlock(512);
    EXPECT_EQ(eq.nextStep, CratelineEQ::kNone);
}

TEST(CratelineEQ, GainsAtTheStatedPoints) {
    EXPECT_NEAR(CratelineEQProbe::gainDB(1000, true, 0.5, 0.5, 0.5, kRate, 1), 0, 0.05);
    EXPECT_NEAR(CratelineEQProbe::gainDB(20, true, 0.5, 0.5, 0, kRate, 1.5), -25.8, 0.3);
    EXPECT_NEAR(CratelineEQProbe::gainDB(1000, false, 0.5, 0.5, 0.5, kRate, 1), 0, 0.05);
    EXPECT_LT(CratelineEQProbe::gainDB(1000, false, 0.5, 0, 0.5, kRate, 1), -15);
}

TEST(CratelineEQ, OneBadChannelLeavesTheOtherAlone) {
    CratelineEQ a, b;
    for (CratelineEQ* e : {&a, &b}) {
        e->setKnobs(200, 60, 180);
        e->prepare(kRate, true);
    }
    for (int i = 0; i < 2000; ++i) {
        const float x = float(std::sin(0.05 * i));
        float al = (i == 700) ? INFINITY : x, ar = x, bl = x, br = x;
        a.filter(a.st, al, ar);
        b.filter(b.st, bl, br);
        ASSERT_EQ(ar, br) << i;
        ASSERT_TRUE(std::isfinite(al));
    }
}

TEST(Limiter, ConstantsHoldAndRelease) {
    const auto c = MixerRoutingProbe::limiterConstants(48000);
    EXPECT_EQ(c.holdSamples, 2400);
    EXPECT_NEAR(c.attack, 0.99308, 1e-5);
    EXPECT_NEAR(c.release, 1.0000347, 1e-7);
    // 0.9 sits between -3 dBFS and 0 dBFS: no reduction, the hold keeps re-arming.
    EXPECT_FLOAT_EQ(MixerRoutingProbe::limiter(10000, 0.9f, true, 48000).gain, 1);
    // The gain freezes for the hold time after a loud passage.
    const float held = MixerRoutingProbe::limiterRecovery(480, 2, 0, 48000);
    EXPECT_LT(held, 1);
    EXPECT_FLOAT_EQ(MixerRoutingProbe::limiterRecovery(480, 2, 2399, 48000), held);
    EXPECT_GT(MixerRoutingProbe::limiterRecovery(480, 2, 4000, 48000), held);
}

TEST(Limiter, OutputStageClipsAndReleasesWhenSwitchedOff) {
    CratelineLimiter lim(48000);
    float l[3] = {2.0f, 0.1f, NAN}, r[3] = {0, 0, 0};
    cratelineOutputStage(lim, true, l, r, 3);
    EXPECT_FLOAT_EQ(l[0], 1.0f);
    EXPECT_NEAR(l[1], 0.1f * lim.attack, 1e-7);
    EXPECT_EQ(l[2], 0.0f);
    lim.gain = 0.5f;
    std::vector<float> a(48000, 0.5f), b(48000, 0.5f);
    cratelineOutputStage(lim, false, a.data(), b.data(), int(a.size()));
    EXPECT_FLOAT_EQ(lim.gain, 1);
    EXPECT_FALSE(lim.limiting);
    EXPECT_LT(a[0], 0.26f);
    EXPECT_FLOAT_EQ(a.back(), 0.5f);
}

// The render loop's block form and the sample-by-sample reference give the same output, and
// whatever goes in, nothing outside -1...1 or non-finite comes out.
TEST(OutputStage, BlockFormMatchesTheSampleBySampleReference) {
    std::vector<float> signal;
    for (int i = 0; i < 6000; ++i) signal.push_back(float(1.4 * std::sin(0.0627 * i)));  // loud
    for (int i = 0; i < 6000; ++i) signal.push_back(float(0.3 * std::sin(0.0627 * i)));  // quiet: hold, then release
    signal[100] = NAN;
    signal[7000] = INFINITY;
    for (int block : {1, 37, 512}) {
        const auto reference = MixerRoutingProbe::outputStage(signal, true, block, kRate);
        const auto blocks = MixerRoutingProbe::outputStageBlocks(signal, true, block, kRate);
        ASSERT_EQ(blocks.size(), signal.size());
        for (size_t i = 0; i < signal.size(); ++i) {
            ASSERT_EQ(blocks[i], reference.out[i]) << block << " at " << i;
            ASSERT_LE(std::fabs(blocks[i]), 1.0f) << i;
        }
        EXPECT_EQ(blocks[100], 0.0f);
        EXPECT_EQ(blocks[7000], 0.0f);
        EXPECT_LT(reference.gain[6000], 1.0f);  // the loud passage left a reduction
    }
}

TEST(OutputStage, CueClipAndBoothRamp) {
    float l[4] = {0.5f, 1.5f, NAN, -3}, r[4] = {0, 0, 0, 0};
    cueClip(l, r, 4, true);
    EXPECT_FLOAT_EQ(l[0], 0.5f);
    EXPECT_NEAR(l[1], 0.9f + 0.1f * std::tanh(6.0f), 1e-6);
    EXPECT_EQ(l[2], 0.0f);
    EXPECT_LT(l[3], -0.9f);
    float m[2] = {1.5f, -2}, n[2] = {0, 0};
    cueClip(m, n, 2, false);
    EXPECT_FLOAT_EQ(m[0], 1);
    EXPECT_FLOAT_EQ(m[1], -1);

    ClGainRamp ramp;
    ramp.samples = MixerRoutingProbe::rampSamples(3.3, 48000);
    EXPECT_EQ(ramp.samples, 158);
    ramp.setTarget(0.5f);
    for (int i = 0; i < 157; ++i) ramp.next();
    EXPECT_GT(ramp.gain, 0.5f);
    EXPECT_FLOAT_EQ(ramp.next(), 0.5f);  // the last step lands exactly
    ramp.setTarget(0.5f);                // the same target does not restart
    EXPECT_EQ(ramp.left, 0);
}

TEST(MicEQ, LawsAndFlatCentre) {
    EXPECT_DOUBLE_EQ(CratelineMicEQ::midQ(122), 0.1103);
    EXPECT_DOUBLE_EQ(CratelineMicEQ::midQ(127), 0.110261191);
    EXPECT_NEAR(CratelineMicEQ::loDB(255), 13.72, 0.01);
    EXPECT_NEAR(CratelineMicEQ::hiDB(0), -15.56, 0.01);
    EXPECT_NEAR(CratelineMicEQ::midDB(0), -11.97, 0.01);
    for (double hz : {50.0, 300.0, 2500.0, 9000.0}) EXPECT_NEAR(MixerRoutingProbe::micEQdB(hz, 0.5, 0.5, 0.5, kRate), 0, 1e-6);
    EXPECT_NEAR(MixerRoutingProbe::lowCutDB(80, kRate), -3.01, 0.1);
}

}  // namespace
}  // namespace filters_test
}  // namespace sorvane
