// A rebuild of the collection pane over 100,000 tracks, as its worker runs it off the main
// thread after the application announced a change. Target: under 150 ms. The counter
// "republished" tells whether the main thread would reset the list's model afterwards: an equal
// result must not.
// - BM_PaneRebuild100k: a new snapshot equal to the last one (the worker keeps what it built);
// - BM_PaneRebuildCold100k: a new snapshot of the tracks after one track's title was edited: the
//   row index (tracks and store by path key) and the rows made anew, the records of the other
//   99,999 tracks taken from the build before;
// - BM_PaneRebuildStoreEdit100k: the same after a rating was set in the library store;
// - BM_PaneRebuildSourceSwitch100k: the same snapshot listed by another source (a category of the
//   collection, then the whole collection again);
// - BM_PaneRebuildSearchEdit100k: the same title edit with the search "love" typed: the search
//   forms of the other 99,999 tracks are taken from the build before too;
// - BM_PaneRebuildFirst100k: the first build after start, nothing kept from before.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "model/browser/browser_rows.h"

namespace {

using namespace sorvane;

BrowserRowInputs collectionInputs() {
    constexpr int kTracks = 100000;
    std::mt19937 rng(7);
    auto pick = [&](size_t n) { return size_t(rng() % uint32_t(n)); };
    const std::array<const char*, 16> words = {"Love", "Night", "Deep", "Sun", "Fire", "Dream", "Heart", "Soul",
                                               "Light", "Rain", "Summer", "Dance", "Lost", "Ocean", "Gold", "Echo"};
    const std::array<const char*, 10> names = {"Anna Berg", "Max Sol", "Kölsch", "Lena Nova", "Nils Moreau",
                                               "Oscar Lind", "Zoë Ramos", "Iris Kato", "Karl Weiss", "Nora Vogel"};
    std::vector<LibraryTrack> tracks;
    LibraryStore store;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        LibraryTrack t;
        const std::string artist = names[pick(10)];
        t.tagTitle = std::string(words[pick(16)]) + " " + words[pick(16)] + " (Original Mix)";
        t.artist = artist;
        t.album = "Album " + std::to_string(i % 2500);
        t.genre = "House";
        t.url = "/home/dj/Music/" + artist + "/Album " + std::to_string(i % 2500) + "/" + std::to_string(i) + " " +
                *t.tagTitle + ".mp3";
        TrackAnalysis a;
        a.duration = 180 + double(pick(300));
        a.bpm = 90 + double(pick(8000)) / 100;
        a.key = MusicalKey(int64_t(pick(12)), pick(2) == 0);
        t.analysis = a;
        StoredTrack s;
        s.id = "T" + std::to_string(i);
        s.path = t.url.string();
        s.inCollection = true;
        s.added = 700000000.0 + i;
        if (i % 4 == 0) s.edit.rating = int64_t(pick(6));
        store.tracks.emplace(s.id, std::move(s));
        tracks.push_back(std::move(t));
    }
    auto in = BrowserRowInputs::of(std::move(tracks), std::move(store));
    in.source = BrowserSource::collection();
    return in;
}

void BM_PaneRebuild100k(benchmark::State& state) {
    static const BrowserRowInputs in = collectionInputs();
    BrowserRowBuilder builder;
    BrowserRowInputs first = in;
    const BrowserRowBuilder::Rows shown = builder.build(first);
    bool republished = false;
    for (auto _ : state) {
        state.PauseTiming();  // a new snapshot, as the application publishes after an edit
        BrowserRowInputs next = in;
        next.tracks = std::make_shared<const SharedTrackList>(in.tracks->toVector());  // every record new
        next.store = std::make_shared<const LibraryStore>(*in.store);
        next.missing = std::make_shared<const std::set<std::string>>(*in.missing);
        std::optional<BrowserRowInputs> held = next;  // the pane keeps its snapshot
        state.ResumeTiming();
        auto rows = builder.build(next);
        benchmark::DoNotOptimize(rows.get());
        state.PauseTiming();  // the main thread's check, and freeing, are not the worker's part
        republished = rows != shown && *rows != *shown;
        rows.reset();
        next = {};
        held.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(shown->size());
    state.counters["republished"] = republished ? 1 : 0;
}
BENCHMARK(BM_PaneRebuild100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// Builds `in` once, then times builds of snapshots that `change` makes from the last one (on the
// main thread, untimed). The rows before stay shown, and are freed, outside the worker's part.
template <class Change>
void rebuildAfter(benchmark::State& state, Change change, const BrowserQuery& query = {}) {
    static const BrowserRowInputs in = collectionInputs();
    BrowserRowBuilder builder;
    BrowserRowInputs last = in;
    last.query = query;
    last.tracks = std::make_shared<const SharedTrackList>(in.tracks->toVector());
    last.store = std::make_shared<const LibraryStore>(*in.store);
    BrowserRowBuilder::Rows shown = builder.build(last);
    bool republished = false;
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BrowserRowInputs next = last;
        change(next, ++turn);
        state.ResumeTiming();
        auto rows = builder.build(next);
        benchmark::DoNotOptimize(rows.get());
        state.PauseTiming();
        republished = rows != shown;
        shown = std::move(rows);
        last = std::move(next);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(shown->size());
    state.counters["republished"] = republished ? 1 : 0;
}

void BM_PaneRebuildCold100k(benchmark::State& state) {
    rebuildAfter(state, [](BrowserRowInputs& next, int turn) {
        // The application publishes a new track list after an edit.
        SharedTrackList tracks = *next.tracks;
        LibraryTrack edited = tracks[50000];
        edited.tagTitle = "Edited " + std::to_string(turn);
        tracks.set(50000, std::move(edited));
        next.tracks = std::make_shared<const SharedTrackList>(std::move(tracks));
    });
}
BENCHMARK(BM_PaneRebuildCold100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaneRebuildSearchEdit100k(benchmark::State& state) {
    BrowserQuery search;
    search.search.text = "love";
    rebuildAfter(
        state,
        [](BrowserRowInputs& next, int turn) {
            SharedTrackList tracks = *next.tracks;
            LibraryTrack edited = tracks[50000];
            edited.tagTitle = "Edited " + std::to_string(turn);
            tracks.set(50000, std::move(edited));
            next.tracks = std::make_shared<const SharedTrackList>(std::move(tracks));
        },
        search);
}
BENCHMARK(BM_PaneRebuildSearchEdit100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaneRebuildStoreEdit100k(benchmark::State& state) {
    rebuildAfter(state, [](BrowserRowInputs& next, int turn) {
        auto store = *next.store;
        store.tracks.at("T50001").edit.rating = int64_t(turn % 5 + 1);
        next.store = std::make_shared<const LibraryStore>(std::move(store));
    });
}
BENCHMARK(BM_PaneRebuildStoreEdit100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaneRebuildSourceSwitch100k(benchmark::State& state) {
    rebuildAfter(state, [](BrowserRowInputs& next, int turn) {
        next.source = turn % 2 == 1 ? BrowserSource::collectionFilter(BrowserSource::CategoryKind::genre, "House")
                                    : BrowserSource::collection();
    });
}
BENCHMARK(BM_PaneRebuildSourceSwitch100k)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_PaneRebuildFirst100k(benchmark::State& state) {
    static const BrowserRowInputs in = collectionInputs();
    const std::vector<BrowserRow> shown = BrowserRows::build(in);
    bool republished = false;
    for (auto _ : state) {
        auto index = std::make_unique<BrowserRowIndex>(in);  // nothing kept from before
        auto rows = BrowserRows::build(in, index.get());
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        republished = rows != shown;
        rows.clear();
        index.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(shown.size());
    state.counters["republished"] = republished ? 1 : 0;
}
BENCHMARK(BM_PaneRebuildFirst100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
