// The main thread's part of the browser panes after an edit of a 100,000-track library: the main
// pane and the sub-browser take the application's new track list and library store as they are
// published, without copying them, and hand the build to their worker.
// - BM_PaneMainThreadAfterEdit100k: both panes' hand-over after one rating and one title edit,
//   and taking the new rows back (selection kept, browse order) once built;
// - BM_StoreRatingEdit100k, BM_TrackTitleEdit100k: the edit itself on the main thread, for
//   comparison (a new store or list is made once per edit, sharing every unchanged record);
//   targets: under 5 ms and under 16 ms;
// - BM_AnalysisResults500At100k: 500 finished analyses merged into the list, the main thread's
//   part in all (the workers' part not counted); target: under 100 ms;
// - BM_ModelPeakMemory100k: the process's peak resident memory with the model holding the
//   100,000 tracks and their store, both panes listing them, after a title and a rating edit
//   (run it alone: the peak is the process's);
// - BM_LoadFromBrowser100k: a deck load asked for from the 100,000-row main list, up to the
//   load job's start on its worker; target: under 5 ms.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>

#include "bench_app.h"
#include "bench_big_library.h"
#include "analysis/analysis_cache.h"
#include "model/browser/browser_pane.h"
#include "model/library/library_controller.h"
#include "model/model_harness.h"

namespace {

using namespace sorvane;

struct BigLibrary {
    test::Harness h;
    AppModel* model = nullptr;
    test::QueueExecutor builds;

    BigLibrary() {
        bench::ensureGuiApplication();  // builds are handed back through its event queue
        model = &h.start();
        h.drain();  // the start's scan of the empty music folder ends before the list is laid in
        auto [tracks, store] = bench::bigLibrary(100000, 5);
        model->library().setStore(std::move(store));
        model->setTracks(std::move(tracks));
    }
    void settle() {
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
    void rate(int turn) {
        model->library().mutateTracks({"T50001"}, [&](StoredTrack& s) { s.edit.rating = int64_t(turn % 5 + 1); });
    }
    // A title typed into the list: the library edit, laid onto the model's track list and published.
    void retitle(int turn) {
        const std::string title = "Edited " + std::to_string(turn);
        model->library().edit({"/bench/music/50000.mp3"}, [&](TrackEdit& e) { e.title = title; });
    }
};

void BM_PaneMainThreadAfterEdit100k(benchmark::State& state) {
    BigLibrary lib;
    BrowserPane main(true, BrowserPane::Seams{&lib.h.clock, &lib.builds});
    BrowserPane sub(false, BrowserPane::Seams{&lib.h.clock, &lib.builds});
    main.attach(lib.model);
    sub.attach(lib.model);
    lib.settle();
    main.setSelection({"/bench/music/7.mp3"});  // kept over the rebuilds
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    double handOver = 0, takeBack = 0;
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lib.rate(++turn);
        lib.retitle(turn);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        lib.h.clock.advance(BrowserPane::debounceSeconds);  // both panes hand their build over
        handOver += seconds(Clock::now() - t0);
        state.PauseTiming();
        while (lib.builds.runOne()) {}  // the workers' part
        state.ResumeTiming();
        const auto t1 = Clock::now();
        lib.h.events();  // the new rows taken on the main thread, the replaced list and store freed
        takeBack += seconds(Clock::now() - t1);
    }
    state.counters["handOverMs"] = handOver * 1000 / double(turn);
    state.counters["takeBackMs"] = takeBack * 1000 / double(turn);
    state.counters["rows"] = double(main.rows().size());
    state.counters["subRows"] = double(sub.rows().size());
}
BENCHMARK(BM_PaneMainThreadAfterEdit100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StoreRatingEdit100k(benchmark::State& state) {
    BigLibrary lib;
    int turn = 0;
    for (auto _ : state) {
        lib.rate(++turn);
        state.PauseTiming();
        lib.h.events();  // the replaced store is freed after the turn
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreRatingEdit100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TrackTitleEdit100k(benchmark::State& state) {
    BigLibrary lib;
    int turn = 0;
    for (auto _ : state) {
        lib.retitle(++turn);
        state.PauseTiming();
        if (lib.model->tracks().size() != 100000 || !lib.model->tracks()[50000].tagTitle ||
            *lib.model->tracks()[50000].tagTitle != "Edited " + std::to_string(turn))
            state.SkipWithError("the edit did not reach the list");
        lib.h.events();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrackTitleEdit100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AnalysisResults500At100k(benchmark::State& state) {
    BigLibrary lib;
    // 500 real files with cached analyses, in place of the first 500 tracks: the workers only
    // read the cache, and each result is merged on the main thread.
    std::vector<std::filesystem::path> files;
    {
        std::vector<LibraryTrack> list(lib.model->tracks().begin(), lib.model->tracks().end());
        const AnalysisCache cache(AnalysisCache::defaultDirectory());
        for (int i = 0; i < 500; ++i) {
            const auto f = lib.h.musicFolder() / ("analysed " + std::to_string(i) + ".mp3");
            std::ofstream(f) << "audio " << i;
            if (!cache.store(*list[size_t(i) * 200].analysis, f)) state.SkipWithError("no cache");
            list[size_t(i) * 200].url = f;
            list[size_t(i) * 200].analysis.reset();
            files.push_back(f);
        }
        lib.model->setTracks(std::move(list));
        lib.h.events();
    }
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const auto& f : files) lib.model->requestAnalysis(f, AnalysisLane::now, std::nullopt);
        double mainThread = std::chrono::duration<double>(Clock::now() - t0).count();
        while (lib.h.analyses.pending() > 0) {
            while (lib.h.analyses.runOne()) {}  // the workers' part
            t0 = Clock::now();
            lib.h.events();  // the results merged, the next jobs started
            mainThread += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        state.SetIterationTime(mainThread);
    }
    size_t analysed = 0;
    for (const auto& f : files)
        for (size_t k = 0; k < lib.model->tracks().size(); k += 200)
            if (lib.model->tracks()[k].url == f && lib.model->tracks()[k].analysis) ++analysed;
    if (analysed != files.size()) state.SkipWithError("not every result reached the list");
}
BENCHMARK(BM_AnalysisResults500At100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadFromBrowser100k(benchmark::State& state) {
    BigLibrary lib;
    BrowserPane main(true, BrowserPane::Seams{&lib.h.clock, &lib.builds});
    main.attach(lib.model);
    lib.settle();
    if (main.rows().size() != 100000) state.SkipWithError("the list is not shown");
    int turn = 0;
    for (auto _ : state) {
        const LibraryTrack& track = lib.model->tracks()[size_t(++turn % 1000) * 97];
        lib.model->load(track, 1 + turn % 2);  // up to the load job's start on the load pool
        state.PauseTiming();
        while (lib.h.loads.runOne()) {}
        lib.h.events();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFromBrowser100k)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ModelPeakMemory100k(benchmark::State& state) {
    for (auto _ : state) {
        BigLibrary lib;
        BrowserPane main(true, BrowserPane::Seams{&lib.h.clock, &lib.builds});
        BrowserPane sub(false, BrowserPane::Seams{&lib.h.clock, &lib.builds});
        main.attach(lib.model);
        sub.attach(lib.model);
        lib.settle();
        lib.retitle(1);
        lib.rate(1);
        lib.settle();
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peakMiB"] = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    }
}
BENCHMARK(BM_ModelPeakMemory100k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
