// The beat effect vocabulary: names, parameters, beat values, snapping, free time steps and
// stored snapshots.
#include <gtest/gtest.h>

#include "audio/fx/fx_catalogue.h"

namespace sorvane {
namespace fx_catalogue_test {
namespace {

using E = BeatEffect;

TEST(FxCatalogue, RawValuesNamesAndLists) {
    EXPECT_FALSE(beatEffectFromRaw(38));
    EXPECT_FALSE(beatEffectFromRaw(-1));
    EXPECT_FALSE(fxParamFromRaw(42));
    EXPECT_FALSE(releaseEffectFromRaw(3));
    EXPECT_STREQ(beatEffectName(E::delay), "DELAY");
    EXPECT_STREQ(beatEffectName(E::lowCutEcho), "LOW CUT ECHO");
    EXPECT_STREQ(beatEffectName(E::pitchEcho), "PITCH ECHO");
    EXPECT_STREQ(releaseEffectName(ReleaseEffect::backSpin), "BACK SPIN");
    const auto list = beatFxList();
    ASSERT_EQ(list.size(), 35u);
    EXPECT_EQ(list.front(), E::delay);
    EXPECT_EQ(list.back(), E::reverbDown);
    EXPECT_FALSE(inBeatFxList(E::chorus));
    EXPECT_TRUE(singleModeOnly(E::pitchEcho));
    EXPECT_TRUE(usesPercent(E::reverb));
    EXPECT_TRUE(signedBeats(E::mobiusTri));
}

TEST(FxCatalogue, ParametersOfEachSlot) {
    EXPECT_FALSE(effectKnob(E::echo, 2));
    EXPECT_EQ(effectParameter(E::delay, 3), FxParam::hpf);
    EXPECT_EQ(effectKnob(E::spiralDown, 1), FxParam::subParam2);
    EXPECT_FALSE(effectButton(E::upEcho, 0));
    EXPECT_EQ(depthRole(E::noise), FxDepthRole::freq);
    EXPECT_EQ(depthRole(E::reverbUp), FxDepthRole::main);
    EXPECT_STREQ(fxParamLabel(FxParam::hiLoCut), "HI-LO CUT");
    EXPECT_TRUE(fxParamIsButton(FxParam::lpf));
    EXPECT_FALSE(fxParamIsButton(FxParam::subParam2));
    EXPECT_EQ(fxParamHelpKey(FxParam::lrDelay), "fx.param.lrDelay.help");
}

TEST(FxCatalogue, BeatValuesAndLabels) {
    EXPECT_DOUBLE_EQ(FxBeats::beats(-1), -0.0625);
    EXPECT_DOUBLE_EQ(FxBeats::beats(99), 64);
    EXPECT_DOUBLE_EQ(FxBeats::beats(-12), -64);
    EXPECT_DOUBLE_EQ(FxBeats::value(9, E::reverb), 100);
    EXPECT_EQ(FxBeats::label(4), "3/4");
    EXPECT_EQ(FxBeats::label(0), "1/16");
    EXPECT_EQ(FxBeats::label(11), "64");
    EXPECT_EQ(FxBeats::label(4, E::robot), "+26%");
    EXPECT_EQ(FxBeats::label(3, E::pitch), "0%");
    EXPECT_EQ(FxBeats::label(0, E::pitch), "-50%");
    EXPECT_EQ(FxBeats::label(0, E::reverb), "1%");
    EXPECT_EQ(FxBeats::label(-12, E::enigmaJet), "-64");
    EXPECT_EQ(FxBeats::label(11, E::delay), "16");  // delay stops at 9
    EXPECT_EQ(FxBeats::startIndex(E::stretch), 6);
    EXPECT_EQ(FxBeats::startIndex(E::pitch), 0);
    EXPECT_EQ(FxBeats::defaultIndex(E::robot), 3);
    EXPECT_FALSE(FxBeats::defaultIndex(E::echo));
    EXPECT_EQ(FxBeats::maxIndex(E::pan), 11);
    EXPECT_EQ(FxBeats::panelMaxIndex(E::pan), 9);
    EXPECT_FALSE(FxBeats::hasBeats(E::bpfEcho));
    EXPECT_TRUE(FxBeats::hasBeats(E::chorus));
}

TEST(FxCatalogue, SnapSkipsExcludedValuesInTheStepsDirection) {
    EXPECT_EQ(FxBeats::snap(4, 3, E::trans), 5);
    EXPECT_EQ(FxBeats::snap(4, 5, E::trans), 3);
    EXPECT_EQ(FxBeats::snap(4, 4, E::trans), 5);
    EXPECT_EQ(FxBeats::snap(-5, -4, E::enigmaJet), -6);
    EXPECT_EQ(FxBeats::snap(-5, -6, E::enigmaJet), -4);
    EXPECT_EQ(FxBeats::snap(20, 0, E::delay), 9);
    EXPECT_EQ(FxBeats::snap(20, 0, E::filter), 11);
    EXPECT_EQ(FxBeats::snap(20, 0, E::reverb), 6);
    EXPECT_EQ(FxBeats::snap(4, 3, E::echo), 4);  // 3/4 is allowed for echo
    EXPECT_EQ(FxBeats::snap(-3, 0, E::delay), 0);
}

TEST(FxCatalogue, FreeTimeSteps) {
    EXPECT_EQ(FxTime::step(31990, 3, E::enigmaJet), -32000);
    EXPECT_EQ(FxTime::step(-1, 1, E::enigmaJet), 1);
    EXPECT_EQ(FxTime::step(10, -1, E::delay), 10);
    EXPECT_FALSE(FxTime::step(5, 1, E::reverb));
    EXPECT_FALSE(FxTime::step(std::nan(""), 1, E::delay));
    EXPECT_EQ(FxTime::step(500, 4, E::delay), 524);     // 6 per tick up to 1000
    EXPECT_EQ(FxTime::step(2000, -3, E::delay), 1937);  // 21 per tick up to 10000
    EXPECT_EQ(FxTime::step(12000, 4, E::trans), 12404);
    EXPECT_EQ(FxTime::step(3999.6, 2, E::echo), 4000);  // clamped to the range
    FxTime::IndexTime table[] = {{5, 500}, {3, 250}, {6, 1000}, {4, 375}};
    EXPECT_EQ(FxTime::beatFromTime(300, true, table), 4);
    EXPECT_EQ(FxTime::beatFromTime(300, false, table), 3);
    EXPECT_EQ(FxTime::beatFromTime(2000, true, table), 6);
    EXPECT_EQ(FxTime::beatFromTime(100, false, table), 3);
    EXPECT_FALSE(FxTime::beatFromTime(100, false, std::span<FxTime::IndexTime>()));
}

TEST(FxCatalogue, SnapshotsPersistAsFiveFiniteNumbers) {
    const FxSnapshot s{7, 0.25f, 1, true, false, true};
    const auto back = FxSnapshot::fromPersisted(s.persisted());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    EXPECT_FALSE(FxSnapshot::fromPersisted({1, 0.5, 0.5, 0}));
    EXPECT_FALSE(FxSnapshot::fromPersisted({1, 0.5, INFINITY, 0, 1}));
    EXPECT_EQ(FxSnapshot::fromPersisted({1e9, 0.5, 0.5, 0, 2})->beatIndex, 1000000);
    EXPECT_TRUE(FxSnapshot::fromPersisted({1e9, 0.5, 0.5, 0, 2})->on1);
    FxState state;
    state.effect = E::pitchEcho;
    state.snapshotMask = uint64_t(1) << 37;
    EXPECT_TRUE(state.hasSnapshot());
}

}  // namespace
}  // namespace fx_catalogue_test
}  // namespace sorvane
