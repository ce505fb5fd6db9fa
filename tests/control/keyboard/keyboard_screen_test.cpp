#include <gtest/gtest.h>

#include <vector>

#include "control/keyboard/keyboard_screen.h"
#include "control/decks/pad_performer.h"

namespace sorvane {
namespace keyboard_screen_test {
namespace {

using E = KeyboardScreen::Entry;
using K = E::Kind;

TEST(KeyboardScreenTest, TablesByPageAndScale) {
    EXPECT_EQ(KeyboardScreen::entry(1, 0, 0), E::shift(12));
    EXPECT_EQ(KeyboardScreen::entry(1, 1, 0), (E{K::blank, 0}));
    EXPECT_EQ(KeyboardScreen::entry(2, 4, 0), E::shift(0));
    EXPECT_EQ(KeyboardScreen::entry(3, 4, 0), E::shift(-8));
    EXPECT_EQ(KeyboardScreen::entry(5, 0, 0), (E{K::keySync, 0}));
    EXPECT_EQ(KeyboardScreen::entry(5, 5, 0), (E{K::semitoneDown, 0}));
    EXPECT_EQ(KeyboardScreen::entry(9, 7, 0), E::shift(-12));  // page clamped to 5
    EXPECT_EQ(KeyboardScreen::entry(0, 0, 0), E::shift(12));   // and to 1
    EXPECT_FALSE(KeyboardScreen::entry(1, 8, 0));
    EXPECT_FALSE(KeyboardScreen::entry(1, -1, 0));
    // The straight layout: four blanks, -12...+12, three blanks, the key actions and four shifts.
    EXPECT_EQ(KeyboardScreen::entry(1, 3, 1), (E{K::blank, 0}));
    EXPECT_EQ(KeyboardScreen::entry(1, 4, 1), E::shift(-12));
    EXPECT_EQ(KeyboardScreen::entry(3, 4, 1), E::shift(4));
    EXPECT_EQ(KeyboardScreen::entry(4, 4, 1), E::shift(12));
    EXPECT_EQ(KeyboardScreen::entry(4, 5, 1), (E{K::blank, 0}));
    EXPECT_EQ(KeyboardScreen::entry(5, 0, 1), (E{K::keySync, 0}));
    EXPECT_EQ(KeyboardScreen::entry(5, 7, 1), E::shift(12));
}

struct Sent {
    std::vector<EngineCommand> commands;
    PadPerformer::Send send() {
        return [this](const EngineCommand& c) { commands.push_back(c); };
    }
};

TEST(PadPerformerTest, PagesAndChosenCues) {
    Sent sent;
    PadPerformer p(sent.send());
    EXPECT_EQ(p.keyboardPageNow(1), 2);
    p.setKeyboardScale(1);
    EXPECT_EQ(p.keyboardPageNow(1), 3);
    p.keyboardPageStep(1, 1);  // no chosen cue: the page stays
    EXPECT_EQ(p.keyboardPageNow(1), 3);
    p.chooseKeyboardCue(1, 0);
    for (int i = 0; i < 4; ++i) p.keyboardPageStep(1, 1);
    EXPECT_EQ(p.keyboardPageNow(1), 5);
    for (int i = 0; i < 6; ++i) p.keyboardPageStep(-1, 1);
    EXPECT_EQ(p.keyboardPageNow(1), 1);
    p.keyboardPageStep(1, 9);  // no such deck
    EXPECT_EQ(p.keyboardPageNow(9), 3);

    EXPECT_FALSE(p.keyboardCue(2));
    p.chooseKeyboardCue(2, 3);
    EXPECT_EQ(p.keyboardCue(2), 3);
    p.modeChanged(2, "HotCue", "BeatLoop");
    EXPECT_EQ(p.keyboardCue(2), 3);
    p.modeChanged(2, "Keyboard", "Keyboard");  // entering again forgets the cue
    EXPECT_FALSE(p.keyboardCue(2));
}

TEST(PadPerformerTest, KeyPadPlaysTheChosenCueAtItsShift) {
    Sent sent;
    PadPerformer p(sent.send());
    p.keyboardScreen(0, 1, 1, true);  // choosing: nothing
    EXPECT_TRUE(sent.commands.empty());
    p.chooseKeyboardCue(1, 2);
    p.keyboardScreen(0, 1, 1, true);  // page 1 pad 0: +12
    ASSERT_EQ(sent.commands.size(), 2u);
    EXPECT_EQ(sent.commands[0].kind, CommandKind::keyShift);
    EXPECT_EQ(sent.commands[0].p.deckInt.value, 12);
    EXPECT_EQ(sent.commands[1].kind, CommandKind::hotCue);
    EXPECT_EQ(sent.commands[1].p.deckSlot.slot, 2);
    EXPECT_TRUE(sent.commands[1].p.deckSlot.flag);
    p.keyboardScreen(0, 1, 1, false);
    ASSERT_EQ(sent.commands.size(), 3u);
    EXPECT_FALSE(sent.commands[2].p.deckSlot.flag);
    p.keyboardScreen(1, 1, 1, true);  // blank
    EXPECT_EQ(sent.commands.size(), 3u);
}

}  // namespace
}  // namespace keyboard_screen_test
}  // namespace sorvane
