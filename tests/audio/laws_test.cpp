// Mixer laws and tables checked against their stated values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "audio/dsp/crateline_eq.h"
#include "audio/engine/engine_settings.h"
#include "audio/dsp/tempo_rules.h"

namespace sorvane {
namespace laws_test {
namespace {

double db(double g) { return 20 * std::log10(g); }

TEST(FaderLaw, CurvesAtHalfAndEnds) {
    EXPECT_NEAR(MixerSettings::faderGain(0.5f, 0), 0.1106, 0.0005);
    EXPECT_NEAR(MixerSettings::faderGain(0.5f, 1), 0.2512, 0.0005);
    EXPECT_NEAR(MixerSettings::faderGain(0.5f, 2), 0.4405, 0.0005);
    EXPECT_NEAR(MixerSettings::faderGain(0.5f, 3), 0.4854, 0.0005);
    EXPECT_FLOAT_EQ(MixerSettings::faderGain(0.5f, 7), 0.5f);
    for (int curve = 0; curve <= 3; ++curve) {
        EXPECT_FLOAT_EQ(MixerSettings::faderGain(1, curve), 1) << curve;
        EXPECT_FLOAT_EQ(MixerSettings::faderGain(0, curve), 0) << curve;
        EXPECT_FLOAT_EQ(MixerSettings::faderGain(2, curve), 1) << curve;
    }
    // The pieces of curves 0 and 1 meet at their joins.
    EXPECT_NEAR(db(MixerSettings::channelFaderValue(0, 384)), -24, 0.1);
    EXPECT_NEAR(db(MixerSettings::channelFaderValue(0, 383)), -24, 0.3);
    EXPECT_NEAR(db(MixerSettings::channelFaderValue(1, 512)), -12, 0.1);
    EXPECT_NEAR(db(MixerSettings::channelFaderValue(1, 511)), -12, 0.3);
    EXPECT_NEAR(MixerSettings::faderGain(0.328f, 3), 0.2356, 0.001);
}

TEST(CrossfaderLaw, KneeAndSlope) {
    EXPECT_NEAR(MixerSettings::crossfaderKnee(0.5f), 0.44027, 1e-5);
    EXPECT_NEAR(MixerSettings::crossfaderGain(0.75f, 0.5f), 0.4466, 1e-4);
    EXPECT_FLOAT_EQ(MixerSettings::crossfaderGain(0.25f, 0), 0.75f);
    EXPECT_NEAR(MixerSettings::crossfaderKnee(0.34375f), 309.65 / 1023, 1e-6);
    EXPECT_NEAR(MixerSettings::crossfaderKnee(1), 1022.0 / 1023, 1e-6);
    EXPECT_NEAR(MixerSettings::crossfaderKnee(NAN), 450.4 / 1023, 1e-6);
    EXPECT_FLOAT_EQ(MixerSettings::crossfaderGain(NAN, 0.5f), 1);
    EXPECT_FLOAT_EQ(MixerSettings::crossfaderGain(1.5f, 0.5f), 0);
    EXPECT_FLOAT_EQ(MixerSettings::crossfaderGain(0.999f, 1), 1);
}

TEST(FaderLaw, SamplerVolumeFollowsCurveTwo) {
    EXPECT_FLOAT_EQ(SamplerGain::volume(0.5f), MixerSettings::faderGain(0.5f, 2));
    EXPECT_FLOAT_EQ(SamplerGain::volume(1), 1);
    EXPECT_FLOAT_EQ(SamplerGain::volume(NAN), 0);
}

TEST(SmartFaderBits, PackAndUnpack) {
    EXPECT_EQ((SmartFaderSettings{true, 2, true}.bits()), 5u);
    EXPECT_EQ((SmartFaderSettings{}.bits()), 0u);
    EXPECT_EQ((SmartFaderSettings{true, 5, false}.bits()), 13u);
    EXPECT_EQ(SmartFaderSettings::fromBits(13), (SmartFaderSettings{true, 2, false}));
}

TEST(MasterLaw, TableAndGains) {
    EXPECT_FLOAT_EQ(CratelineMixerLaw::master(NAN), 1);
    EXPECT_FLOAT_EQ(CratelineMixerLaw::master(0.02f), 0);
    EXPECT_EQ(CratelineMixerLaw::masterTableValue(512), 4910);
    EXPECT_NEAR(db(CratelineMixerLaw::master(0.5f)), -11.5, 0.05);
    EXPECT_NEAR(db(CratelineMixerLaw::master(0.75f)), -1.6, 0.05);
    EXPECT_NEAR(db(CratelineMixerLaw::master(1)), 5.0, 0.01);
}

TEST(HeadphoneLaw, MixAndLevel) {
    auto g = CratelineMixerLaw::headphoneGains(0.5f, 1);
    EXPECT_FLOAT_EQ(g.cue, 1);
    EXPECT_FLOAT_EQ(g.master, 1);
    g = CratelineMixerLaw::headphoneGains(0, 0.005f);
    EXPECT_FLOAT_EQ(g.cue, 0);
    EXPECT_FLOAT_EQ(g.master, 0);
    g = CratelineMixerLaw::headphoneGains(0, 1);
    EXPECT_FLOAT_EQ(g.cue, 1);
    EXPECT_FLOAT_EQ(g.master, 0);
    g = CratelineMixerLaw::headphoneGains(1, 1);
    EXPECT_FLOAT_EQ(g.cue, 0);
    EXPECT_FLOAT_EQ(g.master, 1);
    EXPECT_FLOAT_EQ(CratelineMixerLaw::headphoneLevel(NAN), 0);
    struct Case {
        int step;
        float balance;
    } balances[] = {{2, 0}, {63, 0.5f}, {124, 1}, {INT_MIN, 0}, {INT_MAX, 1}};
    for (const Case& c : balances) EXPECT_FLOAT_EQ(CratelineMixerLaw::cueMasterBalance(c.step), c.balance) << c.step;
}

TEST(TrimLaw, RangeAndSteps) {
    EXPECT_NEAR(db(CratelineMixerLaw::trim(1)), 9.0, 0.001);
    EXPECT_FLOAT_EQ(samplerTrim(0), 0);
    EXPECT_FLOAT_EQ(samplerTrim(NAN), 0);
    EXPECT_NEAR(samplerTrim(1.0f / 255), 1.5 / 32768, 1e-9);
    EXPECT_NEAR(samplerTrim(9.0f / 255), 1.0 / 1024, 1e-9);
    EXPECT_NEAR(samplerTrim(127.0f / 255), (127 - 34) * 0.6 / 169 + 0.0333333, 1e-6);
}

TEST(EqSteps, KnobStepTable) {
    struct Case {
        float knob;
        int step;
    } cases[] = {{0, 0}, {1, 0}, {3, 2}, {64, 141}, {124, 238}, {127, 238}, {131, 238}, {252, 483},
                 {255, 487}, {300, 487}, {-4, 0}, {NAN, 238}};
    for (const Case& c : cases) EXPECT_EQ(CratelineEQ::knobStep(c.knob), c.step) << c.knob;
    EXPECT_DOUBLE_EQ(CratelineEQ::shelfDB(126), 0);
    EXPECT_DOUBLE_EQ(CratelineEQ::shelfDB(129), 0);
    EXPECT_NEAR(CratelineEQ::shelfDB(0), -26, 0.01);
    EXPECT_NEAR(CratelineEQ::shelfDB(255), 6, 1e-9);
    EXPECT_NEAR(CratelineEQProbe::stepDB(0), -26.4, 0.05);
    EXPECT_NEAR(CratelineEQProbe::stepDB(487), 6.0, 0.01);
}

TEST(TempoRules, VinylSteps) {
    struct Case {
        int step, ms;
    } cases[] = {{-5, 1}, {11, 1}, {12, 10}, {26, 20}, {36, 30}, {100, 180}, {254, 5460}, {255, 5540}, {300, 5540}};
    for (const Case& c : cases) EXPECT_EQ(VinylSpeedAdjust::milliseconds(c.step), c.ms) << c.step;
    EXPECT_EQ(VinylSpeedAdjust::step(0.0015), 0);
    EXPECT_EQ(VinylSpeedAdjust::step(0.01), 12);
    EXPECT_EQ(VinylSpeedAdjust::step(5.54), 255);
    EXPECT_EQ(VinylSpeedAdjust::step(0.18), 100);
    EXPECT_EQ(VinylSpeedAdjust::pair(1), 0);
    EXPECT_EQ(VinylSpeedAdjust::pair(2), 1);
}

TEST(TempoRules, RangesAndIsolator) {
    EXPECT_DOUBLE_EQ(TempoRangeRule::next(0.06, 0.12), 0.16);
    EXPECT_DOUBLE_EQ(TempoRangeRule::next(1.0, 0.03), 0.06);
    EXPECT_DOUBLE_EQ(TempoRangeRule::next(0.16, 0), 1.0);
    EXPECT_FALSE(TempoRangeRule::widenedWhileHeld(0.06, 0.06));
    EXPECT_DOUBLE_EQ(*TempoRangeRule::widenedWhileHeld(0.06, 0.07), 0.1);
    EXPECT_DOUBLE_EQ(*TempoRangeRule::widenedWhileHeld(0.16, 0.2), 1.0);
    EXPECT_DOUBLE_EQ(*TempoRangeRule::position(0.05, 0.1), 0.5);
    EXPECT_FALSE(TempoRangeRule::position(0.12, 0.1));
    EXPECT_DOUBLE_EQ(*TempoRangeRule::position(0.1, 0.1), 1);
    EXPECT_FLOAT_EQ(MixerSettings::isolatorGain(0), 0);
    EXPECT_NEAR(MixerSettings::isolatorGain(0.25), 63.75 / 124, 1e-6);
    EXPECT_FLOAT_EQ(MixerSettings::isolatorGain(0.5), 1);
    EXPECT_NEAR(MixerSettings::isolatorGain(1), 1.995, 1e-6);
}

}  // namespace
}  // namespace laws_test
}  // namespace sorvane
