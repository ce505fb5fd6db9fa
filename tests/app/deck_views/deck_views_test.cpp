#include <gtest/gtest.h>

#include <QPushButton>

#include "app/deck_views/deck_load_buttons.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "app/deck_views/vertical_waveform.h"
#include "app/app_harness.h"

namespace deck_views_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

TEST(DeckLoadButtonsView, FormFollowsTheDecksLoadingMayUse) {
    LayoutCheck::setEnabledForTesting(true);
    ProbeRegistry::shared().clear();
    ShellHarness s;
    s.show();
    std::vector<int> pressed;
    DeckLoadButtons buttons(s.model(), [&](int d) { pressed.push_back(d); });
    EXPECT_FALSE(buttons.compact());
    auto labels = [&] {
        std::vector<std::string> out;
        for (QPushButton* b : buttons.buttons()) out.push_back(b->text().toStdString());
        return out;
    };
    EXPECT_EQ(labels(), (std::vector<std::string>{L("library.loadTo", {std::string("1")}),
                                                  L("library.loadTo", {std::string("2")})}));
    EXPECT_EQ(ProbeRegistry::shared().text("browserLoad2"), QStringLiteral("2"));

    s.model().layout().setLayout(DeckLayout::fourHorizontal);
    buttons.refresh();
    EXPECT_TRUE(buttons.compact());
    EXPECT_EQ(labels(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(buttons.buttons()[2]->toolTip().toStdString(), L("library.loadTo", {std::string("3")}));
    buttons.buttons()[3]->click();
    EXPECT_EQ(pressed, (std::vector<int>{4}));

    // Browse follows the browse deck count.
    s.model().layout().setLayout(DeckLayout::twoVertical);
    s.model().layout().setLayout(DeckLayout::browse);
    buttons.refresh();
    EXPECT_FALSE(buttons.compact());
    EXPECT_EQ(buttons.buttons().size(), 2u);
    LayoutCheck::setEnabledForTesting(std::nullopt);
    ProbeRegistry::shared().clear();
}

TEST(VerticalWaveformView, SpanBadgeAndBeatCount) {
    ShellHarness s;
    s.show();
    s.model().setDeckZoom({4, 4, 4, 4});  // 8 s horizontally
    EXPECT_DOUBLE_EQ(VerticalWaveform(s.model(), 1, 2).span(), 2.0);
    EXPECT_DOUBLE_EQ(VerticalWaveform(s.model(), 1, 4).span(), 4.0);
    EXPECT_EQ(VerticalWaveform(s.model(), 3, 4).badgeColour(), Theme::deck()[2]);
    EXPECT_EQ(VerticalWaveform(s.model(), 7, 4).badgeColour(), Theme::muted());
    // Nothing loaded: no beat count; a deck beyond the feed draws without failing.
    EXPECT_FALSE(VerticalWaveform(s.model(), 1, 2).beatCountText());
    VerticalWaveform beyond(s.model(), 9, 4);
    beyond.resize(60, 200);
    EXPECT_FALSE(beyond.grab().isNull());

    DeckSnapshot loaded;
    loaded.loaded = true;
    loaded.duration = 30;
    loaded.position = 4.5;
    loaded.gridBPM = 120;
    s.h.engine->snapshots[1] = loaded;
    s.model().refresh();
    const auto text = VerticalWaveform(s.model(), 1, 2).beatCountText();
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->isEmpty());
}

}  // namespace
}  // namespace deck_views_test
