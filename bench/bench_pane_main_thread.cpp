// The main thread's part of the browser panes after an edit of a 100,000-track library: the main
// pane and the sub-browser take the application's new track list and library store as they are
// published, without copying them, and hand the build to their worker.
// - BM_PaneMainThreadAfterEdit100k: both panes' hand-over after one rating and one title edit,
//   and taking the new rows back (selection kept, browse order) once built;
// - BM_StoreRatingEdit100k, BM_TrackTitleEdit100k: the edit itself on the main thread, for
//   comparison (a new store or list is made once per edit, shared by every reader after).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_app.h"
#include "bench_big_library.h"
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
    void retitle(int turn) {
        std::vector<LibraryTrack> list = model->tracks();
        if (list.size() <= 50000) return;
        list[50000].tagTitle = "Edited " + std::to_string(turn);
        model->setTracks(std::move(list));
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
        if (lib.model->tracks().size() != 100000) state.SkipWithError("the list was replaced");
        lib.h.events();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrackTitleEdit100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
