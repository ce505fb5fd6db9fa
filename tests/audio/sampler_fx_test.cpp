// Effects on the sampler channel, end to end through the engine: a beat effect unit aimed at the
// sampler runs at the sampler's tempo, the bus colour effect is heard on the sampler's sound in
// the master, a slide unit's sampler channel acts on it, and the merge effects play slot sounds
// that a reload cannot pull away while they sound.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "engine_support.h"
#include "support/synth.h"

namespace sampler_fx_test {
namespace {

using namespace sorvane;
using K = SamplerControlKind;
constexpr double kRate = 48000;

void renderFrames(MixEngine& e, int frames, std::vector<float>* outL = nullptr) {
    std::vector<float> l(256), r(256);
    float* ch[2] = {l.data(), r.data()};
    for (int done = 0; done < frames; done += 256) {
        const int n = std::min(256, frames - done);
        e.render(n, ch, 2, nullptr);
        if (outL) outL->insert(outL->end(), l.begin(), l.begin() + n);
    }
}

Ref<TrackBuffer> buffer(const std::vector<float>& x) {
    return TrackBuffer::copy("s", "s.wav", kRate, x.data(), x.data(), int64_t(x.size()));
}

// 64 frames at 0.5, then silence: a short click.
Ref<TrackBuffer> click() {
    std::vector<float> x(4800, 0.0f);
    std::fill(x.begin(), x.begin() + 64, 0.5f);
    return buffer(x);
}

void samplerReady(MixEngine& e) {
    e.send(samplerCommand(K::gain, false, 1));
    e.send(samplerCommand(K::quantize, false));
}

size_t firstAbove(const std::vector<float>& x, float level, size_t from = 0) {
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > level) return i;
    return x.size();
}

TEST(SamplerBeatFx, AUnitAimedAtTheSamplerRepeatsItsSoundOncePerSamplerBeat) {
    // At the sampler's 100 BPM a beat is 28800 frames; the unit follows the sampler, not a deck.
    auto run = [](int target) {
        MixEngine engine(kRate, 4);
        samplerReady(engine);
        engine.send(samplerCommand(K::bpm, false, 100));
        engine.samplerLoad(click(), 0);
        engine.send(EngineCommand::fx(1, FxControl::target(target)));
        engine.send(EngineCommand::fx(1, FxControl::depth(0.8f)));
        engine.send(EngineCommand::fx(1, FxControl::setOn(true)));
        renderFrames(engine, 60000);  // the delay time glides to a beat
        EXPECT_EQ(engine.fxState(1).bpm, target == -1 ? 100 : 0);
        std::vector<float> out;
        engine.send(samplerSlotCommand(K::play, 0));
        renderFrames(engine, 40000, &out);
        return out;
    };
    const auto sampler = run(-1);
    const size_t at = firstAbove(sampler, 0.1f);
    ASSERT_LT(at, 256u);
    EXPECT_NEAR(test::peakOf(sampler, at + 28800 - 8, at + 28800 + 80), 0.4, 0.02);
    EXPECT_LT(test::peakOf(sampler, at + 100, at + 28800 - 40), 1e-3);
    // Aimed at deck 1, the sampler stays dry.
    const auto deck = run(1);
    EXPECT_LT(test::peakOf(deck, at + 100, deck.size()), 1e-4);
}

TEST(SamplerColourFx, TheColourEffectOnTheSamplerBusIsHeardInTheMaster) {
    struct Case {
        double hz;
        float knob;
        bool on;
        bool cut;
    };
    // Left of centre the filter is a low-pass, right of it a high-pass.
    const Case cases[] = {
        {6000, 0.5f, true, false},
        {6000, 0.0f, true, true},
        {100, 1.0f, true, true},
        {6000, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, knob " << c.knob << (c.on ? " on" : " off"));
        MixEngine engine(kRate, 4);
        samplerReady(engine);
        SamplerSlotInfo loop;
        loop.mode = SamplerPlayMode::loop;
        engine.samplerLoad(buffer(test::sine(c.hz, 1, kRate, 0.4)), 0, loop);
        engine.send(EngineCommand::globalInt(CommandKind::colorFXType, int(ColorEffect::filter)));
        engine.send(EngineCommand::colorOn(0, c.on));
        engine.send(EngineCommand::samplerColor(c.knob));
        engine.send(samplerSlotCommand(K::play, 0));
        std::vector<float> out;
        renderFrames(engine, 24000, &out);
        EXPECT_FLOAT_EQ(engine.colorFXState().samplerKnob, c.knob);
        const float level = test::peakOf(out, out.size() - 4800, out.size());
        if (c.cut) EXPECT_LT(level, 0.02f);
        else EXPECT_NEAR(level, 0.4f, 0.01f);
    }
}

// One engine with the performance effects (several hundred megabytes): the slide unit's sampler
// channel, and a merge drop that plays a sampler slot while the slot is reloaded.
TEST(SamplerPerformanceFx, SlideChannelAndMergeSlotSounds) {
    MixEngine engine(kRate, 4, EngineTuning(), true);
    samplerReady(engine);

    // Slide unit 1, SHORT ECHO at strip 0 (80 ms: 3840 frames), routed to the sampler only.
    engine.samplerLoad(click(), 1);
    engine.send(EngineCommand::slideFx(1, SlideFxControl::effects(1, 13, 14)));
    engine.send(EngineCommand::slideFx(1, SlideFxControl::layer(true)));  // off deck 1 ...
    engine.send(EngineCommand::slideFx(1, SlideFxControl::sampler(true)));
    engine.send(EngineCommand::slideFx(1, SlideFxControl::slider(0)));
    engine.send(EngineCommand::slideFx(1, SlideFxControl::button(0)));
    engine.send(EngineCommand::slideFx(1, SlideFxControl::touch(true)));
    renderFrames(engine, 24000);
    EXPECT_TRUE(engine.slideFxState(1).sampler);
    std::vector<float> out;
    engine.send(samplerSlotCommand(K::play, 1));
    renderFrames(engine, 12000, &out);
    const size_t at = firstAbove(out, 0.1f);
    ASSERT_LT(at, 256u);
    EXPECT_GT(test::peakOf(out, at + 3840 - 8, at + 3840 + 80), 0.05f);
    EXPECT_LT(test::peakOf(out, at + 100, at + 3840 - 40), 1e-3);
    engine.send(EngineCommand::slideFx(1, SlideFxControl::touch(false)));
    renderFrames(engine, 96000);  // the echo tail rings out

    // A merge drop of sampler slot 3 on deck 1 (playing silence).
    auto old = buffer(std::vector<float>(size_t(kRate * 2), 0.25f));
    engine.samplerLoad(old, 3);
    const auto quiet = buffer(std::vector<float>(size_t(kRate * 30), 0.0f));
    engine.load(quiet, 1);
    engine.send(EngineCommand::setGrid(1, 120, 0, 0));
    engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    MergeFxPreset drop = MergeFxPreset::make(MergeFxType::filterDrop, MergeBuildFx::echo, MergeBuildSample::none,
                                             MergeReleaseFx::none, MergeDropSample::sampler);
    drop.setDropSlot(3);
    engine.send(EngineCommand::mergeSettings(true, false));
    engine.send(EngineCommand::mergePreset(1, drop));
    engine.send(EngineCommand::merge(1, MergeFxControl::deckOf(1)));
    engine.send(EngineCommand::merge(1, MergeFxControl::select(1)));
    engine.send(EngineCommand::merge(1, MergeFxControl::on(true)));
    renderFrames(engine, 4096);
    engine.send(EngineCommand::merge(1, MergeFxControl::on(false)));
    out.clear();
    for (int k = 0; k < 100 && firstAbove(out, 0.01f) == out.size(); ++k) renderFrames(engine, 1024, &out);
    ASSERT_LT(firstAbove(out, 0.01f), out.size());
    const float level = out.back();
    EXPECT_GT(level, 0.01f);
    engine.collectGarbage();
    EXPECT_EQ(old->retainCount(), 4);  // this test, the register, the slot, the drop voice

    // Reloaded while it sounds: the drop plays on from the old buffer it holds.
    engine.samplerLoad(buffer(std::vector<float>(size_t(kRate * 2), -0.5f)), 3);
    out.clear();
    renderFrames(engine, 2048, &out);
    engine.collectGarbage();
    EXPECT_EQ(old->retainCount(), 2);
    EXPECT_NEAR(out.back(), level, 0.01f);
    renderFrames(engine, int(kRate * 2));  // the old sound ends
    engine.collectGarbage();
    EXPECT_EQ(old->retainCount(), 1);
}

}  // namespace
}  // namespace sampler_fx_test
