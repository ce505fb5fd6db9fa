#pragma once
// Times the engine's render of 256-frame blocks and reports the share of real time it takes
// ("rt%"). `beforeEach` runs untimed before every block (controls that move while playing).
// The render benchmarks' usual set-up: four decks each playing a chord of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "support/synth.h"

namespace sorvane::bench {

template <typename BeforeEach>
void timeRenderBlocks(benchmark::State& state, MixEngine& engine, double rate, BeforeEach beforeEach) {
    const int frames = 256;
    std::vector<float> l(frames), r(frames);
    float* channels[2] = {l.data(), r.data()};
    engine.render(frames, channels, 2, nullptr);
    int64_t calls = 0;
    double seconds = 0;
    for (auto _ : state) {
        beforeEach(calls);
        const auto t0 = std::chrono::steady_clock::now();
        engine.render(frames, channels, 2, nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(l[0]);
        ++calls;
        if (calls % 4096 == 0) engine.collectGarbage();
    }
    if (calls > 0) state.counters["rt%"] = 100.0 * seconds / (double(calls) * frames / rate);
}

inline void timeRenderBlocks(benchmark::State& state, MixEngine& engine, double rate) {
    timeRenderBlocks(state, engine, rate, [](int64_t) {});
}

// Loads decks 1 to 4 with a minute of a four-note chord a semitone apart from deck to deck and
// starts them; `extras(deck)` sends the deck's own set-up (grid, key lock, key shift, tempo,
// effects) between its load and its start. The tracks stay referenced while the result lives.
template <typename Extras>
std::vector<Ref<TrackBuffer>> playFourChordDecks(MixEngine& engine, double rate, Extras extras) {
    std::vector<Ref<TrackBuffer>> tracks;
    for (int d = 1; d <= 4; ++d) {
        auto chord = test::chord({48 + d, 55 + d, 60 + d, 64 + d}, 60.0, rate);
        tracks.push_back(TrackBuffer::copy("chord", "chord.wav", rate, chord.data(), chord.data(), int64_t(chord.size())));
        engine.load(tracks.back(), d);
        extras(d);
        engine.send(EngineCommand::deckOnly(CommandKind::playPause, d));
    }
    return tracks;
}

}  // namespace sorvane::bench
