// The player strip's boxes: which are shown in which order, their widths and looks, and how a
// drop of one box on another moves them.
#include <gtest/gtest.h>

#include "link/link_strip_layout.h"
#include "link/link_widget_line.h"

namespace link_strip_test {

using namespace sorvane;

namespace {

LinkServiceStatus members(std::initializer_list<LinkPeer> peers) {
    LinkServiceStatus s;
    s.joined = true;
    s.ownID = 5;
    s.players = peers;
    return s;
}

std::vector<int64_t> widgets(const std::vector<LinkStrip::Item>& items) {
    std::vector<int64_t> out;
    for (const auto& i : items) out.push_back(i.widget());
    return out;
}

const LinkWidgetLine kDefault = LinkWidgetLine::cratelineDefault();

}  // namespace

TEST(LinkStripBoxes, LineAndWidthsFollowTheMembers) {
    struct Case {
        const char* what;
        LinkServiceStatus status;
        std::vector<int64_t> line;
        std::vector<int> widths;
    } cases[] = {
        {"four players and a mixer", members({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {33, 3}}),
         {325, 326, 331, 327, 328}, {230, 230, 149, 230, 230}},
        {"four players alone", members({{1, 1}, {2, 1}, {3, 1}, {4, 1}}), {325, 326, 327, 328}, {272, 272, 272, 272}},
        {"six players and a mixer", members({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {33, 1}}),
         {325, 326, 327, 331, 328, 329, 330}, {176, 176, 176, 105, 176, 176, 176}},
        {"six players, a unit", members({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {33, 2}}),
         {325, 326, 327, 331, 328, 329, 330}, {164, 164, 164, 105, 164, 164, 164}},
        {"no box for number 7 or a non-player 2", members({{1, 1}, {7, 1}, {2, 3}}), {325}, {230}},
        {"the mixer alone", members({{33, 3}}), {331}, {149}},
        {"one player", members({{3, 1}, {33, 3}}), {327, 331}, {230, 149}},
    };
    for (const auto& c : cases) {
        const auto items = LinkStrip::line(c.status, kDefault);
        EXPECT_EQ(widgets(items), c.line) << c.what;
        std::vector<int> w;
        for (const auto& i : items) w.push_back(LinkStrip::width(i, c.status));
        EXPECT_EQ(w, c.widths) << c.what;
    }
    for (auto [width, gap] : {std::pair{1000.0, 0}, {1279.0, 0}, {1280.0, 0}, {1600.0, 25}, {1919.0, 49},
                              {2000.0, 50}})
        EXPECT_EQ(LinkStrip::gap(width), gap) << width;
}

TEST(LinkStripBoxes, PlayerLookComesFromItsStatus) {
    using St = LinkStrip::PlayerLook::State;
    using Sl = LinkStrip::PlayerLook::Slot;
    auto status = [](int play, int mode, int flags, uint32_t track = 0, uint8_t source = 0) {
        return LinkPlayerStatus{play, mode, flags, track, source};
    };
    struct Case {
        const char* what;
        std::optional<LinkPlayerStatus> status;
        LinkStrip::PlayerLook look;
    } cases[] = {
        {"no status", std::nullopt, {}},
        {"playing master synced", status(3, 1, 0x30), {St::playing, Sl::play, true, true, false}},
        {"flags 0x21", status(3, 1, 0x21), {St::playing, Sl::play, false, false, false}},
        {"paused", status(5, 0, 0x10), {St::paused, Sl::pause, false, true, false}},
        {"cued", status(6, 0, 0), {St::paused, Sl::cue, false, false, false}},
        {"ended", status(17, 0, 0), {St::paused, Sl::end, false, false, false}},
        {"midi", status(16, 0, 0), {St::neutral, Sl::midiHid, false, false, false}},
        {"other", status(9, 0, 0), {}},
        {"track from another player", status(3, 0, 0, 42, 2), {St::playing, Sl::play, false, false, true}},
        {"own track", status(3, 0, 0, 42, 5), {St::playing, Sl::play, false, false, false}},
        {"no track", status(3, 0, 0, 0, 2), {St::playing, Sl::play, false, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(LinkStrip::playerLook(c.status, 5), c.look) << c.what;

    LinkServiceStatus s = members({{33, 3}});
    EXPECT_FALSE(LinkStrip::mixerMaster(s));
    s.status[33] = status(0, 0, 0x30);
    EXPECT_TRUE(LinkStrip::mixerMaster(s));
    s.status[33] = status(0, 0, 0x21);
    EXPECT_FALSE(LinkStrip::mixerMaster(s));
}

TEST(LinkStripBoxes, PayloadsNameWidgets) {
    EXPECT_EQ(LinkStrip::payload(331), "sorvane.linkWidget:331");
    EXPECT_EQ(LinkStrip::widgetOf("sorvane.linkWidget:327"), 327);
    for (const char* bad : {"sorvane.linkWidget:abc", "sorvane.linkWidget:", "linkWidget:327", "",
                            "sorvane.linkWidget:99999999999999999999"})
        EXPECT_FALSE(LinkStrip::widgetOf(bad)) << bad;
}

TEST(LinkWidgetOrder, MovesExchangePlacesAndSaveWhatChanged) {
    const std::set<int> four{1, 2, 3, 4};
    LinkWidgetLine line = kDefault;
    std::vector<LinkWidgetLine::Saved> saved;
    auto save = [&](const LinkWidgetLine::Saved& s) { saved.push_back(s); };

    // The mixer dragged onto player 4 swaps their places.
    ASSERT_TRUE(line.changeWidgetPosition(331, 328, line.line(four, true), save));
    EXPECT_EQ(line.line(four, true), (std::vector<int64_t>{325, 326, 328, 327, 331}));
    EXPECT_FALSE(line.mixerAuto);
    EXPECT_EQ(saved, (std::vector<LinkWidgetLine::Saved>{{"WidgetMixerPosAuto", false},
                                                         {"WidgetLinkMixer", int64_t(4)},
                                                         {"WidgetLinkPlayer4", int64_t(2)},
                                                         {"WidgetLinkPlayer3", int64_t(3)}}));
    // Two players exchange their positions; the mixer stays where it is.
    saved.clear();
    ASSERT_TRUE(line.changeWidgetPosition(325, 326, line.line(four, true), save));
    EXPECT_EQ(line.line(four, true), (std::vector<int64_t>{326, 325, 328, 327, 331}));
    EXPECT_EQ(saved.size(), 2u);
    // A widget not shown moves nothing.
    saved.clear();
    const LinkWidgetLine before = line;
    EXPECT_FALSE(line.changeWidgetPosition(330, 325, line.line(four, true), save));
    EXPECT_EQ(line, before);
    EXPECT_TRUE(saved.empty());

    // The mixer next to a player takes the player's place, before or after it.
    LinkWidgetLine next = kDefault;
    ASSERT_TRUE(next.changeWidgetPosition(331, 327, next.line(four, true), [](const auto&) {}));
    EXPECT_EQ(next.line(four, true), (std::vector<int64_t>{325, 326, 327, 331, 328}));
    ASSERT_TRUE(next.changeWidgetPosition(325, 331, next.line(four, true), [](const auto&) {}));
    EXPECT_EQ(next.line(four, true), (std::vector<int64_t>{331, 326, 327, 325, 328}));

    // Automatic placement: the mixer stands in the middle of the players shown.
    EXPECT_EQ(kDefault.line({2}, true), (std::vector<int64_t>{326, 331}));
    EXPECT_EQ(kDefault.line({}, true), (std::vector<int64_t>{331}));
    EXPECT_EQ(kDefault.line({1, 2, 3}, true), (std::vector<int64_t>{325, 326, 331, 327}));
}

}  // namespace link_strip_test
