#include "analysis/deck_display_math.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace sorvane {
namespace deck_display_math_test {
namespace {

using M = DeckDisplayMath;
using Mode = M::BeatCountMode;
using BC = M::BeatCount;

// 120 BPM, downbeat at 1.0 s: a beat every 0.5 s, a bar every 2 s.
std::optional<BC> count(Mode mode, double position, std::vector<double> cues = {}) {
    return M::beatCount(mode, position, 120, 1.0, cues);
}

TEST(DeckDisplayMath, BeatCounterTable) {
    struct Case { Mode mode; double position; std::vector<double> cues; std::optional<BC> want; };
    const Case cases[] = {
        {Mode::currentPosition, 1.0, {}, BC{"1.1", true}},
        {Mode::currentPosition, 0.5, {}, BC{"0.4", true}},
        {Mode::currentPosition, 1.5 - 1e-9, {}, BC{"1.2", true}},  // a hair before the beat counts it
        {Mode::currentPosition, 3.0 + 1.0, {}, BC{"2.3", true}},
        {Mode::nextMemoryCueBeats, 1.0, {1.0005}, std::nullopt},
        {Mode::nextMemoryCueBeats, 1.0, {0.5, 1.002}, BC{"0", false}},
        {Mode::nextMemoryCueBeats, 1.0, {9.0, 30.0}, BC{"16", false}},
        {Mode::nextMemoryCueBars, 1.0, {3.5}, BC{"1.1", true}},
        {Mode::nextMemoryCueBars, 2.0, {3.0}, BC{"0.2", true}},
        {Mode::nextMemoryCueBars, 1.0, {1.3}, BC{"0.0", true}},
        {Mode::nextMemoryCueBars, 1.0, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(count(c.mode, c.position, c.cues), c.want);
    }
    for (double bpm : {0.0, -120.0, double(NAN)}) EXPECT_FALSE(M::beatCount(Mode::currentPosition, 1, bpm, 0, {}));
    EXPECT_FALSE(M::beatCount(Mode::currentPosition, 1, 120, INFINITY, {}));
    EXPECT_FALSE(M::beatCount(Mode::currentPosition, NAN, 120, 0, {}));
    // Huge but finite positions do not overflow the counts.
    EXPECT_TRUE(M::beatCount(Mode::nextMemoryCueBars, -1e300, 999, 1e300, {1e300}));
}

TEST(DeckDisplayMath, GeneralFormUsesTheGivenBeatMap) {
    auto whole = [](double t) { return int64_t(std::floor(t)); };  // one beat per second
    auto barBeat = [](double t) {
        int64_t b = int64_t(std::floor(t));
        return std::pair<int64_t, int64_t>{b / 4, b % 4};
    };
    EXPECT_EQ(M::beatCount(Mode::currentPosition, 6.0, {}, whole, barBeat), (BC{"2.3", true}));
    EXPECT_EQ(M::beatCount(Mode::nextMemoryCueBeats, 6.0, {11.0}, whole, barBeat), (BC{"5", false}));
}

TEST(DeckDisplayMath, PlatterAndHotCueCountdown) {
    EXPECT_DOUBLE_EQ(M::platterAngle(-0.5, 2), 270);
    EXPECT_EQ(M::platterAngle(1, 0), 0);
    EXPECT_EQ(M::platterAngle(NAN, 2), 0);
    auto near = M::hotCueCountdown(2, {4, 6}, 1.8, 2);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->slot, 0);
    EXPECT_NEAR(near->laps, 2.0 / 1.8, 1e-12);
    EXPECT_FALSE(M::hotCueCountdown(2, {4, 6}, 1.8, 1));
    auto skipsEmpty = M::hotCueCountdown(2, {NAN, 1, 3, 3}, 1.0, 2);
    ASSERT_TRUE(skipsEmpty);
    EXPECT_EQ(skipsEmpty->slot, 2);  // equal distances keep the earlier slot
    EXPECT_FALSE(M::hotCueCountdown(2, {}, 1.8, 2));
}

TEST(DeckDisplayMath, ZoomSpansAndModeText) {
    EXPECT_EQ(M::zoomSecondsFor(-3, M::ZoomLayout::horizontal), 1);
    EXPECT_EQ(M::zoomSecondsFor(99, M::ZoomLayout::vertical2), 6);
    EXPECT_EQ(M::zoomSecondsFor(4, M::ZoomLayout::vertical4), 4);
    EXPECT_EQ(M::mixPointLinkZoomSecondsFor(3), 84);
    EXPECT_EQ(M::mixPointLinkZoomSecondsFor(12), 1800);
    EXPECT_EQ(M::parseBeatCountMode("nextMemoryCueBars"), Mode::nextMemoryCueBars);
    EXPECT_FALSE(M::parseBeatCountMode("bars"));
}

}  // namespace
}  // namespace deck_display_math_test
}  // namespace sorvane
