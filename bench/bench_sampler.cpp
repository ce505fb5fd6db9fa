// The sampler on the render thread. BM_RenderFourDecksSampler256: one engine render call of 256
// frames with four decks playing through the key-lock stretcher and all 16 sampler voices playing
// loops (half of them synced to a tempo of their own, so they read at a varying rate), the
// sampler bus through its colour effect and a beat effect unit aimed at the sampler. The "rt%"
// counter is the call's share of the real time its 256 frames last.
//
// BM_RenderSampler16Voices256: the sampler unit alone, one 256-frame block with all 16 voices
// playing (a third of the loops synced and key-locked, so the stretcher runs), the sequencer
// playing a full bar of hits with its click, and an oscillator sound; the goal is at most 1 %
// of the block's real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "audio/sampler/performance_unit.h"
#include "render_timing.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

void BM_RenderFourDecksSampler256(benchmark::State& state) {
    const double rate = 44100;
    MixEngine engine(rate, 4);
    const auto tracks = bench::playFourChordDecks(engine, rate, [&](int d) {
        engine.send(EngineCommand::setGrid(d, 120 + d, 0, 0));
        engine.send(EngineCommand::deckBool(CommandKind::keyLock, d, true));
        engine.send(EngineCommand::deckFloat(CommandKind::tempo, d, 0.3f * float(d)));
    });
    engine.send(samplerCommand(SamplerControlKind::quantize, false));
    for (int s = 0; s < 16; ++s) {
        auto loop = test::chord({60 + s % 12}, 2.0, rate);
        SamplerSlotInfo info;
        info.mode = SamplerPlayMode::loop;
        info.sync = s % 2 == 0;
        info.bpm = 90 + s;
        info.gainDB = -12;
        engine.samplerLoad(TrackBuffer::copy("loop", "loop.wav", rate, loop.data(), loop.data(), int64_t(loop.size())), s,
                           info);
        engine.send(samplerSlotCommand(SamplerControlKind::play, s));
    }
    engine.send(EngineCommand::globalInt(CommandKind::colorFXType, int(ColorEffect::space)));
    engine.send(EngineCommand::samplerColor(0.8f));
    engine.send(EngineCommand::fx(1, FxControl::target(-1)));
    engine.send(EngineCommand::fx(1, FxControl::select(int(BeatEffect::echo))));
    engine.send(EngineCommand::fx(1, FxControl::setOn(true)));
    bench::timeRenderBlocks(state, engine, rate);
}
BENCHMARK(BM_RenderFourDecksSampler256);

void BM_RenderSampler16Voices256(benchmark::State& state) {
    const double rate = 44100;
    const int frames = 256;
    SPSCQueue<RefCounted*> graveyard(256);
    PerformanceUnit unit(rate, 4096, &graveyard);
    using K = SamplerControlKind;
    (void)unit.apply(samplerCommand(K::quantize, false));
    (void)unit.apply(samplerCommand(K::bpm, false, 128));
    (void)unit.apply(samplerCommand(K::metronome, true));
    std::vector<Ref<TrackBuffer>> loops;
    for (int s = 0; s < 16; ++s) {
        auto loop = test::chord({60 + s % 12}, 2.0, rate);
        loops.push_back(TrackBuffer::copy("loop", "loop.wav", rate, loop.data(), loop.data(), int64_t(loop.size())));
        loops.back()->retain();
        (void)unit.apply(samplerLoadCommand(s, loops.back().get()));
        (void)unit.apply(samplerSlotCommand(K::slotMode, s, true));
        (void)unit.apply(samplerSlotCommand(K::slotGain, s, false, -12));
        if (s % 3 == 0) {
            (void)unit.apply(samplerSlotCommand(K::slotSync, s, true));
            (void)unit.apply(samplerSlotCommand(K::slotKeyLock, s, true));
            (void)unit.apply(samplerSlotCommand(K::slotBPM, s, false, 100 + s));
        }
        (void)unit.apply(samplerSlotCommand(K::play, s));
    }
    (void)unit.apply(samplerSeqLoadCommand(0, 4, 0));
    for (int i = 0; i < 64; ++i) (void)unit.apply(samplerSeqLoadEventCommand(0, i / 16.0, i % 16));
    (void)unit.apply(samplerCommand(K::seqCall, false, 0));
    (void)unit.apply(samplerOscCommand(int(OscSound::siren), true));
    std::vector<float> l(frames), r(frames), kl(frames), kr(frames);
    auto none = [](float*, float*, int) {};
    int64_t calls = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        unit.render(frames, l.data(), r.data(), nullptr, nullptr, 0, 0, none, none, kl.data(), kr.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(l[0]);
        ++calls;
        if (calls % 64 == 0)
            while (auto g = graveyard.pop()) (*g)->release();
        // Every few blocks the oscillator restarts, so it never runs out.
        if (calls % 1024 == 0) (void)unit.apply(samplerOscCommand(int(OscSound::siren), true));
    }
    while (auto g = graveyard.pop()) (*g)->release();
    if (calls > 0) state.counters["rt%"] = 100.0 * seconds / (double(calls) * frames / rate);
}
BENCHMARK(BM_RenderSampler16Voices256);

}  // namespace
