// The engine's render call with the performance tools at work: four decks synced to deck 1, all
// with key lock at a moved tempo, deck 3 slicing (pads pressed and released) and deck 4 scratched.
// The goal is at most 3 % of the block's real-time length; `block_share` is that share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "audio/deck/deck_perf.h"
#include "audio/engine/mix_engine.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

void BM_RenderFourDecksSyncSlicer256(benchmark::State& state) {
    constexpr double rate = 44100;
    constexpr int frames = 256;
    MixEngine engine(rate, 4);
    const double tempos[4] = {128, 124, 126, 122};
    std::vector<Ref<TrackBuffer>> tracks;
    for (int d = 1; d <= 4; ++d) {
        test::ClickOptions o;
        o.bpm = tempos[d - 1];
        o.seconds = 60;
        o.rate = rate;
        o.clickHz = 600 + 200 * d;
        const auto x = test::clickTrack(o);
        tracks.push_back(TrackBuffer::copy("clicks", "clicks.wav", rate, x.data(), x.data(), int64_t(x.size())));
        engine.load(tracks.back(), d);
        engine.send(EngineCommand::setGrid(d, tempos[d - 1], 0, 0));
        engine.send(EngineCommand::deckFloat(CommandKind::fader, d, 1));
        engine.send(EngineCommand::deckBool(CommandKind::keyLock, d, true));
        engine.send(EngineCommand::deckDouble(CommandKind::seek, d, 4));
        if (d > 1) engine.send(EngineCommand::deckBool(CommandKind::setSync, d, true));
    }
    engine.send(EngineCommand::deckFloat(CommandKind::tempoRangeKeepingPosition, 1, 0.1f));
    engine.send(EngineCommand::deckFloat(CommandKind::tempo, 1, 0.3f));  // 3 % faster: every deck stretches
    engine.send(EngineCommand::deckOnly(CommandKind::setMaster, 1));
    engine.send(EngineCommand::perf(3, uint8_t(DeckPerfKind::slicer), true, 0));
    engine.send(EngineCommand::deckBool(CommandKind::vinyl, 4, true));
    for (int d = 1; d <= 4; ++d) engine.send(EngineCommand::deckOnly(CommandKind::playPause, d));
    engine.send(EngineCommand::deckBool(CommandKind::jogTouch, 4, true));

    std::vector<float> storage(6 * frames);
    float* channels[6];
    for (int c = 0; c < 6; ++c) channels[c] = storage.data() + c * frames;
    int64_t call = 0;
    double seconds = 0;
    for (auto _ : state) {
        // The DJ holds a slicer pad for a while, lets go, takes the next; the platter is worked.
        if (call % 64 == 0) engine.send(EngineCommand::perf(3, uint8_t(DeckPerfKind::slicerPad), true, int(call / 64 % 8)));
        if (call % 64 == 40) engine.send(EngineCommand::perf(3, uint8_t(DeckPerfKind::slicerPad), false, int(call / 64 % 8)));
        engine.send(EngineCommand::deckInt(CommandKind::jogScratch, 4, call % 200 < 100 ? 12 : -9));
        const auto t0 = std::chrono::steady_clock::now();
        engine.render(frames, channels, 6, nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(storage.data());
        if (++call % 4000 == 0) {
            state.PauseTiming();
            for (int d = 1; d <= 4; ++d) engine.send(EngineCommand::deckDouble(CommandKind::seek, d, 4));
            state.ResumeTiming();
        }
    }
    const double block = frames / rate;
    state.counters["block_share_pct"] = call > 0 ? 100 * seconds / double(call) / block : 0;
    state.counters["budget_us"] = block * 1e6 * 0.03;
}
BENCHMARK(BM_RenderFourDecksSyncSlicer256)->Unit(benchmark::kMicrosecond);

}  // namespace
