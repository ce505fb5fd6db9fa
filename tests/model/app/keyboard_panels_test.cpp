#include <gtest/gtest.h>

#include "control/keyboard/keyboard_deck_panel.h"
#include "model/decks/deck_panel_requests.h"
#include "model/model_harness.h"

namespace keyboard_panels_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

TEST(KeyboardSequenceMode, SwitchingOneModeOnSwitchesTheOtherOff) {
    Harness h;
    AppModel& m = h.start();
    EXPECT_TRUE(m.keyboardSequenceMode("SequenceMuteMode"));
    EXPECT_TRUE(m.wave4().muteMode());
    EXPECT_TRUE(m.keyboardSequenceMode("SequenceEraseMode"));
    EXPECT_TRUE(m.wave4().eraseMode());
    EXPECT_FALSE(m.wave4().muteMode());
    EXPECT_TRUE(m.keyboardSequenceMode("SequenceEraseMode"));
    EXPECT_FALSE(m.wave4().eraseMode());
    EXPECT_FALSE(m.keyboardSequenceMode("FaderUpSmall"));
}

TEST(KeyboardDeckPanel, ClosesTheGridPanelAndAsksForTheMemoryListOnce) {
    Harness h;
    AppModel& m = h.start();
    auto& requests = DeckPanelRequests21AI::shared();
    std::vector<int> memoryPosts, bpmPosts;
    QObject::connect(&requests, &DeckPanelRequests21AI::memoryPage, &m, [&](int d) { memoryPosts.push_back(d); });
    QObject::connect(&requests, &DeckPanelRequests21AI::bpmField, &m, [&](int d) { bpmPosts.push_back(d); });

    m.gridEdit().setShown(1, true);
    EXPECT_TRUE(m.keyboardDeckPanel21AI("ShowMemoryCuePanel", 2, true));
    EXPECT_FALSE(m.gridEdit().decks()[1].shown);
    EXPECT_EQ(memoryPosts, (std::vector<int>{2}));
    // The pads panel that shows next takes the request once.
    EXPECT_TRUE(requests.takeMemoryPage(2));
    EXPECT_FALSE(requests.takeMemoryPage(2));

    // EnterBpm reaches only an open grid panel; key-up, no deck and odd decks are still handled.
    EXPECT_TRUE(m.keyboardDeckPanel21AI("EnterBpm", 3, true));
    EXPECT_TRUE(bpmPosts.empty());
    m.gridEdit().setShown(2, true);
    EXPECT_TRUE(m.keyboardDeckPanel21AI("EnterBpm", 3, true));
    EXPECT_EQ(bpmPosts, (std::vector<int>{3}));
    EXPECT_TRUE(m.keyboardDeckPanel21AI("ShowPadPanel", 3, false));
    EXPECT_TRUE(m.gridEdit().decks()[2].shown);
    EXPECT_TRUE(m.keyboardDeckPanel21AI("ShowPadPanel", std::nullopt, true));
    EXPECT_TRUE(m.keyboardDeckPanel21AI("ShowPadPanel", 9, true));
    EXPECT_TRUE(m.keyboardDeckPanel21AI("ShowPadPanel", 3, true));
    EXPECT_FALSE(m.gridEdit().decks()[2].shown);
    EXPECT_EQ(memoryPosts.size(), 1u);
    // The grid panel's own key belongs to the controller desk.
    EXPECT_FALSE(m.keyboardDeckPanel21AI("ShowGridPanel", 1, true));
    EXPECT_EQ(KeyboardDeckPanel21AI::outcome("ShowGridPanel", 1, true),
              (KeyboardDeckPanel21AI::Outcome{true, std::nullopt}));
    EXPECT_TRUE(requests.pendingMemoryPage().empty());
}

}  // namespace
}  // namespace keyboard_panels_test
