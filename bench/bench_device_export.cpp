// The players' databases at scale.
// BM_BuildExportPdb10k: export.pdb and exportExt.pdb of 10,000 tracks (300 artists, 40 genres,
// 24 keys, albums of ten tracks, a few MyTags each) and 100 playlists of 50 tracks, built in
// memory as the export builds them after every change to a medium. Goal: under 1 s.
#include <benchmark/benchmark.h>

#include "library/device_export/device_pdb.h"
#include "library/device_export/my_tag_sync.h"

namespace {

using namespace sorvane;

struct DeviceExportFixture {
    DeviceLibrary library;
    MyTagManifest manifest;

    DeviceExportFixture() {
        library.exportDate = "2026-12-17";
        library.deviceName = "USB STICK";
        for (uint32_t i = 1; i <= 10000; ++i) {
            DeviceTrack t;
            t.id = i;
            t.title = "Title " + std::to_string(i);
            t.artist = "Artist " + std::to_string(i % 300);
            t.album = "Album " + std::to_string(i / 10);
            t.genre = "Genre " + std::to_string(i % 40);
            t.keyName = std::to_string(i % 12 + 1) + (i % 2 ? "A" : "B");
            t.comment = "Comment for track " + std::to_string(i);
            t.bpm = 120 + i % 20;
            t.duration = 180 + i % 120;
            t.sampleRate = 44100;
            t.bitrate = 320;
            t.sampleDepth = 16;
            t.fileSize = 8000000;
            t.fileType = DeviceFileType::mp3;
            t.dateAdded = "2026-01-01";
            t.devicePath = "/Contents/" + t.artist + "/" + t.album + "/" + t.title + ".mp3";
            t.analysisPath = "/HALVORN/USBANLZ/P000/" + std::to_string(i) + "/ANLZ0000.DAT";
            library.tracks.push_back(std::move(t));
            manifest.tracks[std::to_string(i)] = {i, std::vector<std::string>{"t" + std::to_string(i % 20),
                                                                              "t" + std::to_string(20 + i % 10)}};
        }
        for (uint32_t p = 1; p <= 100; ++p) {
            DevicePlaylist list{p, 0, "Playlist " + std::to_string(p), false, p, {}};
            for (uint32_t k = 0; k < 50; ++k) list.trackIDs.push_back((p * 97 + k * 31) % 10000 + 1);
            library.playlists.push_back(std::move(list));
        }
        MyTagSync::Column genre{"Genre", {}}, mood{"Mood", {}};
        for (int k = 0; k < 20; ++k) genre.tags.push_back({"t" + std::to_string(k), "Tag " + std::to_string(k)});
        for (int k = 20; k < 30; ++k) mood.tags.push_back({"t" + std::to_string(k), "Mood " + std::to_string(k)});
        manifest.myTagColumns = std::vector<MyTagSync::Column>{genre, mood};
    }
};

void BM_BuildExportPdb10k(benchmark::State& state) {
    const DeviceExportFixture f;
    for (auto _ : state) {
        auto report = DevicePDB::build(f.library, {});
        auto ext = DeviceMyTags::extData(f.manifest);
        benchmark::DoNotOptimize(report.data.data());
        benchmark::DoNotOptimize(ext.data());
    }
}
BENCHMARK(BM_BuildExportPdb10k)->Unit(benchmark::kMillisecond);

}  // namespace
