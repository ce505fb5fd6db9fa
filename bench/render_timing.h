#pragma once
// Times the engine's render of 256-frame blocks and reports the share of real time it takes
// ("rt%"). `beforeEach` runs untimed before every block (controls that move while playing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "audio/engine/mix_engine.h"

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

}  // namespace sorvane::bench
