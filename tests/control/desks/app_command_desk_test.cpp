// The application command desk over small surfaces: each case gives the surface change and the
// one effect a function means; the navigator's browse and press rules.
#include <gtest/gtest.h>

#include <functional>

#include "control/desks/app_command_desk.h"

namespace sorvane {
namespace app_command_desk_test {
namespace {

namespace fs = std::filesystem;
using K = AppEffect::Kind;
const fs::path A = "/m/a.mp3", B = "/m/b.mp3", C = "/m/c.mp3", D = "/m/d.mp3";

AppSurface four() {
    AppSurface s;
    s.onScreen = {A, B, C, D};
    return s;
}

struct Case {
    const char* what;
    std::function<void(AppSurface&)> given;
    const char* name;
    std::optional<int> deck;
    std::function<void(AppSurface&)> change;  // what the surface should become
    std::vector<AppEffect> effects;
};

AppEffect fx(K kind, int deck = 0) {
    AppEffect e;
    e.kind = kind;
    e.deck = deck;
    return e;
}
AppEffect loadOf(fs::path url, int deck, std::vector<fs::path> list) {
    AppEffect e = fx(K::load, deck);
    e.url = std::move(url);
    e.list = std::move(list);
    return e;
}
AppEffect grid(int deck, GridEditOperation::Kind op) {
    AppEffect e = fx(K::gridEdit, deck);
    e.operation = GridEditOperation::of(op);
    return e;
}
AppEffect metronome(int deck, int level) {
    AppEffect e = fx(K::metronome, deck);
    e.steps = level;
    return e;
}

}  // namespace

TEST(AppCommandDesk, FunctionsChangeTheSurfaceAndAskForOneEffect) {
    using Op = GridEditOperation::Kind;
    auto none = [](AppSurface&) {};
    const Case cases[] = {
        {"decks outside 1 to 4 count as none", none, "LoadDeck", 5, none, {}},
        {"load the selected", none, "LoadDeck", 2, none, {fx(K::loadSelected, 2)}},
        {"half without a deck: deck 1", none, "GridAdjustHalf", std::nullopt, none, {grid(1, Op::halve)}},
        {"11 bars needs a deck", none, "GridSet11Bars", std::nullopt, none, {}},
        {"browse down, no selection", none, "BrowseDown", std::nullopt, [](AppSurface& s) { s.selection = B; }, {}},
        {"browse up, no selection", none, "BrowseUp", std::nullopt, [](AppSurface& s) { s.selection = A; }, {}},
        {"browse up at the top stays", [](AppSurface& s) { s.selection = A; }, "BrowseUp", std::nullopt, none, {}},
        {"browse on the tree steps it", [](AppSurface& s) { s.navigator.focus = LibraryNavigator::Focus::tree; },
         "BrowseDown", std::nullopt, none, {[] { AppEffect e = fx(K::treeStep); e.steps = 1; return e; }()}},
        {"next track after the last: nothing", [](AppSurface& s) { s.deckTracks[1] = D; }, "TrackNext", 1, none, {}},
        {"previous track on an empty deck: the first", none, "TrackPrev", 1, none, {loadOf(A, 1, {A, B, C, D})}},
        {"next track", [](AppSurface& s) { s.deckTracks[2] = B; }, "TrackNext", 2, none, {loadOf(C, 2, {A, B, C, D})}},
        {"zoom in at 0 stays", [](AppSurface& s) { s.deckZoom = {0, 2, 2, 2}; }, "ZoomIn", std::nullopt,
         [](AppSurface& s) { s.deckZoom = {0, 1, 1, 1}; }, {}},
        {"zoom out one deck", none, "ZoomOut", 3, [](AppSurface& s) { s.deckZoom = {4, 4, 5, 4}; }, {}},
        {"zoom reset with the link panel: nothing", [](AppSurface& s) { s.mixPointLinkPanel = true; s.deckZoom = {1, 1, 1, 1}; },
         "ZoomReset", std::nullopt, none, {}},
        {"panel back from none", none, "PanelBack", std::nullopt, [](AppSurface& s) { s.recPanel = true; }, {}},
        {"panel forward from rec, no video", [](AppSurface& s) { s.recPanel = true; }, "PanelForward", std::nullopt,
         [](AppSurface& s) { s.recPanel = false; }, {}},
        {"panel forward: rec wins over fx", [](AppSurface& s) { s.fxPanel = s.recPanel = true; }, "PanelForward",
         std::nullopt, [](AppSurface& s) { s.fxPanel = s.recPanel = false; }, {}},
        {"metronome on at the stored level", [](AppSurface& s) { s.metronomeVolume = 7; }, "MetronomeOnOff", 1,
         [](AppSurface& s) { s.metronome[1] = 3; }, {metronome(1, 3)}},
        {"metronome level 3 steps to 1", [](AppSurface& s) { s.metronome[2] = 3; }, "MetronomeVolume", 2,
         [](AppSurface& s) { s.metronome[2] = 1; }, {metronome(2, 1)}},
        {"metronome level while off: nothing", [](AppSurface& s) { s.metronome[2] = 0; }, "MetronomeVolume", 2, none, {}},
        {"locate the last loaded deck first",
         [](AppSurface& s) { s.lastLoadedDeck = 3; s.deckTracks = {{1, A}, {2, B}, {3, C}}; }, "LocateLoadedTrack",
         std::nullopt, [](AppSurface& s) { s.selection = C; }, {[] { AppEffect e = fx(K::locate); e.url = C; return e; }()}},
        {"reveal without a selection: nothing", none, "ShowInFinder", std::nullopt, none, {}},
        {"undo the last load", none, "UndoTrackLoad", std::nullopt, none, {fx(K::undoLoad)}},
        {"grid panel shown", none, "ShowGridPanel", std::nullopt, [](AppSurface& s) { s.gridPanel[1] = true; }, {}},
        {"related moves the focus to the tree", none, "RelatedTracks", std::nullopt,
         [](AppSurface& s) { s.navigator.focus = LibraryNavigator::Focus::tree; }, {fx(K::showRelated)}},
        {"a name outside the table", none, "Nothing", 1, none, {}},
    };
    for (const auto& c : cases) {
        AppSurface s = four();
        c.given(s);
        AppSurface want = s;
        c.change(want);
        EXPECT_EQ(AppCommandDesk::perform(c.name, c.deck, true, s), c.effects) << c.what;
        EXPECT_EQ(s, want) << c.what;
        // A release changes nothing.
        AppSurface again = four();
        c.given(again);
        const AppSurface before = again;
        EXPECT_TRUE(AppCommandDesk::perform(c.name, c.deck, false, again).empty()) << c.what;
        EXPECT_EQ(again, before) << c.what;
    }
    AppSurface s;
    s.exportWaveRatio = 19;
    AppCommandDesk::zoom(-3, std::nullopt, s);
    EXPECT_EQ(s.exportWaveRatio, 20);
}

TEST(LibraryNavigator, BrowseAndPressByTheirTables) {
    using E = LibraryNavigator::Effect;
    LibraryNavigator tree;
    tree.focus = LibraryNavigator::Focus::tree;
    auto select = [](int row) { E e; e.kind = E::Kind::selectSource; e.steps = row; return e; };
    EXPECT_EQ(tree.browse(3, std::nullopt, 5), select(3));
    EXPECT_EQ(tree.browse(-2, 1, 5), select(0));
    EXPECT_EQ(tree.browse(2, 9, 5), select(4));
    EXPECT_EQ(tree.browse(1, 0, 0), E{});
    EXPECT_EQ(LibraryNavigator{}.browse(0, 2, 5), E{});

    LibraryNavigator n = tree;
    EXPECT_EQ(n.press("Forward", std::nullopt, false, LibraryNavigator::Folder::open).kind, E::Kind::focus);
    EXPECT_EQ(n.focus, LibraryNavigator::Focus::tracks);
    n = tree;
    EXPECT_EQ(n.press("Back", std::nullopt, false, LibraryNavigator::Folder::closed).kind, E::Kind::focus);
    n = tree;
    EXPECT_EQ(n.press("Forward", std::nullopt, false, LibraryNavigator::Folder::closed).kind, E::Kind::openFolder);
    EXPECT_EQ(n.focus, LibraryNavigator::Focus::tree);
    EXPECT_EQ(n.press("PanelForward", LibraryNavigator::Panel::rec, false, std::nullopt).panel, std::nullopt);
    EXPECT_EQ(n.press("PanelForward", LibraryNavigator::Panel::rec, true, std::nullopt).panel,
              LibraryNavigator::Panel::video);
    EXPECT_EQ(LibraryNavigator::trackStep(1, LibraryNavigator{}, {A, B}, B), B);  // clamped, not none
    EXPECT_EQ(LibraryNavigator::trackStep(2, tree, {A, B}, A), std::nullopt);
}

}  // namespace app_command_desk_test
}  // namespace sorvane
