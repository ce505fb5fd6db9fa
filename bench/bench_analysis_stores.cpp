// Loading and saving 10,000 per-track files: cue files and analysis cache entries.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis_cache.h"
#include "analysis/cue_store.h"
#include "support/synth.h"

namespace sorvane {
namespace {

constexpr int kTracks = 10'000;

CueStore::TrackCues sampleCues(int i) {
    CueStore::TrackCues c;
    for (int s = 0; s < 8; ++s) {
        CueStore::HotCue h;
        h.slot = s;
        h.seconds = 10.0 * s + i * 0.001;
        h.red = 222;
        h.green = 68;
        h.blue = 207;
        if (s % 3 == 0) h.end = h.seconds + 4;
        c.hotCues.push_back(h);
    }
    c.memoryCues = {1.5, 33.25, 97.0};
    c.memoryLoopEnds = std::vector<double>{5.5};
    c.savedAt = 819000000.5;
    return c;
}

TrackAnalysis sampleAnalysis() {
    TrackAnalysis a = TrackAnalysis::make(240, 126, 0.11, 0.59, MusicalKey(9, true), -9.5);
    a.energy.assign(240, -12.5f);
    Waveform w;
    w.pointsPerSecond = 100.227;
    w.low.assign(24000, 120);
    w.mid.assign(24000, 80);
    w.high.assign(24000, 40);
    a.waveform = w;
    a.phraseGrid = GridState(126, 0.11, 0.59);
    a.phrases = std::vector<Phrase>{{0, Phrase::Kind::intro, std::nullopt}, {16, Phrase::Kind::chorus, std::nullopt}};
    return a;
}

std::string trackPath(int i) { return "/Music/Collection/Artist " + std::to_string(i % 97) + "/Track " + std::to_string(i) + ".mp3"; }

void BM_CueStoreSave10k(benchmark::State& state) {
    test::TempDir tmp;
    CueStore store(tmp / "Cues");
    const auto cues = sampleCues(1);
    for (auto _ : state)
        for (int i = 0; i < kTracks; ++i) benchmark::DoNotOptimize(store.save(cues, trackPath(i)).ok());
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_CueStoreSave10k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CueStoreLoad10k(benchmark::State& state) {
    test::TempDir tmp;
    CueStore store(tmp / "Cues");
    for (int i = 0; i < kTracks; ++i) (void)store.save(sampleCues(i), trackPath(i));
    for (auto _ : state)
        for (int i = 0; i < kTracks; ++i) benchmark::DoNotOptimize(store.load(trackPath(i)));
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_CueStoreLoad10k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Audio files to key the cache entries by (their attributes are read on every operation).
std::vector<std::filesystem::path> makeAudioFiles(const test::TempDir& tmp) {
    std::vector<std::filesystem::path> files;
    std::filesystem::create_directories(tmp / "music");
    for (int i = 0; i < kTracks; ++i) {
        files.push_back(tmp / "music" / ("track" + std::to_string(i) + ".mp3"));
        std::ofstream(files.back()) << "x";
    }
    return files;
}

void BM_AnalysisCacheStore10k(benchmark::State& state) {
    test::TempDir tmp;
    const auto files = makeAudioFiles(tmp);
    AnalysisCache cache(tmp / "Analysis");
    const auto analysis = sampleAnalysis();
    for (auto _ : state)
        for (const auto& f : files) benchmark::DoNotOptimize(cache.store(analysis, f).ok());
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_AnalysisCacheStore10k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AnalysisCacheLoad10k(benchmark::State& state) {
    test::TempDir tmp;
    const auto files = makeAudioFiles(tmp);
    AnalysisCache cache(tmp / "Analysis");
    const auto analysis = sampleAnalysis();
    for (const auto& f : files) (void)cache.store(analysis, f);
    for (auto _ : state)
        for (const auto& f : files) benchmark::DoNotOptimize(cache.load(f));
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_AnalysisCacheLoad10k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sorvane
