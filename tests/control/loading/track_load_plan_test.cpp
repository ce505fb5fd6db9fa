// Which grid a deck plays: the user's edited grid, the outside software's analysis grid moved by
// its decoding offset, or the system's own; and the beat list that goes with it.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/decoder_offset.h"
#include "control/loading/track_load_plan.h"
#include "control/loading/track_neighbour.h"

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

TEST(TrackLoadPlanGrid, TheXMLGridComesBeforeTheAnalysisFilesWhenItFitsTheAudio) {
    struct Case {
        const char* name;
        std::optional<GridState> edited;
        double xmlLastBeat;
        Source source;
        double bpm;
    };
    const Case cases[] = {
        {"an edited grid of 0 BPM lets the XML grid win", GridState(0, 0, 0), 200, Source::cratelineXML, 126},
        {"an XML grid ending 1 s after the audio still fits", std::nullopt, 201, Source::cratelineXML, 126},
        {"one ending 1.5 s after it is skipped", std::nullopt, 201.5, Source::cratelineAnalysis, 128},
    };
    for (const Case& c : cases) {
        TrackLoadPlan::Sources s;
        s.duration = 200;
        s.edits.grid = c.edited;
        CratelineGrids::Grid xml = outside(126, 0.2, 0.2);
        xml.lastBeat = c.xmlLastBeat;
        s.cratelineXMLGrid = xml;
        s.cratelineAnalysisGrid = outside(128, 0.3, 0.3);
        s.sorvaneGrid = GridState(124, 0.1, 0.1);
        const auto chosen = TrackLoadPlan::grid(s);
        ASSERT_TRUE(chosen) << c.name;
        EXPECT_EQ(chosen->source, c.source) << c.name;
        EXPECT_DOUBLE_EQ(chosen->grid.bpm, c.bpm) << c.name;
    }
    // A shift of -0.05 s on a first beat at 0.02 s: the constant grid starts at 0, the beat list
    // at -0.03 s.
    TrackLoadPlan::Sources s;
    s.duration = 200;
    CratelineGrids::Grid xml = outside(120, 0.02, 0.02);
    xml.beats = std::vector<double>{0.02, 0.52, 1.02, 1.52};
    s.cratelineXMLGrid = xml;
    s.cratelineShift = -0.05;
    EXPECT_DOUBLE_EQ(TrackLoadPlan::grid(s)->grid.firstBeat, 0);
    ASSERT_TRUE(TrackLoadPlan::dynamicGrid(s));
    EXPECT_NEAR(TrackLoadPlan::dynamicGrid(s)->beats.front(), -0.03, 1e-12);
    // An edited variable grid with an empty beat list counts as no variable grid.
    TrackLoadPlan::Sources e;
    e.duration = 200;
    GridState emptyList(120, 0.1, 0.1);
    emptyList.beats = std::vector<double>{};  // as a stored edit may hold it
    e.edits.grid = emptyList;
    ASSERT_TRUE(TrackLoadPlan::grid(e));
    EXPECT_FALSE(TrackLoadPlan::dynamicGrid(e));
}

TEST(TrackLoadPlanCues, OutsideCuesAreShiftedClampedAndHiddenByAStoredEntry) {
    using Cue = CratelineLibrary::Cue;
    TrackLoadPlan::Sources s;
    s.duration = 300;
    s.cratelineShift = -0.05;
    s.cratelineCues = {
        Cue{1, 8.05, std::nullopt, "Drop", Cue::Color{255, 0, 0}},
        Cue{std::nullopt, 20.05, 290.05, "", std::nullopt},   // a memory loop clamped to the track
        Cue{std::nullopt, 400, std::nullopt, "far", std::nullopt},  // beyond the track: skipped
        Cue{2, 0.01, 0.03, "", std::nullopt},                  // starts at 0, ends before it: a cue
        Cue{std::nullopt, 1.2844, std::nullopt, "a", Cue::Color{0, 0, 255}},
        Cue{std::nullopt, 1.2836, std::nullopt, "", std::nullopt},  // same key 1234: removes the marks
    };
    const auto commands = TrackLoadPlan::cueCommands(3, s);
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].kind, CommandKind::placeHotCue);
    EXPECT_EQ(commands[0].p.deckSlotDouble.slot, 1);
    EXPECT_NEAR(commands[0].p.deckSlotDouble.value, 8.0, 1e-9);
    EXPECT_EQ(commands[1].kind, CommandKind::placeMemoryLoop);
    EXPECT_NEAR(commands[1].p.deckRange.start, 20.0, 1e-9);
    EXPECT_NEAR(commands[1].p.deckRange.end, 290.0, 1e-9);
    EXPECT_EQ(commands[2].kind, CommandKind::placeHotCue);
    EXPECT_DOUBLE_EQ(commands[2].p.deckSlotDouble.value, 0);
    EXPECT_TRUE(TrackLoadPlan::hasCues(s));
    const CueMarks marks = TrackLoadPlan::marks(s);
    EXPECT_EQ(marks.hotComments.at(1), "Drop");
    EXPECT_EQ(marks.hotColors.at(1), (CueColor{255, 0, 0}));
    EXPECT_FALSE(marks.memoryColors.count(1234));
    EXPECT_FALSE(marks.memoryComments.count(1234));
    EXPECT_FALSE(marks.memoryComments.count(20000));  // an empty name is no comment
    // The earliest placement starts the deck.
    const auto start = TrackLoadPlan::loadStartCue(s);
    ASSERT_TRUE(start);
    EXPECT_DOUBLE_EQ(start->start, 0);
    // A stored entry, even an empty one, hides the outside cues.
    s.storedCues = CueStore::TrackCues{};
    EXPECT_TRUE(TrackLoadPlan::cueCommands(3, s).empty());
    EXPECT_FALSE(TrackLoadPlan::hasCues(s));
    EXPECT_EQ(TrackLoadPlan::marks(s), CueMarks());
}

TEST(TrackLoadPlanCues, AtAnEqualStartALoopStartsTheDeck) {
    TrackLoadPlan::Sources s;
    s.duration = 300;
    CueStore::TrackCues cues;
    CueStore::HotCue hot;
    hot.slot = 0;
    hot.seconds = 8;
    cues.hotCues = {hot};
    s.storedCues = cues;
    auto last = TrackLoadPlan::loadCommands(1, s, std::nullopt, true).back();
    EXPECT_EQ(last.kind, CommandKind::loadCue);
    EXPECT_DOUBLE_EQ(last.p.deckDouble.value, 8);
    s.cratelineCues = {CratelineLibrary::Cue{std::nullopt, 8, 12, "", std::nullopt}};
    s.storedCues.reset();
    s.cratelineCues.insert(s.cratelineCues.begin(), CratelineLibrary::Cue{0, 8, std::nullopt, "", std::nullopt});
    last = TrackLoadPlan::loadCommands(1, s, std::nullopt, true).back();
    EXPECT_EQ(last.kind, CommandKind::loadLoop);
    EXPECT_DOUBLE_EQ(last.p.deckRange.start, 8);
    EXPECT_DOUBLE_EQ(last.p.deckRange.end, 12);
    EXPECT_TRUE(TrackLoadPlan::loadCommands(1, TrackLoadPlan::Sources{}, std::nullopt, true).empty());
}

TEST(TrackNeighbourRule, RowsWithoutWrapAround) {
    struct Case {
        int count;
        std::optional<int> current;
        bool next;
        std::optional<int> row;
    };
    const Case cases[] = {{0, 3, true, std::nullopt}, {5, std::nullopt, false, 0}, {5, std::nullopt, true, 0},
                          {5, 4, true, std::nullopt},  {5, 0, false, std::nullopt}, {5, 2, true, 3},
                          {5, 2, false, 1},            {5, INT32_MAX, true, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(TrackNeighbour::index(c.count, c.current, c.next), c.row);
}

}  // namespace
}  // namespace track_load_plan_test
