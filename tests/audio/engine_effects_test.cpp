// The engine's pad, merge, drum-stem, colour bus and microphone effects driven by commands, as
// the render thread applies them, and what it publishes back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "engine_support.h"
#include "support/synth.h"

namespace sorvane {
namespace engine_effects_test {
namespace {

constexpr double kRate = 48000;

void renderFrames(MixEngine& e, int frames, std::vector<float>* outL = nullptr) {
    std::vector<float> l(256), r(256);
    float* ch[2] = {l.data(), r.data()};
    if (outL) outL->reserve(outL->size() + size_t(frames));
    for (int done = 0; done < frames; done += 256) {
        const int n = std::min(256, frames - done);
        e.render(n, ch, 2, nullptr);
        if (outL) outL->insert(outL->end(), l.begin(), l.begin() + n);
    }
}

Ref<TrackBuffer> toneTrack(double seconds) {
    auto x = test::sine(330, seconds, kRate, 0.3);
    return TrackBuffer::copy("tone", "tone.wav", kRate, x.data(), x.data(), int64_t(x.size()));
}

void loadPlaying(MixEngine& e, int deck, const Ref<TrackBuffer>& track) {
    e.load(track, deck);
    e.send(EngineCommand::setGrid(deck, 120, 0, 0));
    e.send(EngineCommand::deckOnly(CommandKind::playPause, deck));
}

TEST(EnginePadFx, PadsPressReleaseAndSlipLoop) {
    MixEngine engine(kRate, 4, EngineTuning(), true);
    const auto track = toneTrack(8);
    loadPlaying(engine, 1, track);
    renderFrames(engine, 256);
    engine.send(EngineCommand::padFx(1, 4, true));  // factory pad 5: ECHO 1/4 beat
    engine.send(EngineCommand::padFx(1, 32, true));
    engine.send(EngineCommand::padFx(5, 4, true));
    renderFrames(engine, 512);
    EXPECT_EQ(engine.padFxHeld(1), 1u << 4);
    EXPECT_EQ(engine.padFxHeld(5), 0u);
    EXPECT_EQ(engine.padFxForTesting(1).unit(0).effect, BeatEffect::echo);
    EXPECT_EQ(engine.padFxForTesting(1).unit(0).beatIndex, 2);
    engine.send(EngineCommand::padFx(1, 4, false));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.padFxHeld(1), 0u);

    // A table entry replaced, and one refused.
    engine.send(EngineCommand::padFxPreset(4, PadFxPreset{PadFxPreset::Kind::beat, 2, 2, 0.7f, true, 0.5f}));
    engine.send(EngineCommand::padFxPreset(5, PadFxPreset{PadFxPreset::Kind::beat, 2, NAN, 0.7f, true, 0.5f}));
    engine.send(EngineCommand::padFx(1, 4, true));
    engine.send(EngineCommand::padFx(1, 4, false));
    engine.send(EngineCommand::padFxBeat(1, 40));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.padFxHeld(1), 1u << 4);  // latched
    const PadFxDeck& pads = engine.padFxForTesting(1);
    ASSERT_EQ(pads.unitOf(4), 1);  // the first unit still rings out the echo
    EXPECT_EQ(pads.unit(1).effect, BeatEffect::spiral);
    EXPECT_EQ(pads.unit(1).beatIndex, FxBeats::maxIndex(BeatEffect::spiral));
    engine.send(EngineCommand::padFxEnd(1, false));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.padFxHeld(1), 1u << 4);
    engine.send(EngineCommand::padFxEnd(1, true));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.padFxHeld(1), 0u);

    // Factory pad 17 is a slip loop of 1/16 beat: the deck loops while it is held.
    engine.send(EngineCommand::padFx(1, 16, true));
    renderFrames(engine, 256);
    EXPECT_TRUE(engine.snapshot(1).loopActive);
    engine.send(EngineCommand::padFx(1, 16, false));
    renderFrames(engine, 256);
    EXPECT_FALSE(engine.snapshot(1).loopActive);

    // A load ends every held pad.
    engine.send(EngineCommand::padFx(1, 0, true));
    renderFrames(engine, 256);
    engine.load(track, 1);
    renderFrames(engine, 256);
    EXPECT_EQ(engine.padFxHeld(1), 0u);
}

MergeFxPreset plainEcho() {
    return MergeFxPreset::make(MergeFxType::filterDrop, MergeBuildFx::echo, MergeBuildSample::none,
                               MergeReleaseFx::none, MergeDropSample::none);
}

TEST(EngineMergeFx, CommandsMovesAndTheStopAfterARelease) {
    MixEngine engine(kRate, 4, EngineTuning(), true);
    const auto track = toneTrack(10);
    loadPlaying(engine, 1, track);
    engine.send(EngineCommand::merge(1, MergeFxControl::on(true)));  // not enabled yet
    renderFrames(engine, 256);
    EXPECT_EQ(engine.mergeFxState(1).phase, MergeFxState::Phase::idle);
    EXPECT_EQ(engine.mergeFxState(2).deck, 2);
    EXPECT_EQ(engine.mergeFxState(3), MergeFxState());

    engine.send(EngineCommand::mergeSettings(true, true));
    engine.send(EngineCommand::mergePreset(2, plainEcho()));
    engine.send(EngineCommand::mergeSampleVolume(2));
    engine.send(EngineCommand::merge(1, MergeFxControl::deckOf(2)));  // wrong parity
    engine.send(EngineCommand::merge(1, MergeFxControl::deckOf(3)));
    engine.send(EngineCommand::merge(1, MergeFxControl::deckOf(1)));
    engine.send(EngineCommand::merge(1, MergeFxControl::select(2)));
    engine.send(EngineCommand::merge(1, MergeFxControl::knobAt(0.9f)));  // not in a build: ignored
    renderFrames(engine, 256);
    auto s = engine.mergeFxState(1);
    EXPECT_EQ(s.deck, 1);
    EXPECT_EQ(s.slot, 2);
    EXPECT_FLOAT_EQ(s.knob, 0.5f);
    const auto settings = engine.mergeFxSettings();
    EXPECT_TRUE(settings.enabled);
    EXPECT_TRUE(settings.stopAfter);
    EXPECT_FLOAT_EQ(settings.sampleVolume, 1);
    EXPECT_EQ(settings.slot2, plainEcho());

    engine.send(EngineCommand::merge(1, MergeFxControl::on(true)));
    engine.send(EngineCommand::merge(1, MergeFxControl::knobAt(0.9f)));
    renderFrames(engine, 4096);
    s = engine.mergeFxState(1);
    EXPECT_TRUE(s.on());
    EXPECT_FLOAT_EQ(s.knob, 0.9f);
    engine.send(EngineCommand::merge(1, MergeFxControl::deckOf(3)));  // not while it runs
    engine.send(EngineCommand::merge(1, MergeFxControl::on(false)));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.mergeFxState(1).phase, MergeFxState::Phase::release);
    EXPECT_EQ(engine.mergeFxState(1).deck, 1);
    // The release takes the deck's sound away; once quiet the deck stops.
    for (int k = 0; k < 400 && engine.mergeFxState(1).phase != MergeFxState::Phase::idle; ++k)
        renderFrames(engine, 1024);
    EXPECT_EQ(engine.mergeFxState(1).phase, MergeFxState::Phase::idle);
    EXPECT_FALSE(engine.snapshot(1).playing);

    engine.send(EngineCommand::mergeSettings(false, false));
    engine.send(EngineCommand::merge(1, MergeFxControl::on(true)));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.mergeFxState(1).phase, MergeFxState::Phase::idle);
}

TEST(EngineStemFx, DrumSectionForcesTheDrumMask) {
    MixEngine engine(kRate, 4, EngineTuning(), true);
    engine.send(EngineCommand::stemFx(0x15));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.stemFxState(), (StemFxState{5, 5, false}));
    engine.send(EngineCommand::drumRoll(2, 3, false, true));
    engine.send(EngineCommand::drumRoll(7, 3, false, true));  // no such deck
    renderFrames(engine, 256);
    EXPECT_EQ(engine.stemFxState(), (StemFxState{5, 8, true}));
    EXPECT_EQ(engine.drumFxState(2).sounding, 3);
    EXPECT_EQ(engine.drumFxState(9), DrumFxState());
    engine.send(EngineCommand::drumReleaseSelect(2));
    engine.send(EngineCommand::drumReleaseBeat(2, -1));
    engine.send(EngineCommand::drumRoll(2, 3, false, false));
    renderFrames(engine, 256);
    EXPECT_EQ(engine.drumFxState(2).releaseType, 1);
    EXPECT_EQ(engine.drumFxState(2).releaseBeat[1], 1);
    EXPECT_EQ(engine.stemFxState(), (StemFxState{5, 5, false}));
    engine.send(EngineCommand::drumRelease(2, true));
    renderFrames(engine, 256);
    EXPECT_TRUE(engine.stemFxState().forced);
    engine.unload(2);
    renderFrames(engine, 256);
    EXPECT_FALSE(engine.drumFxState(2).releaseHeld);
    EXPECT_FALSE(engine.stemFxState().forced);
}

TEST(EngineColorBus, MasterKnobColoursTheMix) {
    const auto track = toneTrack(3);
    auto run = [&](float masterKnob) {
        MixEngine engine(kRate, 4, EngineTuning(), true);
        loadPlaying(engine, 1, track);
        engine.send(EngineCommand::crossfaderAssign(1, 0));
        engine.send(EngineCommand::globalInt(CommandKind::colorFXType, int(ColorEffect::filter)));
        engine.send(EngineCommand::masterColor(masterKnob));
        engine.send(EngineCommand::samplerColor(0.1f));
        std::vector<float> out;
        renderFrames(engine, int(kRate), &out);
        EXPECT_FLOAT_EQ(engine.colorFXState().samplerKnob, 0.1f);  // the silent sampler's own knob
        EXPECT_FLOAT_EQ(engine.colorFXState().masterKnob, masterKnob);
        return test::peakOf(out, out.size() / 2, out.size());
    };
    const float dry = run(0.5f);
    const float highPass = run(1);  // a 9 kHz high-pass takes the 330 Hz tone away
    EXPECT_GT(dry, 0.1f);
    EXPECT_LT(highPass, dry * 0.05f);
}

TEST(EngineMicFx, TheMicrophoneEffectRunsAndItsTailKeepsTheChannelActive) {
    MixEngine engine(kRate, 4, EngineTuning(), true);
    engine.send(MicControl::number(MicControlKind::fxType, int(MicEffect::reverb)).command());
    engine.send(MicControl::knob(MicControlKind::fxLevel, 0.7f).command());
    engine.send(MicControl::of(MicControlKind::fxOn, true).command());
    renderFrames(engine, 256);
    const FxUnit& fx = engine.micFxForTesting();
    EXPECT_EQ(fx.effect, BeatEffect::reverb);
    EXPECT_EQ(fx.beatIndex, 3);
    EXPECT_FLOAT_EQ(fx.depth, 0.7f);
    EXPECT_TRUE(engine.micForTesting().isActive());  // the microphone itself is off
    engine.send(MicControl::of(MicControlKind::fxOn, false).command());
    renderFrames(engine, 256);
    EXPECT_FALSE(fx.on);
    EXPECT_EQ(engine.micForTesting().isActive(), fx.isActive());
}

// Fading deck 2 out with the smart fader swells its echo on deck 2's channel.
TEST(EngineSmartEcho, TheFadedDeckEchoesAtTheSharedTempo) {
    MixEngine engine(kRate, 4, EngineTuning(), true);
    const auto track = toneTrack(10);
    loadPlaying(engine, 1, track);
    loadPlaying(engine, 2, track);
    engine.send(EngineCommand::crossfader(0.5f));
    SmartFaderSettings s;
    s.on = true;
    engine.send(EngineCommand::smartFader(s));
    renderFrames(engine, 256);
    EXPECT_FALSE(engine.smartEchoForTesting(2).on);
    for (float x = 0.5f; x >= 0.3f; x -= 0.01f) {
        engine.send(EngineCommand::crossfader(x));
        renderFrames(engine, 256);
    }
    ASSERT_TRUE(engine.smartEcho(2).on);
    const FxUnit& echo = engine.smartEchoForTesting(2);
    EXPECT_TRUE(echo.on);
    EXPECT_EQ(echo.effect, BeatEffect::echo);
    EXPECT_EQ(echo.beatIndex, 3);
    EXPECT_FLOAT_EQ(echo.depth, engine.smartEcho(2).depth);
    EXPECT_FALSE(engine.smartEchoForTesting(1).on);
    s.on = false;
    engine.send(EngineCommand::smartFader(s));
    renderFrames(engine, 256);
    EXPECT_FALSE(echo.on);
    EXPECT_TRUE(echo.isActive());  // its tail rings out
}

// Without the performance effects their commands are taken and ignored.
TEST(EngineMixerOnly, PerformanceEffectCommandsAreIgnored) {
    MixEngine engine(kRate, 4);
    EXPECT_FALSE(engine.hasPerformanceEffects());
    engine.send(EngineCommand::padFx(1, 0, true));
    engine.send(EngineCommand::mergeSettings(true, true));
    engine.send(EngineCommand::merge(1, MergeFxControl::on(true)));
    engine.send(EngineCommand::drumRoll(1, 2, false, true));
    engine.send(EngineCommand::slideFx(1, SlideFxControl::button(0)));
    renderFrames(engine, 512);
    EXPECT_EQ(engine.padFxHeld(1), 0u);
    EXPECT_EQ(engine.mergeFxState(1), MergeFxState());
    EXPECT_EQ(engine.drumFxState(1), DrumFxState());
    EXPECT_FALSE(engine.stemFxState().forced);
}

}  // namespace
}  // namespace engine_effects_test
}  // namespace sorvane
