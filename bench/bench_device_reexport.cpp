// A re-export of an unchanged medium.
// BM_ReexportUnchanged1000: 1,000 tracks already on a medium (a folder standing in for one)
// exported again with the same request: nothing is copied, no audio file is opened (the audio
// facts are kept with the file's size and modification time), every analysis file is found
// current, and the manifest and both databases are rewritten. Goal: under 2 s.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "library/device_export/device_exporter.h"
#include "library/store/library_store.h"
#include "support/synth.h"

namespace {

using namespace sorvane;
namespace fs = std::filesystem;

struct ReexportFixture {
    test::TempDir music, stick;
    DeviceExporter::Request request;

    ReexportFixture() {
        const auto clip = test::toStereo(test::sine(440, 0.05, 44100), 44100);
        request.root = stick.path();
        request.date = 1781000000;
        request.volumeSpace = [](const fs::path&) { return DeviceExporter::Space{0, 0}; };
        DeviceExporter::Node list{"bench", "Bench", false, {}, {}};
        for (int i = 0; i < 1000; ++i) {
            const fs::path file = music.path() / ("Track " + std::to_string(i) + ".wav");
            test::writeWav(file, clip);
            DeviceExporter::Item item(LibraryStore::pathKey(file), file, "Track " + std::to_string(i), 0.05);
            item.artist = "Artist " + std::to_string(i % 50);
            item.album = "Album " + std::to_string(i % 100);
            item.bpm = 124;
            item.beats = {{1, 124, 0.0}, {2, 124, 0.48}};
            item.cues = {{0, 0.0, std::nullopt, "A", 255, 0, 0}};
            list.trackKeys.push_back(item.sourceKey);
            request.items.push_back(std::move(item));
        }
        request.playlists.push_back(list);
        auto first = DeviceExporter::exportRun(request, nullptr, nullptr);
        if (!first || first->copied != 1000) std::abort();
    }
};

void BM_ReexportUnchanged1000(benchmark::State& state) {
    ReexportFixture f;
    int64_t copied = 0, unchanged = 0;
    for (auto _ : state) {
        auto result = DeviceExporter::exportRun(f.request, nullptr, nullptr);
        if (!result) {
            state.SkipWithError("export refused");
            break;
        }
        copied = result->copied;
        unchanged = result->analysisUnchanged;
    }
    state.counters["copied"] = double(copied);
    state.counters["analysisUnchanged"] = double(unchanged);
}
BENCHMARK(BM_ReexportUnchanged1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
