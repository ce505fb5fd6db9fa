// The key-lock stretcher alone: one hop of 512 output frames (one grain plus the offset search).
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/dsp/time_stretcher.h"
#include "support/synth.h"

namespace {

void BM_StretcherHop512(benchmark::State& state) {
    const double pitch = double(state.range(0)) / 100.0;
    const auto noise = sorvane::test::whiteNoise(20.0, 44100, 0.5, 3);
    const int64_t frames = int64_t(noise.size());
    sorvane::TimeStretcher s;
    s.setPitch(pitch);
    int64_t position = 1000;
    for (auto _ : state) {
        s.produce(noise.data(), noise.data(), frames, position);
        benchmark::DoNotOptimize(s.outLeft()[0]);
        position += 551;  // a tempo of 1.076: the search does not sit on the natural continuation
        if (position > frames - 10000) {
            position = 1000;
            s.reset();
        }
    }
    state.SetLabel("pitch " + std::to_string(pitch).substr(0, 4));
}
BENCHMARK(BM_StretcherHop512)->Arg(50)->Arg(100)->Arg(200);

}  // namespace
