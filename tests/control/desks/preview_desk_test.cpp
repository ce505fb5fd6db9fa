// The preview desk's answers to presses, waveform clicks (with cue snapping) and artwork clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/desks/preview_desk.h"

namespace preview_desk_test {
namespace {

using sorvane::PreviewDesk;
namespace QuickPreview = sorvane::QuickPreview;
using Kind = PreviewDesk::Action::Kind;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(PreviewDeskClicks, WaveformClickStartsAtTheClickedTimeSnappedToANearCue) {
    struct Case {
        int x, width;
        double duration;
        std::vector<double> cues;
        bool showCues;
        Kind kind;
        double seconds;
    };
    // 100 s over 200 points: a cue at 49 s sits on point 98, one at 60 s on point 120.
    const std::vector<Case> cases = {
        {100, 200, 100, {}, true, Kind::start, 50},
        {100, 200, 100, {49}, true, Kind::start, 49},
        {100, 200, 100, {49}, false, Kind::start, 50},
        {100, 200, 100, {60}, true, Kind::start, 50},        // 20 points away: no snap
        {100, 200, 100, {60, 51, 48.9}, true, Kind::start, 48.9},  // two at 2 points: the earlier
        {113, 200, 100, {60}, true, Kind::start, 56.5},      // 7 points: too far
        {114, 200, 100, {60}, true, Kind::start, 60},        // 6 points: snaps
        {200, 200, 100, {}, true, Kind::stop, 0},            // at the end
        {250, 200, 100, {}, true, Kind::stop, 0},            // past it
        {10, 0, 100, {}, true, Kind::start, 0},              // no width
        {10, 200, 0, {}, true, Kind::stop, 0},               // no length
        {10, 200, nan, {}, true, Kind::stop, 0},
        {-5, 200, 100, {}, false, Kind::start, 0},           // left of the strip: from the start
    };
    for (const auto& c : cases) {
        PreviewDesk desk;
        const auto a = desk.clickWaveform("/m/a.wav", c.x, c.width, c.duration, c.cues, c.showCues);
        SCOPED_TRACE(testing::Message() << "x " << c.x << " width " << c.width << " duration " << c.duration);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_NEAR(a.seconds, c.seconds, 1e-9);
        EXPECT_EQ(desk.previewing().has_value(), c.kind == Kind::start);
    }
}

TEST(PreviewDeskClicks, FractionClickClampsAndAStopClearsTheDesk) {
    PreviewDesk desk;
    EXPECT_EQ(desk.clickWaveform("/m/a.wav", 0.25, 80.0).seconds, 20);
    EXPECT_EQ(desk.clickWaveform("/m/a.wav", 1.5, 80.0).seconds, 80);
    EXPECT_EQ(desk.clickWaveform("/m/a.wav", nan, 80.0).seconds, 0);
    EXPECT_EQ(desk.clickWaveform("/m/a.wav", 0.5, -1.0).seconds, 0);
    EXPECT_EQ(desk.previewing(), std::filesystem::path("/m/a.wav"));
    // A press on the previewed track stops it, a deck load stops what plays, `ended` clears.
    EXPECT_EQ(desk.toggle("/m/a.wav").kind, Kind::stop);
    EXPECT_FALSE(desk.deckLoaded());
    EXPECT_EQ(desk.toggle("/m/b.wav"), (PreviewDesk::Action{Kind::start, "/m/b.wav", 0}));
    desk.ended();
    EXPECT_FALSE(desk.previewing());
}

TEST(QuickPreviewClick, StartsSkipsOrStops) {
    using K = QuickPreview::Click::Kind;
    struct Case {
        bool playable, current;
        double position, duration;
        K kind;
        double to;
    };
    const std::vector<Case> cases = {
        {false, true, 10, 60, K::nothing, 0},    {true, false, 10, 60, K::startFromBeginning, 0},
        {true, true, 10, 60, K::skip, 40},       {true, true, 29.999, 60, K::skip, 59.999},
        {true, true, 30, 60, K::stop, 0},        {true, true, nan, 60, K::skip, 30},
        {true, true, 10, 0, K::stop, 0},         {true, true, 10, inf, K::stop, 0},
    };
    for (const auto& c : cases) {
        const auto click = QuickPreview::click(c.playable, c.current, c.position, c.duration);
        EXPECT_EQ(click.kind, c.kind) << c.position << " of " << c.duration;
        EXPECT_NEAR(click.toSeconds, c.to, 1e-9);
    }
}

}  // namespace
}  // namespace preview_desk_test
