// The colour effect processor at 48 kHz: the pitch law, the filter's corners, the dub echo's
// delay, the compressor's make-up and ceiling, and the effects that add nothing at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio/fx/color_fx_processor.h"
#include "platform/realtime.h"

namespace sorvane {
namespace color_fx_test {
namespace {

constexpr double kRate = 48000;
using C = ColorEffect;

TEST(ColorFX, PitchLaw) {
    struct Case {
        float knob, param;
        double ratio;
        bool wet;
    };
    const Case cases[] = {
        {0, 0.5f, 1, false},         {1, 1, 4, true},          {-1, 1, 0.25, true},
        {-1, 0, 0.8908987, true},    {1, 0.5f, 2, true},       {-1, 0.5f, 0.5, true},
        {-0.0274f, 0.5f, 1, false},  {-0.0275f, 0.5f, 0.99597, true},
        {0.0352f, 0.5f, 1, false},   {0.0353f, 0.5f, 1.00806, true},
        {NAN, 0.5f, 1, false},       {INFINITY, 1, 1, false},
    };
    for (const Case& c : cases) {
        const PitchLaw law = colorPitchLaw(c.knob, c.param);
        EXPECT_NEAR(law.ratio, c.ratio, 1e-5) << c.knob << " " << c.param;
        EXPECT_EQ(law.wet, c.wet) << c.knob << " " << c.param;
    }
    EXPECT_EQ(colorEffectFromRaw(9), std::nullopt);
    EXPECT_STREQ(colorEffectName(C::gateComp), "GATE COMP");
}

// Peak gain of a sine at `hz` through the processor once it has settled.
double gainAt(ColorFXProcessor& p, C type, float knob, double hz, float param = 0.5f) {
    realtime::RenderScope scope;
    double peak = 0;
    const int n = int(kRate);
    for (int i = 0; i < n; ++i) {
        float l = 0.5f * float(std::sin(2 * std::numbers::pi * hz * i / kRate)), r = l;
        p.process(l, r, type, knob, param, 120);
        if (i > n / 2) peak = std::max(peak, double(std::fabs(l)));
    }
    return peak / 0.5;
}

TEST(ColorFX, FilterCornersAre150HzAnd9kHz) {
    ColorFXProcessor low(kRate), high(kRate);
    // A Q of 0.9 peaks to 0.9 at the corner of a second-order section.
    EXPECT_NEAR(gainAt(low, C::filter, -1, 150), 0.9, 0.01);
    EXPECT_LT(gainAt(low, C::filter, -1, 2000), 0.01);
    EXPECT_NEAR(gainAt(high, C::filter, 1, 9000), 0.9, 0.01);
    EXPECT_LT(gainAt(high, C::filter, 1, 1000), 0.02);
}

TEST(ColorFX, NewCoefficientsTakeEffectAtThe64FrameBoundary) {
    ColorFXProcessor p(kRate);
    float l = 0.1f, r = 0.1f;
    for (int i = 0; i < 100; ++i) p.process(l, r, C::noise, 0.5f, 0.5f, 120);  // 100 frames counted
    l = r = 0;
    p.process(l, r, C::filter, -1, 0.5f, 120);  // a new type: identity until frame 128
    EXPECT_EQ(p.sectionForTesting(0).b0, 1.0f);
    for (int i = 102; i < 128; ++i) p.process(l, r, C::filter, -1, 0.5f, 120);
    EXPECT_EQ(p.sectionForTesting(0).b0, 1.0f);
    p.process(l, r, C::filter, -1, 0.5f, 120);
    EXPECT_LT(p.sectionForTesting(0).b0, 0.01f);
    EXPECT_EQ(p.sectionForTesting(1).b0, p.sectionForTesting(0).b0);
}

TEST(ColorFX, DubEchoDelaysThreeQuartersOfABeatAtMostThreeQuartersOfASecond) {
    for (double bpm : {120.0, 40.0}) {
        ColorFXProcessor p(kRate);
        const int delay = bpm == 120 ? 18000 : 36000;
        float first = 0, before = 0;
        for (int i = 0; i <= delay; ++i) {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            p.process(l, r, C::dubEcho, -1, 0.5f, bpm);
            if (i > 0 && i < delay) before = std::max(before, std::fabs(l));
            if (i == delay) first = l;
        }
        EXPECT_LT(before, 1e-6f) << bpm;
        EXPECT_NEAR(first, 1, 1e-4) << bpm;
    }
}

TEST(ColorFX, CompressorMakesUpAndNeverExceedsFullScale) {
    ColorFXProcessor p(kRate);
    float loudest = 0, quietPeak = 0;
    for (int i = 0; i < int(kRate); ++i) {
        float l = 2.0f * float(std::sin(2 * std::numbers::pi * 200 * i / kRate)), r = -l;
        p.process(l, r, C::gateComp, 1, 1, 120);
        loudest = std::max({loudest, std::fabs(l), std::fabs(r)});
    }
    EXPECT_LE(loudest, 1.0f);
    ColorFXProcessor q(kRate);
    for (int i = 0; i < 3 * int(kRate); ++i) {
        float l = 0.01f * float(std::sin(2 * std::numbers::pi * 200 * i / kRate)), r = l;
        q.process(l, r, C::gateComp, 1, 1, 120);
        if (i > 2 * int(kRate)) quietPeak = std::max(quietPeak, std::fabs(l));
    }
    // Threshold −30 dB, ratio 8: below the threshold the make-up of 25.25 dB applies whole.
    EXPECT_NEAR(quietPeak, 0.01 * std::pow(10.0, 25.25 / 20), 0.01);
}

TEST(ColorFX, AtRestNoiseAddsNothingAndCrushKeepsSixteenBits) {
    ColorFXProcessor p(kRate);
    for (int i = 0; i < 1000; ++i) {
        const float x = 0.3f * float(std::sin(i * 0.01));
        float l = x, r = x;
        p.process(l, r, C::noise, 0, 0.5f, 120);
        ASSERT_EQ(l, x);
    }
    ColorFXProcessor c(kRate);
    for (int i = 0; i < 1000; ++i) {
        const float x = 0.3f * float(std::sin(i * 0.01));
        float l = x, r = x;
        c.process(l, r, C::crush, -1e-9f, 0.5f, 120);  // the left side, at no depth
        ASSERT_LE(std::fabs(l - x), 1.0f / 131072 + 1e-9f) << i;
    }
}

TEST(ColorFX, EveryEffectStaysFiniteOnBothSides) {
    for (int t = 0; t < kColorEffectCount; ++t) {
        for (float knob : {-1.0f, -0.4f, 0.4f, 1.0f}) {
            ColorFXProcessor p(kRate);
            realtime::RenderScope scope;
            for (int i = 0; i < 20000; ++i) {
                float l = 0.8f * float(std::sin(i * 0.05)), r = 0.8f * float(std::cos(i * 0.031));
                p.process(l, r, C(t), knob, 0.7f, 128);
                ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << colorEffectName(C(t)) << knob;
            }
        }
    }
}

}  // namespace
}  // namespace color_fx_test
}  // namespace sorvane
