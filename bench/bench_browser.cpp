// The browser over a collection of 100,000 generated tracks with realistic titles, artists, keys
// and tempos. Targets: first sort by title (keys made) under 150 ms; a re-sort with keys kept under
// 30 ms; the search filter for one more typed letter under 30 ms; building the rows of the whole
// collection under 100 ms.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <memory>

#include "library/browse/browser_listing.h"
#include "library/browse/browser_query.h"
#include "library/browse/library_track.h"

namespace {

using namespace sorvane;

constexpr int kTracks = 100000;

struct Collection {
    std::vector<BrowseTrack> tracks;
    LibraryStore store;
    std::vector<TrackRecord> records;
};

const Collection& collection() {
    static const Collection c = [] {
        Collection c;
        std::mt19937 rng(11);
        auto pick = [&](size_t n) { return size_t(rng() % uint32_t(n)); };
        const std::array<const char*, 24> words = {
            "Love",  "Night", "Deep",   "Sun",    "Fire",  "Dream",  "Heart", "Soul",
            "Light", "Rain",  "Summer", "Dance",  "Lost",  "Ocean",  "Gold",  "Shadow",
            "Velvet", "Echo", "Rhythm", "Desire", "Stars", "Midnight", "Paradise", "Feel"};
        const std::array<const char*, 6> mixes = {"Original Mix", "Extended Mix", "Club Mix", "Dub",
                                                  "Radio Edit",   "Remix"};
        const std::array<const char*, 20> first = {"DJ",   "Max",  "Anna", "Kölsch", "Lena", "Nils", "Oscar",
                                                   "Maya", "Leo",  "Zoë",  "Tom",    "Iris", "Karl", "Nora",
                                                   "Ravi", "Sami", "Ezra", "Jonas",  "Lía",  "Mika"};
        const std::array<const char*, 20> last = {"Berg",  "Sol",  "Nova", "Moreau", "Fischer", "Okafor", "Lind",
                                                  "Ramos", "Kato", "Weiss", "Novak", "Brandt", "Haas", "Silva",
                                                  "Frost", "Dahl", "Costa", "Vogel", "Marin", "Quinn"};
        const std::array<const char*, 8> genres = {"Deep House", "Techno", "Nu Disco", "Drum & Bass",
                                                   "Electro",    "Trance", "Hip-Hop",  "Melodic House"};
        c.tracks.reserve(kTracks);
        PlaylistNode folder("All", PlaylistNode::Kind::folder, {}, std::nullopt, "folder");
        for (int i = 0; i < kTracks; ++i) {
            const std::string artist = std::string(first[pick(20)]) + " " + last[pick(20)];
            std::string title = std::string(words[pick(24)]) + " " + words[pick(24)];
            if (i % 3 == 0) title += std::string(" ") + words[pick(24)];
            title += " (" + std::string(mixes[pick(6)]) + ")";
            BrowseTrack t;
            char name[64];
            std::snprintf(name, sizeof name, "%02d - ", int(pick(20)) + 1);
            t.url = "/home/dj/Music/" + artist + "/Album " + std::to_string(i % 2500) + "/" + name + title + ".mp3";
            t.title = title;
            t.artist = artist;
            t.album = "Album " + std::to_string(i % 2500);
            t.genre = genres[pick(8)];
            t.bpm = 90.0 + double(pick(8000)) / 100.0;
            t.duration = 180.0 + double(pick(300));
            t.analysisKey = MusicalKey(int64_t(pick(12)), pick(2) == 0);
            t.added = 700000000.0 + i * 97.0;
            t.trackNumber = int64_t(pick(20)) + 1;
            t.info.fileSize = int64_t(6000000 + pick(8000000));
            t.info.bitrate = 320;
            StoredTrack s;
            s.id = "T" + std::to_string(i);
            s.path = t.url.string();
            s.inCollection = true;
            s.added = t.added;
            if (i % 4 == 0) s.edit.rating = int64_t(pick(6));
            if (i % 7 == 0) s.edit.comment = std::string("Energy ") + std::to_string(pick(10));
            if ((i / 1000) >= int(folder.children->size())) {
                folder.children->push_back(PlaylistNode("List " + std::to_string(i / 1000), PlaylistNode::Kind::playlist,
                                                        {}, std::nullopt, "list" + std::to_string(i / 1000)));
            }
            folder.children->back().trackIDs.push_back(s.id);
            c.records.push_back(makeRecord(t, &s, false));
            c.store.tracks.emplace(s.id, std::move(s));
            c.tracks.push_back(std::move(t));
        }
        c.store.playlists.push_back(std::move(folder));
        return c;
    }();
    return c;
}

void BM_BrowserSortTitle100k(benchmark::State& state) {
    const auto& c = collection();
    for (auto _ : state) {
        auto cache = std::make_unique<LibrarySortCache>();
        auto order = cache->order(c.records, LibraryColumn::title, true);
        benchmark::DoNotOptimize(order.data());
        state.PauseTiming();  // freeing the keys is not part of the sort
        cache.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BrowserSortTitle100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BrowserResort100k(benchmark::State& state) {
    const auto& c = collection();
    LibrarySortCache cache;
    cache.order(c.records, LibraryColumn::title, true);
    cache.order(c.records, LibraryColumn::artist, true);
    bool ascending = false;
    int column = 0;
    for (auto _ : state) {
        // Another direction, or a column already keyed.
        auto order = cache.order(c.records, column % 2 == 0 ? LibraryColumn::title : LibraryColumn::artist, ascending);
        benchmark::DoNotOptimize(order.data());
        ascending = !ascending;
        ++column;
    }
}
BENCHMARK(BM_BrowserResort100k)->Unit(benchmark::kMillisecond);

void BM_BrowserSearchKeystroke100k(benchmark::State& state) {
    const auto& c = collection();
    BrowserQueryCache cache;
    BrowserQuery query;
    query.search.text = "deep lov";
    query.run(c.records, cache);  // the search run's forms are made when the user starts typing
    query.search.text = "deep love";
    size_t kept = 0;
    for (auto _ : state) {
        auto rows = query.run(c.records, cache);
        kept = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_BrowserSearchKeystroke100k)->Unit(benchmark::kMillisecond);

void BM_BrowserListing100k(benchmark::State& state) {
    // A folder whose playlists hold the whole collection: every track is one row.
    const auto& c = collection();
    for (auto _ : state) {
        const auto rows = BrowserListing::playlist("folder", c.store, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(rows.data());
        state.counters["rows"] = double(rows.size());
    }
}
BENCHMARK(BM_BrowserListing100k)->Unit(benchmark::kMillisecond);

}  // namespace
