#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/desks/app_command_desk.h"

namespace sorvane {
namespace track_load_undo_test {
namespace {

namespace fs = std::filesystem;
using Restore = TrackLoadUndo::Restore;
using Url = std::optional<fs::path>;

const fs::path A = "/music/a.mp3";
const fs::path B = "/music/b.mp3";
const fs::path C = "/music/c.mp3";

// One step of a scenario: a refresh tick's observation of a deck, or a drop marked on a deck.
struct Step {
    enum class Kind { observe, eliminate } kind = Kind::observe;
    int deck = 1;
    Url url;
    double position = 0;
    bool playing = false;
};
Step see(int deck, Url url, double position = 0, bool playing = false) {
    return {Step::Kind::observe, deck, std::move(url), position, playing};
}
Step drop(int deck, fs::path url) { return {Step::Kind::eliminate, deck, std::move(url), 0, false}; }

TrackLoadUndo run(const std::vector<Step>& steps) {
    TrackLoadUndo u;
    double time = 0;
    for (const Step& s : steps) {
        if (s.kind == Step::Kind::eliminate) {
            u.eliminate(s.deck, *s.url);
        } else {
            u.observe(s.deck, s.url, s.position, s.playing, time);
            time += 1.0 / 30;
        }
    }
    return u;
}

TEST(TrackLoadUndoTest, ScenariosAnswerTheLatestChange) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<Restore> undo;
        std::optional<int> lastLoaded;
    };
    const Case cases[] = {
        {"a load onto an empty deck undoes to an unload, not playing",
         {see(1, {}), see(1, A, 0, true)},
         Restore{1, {}, 0, false},
         1},
        {"an unload keeps the unloaded track and its position; the last loaded deck stays",
         {see(2, A, 30), see(2, A, 42.5, true), see(2, {})},
         Restore{2, A, 42.5, false},
         std::nullopt},
        {"loads on deck 1 then deck 2: only deck 2's can be undone",
         {see(1, A, 10), see(2, B, 20), see(1, C), see(2, A)},
         Restore{2, B, 20, false},
         2},
        {"the first observation of a loaded deck records nothing",
         {see(1, A, 5, true), see(1, A, 6, true)},
         std::nullopt,
         std::nullopt},
        {"a dropped track's arrival clears the history",
         {see(1, A, 12), see(2, B), see(2, C), drop(1, B), see(1, B)},
         std::nullopt,
         1},
        {"another track's arrival removes the drop and is undoable",
         {see(1, A, 12), drop(1, B), see(1, C), see(1, B)},
         Restore{1, C, 0, false},
         1},
        {"a drop on another deck does not touch this one",
         {see(1, A, 12), drop(2, B), see(1, B)},
         Restore{1, A, 12, false},
         1},
        {"undo while the new track plays plays the old one again from its old position",
         {see(3, A, 61.25, true), see(3, B, 0, true), see(3, B, 3, true)},
         Restore{3, A, 61.25, true},
         3},
        {"an infinite position is stored as 0",
         {see(1, A, std::numeric_limits<double>::infinity()), see(1, B)},
         Restore{1, A, 0, false},
         1},
        {"a NaN position is stored as 0",
         {see(1, A, std::nan("")), see(1, B)},
         Restore{1, A, 0, false},
         1},
    };
    for (const Case& c : cases) {
        const TrackLoadUndo u = run(c.steps);
        EXPECT_EQ(u.undo(0), c.undo) << c.name;
        EXPECT_EQ(u.lastLoadedDeck, c.lastLoaded) << c.name;
        EXPECT_LE(u.entries.size(), size_t(TrackLoadUndo::depth)) << c.name;
    }
}

TEST(TrackLoadUndoTest, TwoUndosWithTheTickBetweenSwapTheTracks) {
    TrackLoadUndo u = run({see(1, A, 40, true), see(1, B, 0, true), see(1, B, 8, true)});
    // The application restores what undo answers; the next ticks see it arrive.
    auto first = u.undo(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (Restore{1, A, 40, true}));
    u.observe(1, first->url, first->position, true, 2);
    u.observe(1, first->url, 41, true, 2.1);
    auto second = u.undo(3);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, (Restore{1, B, 8, true}));
    // Undo itself changes nothing.
    const TrackLoadUndo before = u;
    (void)u.undo(4);
    EXPECT_EQ(u, before);
}

TEST(TrackLoadUndoTest, EliminateMarksDecksOneToFourAndTheFolderAndRelatedListsDropUndo) {
    TrackLoadUndo u;
    u.eliminate(1, A);
    u.eliminate(1, B);  // replaces
    u.eliminate(4, C);
    u.eliminate(0, A);
    u.eliminate(5, A);
    EXPECT_EQ(u.drops, (std::map<int, fs::path>{{1, B}, {4, C}}));

    EXPECT_TRUE(TrackLoadUndo::dropsUndo(BrowserSource::folder()));
    EXPECT_TRUE(TrackLoadUndo::dropsUndo(BrowserSource::related()));
    for (const BrowserSource& s : {BrowserSource::collection(), BrowserSource::playlist("p"),
                                   BrowserSource::history("2024-01-01"), BrowserSource::missing(),
                                   BrowserSource::cratelineAll(), BrowserSource::appleAll()})
        EXPECT_FALSE(TrackLoadUndo::dropsUndo(s)) << s.rowID();
}

}  // namespace
}  // namespace track_load_undo_test
}  // namespace sorvane
