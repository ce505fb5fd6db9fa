// Load presses: a quick second press makes instant doubles of the shown partner deck; a press at
// the end of the window or later is a single press again.
#include <gtest/gtest.h>

#include "control/loading/deck_loading.h"

namespace sorvane {
namespace deck_loading_test {
namespace {

using Kind = DeckLoading::LoadKind;

TEST(DeckLoadingPresses, TheDoublePressWindowIsOpenAtItsEnd) {
    DeckSnapshot playing;
    playing.loaded = playing.playing = true;
    auto snapshot = [](int) { return DeckSnapshot(); };
    auto hasTrack = [](int d) { return d == 2; };
    struct Case {
        const char* name;
        double gap;
        bool lock;
        DeckLoading::Decision second;
    };
    const Case cases[] = {
        {"0.2 s apart: instant doubles from deck 2", 0.2, false, {Kind::instantDoubles, 1, 2}},
        {"exactly 0.3 s: two single presses", 0.3, false, {Kind::load, 1, 0}},
        {"1 s apart: two single presses", 1.0, false, {Kind::load, 1, 0}},
    };
    for (const Case& c : cases) {
        DeckLoading loading;
        DeckLoading::Settings s;
        s.loadLock = c.lock;
        EXPECT_EQ(loading.loadPressed(1, 10, 4, snapshot, s, hasTrack, {}), (DeckLoading::Decision{Kind::load, 1, 0}));
        EXPECT_EQ(loading.loadPressed(1, 10 + c.gap, 4, snapshot, s, hasTrack, {}), c.second) << c.name;
    }
    // A third quick press starts afresh; a locked playing deck refuses; no partner with a track ignores.
    DeckLoading loading;
    DeckLoading::Settings s;
    loading.loadPressed(1, 0, 4, snapshot, s, hasTrack, {});
    loading.loadPressed(1, 0.1, 4, snapshot, s, hasTrack, {});
    EXPECT_EQ(loading.loadPressed(1, 0.2, 4, snapshot, s, hasTrack, {}).kind, Kind::load);
    s.loadLock = true;
    auto plays = [&](int) { return playing; };
    EXPECT_EQ(loading.loadPressed(1, 0.3, 4, plays, s, hasTrack, {}).kind, Kind::refused);
    EXPECT_EQ(loading.loadPressed(3, 5, 4, snapshot, s, [](int) { return false; }, {}).kind, Kind::load);
    EXPECT_EQ(loading.loadPressed(3, 5.1, 4, snapshot, s, [](int) { return false; }, {}).kind, Kind::ignored);
    EXPECT_EQ(loading.loadPressed(5, 0, 4, snapshot, s, hasTrack, {}).kind, Kind::ignored);
    EXPECT_EQ(loading.loadPressed(1, std::nan(""), 4, snapshot, s, hasTrack, {}).kind, Kind::ignored);
}

TEST(DeckLoadingPresses, AutomaticInstantDoublesTakeTheFirstDeckHoldingTheSelection) {
    auto snapshot = [](int) { return DeckSnapshot(); };
    DeckLoading::Settings s;
    s.autoInstantDoubles = true;
    EXPECT_EQ(DeckLoading::plainLoad(2, 4, snapshot, s, [](int d) { return d == 3 || d == 4; }),
              (DeckLoading::Decision{Kind::instantDoubles, 2, 3}));
    EXPECT_EQ(DeckLoading::plainLoad(2, 4, snapshot, s, [](int d) { return d == 2; }).kind, Kind::load);
    EXPECT_EQ(DeckLoading::plainLoad(2, 4, snapshot, s, {}).kind, Kind::load);
    // From the master deck when no source is named.
    auto master = [](int d) {
        DeckSnapshot m;
        m.isMaster = d == 3;
        return m;
    };
    EXPECT_EQ(DeckLoading::instantDoubles(1, std::nullopt, 4, master, s, [](int) { return true; }),
              (DeckLoading::Decision{Kind::instantDoubles, 1, 3}));
    EXPECT_EQ(DeckLoading::instantDoubles(3, std::nullopt, 4, master, s, [](int) { return true; }).kind, Kind::ignored);
}

}  // namespace
}  // namespace deck_loading_test
}  // namespace sorvane
