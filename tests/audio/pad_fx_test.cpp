// The pad effect catalogue, a pad's assignment with its editing operations and stored form, the
// factory pads, and the deck-side player of the pads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/fx/pad_fx.h"
#include "platform/realtime.h"
#include "support/synth.h"

namespace sorvane {
namespace pad_fx_test {
namespace {

constexpr double kRate = 48000;
using K = PadFxPreset::Kind;

PadFxPreset beat(BeatEffect e, double beats, float value, bool toggle = false, float level = 0.5f) {
    return {K::beat, int(e), beats, value, toggle, level};
}
PadFxPreset color(ColorEffect e, float value, bool toggle = false) { return {K::color, int(e), 1, value, toggle, 0.5f}; }

TEST(PadFxPresets, StoredForm) {
    const std::vector<double> echo = {0, 1, 0.5, 0.3, 0};
    EXPECT_EQ(PadFxPreset::fromPersisted(echo), beat(BeatEffect::echo, 0.5, 0.3f));
    EXPECT_EQ(PadFxPreset::fromPersisted(std::vector<double>{4, 1, 1, 1, 0}), std::nullopt);
    EXPECT_EQ(PadFxPreset::fromPersisted(std::vector<double>{0, 38, 1, 1, 0, 0.5}), std::nullopt);
    EXPECT_EQ(PadFxPreset::fromPersisted(std::vector<double>{1, 0, 200, -3, 1, 7}),
              (PadFxPreset{K::color, 0, 64, -1, true, 1}));
    EXPECT_EQ(PadFxPreset::fromPersisted(std::vector<double>{0, 1, NAN, 1, 0}), std::nullopt);
    EXPECT_EQ(PadFxPreset::fromPersisted(std::vector<double>{0, 1, 1}), std::nullopt);
    EXPECT_EQ(PadFxPreset::fromPersisted(std::vector<double>{0, 5000, 1, 1, 0}), std::nullopt);
    const PadFxPreset p{K::release, 2, 4, 1, true, 0.25f};
    EXPECT_EQ(PadFxPreset::fromPersisted(p.persisted()), p);
}

TEST(PadFxPresets, BeatsParametersAndLabels) {
    const PadFxPreset echo = beat(BeatEffect::echo, 1, 0.5f);
    EXPECT_EQ(echo.withBeats(0.3).beats, 0.25);
    EXPECT_EQ(beat(BeatEffect::robot, 1, 0.5f).withBeats(0.3), beat(BeatEffect::robot, 1, 0.5f));
    EXPECT_EQ(beat(BeatEffect::reverb, 1, 0.5f).withBeats(0.3).beats, 1);
    const PadFxPreset flanger = beat(BeatEffect::flanger, 4, 0.5f);
    EXPECT_EQ(flanger.steppingBeats(-20).beats, 1.0 / 16);
    EXPECT_EQ(flanger.steppingBeats(3).beats, 32);
    EXPECT_EQ(beat(BeatEffect::pitch, 1, 0.5f).beatChoices().back(), 6);

    const PadFxPreset lpf = color(ColorEffect::filter, -0.4f);
    const auto par = lpf.parameter();
    ASSERT_TRUE(par);
    EXPECT_EQ(*par, (PadFxParameter{PadFxParameter::Label::parameter, 0, 100, 40}));
    EXPECT_FLOAT_EQ(lpf.withParameter(70).value, -0.7f);
    EXPECT_EQ(lpf.name(), "LPF");
    EXPECT_EQ(color(ColorEffect::crush, -0.25f).parameter()->value, -25);
    EXPECT_EQ(color(ColorEffect::crush, -0.25f).parameter()->low, -100);
    EXPECT_EQ((PadFxPreset{K::slipLoop, 0, 1, 1, false, 0.5f}).parameter(), std::nullopt);
    EXPECT_EQ(beat(BeatEffect::reverb, 1, 0.5f, false, 0.3f).levelParameter()->value, 30);
    EXPECT_FLOAT_EQ(beat(BeatEffect::reverb, 1, 0.5f).withLevel(150).level, 1);

    struct Label {
        double beats;
        const char* text;
    };
    for (const Label& l : {Label{0.0625, "1/16"}, Label{0.75, "3/4"}, Label{2, "2"}, Label{1.5, "1"}})
        EXPECT_EQ(beat(BeatEffect::echo, l.beats, 0.5f).valueLabel(), l.text) << l.beats;
    EXPECT_EQ(beat(BeatEffect::reverb, 1, 0.5f).valueLabel(), "50");
    EXPECT_EQ(beat(BeatEffect::filter, 4, 0.5f).name(), "FILTER LFO");
    EXPECT_EQ((PadFxPreset{K::release, 7, 1, 1, false, 0.5f}).name(), "—");
}

TEST(PadFxPresets, TypedParameterInput) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {{"50%", 50},     {"+25", 25},  {"12.6", 13},     {" 7 % ", 7}, {"-2.5", -3},
                          {"abc", std::nullopt}, {"", std::nullopt}, {"+ 5", std::nullopt}, {"++5", std::nullopt},
                          {"5x", std::nullopt},  {"1e400", std::nullopt}, {"inf", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(PadFxPreset::parameterInput(c.text), c.value) << c.text;
}

TEST(PadFxPresets, OutsideSettingsChoosingAndFactoryPads) {
    const auto lpf = PadFxPreset::crateline(9, 24, 0, 0, -1, 30, -1, 0);
    ASSERT_TRUE(lpf);
    EXPECT_EQ(*lpf, (PadFxPreset{K::color, 0, 1, -0.3f, true, 0.5f}));
    EXPECT_EQ(PadFxPreset::crateline(0, 41, 1, 1, 0, 0, 0, 0), std::nullopt);
    EXPECT_EQ(PadFxPreset::crateline(0, -1, 1, 1, 0, 0, 0, 0), std::nullopt);

    const auto space = beat(BeatEffect::echo, 2, 0.5f).choosing(PadFxChoice::catalog()[20]);
    ASSERT_TRUE(space);
    EXPECT_EQ(*space, (PadFxPreset{K::color, int(ColorEffect::space), 1, 0.5f, false, 0.5f}));
    const auto delay = beat(BeatEffect::echo, 2, 0.8f).choosing(PadFxChoice::catalog()[0]);
    EXPECT_EQ(delay->beats, 2);
    EXPECT_FLOAT_EQ(delay->value, 0.8f);

    const auto& pads = PadFxPreset::defaults();
    EXPECT_EQ(pads[0], beat(BeatEffect::roll, 0.5, 0.5f));
    EXPECT_EQ(pads[1], color(ColorEffect::sweep, 0.8f));
    EXPECT_EQ(pads[3], (PadFxPreset{K::release, 0, 0.75, 1, false, 0.5f}));
    EXPECT_EQ(pads[6], beat(BeatEffect::reverb, 1, 0.5f, false, 0.3f));
    EXPECT_EQ(pads[10], beat(BeatEffect::filter, 4, 1));
    EXPECT_EQ(pads[16], (PadFxPreset{K::slipLoop, 0, 1.0 / 16, 1, false, 0.5f}));
    EXPECT_EQ(pads[31], beat(BeatEffect::mtDelay, 0.5, 0.5f));
    EXPECT_EQ(pads[6].choice()->name, std::string("REVERB"));
    EXPECT_EQ(pads[7].group(), PadFxGroup::releaseFx);
    EXPECT_EQ(PadFxChoice::choices(PadFxGroup::sceneFx).size(), 10u);
}

TEST(PadFxDeckPads, MomentaryToggleAndUnitTakeover) {
    PadFxDeck deck(kRate);
    deck.press(0, beat(BeatEffect::echo, 1, 0.5f), true);
    EXPECT_EQ(deck.unitOf(0), 0);
    EXPECT_TRUE(deck.unit(0).on);
    deck.press(0, beat(BeatEffect::echo, 1, 0.5f), false);
    EXPECT_FALSE(deck.unit(0).on);
    EXPECT_EQ(deck.held(), 0u);

    const PadFxPreset latched = beat(BeatEffect::flanger, 4, 0.5f, true);
    deck.press(1, latched, true);
    deck.press(1, latched, false);
    EXPECT_EQ(deck.held(), 2u);
    deck.press(1, latched, true);
    EXPECT_EQ(deck.held(), 0u);

    // Five effects on four units: the fifth takes the unit assigned first.
    PadFxDeck five(kRate);
    const BeatEffect effects[] = {BeatEffect::delay, BeatEffect::spiral, BeatEffect::trans, BeatEffect::pan,
                                  BeatEffect::phaser};
    for (int n = 0; n < 5; ++n) five.press(n, beat(effects[n], 1, 0.5f), true);
    EXPECT_EQ(five.unitOf(4), 0);
    EXPECT_EQ(five.unitOf(0), -1);
    EXPECT_EQ(five.held() & 1u, 0u);
    five.press(0, beat(effects[0], 1, 0.5f), false);  // its release stops nothing
    EXPECT_TRUE(five.unit(0).on);

    // The same effect on a second pad moves the unit, with the new length and depth.
    PadFxDeck same(kRate);
    same.press(0, beat(BeatEffect::echo, 1, 0.5f), true);
    same.press(1, beat(BeatEffect::echo, 0.25, 0.9f), true);
    EXPECT_EQ(same.unitOf(1), 0);
    EXPECT_EQ(same.unitOf(0), -1);
    EXPECT_EQ(same.unit(0).beatIndex, 2);
    EXPECT_FLOAT_EQ(same.unit(0).depth, 0.9f);

    PadFxDeck rooms(kRate);
    rooms.press(0, beat(BeatEffect::reverb, 1, 0.33f, false, 0.7f), true);
    EXPECT_EQ(rooms.unit(0).beatIndex, 2);
    EXPECT_FLOAT_EQ(rooms.unit(0).depth, 0.7f);
    rooms.press(1, beat(BeatEffect::robot, 8, 0.5f), true);
    EXPECT_EQ(rooms.unit(1).beatIndex, 3);
    rooms.press(0, beat(BeatEffect::reverb, 1, 0.33f), false);
    rooms.press(2, beat(BeatEffect::reverb, 1, 0.93f), true);
    EXPECT_EQ(rooms.unit(rooms.unitOf(2)).beatIndex, 5);
    rooms.press(32, beat(BeatEffect::echo, 1, 1), true);
    EXPECT_EQ(rooms.held(), (1u << 1) | (1u << 2));
}

TEST(PadFxDeckPads, ColourReleaseEndsAndBeatSteps) {
    PadFxDeck deck(kRate);
    deck.press(0, color(ColorEffect::crush, 0.5f), true);
    deck.press(1, color(ColorEffect::noise, -0.5f), true);
    EXPECT_EQ(deck.colorSlot(), 1);
    deck.press(0, color(ColorEffect::crush, 0.5f), false);
    EXPECT_EQ(deck.colorSlot(), 1);
    deck.press(1, color(ColorEffect::noise, -0.5f), false);
    EXPECT_EQ(deck.colorSlot(), -1);

    PadFxDeck ends(kRate);
    ends.press(0, beat(BeatEffect::echo, 1, 0.5f), true);
    ends.press(1, beat(BeatEffect::delay, 1, 0.5f, true), true);
    ends.endHeld(false);
    EXPECT_EQ(ends.held(), 2u);
    EXPECT_FALSE(ends.unit(0).on);
    EXPECT_TRUE(ends.unit(1).on);
    ends.endHeld(true);
    EXPECT_EQ(ends.held(), 0u);
    EXPECT_FALSE(ends.unit(1).on);

    PadFxDeck steps(kRate);
    steps.press(0, beat(BeatEffect::mobiusSaw, 1, 0.5f), true);
    steps.press(1, beat(BeatEffect::delay, 16, 0.5f), true);
    ASSERT_EQ(steps.unitOf(1), 1);
    PadFxDeck& s = steps;
    const_cast<FxUnit&>(s.unit(0)).beatIndex = -11;
    steps.shiftBeats(3);
    EXPECT_EQ(steps.unit(0).beatIndex, -8);
    EXPECT_EQ(steps.unit(1).beatIndex, 9);

    // A release pad clears every other pad and holds the release.
    steps.press(5, PadFxPreset{K::release, 2, 4, 1, false, 0.5f}, true);
    EXPECT_EQ(steps.held(), 1u << 5);
    EXPECT_EQ(steps.unitOf(0), -1);
    EXPECT_TRUE(steps.releaseUnit().releaseHeld);
    EXPECT_EQ(steps.releaseUnit().release, ReleaseEffect::backSpin);
    EXPECT_EQ(steps.releaseUnit().releaseBeatIndex, 7);
    steps.press(5, PadFxPreset{K::release, 2, 4, 1, false, 0.5f}, false);
    EXPECT_FALSE(steps.releaseUnit().releaseHeld);
}

// One click at the start; a one-beat delay pad at 120 BPM repeats it exactly a beat later.
TEST(PadFxDeckPads, DelayStepsLandOnTheBeats) {
    PadFxDeck deck(kRate);
    const size_t n = size_t(1.2 * kRate);
    std::vector<float> l(n, 0), r(n, 0);
    for (size_t i = 0; i < 48; ++i) l[i] = r[i] = 0.8f * float(std::sin(0.3 * double(i)));
    deck.press(0, beat(BeatEffect::delay, 1, 1), true);
    {
        realtime::RenderScope scope;
        for (size_t i = 0; i < n; i += 256) deck.process(l.data() + i, r.data() + i, int(std::min<size_t>(256, n - i)), 120);
    }
    auto peakAt = [&](size_t from, size_t to) {
        size_t at = from;
        for (size_t i = from; i < to; ++i)
            if (std::fabs(l[i]) > std::fabs(l[at])) at = i;
        return at;
    };
    const size_t beatFrames = 24000;
    const size_t first = peakAt(1000, beatFrames + 2000);
    EXPECT_NEAR(double(first), double(beatFrames + peakAt(0, 48)), 4.0);
    EXPECT_GT(std::fabs(l[first]), 0.1f);
    for (size_t i = 1000; i < beatFrames - 1000; ++i) ASSERT_LT(std::fabs(l[i]), 0.02f) << i;
}

}  // namespace
}  // namespace pad_fx_test
}  // namespace sorvane
