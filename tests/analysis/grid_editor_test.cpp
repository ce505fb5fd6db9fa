#include "analysis/grid_editor.h"

#include <cmath>

#include <gtest/gtest.h>

namespace sorvane {
namespace grid_editor_test {
namespace {

using Op = GridEditOperation;
using Kind = GridEditOperation::Kind;
constexpr auto whole = GridEditRange::wholeTrack;
constexpr auto playhead = GridEditRange::fromPlayhead;

void expectGrid(const GridState& g, double bpm, double firstBeat, double firstDownbeat) {
    EXPECT_NEAR(g.bpm, bpm, 1e-9);
    EXPECT_NEAR(g.firstBeat, firstBeat, 1e-9);
    EXPECT_NEAR(g.firstDownbeat, firstDownbeat, 1e-9);
}

TEST(GridEditor, ConstantGridOperations) {
    const GridState g(120, 0, 0);
    expectGrid(GridEdit::setBPM(g, 100, 10.2), 100, 0.4, 0.4);  // beat at 10.0 stays a downbeat
    expectGrid(GridEdit::setBPM(g, 100, 10.7), 100, 0.3, 0.3);  // beat at 10.5 stays beat 2
    expectGrid(GridEdit::setDownbeat(g, 10.75), 120, 0, 0.5);   // halves go to the earlier beat
    expectGrid(GridEdit::setDownbeat(g, 10.76), 120, 0, 1.0);
    expectGrid(GridEdit::resetFromHere(g, 10.1), 120, 0.1, 0.1);
    expectGrid(GridEdit::beatHereDownbeat(g, 10.6), 120, 0.1, 0.6);
    expectGrid(GridEdit::shift(g, -0.2), 120, 0.3, 1.8);
    expectGrid(GridEdit::adjustPeriod(g, 0.1, 0), 100, 0, 0);
    EXPECT_EQ(GridEdit::adjustPeriod(g, -0.45, 0), g);  // a period of 0.05 s is refused
    expectGrid(GridEdit::doubleTempo(GridState(100, 0.3, 0.8)), 200, 0.2, 0.8);
    ASSERT_TRUE(GridEdit::fromTaps(g, {10.0, 10.5, 11.0}));
    expectGrid(*GridEdit::fromTaps(g, {10.0, 10.5, 11.0}), 120, 0, 0);
    EXPECT_FALSE(GridEdit::fromTaps(g, {10.0}));
}

TEST(GridEditor, TempoRangeOfEdits) {
    const GridState g(120, 0, 0);
    struct Case { Op op; bool refused; };
    const Case cases[] = {
        {Op::setBPM(499), false}, {Op::setBPM(500), true}, {Op::setBPM(39.99), true},
        {Op::setBPM(NAN), true},  {Op::adjustPeriod(-0.4), true},  // 600 BPM
        {Op::adjustPeriod(-0.5), false},                           // no positive period: nothing requested
        {Op::tapped({0, 0.1, 0.2}), true}, {Op::of(Kind::doubleTempo), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.op.kind));
        EXPECT_EQ(GridEdit::bpmOutOfRange(c.op, g, 0), c.refused);
        if (c.refused) {
            EXPECT_FALSE(GridEdit::edit(c.op, g, 1, 60, whole, std::nullopt));
        }
    }
    auto ok = GridEdit::edit(Op::setBPM(499), g, 1, 60, whole, std::nullopt);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->grid.bpm, 499);
    // On a dynamic grid the period change is measured at the playhead's beat.
    GridState dyn = *GridEdit::grid(GridBeats{{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.6, 7.2, 7.8},
                                              {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}});
    EXPECT_NEAR(*GridEdit::requestedBPM(Op::adjustPeriod(0), dyn, 7.0), 100, 1e-9);
    EXPECT_NEAR(*GridEdit::requestedBPM(Op::adjustPeriod(0), dyn, 1.0), 120, 1e-9);
}

TEST(GridEditor, WholeTrackEditsOfConstantGrids) {
    auto doubled = GridEdit::edit(Op::of(Kind::doubleTempo), GridState(600, 0, 0), 5, 60, whole, std::nullopt);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->grid, GridState(600, 0, 0));
    EXPECT_EQ(doubled->range, whole);
    EXPECT_FALSE(doubled->line);
    auto halved = GridEdit::edit(Op::of(Kind::halve), GridState(40, 0, 0), 5, 60, whole, std::nullopt);
    ASSERT_TRUE(halved);
    EXPECT_EQ(halved->grid.bpm, 20);
    EXPECT_FALSE(GridEdit::edit(Op::shift(NAN), GridState(120, 0, 0), 5, 60, whole, std::nullopt));
    EXPECT_FALSE(GridEdit::edit(Op::shift(0.1), GridState(120, 0, 0), NAN, 60, whole, std::nullopt));
    EXPECT_FALSE(GridEdit::edit(Op::shift(0.1), GridState(120, 0, 0), 5, INFINITY, whole, std::nullopt));
}

TEST(GridEditor, ResetHereAlwaysWorksFromThePlayhead) {
    const GridState g(120, 0, 0);
    EXPECT_EQ(GridEdit::range(Op::of(Kind::resetHere), g, whole), playhead);
    EXPECT_EQ(GridEdit::range(Op::shift(1), g, whole), whole);
    auto r = GridEdit::edit(Op::of(Kind::resetHere), g, 10.1, 30, whole, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->range, playhead);
    ASSERT_TRUE(r->line);
    EXPECT_NEAR(*r->line, 10.1, 1e-9);
    EXPECT_TRUE(r->grid.isDynamic());
    EXPECT_NEAR(r->grid.beats->at(19), 9.5, 1e-9);  // earlier beats untouched
    EXPECT_NEAR(r->grid.beats->at(20), 10.1, 1e-9);
}

TEST(GridEditor, PlayheadTempoChangeKeepsEarlierBeats) {
    const GridState g(120, 0, 0);
    auto r = GridEdit::edit(Op::setBPM(100), g, 10.2, 30, playhead, std::nullopt);
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->grid.isDynamic());
    const auto& beats = *r->grid.beats;
    // Starts at the first beat at or after the playhead (10.5), which keeps its time and number.
    ASSERT_TRUE(r->line);
    EXPECT_NEAR(*r->line, 10.5, 1e-9);
    for (int i = 0; i <= 21; ++i) EXPECT_NEAR(beats[i], 0.5 * i, 1e-9);
    EXPECT_NEAR(beats[22], 11.1, 1e-9);
    EXPECT_EQ(r->grid.beatNumbers->at(21), 2);
    EXPECT_EQ(r->grid.beatNumbers->at(22), 3);
    EXPECT_GT(beats.back(), 30.0);
    EXPECT_EQ(r->grid.bpm, 100);  // most intervals now lie after the playhead

    // Again with the line, from a playhead that has moved on: the same beat is the start.
    auto again = GridEdit::edit(Op::setBPM(110), r->grid, 12.0, 30, playhead, r->line);
    ASSERT_TRUE(again);
    EXPECT_NEAR(*again->line, 10.5, 1e-9);
    EXPECT_NEAR(again->grid.beats->at(22), 10.5 + 60.0 / 110, 1e-9);
}

TEST(GridEditor, PlayheadDownbeatAndShift) {
    const GridState g(120, 0, 0);
    auto down = GridEdit::edit(Op::of(Kind::setDownbeat), g, 10.6, 30, playhead, std::nullopt);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->grid.beatNumbers->at(20), 1);  // 10.0, before: unchanged
    EXPECT_EQ(down->grid.beatNumbers->at(21), 1);  // 10.5 nearest the playhead becomes a downbeat
    EXPECT_EQ(down->grid.beatNumbers->at(22), 2);
    auto moved = GridEdit::edit(Op::shift(0.1), g, 10.2, 30, playhead, std::nullopt);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->grid.beats->at(20), 10.0, 1e-9);
    EXPECT_NEAR(moved->grid.beats->at(21), 10.6, 1e-9);
    // Shifting back past the previous beat breaks the list: refused.
    EXPECT_FALSE(GridEdit::edit(Op::shift(-0.6), g, 10.2, 30, playhead, std::nullopt));
}

TEST(GridEditor, WholeTrackEditsOfDynamicGrids) {
    GridBeats list;
    for (int i = 0; i < 32; ++i) {
        list.times.push_back(0.5 * i);
        list.numbers.push_back(i % 4 + 1);
    }
    const GridState dyn = *GridEdit::grid(list);
    auto doubled = GridEdit::edit(Op::of(Kind::doubleTempo), dyn, 3, 16, whole, std::nullopt);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->grid.beats->size(), 63u);
    EXPECT_EQ(doubled->grid.bpm, 240);
    EXPECT_EQ(std::vector<int64_t>(doubled->grid.beatNumbers->begin(), doubled->grid.beatNumbers->begin() + 8),
              (std::vector<int64_t>{1, 2, 3, 4, 1, 2, 3, 4}));
    auto halved = GridEdit::edit(Op::of(Kind::halve), dyn, 3, 16, whole, std::nullopt);
    ASSERT_TRUE(halved);
    EXPECT_EQ(halved->grid.bpm, 60);
    EXPECT_EQ(halved->grid.beats->size(), 16u);
    auto tempo = GridEdit::edit(Op::setBPM(100), dyn, 3, 16, whole, std::nullopt);
    ASSERT_TRUE(tempo);
    EXPECT_FALSE(tempo->grid.isDynamic());
    expectGrid(tempo->grid, 100, 0, 0);
    auto here = GridEdit::edit(Op::of(Kind::beatHereDownbeat), dyn, 3.1, 16, whole, std::nullopt);
    ASSERT_TRUE(here);
    EXPECT_NEAR(here->grid.beats->at(6), 3.1, 1e-9);
    EXPECT_EQ(here->grid.beatNumbers->at(6), 1);
    EXPECT_NEAR(here->grid.firstDownbeat, 1.1, 1e-9);  // the first downbeat among the first eight beats

    GridBeats big;
    for (int i = 0; i < 100'001; ++i) {
        big.times.push_back(0.5 * i);
        big.numbers.push_back(i % 4 + 1);
    }
    const GridState large = *GridEdit::grid(big);
    EXPECT_FALSE(GridEdit::edit(Op::of(Kind::doubleTempo), large, 100, 50'000, whole, std::nullopt));
}

TEST(GridEditor, BarStartContaining) {
    const GridState g(120, 0, 0);
    EXPECT_NEAR(GridEdit::barStart(g, 1.8), 2.0, 1e-12);
    EXPECT_NEAR(GridEdit::barStart(g, 1.7), 0.0, 1e-12);
    EXPECT_NEAR(GridEdit::barStart(g, -0.1), 0.0, 1e-12);
    const GridState dyn = *GridEdit::grid(*GridEdit::beats(g, 20));
    EXPECT_NEAR(GridEdit::barStart(dyn, 1.8), 2.0, 1e-9);
    EXPECT_NEAR(GridEdit::barStart(dyn, 1.7), 0.0, 1e-9);
}

TEST(GridEditor, HistoryUndoRedoAndLimit) {
    GridEditHistory h;
    EXPECT_FALSE(h.undo(GridState(120, 0, 0)));
    for (int i = 0; i <= 200; ++i) h.record(GridState(100 + i, 0, 0));
    EXPECT_EQ(h.undoStack.size(), 200u);
    EXPECT_EQ(h.undoStack.front().bpm, 101);
    auto back = h.undo(GridState(999, 0, 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bpm, 300);
    EXPECT_TRUE(h.canRedo());
    auto forward = h.redo(*back);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->bpm, 999);
    EXPECT_EQ(h.undoStack.size(), 200u);
    h.undo(*forward);
    h.record(GridState(50, 0, 0));
    EXPECT_FALSE(h.canRedo());
}

TEST(GridEditor, RangeTextForm) {
    EXPECT_STREQ(toString(GridEditRange::fromPlayhead), "fromPlayhead");
    EXPECT_EQ(parseGridEditRange("wholeTrack"), GridEditRange::wholeTrack);
    EXPECT_FALSE(parseGridEditRange("whole"));
    EXPECT_EQ(Op::shift(1), Op::shift(1));
    EXPECT_FALSE(Op::shift(1) == Op::setBPM(1));
}

}  // namespace
}  // namespace grid_editor_test
}  // namespace sorvane
