#include <gtest/gtest.h>

#include <limits>

#include "analysis/musical_key.h"
#include "app/shell/swatch.h"
#include "app/shell/theme.h"
#include "model/decks/deck_display.h"

using namespace sorvane;

namespace deck_colours_test {
namespace {
QColor cueQ(int r, int g, int b) { return Theme::color(CueColor{r, g, b}); }

// Restores the process-wide scheme for the next test.
struct SchemeGuard {
    HotCueColorScheme saved = Theme::hotCueScheme();
    ~SchemeGuard() { Theme::setHotCueScheme(saved); }
};
}  // namespace

TEST(DeckColours, HotCueColourDecidedInOrder) {
    SchemeGuard guard;
    Theme::setHotCueScheme(HotCueColorScheme::colorful);
    DeckDisplay d;
    // No snapshot: the scheme's slot colour.
    EXPECT_EQ(Theme::hotCue(0, d), cueQ(255, 55, 111));
    DeckSnapshot s;
    s.hotCues.fill(-1);
    s.hotLoopEnds.fill(-1);
    s.hotCues[1] = 10;
    s.hotLoopEnds[1] = 12;  // a loop
    s.hotCues[2] = 10;
    s.hotLoopEnds[2] = 8;  // end before start: no loop
    d.snapshot = s;
    EXPECT_EQ(Theme::hotCue(1, d), cueQ(255, 140, 0));
    EXPECT_EQ(Theme::hotCue(2, d), cueQ(125, 193, 61));
    // Out-of-range slots never read past the snapshot's arrays.
    EXPECT_EQ(Theme::hotCue(40, d), Theme::color(hotCueSchemeColor(HotCueColorScheme::colorful, 40)));
    // The deck's own colour wins over everything.
    d.hotCueColors[1] = CueColor{1, 2, 3};
    EXPECT_EQ(Theme::hotCue(1, d), cueQ(1, 2, 3));
    // The scheme follows the choice.
    Theme::setHotCueScheme(HotCueColorScheme::kpl);
    EXPECT_EQ(Theme::hotCue(0, d), cueQ(40, 226, 20));
}

TEST(DeckColours, MemoryCueByMillisecondKey) {
    DeckDisplay d;
    d.memoryColors[12346] = CueColor{10, 20, 30};
    EXPECT_EQ(Theme::memoryCue(12.3455, d), cueQ(10, 20, 30));  // rounds to 12346 ms
    EXPECT_EQ(Theme::memoryCue(12.344, d), Theme::red());
    EXPECT_EQ(Theme::memoryCue(std::numeric_limits<double>::quiet_NaN(), d), Theme::red());
}

TEST(DeckColours, KeyChipHueAndSaturation) {
    const QColor b12 = Theme::camelot(*MusicalKey::parse("12B"));
    EXPECT_NEAR(b12.hsvHueF(), 11.0 / 12.0, 1e-3);
    EXPECT_NEAR(b12.hsvSaturationF(), 0.5, 1e-3);
    const QColor a1 = Theme::camelot(*MusicalKey::parse("1A"));
    EXPECT_NEAR(a1.hsvHueF(), 0.0, 1e-3);
    EXPECT_NEAR(a1.hsvSaturationF(), 0.7, 1e-3);
    EXPECT_NEAR(Theme::camelot(*MusicalKey::parse("4A")).hsvHueF(), 3.0 / 12.0, 1e-3);
}

TEST(DeckColours, SwatchIsARoundTwelvePointImageKeptPerColour) {
    const QImage a = Swatch::image(CueColor{255, 0, 0});
    EXPECT_EQ(a.size(), QSize(12, 12));
    EXPECT_EQ(a.pixelColor(6, 6), QColor(255, 0, 0));
    EXPECT_EQ(a.pixelColor(0, 0).alpha(), 0);  // outside the circle
    EXPECT_EQ(Swatch::image(CueColor{255, 0, 0}).cacheKey(), a.cacheKey());
}

}  // namespace deck_colours_test
