// The library file at scale: 100,000 tracks with realistic tags, 500 playlists and a year of play
// history, saved and loaded. The load benchmark also reports its time as a ratio to Python's
// json.load of the same file ("per_python_json": our best load over Python's best of three), measured in
// the same run. Targets: save and load each under one second, load within 2x of Python.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "library/store/library_store_file.h"
#include "platform/atomic_file.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

LibraryStore makeLibrary() {
    std::mt19937 rng(7);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const std::array<const char*, 8> genres = {"Deep House", "Techno", "Nu Disco", "Drum & Bass",
                                               "Electro",    "Trance", "Hip-Hop",  "Acid House"};
    LibraryStore s;
    std::vector<std::string> ids;
    ids.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "%08X-%04X-4%03X-8%03X-%012X", uint32_t(rng()), pick(65536), pick(4096),
                      pick(4096), uint32_t(i));
        StoredTrack t;
        t.id = id;
        t.path = "/home/dj/Music/Artist " + std::to_string(i % 4000) + "/Album " + std::to_string(i % 900) + "/" +
                 std::to_string(i % 20 + 1) + " - Track Title Number " + std::to_string(i) + " (Extended Mix).mp3";
        t.inCollection = true;
        t.added = 700000000.0 + i * 37.25;
        t.size = 8000000 + pick(6000000);
        if (i % 3 == 0) t.edit.title = "Track Title Number " + std::to_string(i);
        if (i % 4 == 0) t.edit.genre = genres[size_t(pick(8))];
        if (i % 5 == 0) t.edit.comment = "Energy " + std::to_string(pick(10)) + " /* Deep House / Peak Time */";
        if (i % 2 == 0) t.edit.rating = pick(6);
        if (i % 7 == 0) t.edit.color = pick(8);
        if (i % 6 == 0) t.edit.year = 1990 + pick(35);
        if (i % 5 == 0) t.myTags = {"genre.1", "situation.6"};
        t.playCount = pick(40);
        ids.push_back(t.id);
        s.tracks.emplace(t.id, std::move(t));
    }
    for (int f = 0; f < 50; ++f) {
        PlaylistNode folder("Folder " + std::to_string(f), PlaylistNode::Kind::folder, {}, std::nullopt,
                            ids[size_t(f)] + "-F");
        for (int p = 0; p < 9; ++p) {
            std::vector<std::string> list;
            for (int k = 0; k < 60; ++k) list.push_back(ids[size_t(pick(100000))]);
            folder.children->push_back(PlaylistNode("Set " + std::to_string(p), PlaylistNode::Kind::playlist,
                                                    std::move(list), std::nullopt, ids[size_t(f * 10 + p)] + "-P"));
        }
        folder.children->push_back(PlaylistNode("Smart", PlaylistNode::Kind::smart, {}, std::nullopt,
                                                ids[size_t(f)] + "-S"));
        s.playlists.push_back(std::move(folder));
    }
    for (int d = 0; d < 365; ++d) {
        History h;
        char day[16];
        std::snprintf(day, sizeof day, "2025-%02d-%02d", d / 31 + 1, d % 28 + 1);
        h.day = day;
        for (int e = 0; e < 25; ++e) h.entries.push_back({ids[size_t(pick(100000))], 760000000.0 + d * 86400 + e * 300});
        s.histories.push_back(std::move(h));
    }
    s.tagList.assign(ids.begin(), ids.begin() + 100);
    return s;
}

struct Fixture {
    test::TempDir dir;
    LibraryStore store = makeLibrary();
    double pythonSeconds = 0;
    Fixture() {
        if (!LibraryStoreFile::save(store, dir.path(), false).ok()) std::abort();
        const std::string file = LibraryStoreFile::file(dir.path()).string();
        const std::string command = "python3 -c 'import json,sys,time\nt=time.perf_counter()\njson.load(open(sys.argv[1]))\n"
                                    "print(time.perf_counter()-t)' '" + file + "'";
        // Best of three runs, like the benchmark's own repetitions.
        pythonSeconds = 1e9;
        for (int i = 0; i < 3; ++i) {
            FILE* p = popen(command.c_str(), "r");
            if (p == nullptr) break;
            char buf[64] = {};
            if (std::fgets(buf, sizeof buf, p) != nullptr) pythonSeconds = std::min(pythonSeconds, std::atof(buf));
            pclose(p);
        }
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_LibrarySave(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto r = LibraryStoreFile::save(f.store, f.dir.path(), true);
        if (!r.ok()) state.SkipWithError("save failed");
    }
    state.counters["tracks"] = double(f.store.tracks.size());
}
BENCHMARK(BM_LibrarySave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LibraryLoad(benchmark::State& state) {
    Fixture& f = fixture();
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto [store, outcome] = LibraryStoreFile::load(f.dir.path());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (outcome.kind != LibraryStoreFile::Outcome::Kind::loaded) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(store);
    }
    state.counters["python_json_ms"] = f.pythonSeconds * 1000;
    state.counters["per_python_json"] = f.pythonSeconds > 0 ? best / f.pythonSeconds : 0;
    state.counters["MB"] = double(std::filesystem::file_size(LibraryStoreFile::file(f.dir.path()))) / 1e6;
}
BENCHMARK(BM_LibraryLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
