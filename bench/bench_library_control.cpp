// Library control at scale.
// BM_LibraryEdit100k: one edit (renaming a track) on a 100,000-track library through the library
// controller, with the store comparison, publication and index rebuild, on the calling thread.
// Target: under 16 ms, one frame.
// BM_TagRead1000: reading the tags, numbers and file facts of 1,000 generated tagged files, and
// BM_TagRead1000TagLibAlone the same files' tags through TagLib alone; the first reports its time
// as a ratio to the second ("per_taglib").
#include <benchmark/benchmark.h>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "model/library/library_controller.h"
#include "model/library/track_readers.h"
#include "platform/defaults.h"
#include "support/synth.h"
#include "support/tagged_files.h"

namespace {

using namespace sorvane;
namespace fs = std::filesystem;

class StillClock : public ModelClock {
public:
    double now() const override { return 0; }
    double wallSince2001() const override { return 800000000; }
    void after(double, QObject*, std::function<void()>) override {}  // saves never start here
};

class DroppingExecutor : public Executor {
public:
    void post(std::function<void()>) override {}
};

LibraryStore makeStore(int count) {
    std::mt19937 rng(3);
    LibraryStore s;
    for (int i = 0; i < count; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "%08X-0000-4000-8000-%012X", uint32_t(rng()), uint32_t(i));
        StoredTrack t;
        t.id = id;
        t.path = "/home/dj/Music/Artist " + std::to_string(i % 4000) + "/Album " + std::to_string(i % 900) + "/" +
                 std::to_string(i % 20 + 1) + " - Track Title Number " + std::to_string(i) + ".mp3";
        t.inCollection = true;
        t.added = 700000000.0 + i;
        t.size = 8000000 + int64_t(rng() % 6000000);
        if (i % 3 == 0) t.edit.title = "Track " + std::to_string(i);
        if (i % 5 == 0) t.edit.rating = int64_t(rng() % 6);
        t.playCount = int64_t(rng() % 40);
        s.tracks.emplace(t.id, t);
    }
    return s;
}

void BM_LibraryEdit100k(benchmark::State& state) {
    test::TempDir dir;
    auto defaults = Defaults::inMemory();
    StillClock clock;
    DroppingExecutor worker;
    LibraryController::Seams seams;
    seams.clock = &clock;
    seams.worker = &worker;
    seams.defaults = defaults.get();
    seams.cratelineSettings = dir / "absent";
    LibraryController c(dir / "Library", seams);
    c.setStore(makeStore(100000));
    const fs::path file = c.store().tracks.begin()->second.path;
    int n = 0;
    for (auto _ : state) {
        const std::string title = "Renamed " + std::to_string(n++);
        c.edit({file}, [&](TrackEdit& e) { e.title = title; });
    }
    benchmark::DoNotOptimize(c.storeRevision());
}
BENCHMARK(BM_LibraryEdit100k)->Unit(benchmark::kMillisecond);

// An edit of the store as a whole (renaming a playlist) on the same library: copy, compare and
// publish; and one that moves a file, which rebuilds the path index.
void BM_LibraryStoreEdit100k(benchmark::State& state) {
    test::TempDir dir;
    auto defaults = Defaults::inMemory();
    StillClock clock;
    DroppingExecutor worker;
    LibraryController::Seams seams;
    seams.clock = &clock;
    seams.worker = &worker;
    seams.defaults = defaults.get();
    seams.cratelineSettings = dir / "absent";
    LibraryController c(dir / "Library", seams);
    c.setStore(makeStore(100000));
    const bool relink = state.range(0) == 1;
    const std::string id = c.newNode(PlaylistNode::Kind::playlist, std::nullopt, std::string("P"), std::nullopt);
    const std::string trackID = c.store().tracks.begin()->first;
    int n = 0;
    for (auto _ : state) {
        const std::string text = std::to_string(n++);
        if (relink) {
            c.apply(std::map<std::string, fs::path>{{trackID, fs::path("/home/dj/Moved/" + text + ".mp3")}});
        } else {
            c.mutate([&](LibraryStore& s) { s.update(id, [&](PlaylistNode& p) { p.name = text; }); });
        }
    }
    benchmark::DoNotOptimize(c.storeRevision());
}
BENCHMARK(BM_LibraryStoreEdit100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct TagFiles {
    test::TempDir dir;
    std::vector<fs::path> files;
    TagFiles() {
        const fs::path first = dir / "0.wav";
        test::writeTaggedWav(first, {{"TIT2", "Title"}, {"TPE1", "Artist"}, {"TALB", "Album"}, {"TCON", "House"},
                                     {"TRCK", "3/12"}, {"TIT3", "Extended Mix"}, {"TPE2", "Band"}}, 0.05);
        for (int i = 0; i < 1000; ++i) {
            const fs::path f = dir / (std::to_string(i) + ".wav");
            if (i > 0) fs::copy_file(first, f);
            files.push_back(f);
        }
    }
};

TagFiles& tagFiles() {
    static TagFiles files;
    return files;
}

double tagLibAlone(const std::vector<fs::path>& files) {
    const auto start = std::chrono::steady_clock::now();
    size_t n = 0;
    for (const auto& f : files) {
        TagLib::FileRef ref(f.c_str(), false);
        if (!ref.isNull() && ref.tag()) n += ref.tag()->title().size();
    }
    benchmark::DoNotOptimize(n);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TagRead1000(benchmark::State& state) {
    const auto& files = tagFiles().files;
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& f : files) benchmark::DoNotOptimize(TrackReaders::readAll(f));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double alone = 1e9;
    for (int i = 0; i < 3; ++i) alone = std::min(alone, tagLibAlone(files));
    state.counters["per_taglib"] = best / alone;
}
BENCHMARK(BM_TagRead1000)->Unit(benchmark::kMillisecond);

void BM_TagRead1000TagLibAlone(benchmark::State& state) {
    const auto& files = tagFiles().files;
    for (auto _ : state) benchmark::DoNotOptimize(tagLibAlone(files));
}
BENCHMARK(BM_TagRead1000TagLibAlone)->Unit(benchmark::kMillisecond);

}  // namespace
