#include <gtest/gtest.h>

#include "control/keyboard/keyboard_mixer_step.h"
#include "model/model_harness.h"

namespace keyboard_mixer_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
using Slider = KeyboardMixerStep::Slider;

TEST(KeyboardMixerStepTable, NamesItsSlidersAndRoundsTrimsAndFaders) {
    EXPECT_FALSE(KeyboardMixerStep::step("FaderUpSmall", std::nullopt));
    EXPECT_FALSE(KeyboardMixerStep::step("FaderUpSmall", 5));
    EXPECT_FALSE(KeyboardMixerStep::step("PlayPause", 1));
    auto x = KeyboardMixerStep::step("CrossfaderLeftLarge", std::nullopt);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->slider.kind, Slider::Kind::crossfader);
    EXPECT_DOUBLE_EQ(x->fraction, -0.5);

    const Slider fader{Slider::Kind::fader, 1}, cross{Slider::Kind::crossfader, 0};
    EXPECT_DOUBLE_EQ(KeyboardMixerStep::apply(0.5, 0.97, fader), 1.0);
    EXPECT_DOUBLE_EQ(KeyboardMixerStep::apply(-0.03, 0.334, fader), 0.30);
    EXPECT_DOUBLE_EQ(KeyboardMixerStep::apply(0.03, 0.5, fader), 0.53);
    EXPECT_DOUBLE_EQ(KeyboardMixerStep::apply(0.03, 0.334, cross), 0.364);  // not rounded
    EXPECT_DOUBLE_EQ(KeyboardMixerStep::apply(0.1, std::nan(""), fader), 0.0);
    EXPECT_DOUBLE_EQ(KeyboardMixerStep::apply(std::nan(""), 1.5, fader), 1.0);
}

TEST(KeyboardMixerStepModel, StepsTheMixerAndShowsIt) {
    Harness h;
    AppModel& m = h.start();
    h.drain();
    m.vovi7().setMixerShown(false);
    m.setCrossfader(1.0);
    const size_t before = h.engine->count(CommandKind::crossfader, 0);
    const size_t gains = h.engine->count(CommandKind::gain, 3);
    // Fully right: a right step shows the mixer but sends nothing.
    EXPECT_TRUE(m.keyboardMixerStep("CrossfaderRightSmall", std::nullopt));
    EXPECT_TRUE(m.vovi7().mixerShown());
    EXPECT_EQ(h.engine->count(CommandKind::crossfader, 0), before);
    EXPECT_TRUE(m.keyboardMixerStep("CrossfaderLeftMedium", 2));
    EXPECT_DOUBLE_EQ(m.crossfader(), 0.9);

    // A trim never set starts from 0.5; a fader from 1.0.
    EXPECT_TRUE(m.keyboardMixerStep("TrimUpSmall", 3));
    EXPECT_FLOAT_EQ(m.decks()[2].mixer.at("Gain"), 0.53f);
    EXPECT_EQ(h.engine->count(CommandKind::gain, 3), gains + 1);
    const size_t faders = h.engine->count(CommandKind::fader, 1);
    EXPECT_TRUE(m.keyboardMixerStep("FaderUpLarge", 1));
    EXPECT_EQ(h.engine->count(CommandKind::fader, 1), faders);  // already at the top
    EXPECT_TRUE(m.keyboardMixerStep("FaderDownSmall", 1));
    EXPECT_FLOAT_EQ(m.decks()[0].mixer.at("ChannelFader"), 0.97f);
    EXPECT_FALSE(m.keyboardMixerStep("FaderDownSmall", std::nullopt));
}

TEST(DeckRefusalNotices, TheFirstSerialSeenIsNoRefusalAndLaterOnesReplaceEachOther) {
    Harness h;
    AppModel& m = h.start();
    h.drain();
    m.setNotice(std::nullopt);  // the start's word on the missing sound card
    DeckSnapshot s;
    s.refusal = DeckRefusal::slipWhileSlicer;
    s.refusalSerial = 7;  // recorded before the model first looked
    h.engine->snapshots[3] = s;
    m.refresh();
    EXPECT_FALSE(m.notice());

    s.refusal = DeckRefusal::none;
    s.refusalSerial = 8;
    h.engine->snapshots[3] = s;
    m.refresh();
    EXPECT_FALSE(m.notice());

    // Decks 1 and 2 refuse in the same tick: deck 2's notice is the one left.
    DeckSnapshot a, b;
    h.engine->snapshots[1] = a;
    h.engine->snapshots[2] = b;
    m.refresh();
    a.refusal = DeckRefusal::jogCutterNoTrack;
    a.refusalSerial = 1;
    b.refusal = DeckRefusal::jogCutterDVS;
    b.refusalSerial = 1;
    h.engine->snapshots[1] = a;
    h.engine->snapshots[2] = b;
    m.refresh();
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("deck.refused.jogCutterDVS", {int64_t(2)}));
}

}  // namespace
}  // namespace keyboard_mixer_test
