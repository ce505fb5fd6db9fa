#include <gtest/gtest.h>

#include "model/app/layout_state.h"
#include "platform/defaults.h"

namespace layout_state_test {
namespace {

using namespace sorvane;
using Decks = std::vector<int>;

TEST(LayoutState, StartsFromTheStoredSettingsAndFallsBackQuietly) {
    struct Case {
        const char* name;
        std::optional<DefaultsValue> layout, count, pads;
        DeckLayout wantLayout;
        int wantCount;
        bool wantPads;
    };
    const Case cases[] = {
        {"nothing stored", {}, {}, {}, DeckLayout::twoHorizontal, 2, true},
        {"unknown layout, count 3", DefaultsValue("sideways"), DefaultsValue(3), {}, DeckLayout::twoHorizontal, 2, true},
        {"four vertical, no count", DefaultsValue("fourVertical"), {}, DefaultsValue(false), DeckLayout::fourVertical, 2,
         false},
        {"browse with four", DefaultsValue("browse"), DefaultsValue(4), DefaultsValue("yes"), DeckLayout::browse, 4, true},
    };
    for (const Case& c : cases) {
        auto d = Defaults::inMemory();
        if (c.layout) d->set("deckLayout", *c.layout);
        if (c.count) d->set("browseDeckCount", *c.count);
        if (c.pads) d->set("padsAndPlatterShown", *c.pads);
        LayoutState s(*d);
        EXPECT_EQ(s.layout(), c.wantLayout) << c.name;
        EXPECT_EQ(s.browseDeckCount(), c.wantCount) << c.name;
        EXPECT_EQ(s.padsShown(), c.wantPads) << c.name;
        // Creation rewrites nothing.
        EXPECT_EQ(d->object("deckLayout"), c.layout) << c.name;
    }
}

TEST(LayoutState, BrowseShowsAsManyDecksAsTheLastTwoOrFourDeckLayout) {
    auto d = Defaults::inMemory();
    LayoutState s(*d);
    EXPECT_EQ(s.shownDecks(), (Decks{1, 2}));
    s.setLayout(DeckLayout::fourHorizontal);
    EXPECT_EQ(d->intValue("browseDeckCount"), 4);
    EXPECT_EQ(s.shownDecks(), (Decks{1, 2, 3, 4}));
    s.setLayout(DeckLayout::browse);
    EXPECT_EQ(s.shownDecks(), (Decks{1, 2, 3, 4}));
    s.setLayout(DeckLayout::twoVertical);
    s.setLayout(DeckLayout::browse);
    EXPECT_EQ(s.shownDecks(), (Decks{1, 2}));
    EXPECT_EQ(d->stringValue("deckLayout"), "browse");

    // Assigning the layout in force rewrites the layout key only.
    int changes = 0;
    QObject::connect(&s, &LayoutState::changed, [&] { ++changes; });
    d->remove("deckLayout");
    s.setLayout(DeckLayout::browse);
    EXPECT_EQ(d->stringValue("deckLayout"), "browse");
    EXPECT_EQ(s.browseDeckCount(), 2);
    EXPECT_EQ(changes, 1);
}

TEST(LayoutState, ToggleBrowseReturnsToTheLayoutItLeft) {
    auto d = Defaults::inMemory();
    LayoutState s(*d);
    s.setLayout(DeckLayout::fourVertical);
    s.toggleBrowse();
    EXPECT_EQ(s.layout(), DeckLayout::browse);
    EXPECT_EQ(s.shownDecks(), (Decks{1, 2, 3, 4}));
    s.toggleBrowse();
    EXPECT_EQ(s.layout(), DeckLayout::fourVertical);

    // Browse chosen directly keeps what the toggle remembered: two decks horizontal after a start.
    LayoutState fresh(*d);
    fresh.setLayout(DeckLayout::browse);
    fresh.toggleBrowse();
    EXPECT_EQ(fresh.layout(), DeckLayout::twoHorizontal);
}

TEST(LayoutState, PadsSettingIsStoredAndOnlyHorizontalLayoutsCount) {
    auto d = Defaults::inMemory();
    LayoutState s(*d);
    s.setPadsShown(false);
    EXPECT_EQ(d->boolValue("padsAndPlatterShown"), false);
    EXPECT_FALSE(LayoutState(*d).padsShown());
    for (DeckLayout l : kDeckLayouts)
        EXPECT_EQ(isHorizontal(l), l == DeckLayout::twoHorizontal || l == DeckLayout::fourHorizontal);
    for (DeckLayout l : kDeckLayouts) EXPECT_EQ(deckLayoutFromRaw(rawValue(l)), l);
    EXPECT_EQ(displayNameKey(DeckLayout::fourVertical), "layout.fourVertical");
}

}  // namespace
}  // namespace layout_state_test
