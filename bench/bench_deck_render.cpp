// One engine render call of 256 frames with four decks playing through the key-lock stretcher
// (tempo moved, a key shift on), EQ knobs moving every call. The "rt%" counter is the call's
// share of the real time its 256 frames last.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "render_timing.h"

namespace {

using namespace sorvane;

void BM_RenderFourDecksKeyLock256(benchmark::State& state) {
    const double rate = 44100;
    MixEngine engine(rate, 4);
    const auto tracks = bench::playFourChordDecks(engine, rate, [&](int d) {
        engine.send(EngineCommand::deckBool(CommandKind::keyLock, d, true));
        engine.send(EngineCommand::deckInt(CommandKind::keyShift, d, d % 2 ? 2 : -3));
        engine.send(EngineCommand::deckFloat(CommandKind::tempo, d, 0.3f * float(d)));
    });
    bench::timeRenderBlocks(state, engine, rate, [&](int64_t calls) {
        // The EQ moves: one knob per deck and call, sweeping.
        const float knob = 0.5f + 0.4f * float(std::sin(double(calls) * 0.05));
        for (int d = 1; d <= 4; ++d) engine.send(EngineCommand::eq(d, int(calls % 3), knob));
    });
}
BENCHMARK(BM_RenderFourDecksKeyLock256);

}  // namespace
