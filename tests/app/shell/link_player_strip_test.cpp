// The PLAYER LINK strip under the browser: shown only while the link is joined, its boxes in the
// stored order, and a drop of one box on another moving them.
#include <gtest/gtest.h>

#include "app/shell/content_view.h"
#include "app/shell/link_player_strip.h"
#include "app/app_harness.h"

namespace link_player_strip_test {

using namespace sorvane;
using namespace sorvane::test;

namespace {

LinkServiceStatus joined() {
    LinkServiceStatus s;
    s.joined = true;
    s.ownID = 5;
    s.players = {{1, 1}, {2, 1}, {33, 3}};
    s.status[1] = LinkPlayerStatus{3, 1, 0x30, 7, 2};
    return s;
}

std::vector<int64_t> shownWidgets(const LinkPlayerStrip& strip) {
    std::vector<int64_t> out;
    for (const auto& b : strip.boxes()) out.push_back(b.first.widget());
    return out;
}

}  // namespace

TEST(LinkPlayerStripView, ShowsTheJoinedLinkAndMovesABoxOnADrop) {
    ShellHarness s;
    s.show();
    LinkPlayerStrip& strip = *s.window().content()->linkStrip();
    EXPECT_FALSE(strip.isVisible());  // no link runs: no band, no room

    s.model().playerLink().setStatus(joined());
    s.settle();
    ASSERT_TRUE(strip.isVisible());
    EXPECT_EQ(strip.height(), 68);
    EXPECT_EQ(shownWidgets(strip), (std::vector<int64_t>{325, 331, 326}));
    EXPECT_EQ(strip.boxes()[0].second.width(), 230);
    EXPECT_EQ(strip.boxes()[1].second.width(), 149);
    // The row is centred in the band.
    const int left = strip.boxes().front().second.left(), right = strip.width() - strip.boxes().back().second.right() - 1;
    EXPECT_LE(std::abs(left - right), 1);

    // Player 2 dropped on player 1: they change places, and the order is kept.
    const QPoint onFirst = strip.boxes()[0].second.center();
    EXPECT_FALSE(strip.dropText(QStringLiteral("sorvane.linkWidget:x2"), onFirst));
    EXPECT_FALSE(strip.dropText(QStringLiteral("sorvane.linkWidget:325"), onFirst));  // onto itself
    EXPECT_TRUE(strip.dropText(QStringLiteral("sorvane.linkWidget:326"), onFirst));
    EXPECT_EQ(shownWidgets(strip), (std::vector<int64_t>{326, 331, 325}));
    EXPECT_EQ(s.h.defaults().intValue("link.strip.WidgetLinkPlayer2"), 0);
    EXPECT_EQ(s.h.defaults().intValue("link.strip.WidgetLinkPlayer1"), 1);

    // The EXPORT screen has no room for it here, and a link that is not joined shows nothing.
    s.h.modes.setMode(AppMode::exportMode);
    s.settle();
    EXPECT_FALSE(strip.isVisible());
    s.h.modes.setMode(AppMode::performance);
    LinkServiceStatus notJoined = joined();
    notJoined.joined = false;
    s.model().playerLink().setStatus(notJoined);
    s.settle();
    EXPECT_FALSE(strip.isVisible());
}

}  // namespace link_player_strip_test
