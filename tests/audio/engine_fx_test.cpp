// The engine's beat effect rows and colour routing: controls, tempo, multi mode, publication,
// and every listed effect rendered through deck 1's unit on a music track.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "support/synth.h"

namespace sorvane {
namespace engine_fx_test {
namespace {

constexpr double kRate = 48000;
using E = BeatEffect;

void renderFrames(MixEngine& e, int frames, std::vector<float>* outL = nullptr, std::vector<float>* outR = nullptr) {
    std::vector<float> l(256), r(256);
    float* ch[2] = {l.data(), r.data()};
    for (int done = 0; done < frames; done += 256) {
        const int n = std::min(256, frames - done);
        e.render(n, ch, 2, nullptr);
        if (outL) outL->insert(outL->end(), l.begin(), l.begin() + n);
        if (outR) outR->insert(outR->end(), r.begin(), r.begin() + n);
    }
}

Ref<TrackBuffer> musicTrack(double seconds) {
    auto left = test::chord({48, 55, 60, 64}, seconds, kRate, 0.2);
    auto right = test::chord({50, 57, 62, 65}, seconds, kRate, 0.2);
    test::ClickOptions c;
    c.rate = kRate;
    c.seconds = seconds;
    c.amplitude = 0.3;
    c.clickHz = 0;  // noise bursts: something above the chords
    const auto clicks = test::clickTrack(c);
    test::mixInto(left, clicks);
    test::mixInto(right, clicks, 0.6);
    return TrackBuffer::copy("music", "music.wav", kRate, left.data(), right.data(), int64_t(left.size()));
}

TEST(EngineFx, RowControlsTargetsAndTempo) {
    MixEngine engine(kRate, 4);
    engine.send(EngineCommand::fx(1, FxControl::target(5)));  // no fifth deck
    engine.send(EngineCommand::fx(2, FxControl::target(-1)));
    engine.send(EngineCommand::fx(1, FxControl::tapBPM(310)));
    engine.send(EngineCommand::fx(3, FxControl::setOn(true)));  // no third row
    renderFrames(engine, 256);
    EXPECT_EQ(engine.fxState(1).target, 1);
    EXPECT_EQ(engine.fxState(2).target, -1);
    EXPECT_EQ(engine.fxState(1).tapBPM, 0);
    EXPECT_EQ(engine.fxState(1).bpm, 0);  // deck 1 has no grid
    EXPECT_EQ(engine.fxState(3), FxState());
    engine.send(EngineCommand::fx(1, FxControl::tapBPM(125)));
    engine.send(EngineCommand::fx(1, FxControl::releaseBeat(11)));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.fxState(1).bpm, 125);
    EXPECT_EQ(engine.fxState(1).releaseBeatIndex, 10);
    // A deck with a grid gives its tempo times its playback rate.
    engine.send(EngineCommand::fx(1, FxControl::tapBPM(0)));
    engine.load(musicTrack(1), 1);
    engine.send(EngineCommand::setGrid(1, 128, 0, 0));
    renderFrames(engine, 256);
    EXPECT_NEAR(engine.fxState(1).bpm, 128, 1e-9);
}

TEST(EngineFx, MultiModeSwapsEffectsAndRunsTheSlotUnits) {
    MixEngine engine(kRate, 4);
    engine.send(EngineCommand::fx(1, FxControl::select(int(E::echo))));
    engine.send(EngineCommand::fxSlot(1, 2, FxControl::setOn(true)));  // refused in single mode
    engine.send(EngineCommand::fx(1, FxControl::selectMulti(int(E::spiral))));
    renderFrames(engine, 256);
    FxState s = engine.fxState(1);
    EXPECT_EQ(s.effect, E::echo);
    EXPECT_FALSE(s.slot2.on);
    EXPECT_EQ(s.singleEffect, E::echo);
    EXPECT_EQ(s.multiEffect, E::spiral);

    engine.send(EngineCommand::fxMode(1, true));
    engine.send(EngineCommand::fxSlot(1, 2, FxControl::select(int(E::reverb))));
    engine.send(EngineCommand::fxSlot(1, 2, FxControl::setOn(true)));
    engine.send(EngineCommand::fxSlot(1, 3, FxControl::depth(0.25f)));
    engine.send(EngineCommand::fxSlot(1, 3, FxControl::tapBPM(100)));  // not a slot control
    renderFrames(engine, 256);
    s = engine.fxState(1);
    EXPECT_TRUE(s.multi);
    EXPECT_EQ(s.effect, E::spiral);
    EXPECT_EQ(s.singleEffect, E::echo);
    EXPECT_EQ(s.slot2, (FxSlotState{E::reverb, true, 0.5f, 3}));
    EXPECT_FLOAT_EQ(s.slot3.depth, 0.25f);
    EXPECT_EQ(engine.fxUnitForTesting(1, 3).tapBPM, 0);
    EXPECT_FALSE(engine.fxUnitForTesting(1).paramsLive);

    // Holding the release switches the extra units off.
    engine.send(EngineCommand::fx(1, FxControl::releaseHold(true)));
    renderFrames(engine, 256);
    EXPECT_FALSE(engine.fxState(1).slot2.on);
    engine.send(EngineCommand::fxSlot(1, 2, FxControl::setOn(true)));
    engine.send(EngineCommand::fxMode(1, false));
    renderFrames(engine, 256);
    s = engine.fxState(1);
    EXPECT_FALSE(s.multi);
    EXPECT_FALSE(s.slot2.on);
    EXPECT_EQ(s.effect, E::echo);
    EXPECT_EQ(s.multiEffect, E::spiral);
    EXPECT_TRUE(engine.fxUnitForTesting(1).paramsLive);
}

TEST(EngineFx, ColourRoutingReachesTheDecks) {
    MixEngine engine(kRate, 4);
    engine.send(EngineCommand::globalInt(CommandKind::colorFXType, 5));
    engine.send(EngineCommand::colorChannelType(2, 4));
    engine.send(EngineCommand::colorChannelType(9, 4));  // no such deck
    renderFrames(engine, 256);
    EXPECT_EQ(engine.voiceForTesting(2).cfxType, 5);  // single mode: one type for all
    engine.send(EngineCommand::colorOn(1, false));
    engine.send(EngineCommand::colorMode(true));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.voiceForTesting(2).cfxType, 4);  // chosen before, kept
    EXPECT_EQ(engine.voiceForTesting(1).cfxType, 0);  // unchosen channels were not seeded again
    EXPECT_FALSE(engine.voiceForTesting(1).cfxBypass);  // seeding copies single mode's on state
    engine.send(EngineCommand::colorOn(1, false));
    engine.send(EngineCommand::colorOn(9, true));
    renderFrames(engine, 256);
    EXPECT_TRUE(engine.voiceForTesting(1).cfxBypass);
    EXPECT_FALSE(engine.voiceForTesting(3).cfxBypass);
    EXPECT_EQ(engine.colorFXState().channelOnMask, 0xFE);
    engine.send(EngineCommand::globalBool(CommandKind::smartCFX, true));
    engine.send(EngineCommand::masterColor(0.3f));
    engine.send(EngineCommand::samplerColor(NAN));
    renderFrames(engine, 256);
    EXPECT_TRUE(engine.voiceForTesting(3).cfxBypass);
    EXPECT_FLOAT_EQ(engine.colorFXState().masterKnob, 0.3f);
    EXPECT_FLOAT_EQ(engine.colorFXState().samplerKnob, 0.5f);
}

// Deck 1 plays the music track; its beat effect unit runs `effect` from the start at one beat.
struct Rendered {
    std::vector<float> l, r;
};
Rendered playWith(const Ref<TrackBuffer>& track, std::optional<E> effect, float level, int target = 1) {
    MixEngine engine(kRate, 4);
    engine.load(track, 1);
    engine.send(EngineCommand::crossfaderAssign(1, 0));
    if (effect) {
        engine.send(EngineCommand::fx(1, FxControl::target(target)));
        engine.send(EngineCommand::fx(1, FxControl::select(int(*effect))));
        engine.send(EngineCommand::fx(1, FxControl::beat(5)));
        engine.send(EngineCommand::fx(1, FxControl::depth(level)));
        engine.send(EngineCommand::fx(1, FxControl::setOn(true)));
    }
    engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    Rendered out;
    renderFrames(engine, int(2.5 * kRate), &out.l, &out.r);
    return out;
}

TEST(EngineFx, EveryListedEffectIsFiniteAudibleAtFullLevelAndDryAtZero) {
    const auto track = musicTrack(3);
    const Rendered dry = playWith(track, std::nullopt, 1);
    double dryEnergy = 0;
    for (float x : dry.l) dryEnergy += double(x) * x;
    ASSERT_GT(dryEnergy, 1.0);
    for (E e : beatFxList()) {
        const Rendered full = playWith(track, e, 1);
        double diff = 0;
        bool finite = true;
        for (size_t i = 0; i < dry.l.size(); ++i) {
            finite = finite && std::isfinite(full.l[i]) && std::isfinite(full.r[i]);
            diff += std::pow(double(full.l[i]) - dry.l[i], 2) + std::pow(double(full.r[i]) - dry.r[i], 2);
        }
        EXPECT_TRUE(finite) << beatEffectName(e);
        // Audible: the difference stands above −40 dB of the music.
        EXPECT_GT(diff, 1e-4 * dryEnergy) << beatEffectName(e);
        const Rendered none = playWith(track, e, 0);
        EXPECT_EQ(none.l, dry.l) << beatEffectName(e);
        EXPECT_EQ(none.r, dry.r) << beatEffectName(e);
    }
}

TEST(EngineFx, AUnitOnTheMasterActsOnTheMix) {
    const auto track = musicTrack(3);
    const Rendered dry = playWith(track, std::nullopt, 1);
    const Rendered master = playWith(track, E::trans, 1, 0);
    double diff = 0;
    for (size_t i = 0; i < dry.l.size(); ++i) diff += std::fabs(master.l[i] - dry.l[i]);
    EXPECT_GT(diff, 100);
    // Aimed at another deck, deck 1's sound is untouched.
    const Rendered elsewhere = playWith(track, E::trans, 1, 3);
    EXPECT_EQ(elsewhere.l, dry.l);
}

}  // namespace
}  // namespace engine_fx_test
}  // namespace sorvane
