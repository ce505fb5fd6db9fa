// The outside software's beat grids on the model: the status after the index is read at start,
// decks that switch to an outside grid when the index arrives late, and loads that take it.
#include <gtest/gtest.h>

#include "analysis/analysis_cache.h"
#include "library/interchange/crateline_grids.h"
#include "model/app/ui_text.h"
#include "model/model_harness.h"
#include "support/anlz_fixture.h"

namespace outside_grids_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
namespace fs = std::filesystem;

// 20 beats at 128 BPM, then 20 at 130, on time and in bar order.
std::vector<AnlzBeat> twoTempos(double first) {
    auto beats = anlzBeats(128, first, 20);
    for (auto b : anlzBeats(130, first + 20 * 60.0 / 128, 20)) beats.push_back(b);
    return beats;
}

void writeOutsideGrid(int n, const fs::path& track, const std::vector<AnlzBeat>& beats) {
    writeAnlz(CratelineGrids::defaultDirectory() / ("P" + std::to_string(n)) / "ANLZ0000.DAT", track.string(), beats);
}

// A track of the library with a current stored analysis at 120 BPM.
fs::path analysedTrack(Harness& h, const std::string& name, double seconds) {
    const fs::path url = h.addTrack(name, seconds, 120);
    EXPECT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory())
                    .store(TrackAnalysis::make(seconds, 120, 0.1, 0.1, std::nullopt, -12), url));
    return url;
}

DeckSnapshot idle(double duration, bool playing = false) {
    DeckSnapshot s;
    s.loaded = true;
    s.playing = playing;
    s.duration = duration;
    return s;
}

std::vector<EngineCommand::Grid> grids(const RecordingEngine& e, int deck) {
    std::vector<EngineCommand::Grid> out;
    for (const auto& c : e.sent)
        if (c.kind == CommandKind::setGrid && c.deck() == deck) out.push_back(c.p.grid);
    return out;
}

TEST(OutsideGrids, TheStatusCountsGridsAndVaryingTempos) {
    struct Case {
        int constant, varying;
        QString status, detail;
    };
    const Case cases[] = {
        {0, 0, QString(), QString()},
        {12, 0, ui("status.grids", {int64_t(12)}), ui("status.grids", {int64_t(12)})},
        {9, 3, ui("status.grids", {int64_t(12)}), ui("status.grids.variable", {int64_t(12), int64_t(3)})},
    };
    for (const Case& c : cases) {
        Harness h;
        h.environment["SV_PERF_DEMO"] = "on";
        int n = 0;
        for (int i = 0; i < c.constant; ++i, ++n)
            writeOutsideGrid(n, "/m/c" + std::to_string(i) + ".mp3", anlzBeats(124, 0.2, 32));
        for (int i = 0; i < c.varying; ++i, ++n) writeOutsideGrid(n, "/m/v" + std::to_string(i) + ".mp3", twoTempos(0.2));
        AppModel& m = h.start();
        EXPECT_FALSE(m.crateline());
        h.drain();
        ASSERT_TRUE(m.crateline());
        EXPECT_EQ(m.gridStatus(), c.status) << n;
        EXPECT_EQ(m.gridStatusDetail(), c.detail) << n;
        EXPECT_EQ(h.printed, (std::vector<std::string>{"perf: crateline grids read (" + std::to_string(n) + ")"}));
    }
}

TEST(OutsideGrids, ALateIndexSwitchesOnlyIdleDecksOnTheirOwnGrid) {
    Harness h;
    const fs::path idleFile = analysedTrack(h, "idle.wav", 8), playingFile = analysedTrack(h, "playing.wav", 8),
                   editedFile = analysedTrack(h, "edited.wav", 8), listFile = analysedTrack(h, "list.wav", 20);
    TrackEdits edits;
    edits.grid = GridState(121, 0.1, 0.1);
    ASSERT_TRUE(TrackEditStore(TrackEditStore::defaultDirectory()).save(edits, editedFile));
    AppModel& m = h.start();
    h.drain();
    ASSERT_EQ(m.crateline()->count(), 0);
    const fs::path files[] = {idleFile, playingFile, editedFile, listFile};
    for (int d = 1; d <= 4; ++d) {
        m.load(trackAt(files[d - 1]), d);
        h.drain();
    }
    ASSERT_EQ(m.decks()[2].track->gridSource, LibraryTrack::GridSource::edited);
    h.engine->snapshots = {{1, idle(8)}, {2, idle(8, true)}, {3, idle(8)}, {4, idle(20)}};
    for (int d = 1; d <= 3; ++d) writeOutsideGrid(d, files[d - 1], anlzBeats(128, 0.3, 16));
    writeOutsideGrid(4, listFile, twoTempos(0.3));
    h.engine->sent.clear();
    h.engine->beatMaps.clear();
    m.applyLateCratelineGrids(CratelineGrids(CratelineGrids::defaultDirectory()));
    // The idle deck plays the outside constant grid, without a beat map.
    const auto one = grids(*h.engine, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].bpm, 128);
    EXPECT_NEAR(one[0].firstBeat, 0.3, 1e-9);
    const auto& shown = *m.decks()[0].track;
    EXPECT_EQ(shown.gridSource, LibraryTrack::GridSource::crateline);
    EXPECT_EQ(shown.analysis->bpm, 128);
    EXPECT_FALSE(m.decks()[0].beatMap);
    // The playing deck and the edited one keep theirs.
    EXPECT_TRUE(grids(*h.engine, 2).empty());
    EXPECT_TRUE(grids(*h.engine, 3).empty());
    EXPECT_EQ(m.decks()[1].track->gridSource, LibraryTrack::GridSource::sorvane);
    // A varying tempo reaches the deck as a beat map, at its most common tempo.
    EXPECT_EQ(h.engine->beatMaps, (std::vector<int>{4}));
    EXPECT_TRUE(m.decks()[3].beatMap);
    ASSERT_EQ(grids(*h.engine, 4).size(), 1u);
    EXPECT_EQ(grids(*h.engine, 4)[0].bpm, 128);
    // Once switched, the deck is on the outside grid and a second arrival changes nothing.
    h.engine->sent.clear();
    m.applyLateCratelineGrids(CratelineGrids(CratelineGrids::defaultDirectory()));
    EXPECT_TRUE(grids(*h.engine, 1).empty());
}

TEST(OutsideGrids, ALoadAfterTheIndexTakesTheOutsideGrid) {
    Harness h;
    const fs::path url = analysedTrack(h, "later.wav", 8);
    writeOutsideGrid(1, url, anlzBeats(126, 0.25, 16));
    AppModel& m = h.start();
    h.drain();
    ASSERT_EQ(m.crateline()->count(), 1);
    m.load(trackAt(url), 1);
    h.drain();
    const auto sent = grids(*h.engine, 1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bpm, 126);
    EXPECT_NEAR(sent.back().firstBeat, 0.25, 1e-9);
    EXPECT_EQ(m.decks()[0].track->gridSource, LibraryTrack::GridSource::crateline);
}

}  // namespace
}  // namespace outside_grids_test
