#include <gtest/gtest.h>

#include "control/decks/grid_edit_record.h"

namespace sorvane {
namespace grid_edit_record_test {
namespace {

const GridState constantA(120, 0.1, 0.1);
const GridState constantB(121, 0.2, 0.2);
const GridState listed(120, 0.1, 0.1, std::vector<double>{0.1, 0.6, 1.1}, std::vector<int64_t>{1, 2, 3});

TEST(GridEditRecord, TheFirstEditWithoutAStoredEditBecomesTheOriginal) {
    GridEditRecord fresh;
    EXPECT_TRUE(fresh.edited(constantA, false));
    EXPECT_EQ(fresh.original, constantA);
    EXPECT_FALSE(fresh.edited(constantB, false));  // the original stays the first
    EXPECT_EQ(fresh.original, constantA);

    GridEditRecord stored;
    EXPECT_FALSE(stored.edited(constantA, true));
    EXPECT_FALSE(stored.original);
    EXPECT_EQ(stored.history.undoStack.size(), 1u);
}

TEST(GridEditRecord, The201stEditDropsTheOldestAndANewEditEmptiesRedo) {
    GridEditRecord r;
    for (int i = 0; i < 201; ++i) r.edited(GridState(100 + i * 0.1, 0.1, 0.1), false);
    ASSERT_EQ(r.history.undoStack.size(), GridEditHistory::limit);
    EXPECT_EQ(r.history.undoStack.front().bpm, 100 + 0.1);
    ASSERT_TRUE(r.history.undo(constantA));
    EXPECT_TRUE(r.history.canRedo());
    r.edited(constantB, false);
    EXPECT_FALSE(r.history.canRedo());
}

TEST(GridEditRecord, SettleTable) {
    struct Case {
        const char* name;
        std::optional<GridState> original;
        GridState grid;
        bool hadEdit, sourceKnown;
        GridEditRecord::Settled want;
    };
    const Case cases[] = {
        {"no original, beat list, no stored edit", std::nullopt, listed, false, true, {true, std::nullopt}},
        {"no original, beat list, stored edit", std::nullopt, listed, true, true, {false, listed}},
        {"no original, constant", std::nullopt, constantB, false, true, {false, constantB.normalized()}},
        {"back at a constant original, source known", constantA, constantA, false, true, {true, std::nullopt}},
        {"back at a constant original, source unknown", constantA, constantA, false, false,
         {true, constantA.normalized()}},
        {"back at a listed original", listed, listed, false, false, {true, std::nullopt}},
        {"away from the original, beat list", constantA, listed, false, true, {false, listed}},
        {"away from the original, constant", constantA, constantB, false, true, {false, constantB.normalized()}},
    };
    for (const Case& c : cases) {
        GridEditRecord r;
        r.original = c.original;
        EXPECT_EQ(r.settle(c.grid, c.hadEdit, c.sourceKnown), c.want) << c.name;
    }
}

TEST(MetronomeFollow, OneDeckSoundsAtATime) {
    MetronomeFollow f;
    std::vector<int> levels{0, 0, 0, 0};
    f.set(2, 2, levels);
    EXPECT_EQ(f.following, 2);
    f.set(1, 1, levels);  // a deck turned on takes the metronome over
    EXPECT_EQ(f.following, 1);
    EXPECT_EQ((std::vector<int>{f.engineLevel(1, levels), f.engineLevel(2, levels), f.engineLevel(3, levels)}),
              (std::vector<int>{1, 0, 0}));
    f.set(2, 3, levels);  // already on while deck 1 is followed: its level changes, deck 1 stays followed
    EXPECT_EQ(levels, (std::vector<int>{1, 3, 0, 0}));
    EXPECT_EQ(f.following, 1);
    f.set(1, 9, levels);
    EXPECT_EQ(levels[0], 3);
    f.set(5, 1, levels);  // outside the decks
    EXPECT_EQ(levels, (std::vector<int>{3, 3, 0, 0}));
    f.set(2, 0, levels);  // off turns every deck off
    EXPECT_EQ(levels, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(f.following);
    EXPECT_EQ(f.engineLevel(1, levels), 0);
}

}  // namespace
}  // namespace grid_edit_record_test
}  // namespace sorvane
