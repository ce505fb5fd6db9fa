// Slide effects (buttons, strip and routing onto the channels' beat effect units) and the drum
// effect section (the pad stack, the release and its published word).
#include <gtest/gtest.h>

#include "audio/fx/drum_fx.h"
#include "audio/fx/slide_fx.h"

namespace sorvane {
namespace slide_drum_fx_test {
namespace {

constexpr double kRate = 48000;
using S = SlideFxEffect;
using C = SlideFxControl;

TEST(SlideFx, ButtonsRoutingAndEffects) {
    SlideFxUnit u(1, kRate);
    u.apply(C::button(1));
    u.apply(C::button(1));
    EXPECT_EQ(u.state().lit, -1);
    u.apply(C::button(3));
    EXPECT_EQ(u.state().lit, -1);
    u.apply(C::touch(true));
    EXPECT_FALSE(u.channel(0).on);  // nothing lit: nothing sounds
    u.apply(C::button(0));
    EXPECT_TRUE(u.channel(0).on);
    EXPECT_EQ(u.channel(0).effect, BeatEffect::lowCutEcho);
    EXPECT_FALSE(u.channel(1).on);
    u.apply(C::layer(true));
    EXPECT_FALSE(u.channel(0).on);
    EXPECT_TRUE(u.channel(1).on);
    EXPECT_TRUE(u.state().secondDeck);
    EXPECT_FALSE(u.state().firstDeck);
    u.apply(C::touch(false));
    EXPECT_FALSE(u.channel(1).on);

    u.apply(C::effects(0, 99, 2));
    EXPECT_EQ(u.state().effect0, S::lowCutEcho);
    EXPECT_EQ(u.state().effect1, S::dubverb);
    EXPECT_EQ(u.state().effect2, S::roll);
    EXPECT_EQ(SlideFx::next(S::releaseSpinEcho), S::lowCutEcho);
    EXPECT_STREQ(SlideFx::name(S::releaseBrakeEcho), "RELEASE FX BRAKE ECHO");
}

TEST(SlideFx, StripPositions) {
    EXPECT_EQ(SlideFx::strip(S::shortEcho, 0).value, 80);
    EXPECT_EQ(SlideFx::strip(S::shortEcho, 1).value, 10);
    EXPECT_EQ(SlideFx::strip(S::shortEcho, 0.5f).value, 45);
    EXPECT_EQ(SlideFx::strip(S::roll, NAN).value, 1);

    SlideFxUnit u(2, kRate);
    u.apply(C::effects(6, 2, 9));
    u.apply(C::button(0));
    u.apply(C::touch(true));
    struct Case {
        float x;
        int index;
    };
    for (const Case& c : {Case{0.5f, 3}, Case{0.625f, 4}, Case{0, 0}, Case{1, 6}}) {
        u.apply(C::slider(c.x));
        EXPECT_EQ(u.channel(0).beatIndex, c.index) << c.x;
    }
    u.apply(C::button(1));  // roll at 0.5: the third of five steps, quarter-beat loops
    u.apply(C::slider(0.5f));
    EXPECT_EQ(u.channel(0).effect, BeatEffect::roll);
    EXPECT_EQ(u.channel(0).beatIndex, 2);
    u.apply(C::slider(0.3f));
    EXPECT_EQ(u.channel(0).beatIndex, 3);
    u.apply(C::slider(NAN));
    EXPECT_FLOAT_EQ(u.state().x, 0.3f);
    u.apply(C::button(2));  // a vinyl brake release held with 8 beats
    u.apply(C::slider(0.1f));
    EXPECT_TRUE(u.channel(0).releaseHeld);
    EXPECT_EQ(u.channel(0).release, ReleaseEffect::vinylBrake);
    EXPECT_EQ(u.channel(0).releaseBeatIndex, 8);
    u.apply(C::touch(false));
    EXPECT_FALSE(u.channel(0).releaseHeld);
}

TEST(DrumFx, PadStackReleaseAndWord) {
    DrumFxDeck d(kRate);
    EXPECT_EQ(d.state(), DrumFxState());
    d.roll(3, false, true);
    d.roll(5, true, true);
    EXPECT_EQ(d.unit().effect, BeatEffect::trans);
    EXPECT_EQ(d.state().sounding, 105);
    d.roll(5, true, false);
    EXPECT_EQ(d.unit().effect, BeatEffect::roll);
    EXPECT_EQ(d.unit().beatIndex, 3);
    EXPECT_TRUE(d.engaged());
    d.roll(9, false, true);  // no such roll pad
    EXPECT_EQ(d.state().sounding, 3);
    d.roll(9, true, true);
    EXPECT_EQ(d.state().sounding, 109);
    EXPECT_EQ(d.unit().beatIndex, 9);
    d.roll(9, true, false);
    d.roll(3, false, false);
    EXPECT_FALSE(d.unit().on);

    d.stepBeat(5);
    EXPECT_EQ(d.state().releaseBeat[0], 4);
    for (int k = 0; k < 12; ++k) d.stepBeat(1);
    EXPECT_EQ(d.state().beat(0), 10);
    d.selectNext();
    EXPECT_EQ(d.state().releaseType, 1);
    d.selectNext();
    d.selectNext();
    EXPECT_EQ(d.state().releaseType, 0);
    d.setType(7);
    EXPECT_EQ(d.state().releaseType, 0);
    d.setType(2);
    d.release(true);
    EXPECT_TRUE(d.state().releaseHeld);
    EXPECT_EQ(d.releaseUnit().release, ReleaseEffect::backSpin);
    EXPECT_EQ(d.releaseUnit().releaseBeatIndex, 5);
    d.setType(1);
    EXPECT_EQ(d.releaseUnit().release, ReleaseEffect::echo);
    d.endAll();
    EXPECT_FALSE(d.releaseUnit().releaseHeld);
    EXPECT_FALSE(d.state().releaseHeld);

    EXPECT_EQ(StemFxState::fromWord(256 | 8 << 4 | 3), (StemFxState{3, 8, true}));
    EXPECT_TRUE((StemFxState{0, 8, true}).picked(3));
    EXPECT_FALSE((StemFxState{0, 8, true}).picked(0));
}

}  // namespace
}  // namespace slide_drum_fx_test
}  // namespace sorvane
