// A batch of analyses through the model's analysis queue: 16 generated one-minute tracks
// analysed with the queue held to one slot and with the slots it grants on this
// machine's cores (normal processing mode). "efficiency_ratio" is the speed-up over one slot
// divided by the slots granted: 1 when every granted slot does a full core's work.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "analysis/analysis_cache.h"
#include "analysis/analysis_options.h"
#include "bench_model_seams.h"
#include "model/app/app_model.h"
#include "platform/paths.h"
#include "support/synth.h"

namespace bench_batch_analysis {
namespace {

using namespace sorvane;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "sorvane-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

struct Batch {
    test::TempDir home;
    std::vector<fs::path> tracks;
};

Batch& batch() {
    static Batch* b = [] {
        auto* made = new Batch;
        constexpr double seconds = 60, rate = 44100;
        for (int i = 0; i < 16; ++i) {
            test::ClickOptions o;
            o.bpm = 118 + i;
            o.seconds = seconds;
            o.firstBeat = 0.1 + 0.01 * i;
            o.accentEvery = 4;
            std::vector<float> mono = test::clickTrack(o);
            test::mixInto(mono, test::progression(i % 12, i % 2 == 1, seconds, rate), 0.4);
            made->tracks.push_back(made->home.path() / ("track" + std::to_string(i) + ".wav"));
            test::writeWav(made->tracks.back(), test::toStereo(mono, rate));
        }
        return made;
    }();
    return *b;
}

// Seconds to analyse the whole batch from an empty cache; the slots the queue granted.
std::pair<double, int> analyseAll(const Batch& b, std::function<int()> cores) {
    std::error_code ec;
    fs::remove_all(AnalysisCache::defaultDirectory(), ec);
    bench::QuietModelSeams quiet;
    AppModel::Seams seams = quiet.seams();
    seams.activeProcessors = std::move(cores);
    AppModel model(seams);
    size_t done = 0;
    const auto start = Clock::now();
    for (const auto& f : b.tracks)
        model.analysis(f, AnalysisLane::now, false, false, nullptr, std::nullopt,
                       [&done](AppModel::AnalysisOutcome) { ++done; });
    while (done < b.tracks.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {std::chrono::duration<double>(Clock::now() - start).count(), model.analysisSlots()};
}

void BM_BatchAnalysis(benchmark::State& state) {
    ensureApplication();
    Batch& b = batch();
    paths::setHomeForTesting(b.home.path());
    AnalysisOptions normal = AnalysisOptions::current();
    normal.process = AnalysisProcessMode::normal;
    AnalysisOptions::setCurrent(normal);
    // A first pass brings the files into the page cache and the libraries' one-time set-up, so
    // neither timed run pays for them. On a shared machine other work slows single runs: the
    // best of three runs of each kind is taken.
    (void)analyseAll(b, [] { return 1; });
    constexpr int runs = 3;
    double one = 0, granted = 0;
    int grantedSlots = 1;
    for (auto _ : state) {
        double bestOne = 0, bestGranted = 0;
        for (int r = 0; r < runs; ++r) {
            const double single = analyseAll(b, [] { return 1; }).first;
            const auto [seconds, n] = analyseAll(b, {});
            bestOne = r == 0 ? single : std::min(bestOne, single);
            bestGranted = r == 0 ? seconds : std::min(bestGranted, seconds);
            grantedSlots = n;
        }
        one += bestOne;
        granted += bestGranted;
        state.SetIterationTime(bestGranted);
    }
    const double speedUp = granted > 0 ? one / granted : 0;
    state.counters["slots"] = grantedSlots;
    state.counters["one_slot_s"] = one / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["speed_up"] = speedUp;
    state.counters["efficiency_ratio"] = speedUp / std::max(grantedSlots, 1);
    paths::setHomeForTesting({});
}
BENCHMARK(BM_BatchAnalysis)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace bench_batch_analysis
