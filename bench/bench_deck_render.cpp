// One engine render call of 256 frames with four decks playing through the key-lock stretcher
// (tempo moved, a key shift on), EQ knobs moving every call. The "rt%" counter is the call's
// share of the real time its 256 frames last.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

void BM_RenderFourDecksKeyLock256(benchmark::State& state) {
    const double rate = 44100;
    MixEngine engine(rate, 4);
    std::vector<Ref<TrackBuffer>> tracks;
    for (int d = 1; d <= 4; ++d) {
        auto chord = test::chord({48 + d, 55 + d, 60 + d, 64 + d}, 60.0, rate);
        tracks.push_back(TrackBuffer::copy("chord", "chord.wav", rate, chord.data(), chord.data(), int64_t(chord.size())));
        engine.load(tracks.back(), d);
        engine.send(EngineCommand::deckBool(CommandKind::keyLock, d, true));
        engine.send(EngineCommand::deckInt(CommandKind::keyShift, d, d % 2 ? 2 : -3));
        engine.send(EngineCommand::deckFloat(CommandKind::tempo, d, 0.3f * float(d)));
        engine.send(EngineCommand::deckOnly(CommandKind::playPause, d));
    }
    const int frames = 256;
    std::vector<float> l(frames), r(frames);
    float* channels[2] = {l.data(), r.data()};
    engine.render(frames, channels, 2, nullptr);
    int64_t calls = 0;
    double seconds = 0;
    for (auto _ : state) {
        // The EQ moves: one knob per deck and call, sweeping.
        const float knob = 0.5f + 0.4f * float(std::sin(double(calls) * 0.05));
        for (int d = 1; d <= 4; ++d) engine.send(EngineCommand::eq(d, int(calls % 3), knob));
        const auto t0 = std::chrono::steady_clock::now();
        engine.render(frames, channels, 2, nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(l[0]);
        ++calls;
        if (calls % 4096 == 0) engine.collectGarbage();
    }
    if (calls > 0) state.counters["rt%"] = 100.0 * seconds / (double(calls) * frames / rate);
}
BENCHMARK(BM_RenderFourDecksKeyLock256);

}  // namespace
