// The engine's render call: 256 frames with four decks playing and their EQ knobs moving. The
// goal is at most 2 % of the call's real-time length (about 116 us at 44.1 kHz) on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "audio/output/output_stage.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

void BM_EngineRender256FourDecksEqMoving(benchmark::State& state) {
    constexpr double rate = 44100;
    constexpr int frames = 256;
    MixEngine engine(rate, 4);
    const auto noise = test::whiteNoise(20, rate, 0.3, 7);
    std::vector<Ref<TrackBuffer>> tracks;
    for (int d = 1; d <= 4; ++d) {
        tracks.push_back(TrackBuffer::copy("noise", "noise.wav", rate, noise.data(), noise.data(), int64_t(noise.size())));
        engine.load(tracks.back(), d);
        engine.send(EngineCommand::deckOnly(CommandKind::playPause, d));
    }
    std::vector<float> storage(6 * frames);
    float* channels[6];
    for (int c = 0; c < 6; ++c) channels[c] = storage.data() + c * frames;
    int64_t call = 0;
    for (auto _ : state) {
        // A knob on every deck moves every call, as when a DJ turns them.
        const float k = 0.5f + 0.45f * std::sin(0.05f * float(call));
        for (int d = 1; d <= 4; ++d) {
            engine.send(EngineCommand::eq(d, 0, k));
            engine.send(EngineCommand::eq(d, 1, 1 - k));
            engine.send(EngineCommand::eq(d, 2, k));
        }
        engine.render(frames, channels, 6, nullptr);
        benchmark::DoNotOptimize(storage.data());
        if (++call % 2000 == 0) {
            // Keep the decks inside their tracks.
            state.PauseTiming();
            for (int d = 1; d <= 4; ++d) engine.send(EngineCommand::deckDouble(CommandKind::seek, d, 0));
            state.ResumeTiming();
        }
    }
    state.counters["budget_us"] = frames / rate * 1e6 * 0.02;
}
BENCHMARK(BM_EngineRender256FourDecksEqMoving)->Unit(benchmark::kMicrosecond);

// The output stage (limiter and clip) over one second of a loud sine at 48 kHz, blocks of 512.
void BM_OutputStageOneSecond(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MixerRoutingProbe::outputStageCost(48000, 1));
}
BENCHMARK(BM_OutputStageOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
