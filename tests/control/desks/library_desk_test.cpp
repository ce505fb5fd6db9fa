#include <gtest/gtest.h>

#include "control/desks/library_desk.h"

namespace sorvane {
namespace library_desk_test {
namespace {

namespace fs = std::filesystem;
using Work = LibraryDesk::LoadWork;

TEST(LibraryDeskTest, LoadDecisions) {
    struct Case {
        const char* name;
        int deck;
        bool lock, autoDoubles, deckPlays;
        Work expected;
    };
    const fs::path url = "/m/a.mp3";
    const Case cases[] = {
        {"no such deck", 5, false, false, false, {}},
        {"deck zero", 0, false, false, false, {}},
        {"plain load", 2, false, false, true, {Work::Kind::load, url, 2, 0}},
        {"lock holds a playing deck", 2, true, false, true, {Work::Kind::refused, {}, 2, 0}},
        {"lock lets a stopped deck load", 2, true, false, false, {Work::Kind::load, url, 2, 0}},
        {"doubles the first other deck with the file", 4, false, true, false, {Work::Kind::instantDoubles, {}, 4, 1}},
        {"a deck never doubles itself", 1, false, true, false, {Work::Kind::instantDoubles, {}, 1, 3}},
    };
    for (const Case& c : cases) {
        LibraryDesk::LoadContext context;
        context.loaded = {url, std::nullopt, url, std::nullopt};
        context.settings.loadLock = c.lock;
        context.settings.autoInstantDoubles = c.autoDoubles;
        const auto snapshot = [&](int) {
            DeckSnapshot s;
            s.playing = c.deckPlays;
            return s;
        };
        EXPECT_EQ(LibraryDesk::loadTrack(url, c.deck, 4, snapshot, context), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace library_desk_test
}  // namespace sorvane
