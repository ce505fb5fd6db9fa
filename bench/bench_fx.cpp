// Beat effects on the render thread. BM_RenderFourDecksBeatFx256: one engine render call of 256
// frames with four decks playing through the key-lock stretcher and every beat effect unit the
// engine owns running: both rows in multi mode, six units, six different effects, on decks 1 and
// 2. The "rt%" counter is the call's share of the real time its 256 frames last.
// BM_RenderFourDecksColourPadFx256: the same call with four decks each running its colour effect
// (a different one per deck, knob turned) and one pad effect held.
// BM_FxUnitMemory reports what the effect units hold at 44.1 and 48 kHz.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "render_timing.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

void BM_RenderFourDecksBeatFx256(benchmark::State& state) {
    const double rate = 44100;
    MixEngine engine(rate, 4);
    const auto tracks = bench::playFourChordDecks(engine, rate, [&](int d) {
        engine.send(EngineCommand::setGrid(d, 120 + d, 0, 0));
        engine.send(EngineCommand::deckBool(CommandKind::keyLock, d, true));
        engine.send(EngineCommand::deckInt(CommandKind::keyShift, d, d % 2 ? 2 : -3));
        engine.send(EngineCommand::deckFloat(CommandKind::tempo, d, 0.3f * float(d)));
    });
    const BeatEffect effects[2][3] = {{BeatEffect::reverb, BeatEffect::spiral, BeatEffect::enigmaJet},
                                      {BeatEffect::pitch, BeatEffect::phaser, BeatEffect::lowCutEcho}};
    for (int unit = 1; unit <= 2; ++unit) {
        engine.send(EngineCommand::fxMode(unit, true));
        engine.send(EngineCommand::fx(unit, FxControl::select(int(effects[unit - 1][0]))));
        engine.send(EngineCommand::fx(unit, FxControl::depth(0.7f)));
        engine.send(EngineCommand::fx(unit, FxControl::setOn(true)));
        for (int slot = 2; slot <= 3; ++slot) {
            engine.send(EngineCommand::fxSlot(unit, slot, FxControl::select(int(effects[unit - 1][slot - 1]))));
            engine.send(EngineCommand::fxSlot(unit, slot, FxControl::depth(0.7f)));
            engine.send(EngineCommand::fxSlot(unit, slot, FxControl::setOn(true)));
        }
    }
    bench::timeRenderBlocks(state, engine, rate);
}
BENCHMARK(BM_RenderFourDecksBeatFx256);

void BM_RenderFourDecksColourPadFx256(benchmark::State& state) {
    const double rate = 44100;
    MixEngine engine(rate, 4, EngineTuning(), true);
    engine.send(EngineCommand::colorMode(true));
    const ColorEffect colours[4] = {ColorEffect::space, ColorEffect::dubEcho, ColorEffect::pitch, ColorEffect::jet};
    const int pads[4] = {4, 6, 9, 2};  // factory pads: ECHO 1/4, REVERB, CRUSH, FLANGER 16
    const auto tracks = bench::playFourChordDecks(engine, rate, [&](int d) {
        engine.send(EngineCommand::setGrid(d, 120 + d, 0, 0));
        engine.send(EngineCommand::colorChannelType(d, int(colours[d - 1])));
        engine.send(EngineCommand::deckFloat(CommandKind::colorFX, d, d % 2 ? 0.85f : 0.2f));
    });
    // Held once the decks play.
    for (int d = 1; d <= 4; ++d) engine.send(EngineCommand::padFx(d, pads[d - 1], true));
    bench::timeRenderBlocks(state, engine, rate);
}
BENCHMARK(BM_RenderFourDecksColourPadFx256);

void BM_FxUnitMemory(benchmark::State& state) {
    const double rate = double(state.range(0));
    double unit = 0, color = 0;
    for (auto _ : state) {
        const FxUnit u(rate, MixEngine::fxSeconds);
        const ColorFXProcessor c(rate);
        unit = double(u.bytes());
        color = double(c.bytes());
    }
    const double mb = 1024.0 * 1024.0;
    const int units = MixEngine::fxRows * 3;  // each row's unit and its two multi-mode units
    state.counters["unitMiB"] = unit / mb;
    state.counters["unitsMiB"] = units * unit / mb;
    state.counters["colorMiB"] = color / mb;
    state.counters["allMiB"] = (units * unit + 4 * color) / mb;  // with one colour processor a deck
}
BENCHMARK(BM_FxUnitMemory)->Arg(44100)->Arg(48000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// One unit running one effect (by raw value) over 256 frames of a chord, at full level.
void BM_FxUnitEffect256(benchmark::State& state) {
    const double rate = 44100;
    FxUnit unit(rate, MixEngine::fxSeconds);
    unit.slotParams = true;
    unit.apply(FxControl::select(int(state.range(0))), {});
    unit.depth = 0.7f;
    unit.on = true;
    const auto chord = test::chord({48, 55, 60, 64}, 1.0, rate);
    std::vector<float> l(256), r(256);
    size_t at = 0;
    for (auto _ : state) {
        if (at + 256 > chord.size()) at = 0;
        std::copy_n(chord.begin() + long(at), 256, l.begin());
        std::copy_n(chord.begin() + long(at), 256, r.begin());
        at += 256;
        unit.process(l.data(), r.data(), 256, 124);
        benchmark::DoNotOptimize(l[0]);
    }
    state.SetLabel(beatEffectName(BeatEffect(state.range(0))));
}
BENCHMARK(BM_FxUnitEffect256)->DenseRange(0, kBeatEffectCount - 1)->Unit(benchmark::kMicrosecond);
}  // namespace
