#include <gtest/gtest.h>

#include "control/decks/key_display.h"

namespace key_display_test {
namespace {

using namespace sorvane;

TEST(KeyDisplayText, FormatAndTheLibrarysOwnText) {
    const MusicalKey aMinor(9, true);
    const DatabaseKey own{"8A", aMinor};
    KeyDisplay classic;
    EXPECT_EQ(classic.text(std::nullopt, own, false), "");
    EXPECT_EQ(classic.text(aMinor, std::nullopt, false), aMinor.name());
    KeyDisplay camelot{KeyDisplay::Format::alphanumeric, false};
    EXPECT_EQ(camelot.text(aMinor, own, false), "8A");
    KeyDisplay library{KeyDisplay::Format::classic, true};
    const DatabaseKey text{"A minor", aMinor};
    EXPECT_EQ(library.text(aMinor, text, false), "A minor");
    // Shifted, or naming another key: the key itself.
    EXPECT_EQ(library.text(aMinor, text, true), aMinor.name());
    EXPECT_EQ(library.text(MusicalKey(11, true), text, false), MusicalKey(11, true).name());
}

TEST(KeyDisplayText, DeckShift) {
    EXPECT_EQ(KeyDisplay::deckShiftText(3, false), "");
    EXPECT_EQ(KeyDisplay::deckShiftText(0, true), "\u00B10");
    EXPECT_EQ(KeyDisplay::deckShiftText(2, true), "+2");
    EXPECT_EQ(KeyDisplay::deckShiftText(-12, true), "-12");
    EXPECT_EQ(KeyDisplay::deckShiftText(13, true), "-");
    EXPECT_EQ(KeyDisplay::deckShiftText(-40, true), "-");
}

}  // namespace
}  // namespace key_display_test
