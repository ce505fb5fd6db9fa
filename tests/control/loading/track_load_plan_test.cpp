// Which grid a deck plays: the user's edited grid, the outside software's analysis grid moved by
// its decoding offset, or the system's own; and the beat list that goes with it.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/decoder_offset.h"
#include "control/loading/track_load_plan.h"

namespace track_load_plan_test {
namespace {

using namespace sorvane;
using Source = TrackLoadPlan::GridSource;

CratelineGrids::Grid outside(double bpm, double firstBeat, double firstDownbeat) {
    return {bpm, firstBeat, firstDownbeat, 200, std::nullopt, std::nullopt};
}

TEST(TrackLoadPlanGrid, EditedThenOutsideThenOwnEachOnlyWhenValid) {
    const GridState own(124, 0.1, 0.1), edited(126, 0.2, 0.2);
    const double lame = DecoderOffset::cratelineToPlayback(DecoderOffset::MP3Header::lame);
    struct Case {
        const char* name;
        std::optional<GridState> edited;
        std::optional<CratelineGrids::Grid> outside;
        double shift;
        std::optional<Source> source;
        double bpm, firstBeat, firstDownbeat;
    };
    const Case cases[] = {
        {"edited wins", edited, outside(128, 0.3, 0.3), 0, Source::edited, 126, 0.2, 0.2},
        {"outside before own", std::nullopt, outside(128, 0.3, 0.8), 0, Source::cratelineAnalysis, 128, 0.3, 0.8},
        {"a LAME file's shift, never below 0", std::nullopt, outside(128, 0.03, 0.5), lame,
         Source::cratelineAnalysis, 128, 0, 0.445},
        {"an outside tempo out of range", std::nullopt, outside(10, 0.3, 0.3), 0, Source::sorvane, 124, 0.1, 0.1},
        {"an edited grid out of range", GridState(1000, 0, 0), std::nullopt, 0, Source::sorvane, 124, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        TrackLoadPlan::Sources s;
        s.duration = 200;
        s.edits.grid = c.edited;
        s.cratelineAnalysisGrid = c.outside;
        s.cratelineShift = c.shift;
        s.sorvaneGrid = own;
        const auto chosen = TrackLoadPlan::grid(s);
        ASSERT_TRUE(chosen) << c.name;
        EXPECT_EQ(chosen->source, c.source) << c.name;
        EXPECT_EQ(chosen->grid.bpm, c.bpm) << c.name;
        EXPECT_NEAR(chosen->grid.firstBeat, c.firstBeat, 1e-9) << c.name;
        EXPECT_NEAR(chosen->grid.firstDownbeat, c.firstDownbeat, 1e-9) << c.name;
    }
    EXPECT_DOUBLE_EQ(lame, -0.055);
}

TEST(TrackLoadPlanGrid, AnOutsideBeatListComesShiftedWithItsNumbers) {
    TrackLoadPlan::Sources s;
    s.duration = 20;
    s.sorvaneGrid = GridState(120, 0.5, 0.5);
    CratelineGrids::Grid g = outside(120, 1.0, 1.5);
    g.beats = std::vector<double>{1.0, 1.5, 2.0, 2.5};
    g.beatNumbers = std::vector<int>{4, 1, 2, 3};
    s.cratelineAnalysisGrid = g;
    s.cratelineShift = -0.016;
    const auto list = TrackLoadPlan::dynamicGrid(s);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->beats.size(), 4u);
    EXPECT_NEAR(list->beats[0], 0.984, 1e-9);
    EXPECT_NEAR(list->beats[3], 2.484, 1e-9);
    EXPECT_EQ(list->numbers, (std::vector<int>{4, 1, 2, 3}));
    // A constant outside grid has no beat list, nor does the system's own.
    s.cratelineAnalysisGrid = outside(120, 1.0, 1.5);
    EXPECT_FALSE(TrackLoadPlan::dynamicGrid(s));
    s.cratelineAnalysisGrid.reset();
    EXPECT_FALSE(TrackLoadPlan::dynamicGrid(s));
}

// Memory cues are the same cue when their millisecond keys agree: halves round away from zero.
TEST(TrackLoadPlanGrid, MemoryCueKeys) {
    struct Case {
        double seconds;
        int64_t key;
    };
    for (const Case c : {Case{3.0625, 3063}, Case{10.25, 10250}, Case{12.3456, 12346}, Case{12.3459, 12346},
                         Case{std::nan(""), -1}, Case{INFINITY, -1}})
        EXPECT_EQ(memoryCueKey(c.seconds), c.key) << c.seconds;
}

}  // namespace
}  // namespace track_load_plan_test
