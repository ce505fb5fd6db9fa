// crateline XML libraries at scale.
// BM_XmlExport10k: the collection document of 10,000 tracks (a constant grid, two hot cues and a
// memory loop each, read from the cue store) with a folder of three playlists, built from the
// export snapshot as the background task builds it.
// BM_XmlImport10k: reading that document back and turning its tracks whose files exist into
// library tracks, as the model's background read does.
#include <benchmark/benchmark.h>

#include <fstream>

#include "analysis/analysis_cache.h"
#include "analysis/cue_store.h"
#include "library/store/library_store.h"
#include "model/app/app_model.h"
#include "model/library/library_controller.h"
#include "support/synth.h"

namespace {

using namespace sorvane;
namespace fs = std::filesystem;

struct XmlFixture {
    test::TempDir dir;
    LibraryController::CratelineXMLJob job;
    fs::path document;

    XmlFixture() {
        const fs::path music = dir.path() / "Music";
        fs::create_directories(music);
        job.cueDirectory = dir.path() / "Cues";
        job.editsDirectory = dir.path() / "Edits";
        const CueStore cues(job.cueDirectory);
        std::vector<int64_t> every7;
        for (int i = 0; i < 10000; ++i) {
            LibraryTrack t;
            t.url = music / ("Artist " + std::to_string(i % 300) + " - Title " + std::to_string(i) + ".mp3");
            std::ofstream(t.url) << "x";
            t.tagTitle = "Title " + std::to_string(i);
            t.artist = "Artist " + std::to_string(i % 300);
            t.album = "Album " + std::to_string(i % 900);
            t.cratelineKeyText = std::to_string(i % 12 + 1) + "A";
            t.analysis = TrackAnalysis::make(300, 120 + i % 20, 0.05, 0.05, std::nullopt, -9);
            TrackRecord r = makeRecord(t, nullptr, false);
            job.inputs.emplace_back(t, r);
            CueStore::TrackCues c;
            c.hotCues = {{0, 10.0, 255, 0, 0, std::nullopt, "Intro"}, {1, 60.0, {}, {}, {}, 68.0, "Drop"}};
            c.memoryCues = {120.0};
            c.memoryLoopEnds = std::vector<double>{128.0};
            (void)cues.save(c, t.url);
            if (i % 7 == 0) every7.push_back(i);
        }
        job.tree = {CratelineXMLExport::Node::folder(
            "Sets", {CratelineXMLExport::Node::playlist("A", every7), CratelineXMLExport::Node::playlist("B", {1, 2, 3}),
                     CratelineXMLExport::Node::playlist("C", {})})};
        document = dir.path() / "crateline.xml";
        std::ofstream(document, std::ios::binary) << LibraryController::cratelineXMLData(job).first;
    }
};

XmlFixture& fixture() {
    static XmlFixture f;
    return f;
}

void BM_XmlExport10k(benchmark::State& state) {
    auto& f = fixture();
    int64_t bytes = 0;
    for (auto _ : state) {
        auto [text, count] = LibraryController::cratelineXMLData(f.job);
        bytes = int64_t(text.size());
        benchmark::DoNotOptimize(count);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_XmlExport10k)->Unit(benchmark::kMillisecond);

void BM_XmlImport10k(benchmark::State& state) {
    auto& f = fixture();
    const AnalysisCache cache(f.dir.path() / "Analysis");
    size_t kept = 0;
    for (auto _ : state) {
        auto lib = CratelineLibrary::load(f.document);
        std::map<std::string, LibraryTrack> tracks;
        for (const auto& [id, x] : lib->tracks) {
            if (!x.url || !LibraryController::usableAudioFile(*x.url)) continue;
            tracks[LibraryStore::pathKey(*x.url)] = AppModel::cratelineTrack(x, cache);
        }
        kept = tracks.size();
        benchmark::DoNotOptimize(tracks);
    }
    state.counters["tracks"] = double(kept);
}
BENCHMARK(BM_XmlImport10k)->Unit(benchmark::kMillisecond);

}  // namespace
