// The grid-edit desk over a recording engine: refusals, taps that make or change a grid, the
// tap clock while a deck plays, and the range a playhead edit leaves for the panel.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "control/desks/grid_edit_desk.h"

namespace grid_edit_desk_test {

using namespace sorvane;
using K = GridEditDesk::Outcome::Kind;

struct Engine {
    std::map<int, DeckSnapshot> decks;
    std::vector<EngineCommand> sent;
    std::vector<int> maps;
    DeskEngine desk() {
        DeskEngine d;
        d.send = [this](const EngineCommand& c) {
            sent.push_back(c);
            return true;
        };
        d.snapshot = [this](int deck) { return decks[deck]; };
        d.setBeatMap = [this](const Ref<BeatMap>&, int deck) {
            maps.push_back(deck);
            return true;
        };
        return d;
    }
};

DeckSnapshot loaded(double bpm, bool playing = true) {
    DeckSnapshot s;
    s.loaded = true;
    s.playing = playing;
    s.position = 10;
    s.duration = 200;
    s.rate = 1;
    s.gridBPM = bpm;
    s.gridFirstBeat = 0.1;
    s.gridFirstDownbeat = 0.1;
    return s;
}

TEST(GridEditDesk, LockedTracksAndDecksWithoutAGridAreRefused) {
    Engine e;
    GridEditDesk desk(e.desk());
    e.decks[1] = loaded(120);
    desk.set({GridEditRange::wholeTrack, true, std::nullopt}, 1);
    EXPECT_EQ(desk.edit(GridEditOperation::shift(0.01), 1)->kind, K::locked);
    // A tap that only starts a run answers nothing, even on a locked track.
    EXPECT_FALSE(desk.tap(1, 5, true));
    EXPECT_EQ(desk.tap(1, 5.5, true)->kind, K::locked);

    e.decks[2] = loaded(0);
    EXPECT_EQ(desk.edit(GridEditOperation::shift(0.01), 2)->kind, K::noGrid);
    e.decks[3] = DeckSnapshot{};
    EXPECT_FALSE(desk.edit(GridEditOperation::shift(0.01), 3));  // nothing loaded: nothing to say
    EXPECT_TRUE(e.sent.empty());
}

TEST(GridEditDesk, TapsMakeAGridOnADeckWithoutOne) {
    Engine e;
    GridEditDesk desk(e.desk());
    e.decks[1] = loaded(0);
    auto o = desk.edit(GridEditOperation::tapped({2.0, 2.5, 3.0, 3.5}), 1);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->kind, K::edited);
    EXPECT_EQ(o->edit->before, GridState());
    EXPECT_NEAR(o->edit->after.bpm, 120, 1e-9);
    EXPECT_EQ(o->edit->range, GridEditRange::wholeTrack);
    ASSERT_EQ(e.sent.size(), 1u);
    EXPECT_EQ(e.sent[0].kind, CommandKind::setGrid);
    // 0.115 s between taps is about 520 BPM.
    EXPECT_EQ(desk.edit(GridEditOperation::tapped({2.0, 2.115385, 2.230769}), 1)->kind, K::bpmOutOfRange);
}

TEST(GridEditDesk, AControllerTapOnAStandingDeckIsPausedWhileTheScreenCounts) {
    Engine e;
    GridEditDesk desk(e.desk());
    e.decks[1] = loaded(120, false);
    EXPECT_EQ(desk.tap(1, 5, false)->kind, K::paused);
    EXPECT_FALSE(desk.tap(1, 5, true));  // the first tap of a run
    // The second, 0.4 s later by the clock: a 150 BPM grid from the first tap's position.
    auto o = desk.tap(1, 5.4, true);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->kind, K::edited);
    EXPECT_NEAR(o->edit->after.bpm, 150, 1e-9);
    EXPECT_FALSE(desk.tap(1, NAN, true));
}

TEST(GridEditDesk, WhileTheDeckPlaysTheTrackTimeCountsThroughTheRate) {
    Engine e;
    GridEditDesk desk(e.desk());
    DeckSnapshot s = loaded(120);
    s.rate = 1.5;
    e.decks[1] = s;
    EXPECT_FALSE(desk.tap(1, 100, false));
    // 0.6 s of track time at rate 1.5 is 0.4 s: 150 BPM, whatever the wall clock says.
    s.position += 0.6;
    e.decks[1] = s;
    auto o = desk.tap(1, 107, false);
    ASSERT_TRUE(o && o->kind == K::edited);
    EXPECT_NEAR(o->edit->after.bpm, 150, 1e-9);

    // After a seek the wall clock counts instead.
    desk.reset(1);
    EXPECT_FALSE(desk.tap(1, 200, false));
    s.position += 30;
    s.seekSerial += 1;
    e.decks[1] = s;
    o = desk.tap(1, 200.5, false);
    ASSERT_TRUE(o && o->kind == K::edited);
    EXPECT_NEAR(o->edit->after.bpm, 120, 1e-9);
}

TEST(GridEditDesk, ResetHereLeavesThePanelOnFromThePlayheadAndAnUnchangedEditSaysWhichRange) {
    Engine e;
    GridEditDesk desk(e.desk());
    e.decks[1] = loaded(120);
    auto o = desk.edit(GridEditOperation::of(GridEditOperation::Kind::resetHere), 1);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->kind, K::edited);
    EXPECT_EQ(o->edit->panelRange, GridEditRange::fromPlayhead);
    EXPECT_FALSE(o->edit->appliedFromHere());
    EXPECT_EQ(desk.settings(1).range, GridEditRange::fromPlayhead);

    desk.set({}, 2);
    DeckSnapshot exact = loaded(120);
    exact.gridFirstBeat = exact.gridFirstDownbeat = 0;
    e.decks[2] = exact;
    o = desk.edit(GridEditOperation::shift(0), 2);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->kind, K::unchanged);
    EXPECT_EQ(o->range, GridEditRange::wholeTrack);
    o = desk.edit(GridEditOperation::setBPM(600), 2);
    EXPECT_EQ(o->kind, K::bpmOutOfRange);
}

TEST(GridEditDesk, ABeatListTheEngineRefusesGoesOutAsAConstantGrid) {
    Engine e;
    std::vector<double> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(1 + 0.5 * i);
    EXPECT_FALSE(GridEditDesk::send(GridState(120, 1, 1, ten), 1, e.desk()));
    ASSERT_EQ(e.sent.size(), 1u);
    EXPECT_EQ(e.sent[0].kind, CommandKind::setGrid);
    EXPECT_TRUE(e.maps.empty());

    std::vector<double> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(1 + 0.5 * i);
    Ref<BeatMap> map = GridEditDesk::send(GridState(120, 1, 1, twenty), 2, e.desk());
    ASSERT_TRUE(map);
    EXPECT_EQ(e.maps, std::vector<int>{2});
    // Without numbers the beats count 1 to 4; the first numbered 1 among the first eight is the downbeat.
    const GridState back = GridEditDesk::gridOf(*map, 120.0);
    EXPECT_EQ(back.firstDownbeat, 1);
    EXPECT_EQ(back.beats->size(), 20u);
}

}  // namespace grid_edit_desk_test
