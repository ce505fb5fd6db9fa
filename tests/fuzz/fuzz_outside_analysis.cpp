// The outside software's analysis files: any bytes read for their grid, phrases, vocal levels and
// recorded path, in memory and by positioned reads from a file, which agree; a grid that reads
// places the phrases on it.
#include <span>

#include "analysis/grid_state.h"
#include "fuzz_support.h"
#include "library/interchange/anlz_tags.h"
#include "library/interchange/crateline_grids.h"
#include "library/interchange/crateline_phrases.h"
#include "library/interchange/crateline_vocal.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const auto grids = CratelineGrids::read(bytes);
    const auto phrases = CratelinePhrases::read(bytes);
    (void)CratelinePhrases::pssi(bytes);
    const auto vocal = CratelineVocal::read(bytes, true);
    const auto header = CratelineVocal::read(bytes, false);
    fuzz::check(header.levels.empty());
    // Without levels the reader stops at the path: a file with levels has that path too.
    if (vocal.kind == CratelineVocal::Result::Kind::levels)
        fuzz::check(header.kind == vocal.kind && header.path == vocal.path);
    if (auto path = anlz::recordedPath(bytes)) (void)anlz::nameKey(*path);

    const auto file = fuzz::scratchFile("ANLZ0000.2EX", data, size);
    // The positioned reads walk a bounded number of tags: what they find, the whole file has too.
    if (const auto fromFile = CratelinePhrases::readFile(file)) fuzz::check(fromFile == phrases);
    if (const auto tags = CratelineVocal::readTags(file).result; tags.kind == CratelineVocal::Result::Kind::levels)
        fuzz::check(tags == vocal);

    if (grids.kind == CratelineGrids::Result::Kind::grid) {
        const auto& g = grids.grid;
        (void)CratelineGrids::plausible(g, 300);
        std::optional<std::vector<int64_t>> numbers;
        if (g.beatNumbers) numbers.emplace(g.beatNumbers->begin(), g.beatNumbers->end());
        const GridState state(g.bpm, g.firstBeat, g.firstDownbeat, g.beats, numbers);
        if (phrases && state.isValid()) {
            (void)CratelinePhrases::phrases(
                *phrases, [&](int64_t beat) { return CratelinePhrases::beatTime(beat, g); }, state);
        }
    }
    return 0;
}
