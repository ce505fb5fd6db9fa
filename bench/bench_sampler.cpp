// The sampler on the render thread. BM_RenderFourDecksSampler256: one engine render call of 256
// frames with four decks playing through the key-lock stretcher and all 16 sampler voices playing
// loops (half of them synced to a tempo of their own, so they read at a varying rate), the
// sampler bus through its colour effect and a beat effect unit aimed at the sampler. The "rt%"
// counter is the call's share of the real time its 256 frames last.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/engine/mix_engine.h"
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

}  // namespace
