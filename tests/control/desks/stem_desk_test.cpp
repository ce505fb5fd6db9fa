// The stem and deck rules controller commands rely on: which part a function names, which deck
// an instant double copies from, and which timecode mode a command sets.
#include <gtest/gtest.h>

#include "control/router/control_router.h"
#include "control/loading/deck_loading.h"
#include "control/desks/stem_desk.h"

namespace stem_desk_test {

using namespace sorvane;

TEST(StemDeskRules, PartNamedInAFunction) {
    const std::pair<const char*, std::optional<StemPart>> cases[] = {
        {"VocalPartInstDoubles", StemPart::vocal}, {"InstPartInstDoubles", StemPart::inst},
        {"BassPartInstDoubles", StemPart::bass},   {"DrumsPartInstDoubles", StemPart::drums},
        {"ActivePartMelody", StemPart::inst},      {"InstDoubles.Shown", std::nullopt},
        {"PartInstDoubles", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& [name, part] : cases) EXPECT_EQ(StemDesk::part(name), part) << name;
}

TEST(StemDeskRules, SourceOfAPartInstantDouble) {
    struct Case {
        int to;
        bool leftRight;
        std::set<int> shown;
        int deckCount;
        std::optional<int> source;
    } cases[] = {
        {2, true, {3, 4}, 4, 3},        {2, true, {1, 2}, 4, 1},        {1, true, {1, 3}, 4, std::nullopt},
        {3, true, {1, 3}, 4, 1},        {1, true, {1, 2}, 4, 2},        {3, true, {3, 4}, 4, 4},
        {1, false, {1, 2}, 4, 3},       {4, false, {1, 2}, 4, 2},       {1, false, {1, 2}, 2, std::nullopt},
        {5, true, {1, 2}, 4, std::nullopt}, {0, false, {1, 2}, 4, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StemDesk::partInstantDoublesSource(c.to, c.leftRight, c.shown, c.deckCount), c.source)
            << c.to << " " << c.leftRight;
}

TEST(StemDeskRules, ShownSourceAndTimecodeCommands) {
    EXPECT_EQ(DeckLoading::shownSource(1, {1, 2}), 2);
    EXPECT_EQ(DeckLoading::shownSource(3, {1, 3, 4}), 4);
    EXPECT_EQ(DeckLoading::shownSource(2, {2, 3}), 3);
    EXPECT_EQ(DeckLoading::shownSource(1, {1, 3}), std::nullopt);
    EXPECT_EQ(ControlRouter::dvsModeCommand("DvsAbsolute"), DVSMode::absolute);
    EXPECT_EQ(ControlRouter::dvsModeCommand("DvsRelative"), DVSMode::relative);
    EXPECT_EQ(ControlRouter::dvsModeCommand("DvsInternal"), DVSMode::internalMode);
    EXPECT_EQ(ControlRouter::dvsModeCommand("DvsThrough"), DVSMode::through);
    EXPECT_EQ(ControlRouter::dvsModeCommand("DvsAbsRelInt"), std::nullopt);
}

}  // namespace stem_desk_test
