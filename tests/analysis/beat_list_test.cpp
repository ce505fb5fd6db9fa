#include "analysis/beat_list.h"

#include <cmath>

#include <gtest/gtest.h>

namespace sorvane {
namespace beat_list_test {
namespace {

GridBeats evenBeats(size_t count, double start, double step, int64_t firstNumber = 1) {
    GridBeats b;
    for (size_t i = 0; i < count; ++i) {
        b.times.push_back(start + step * double(i));
        b.numbers.push_back((firstNumber - 1 + int64_t(i)) % 4 + 1);
    }
    return b;
}

TEST(BeatList, TapTempoFits) {
    struct Case { std::vector<double> taps; std::optional<double> bpm; };
    const Case cases[] = {
        {{0, 0.5, 1.0, 1.5}, 120},
        {{0, 0.51, 1.0, 1.49}, 120.97},
        {{10.0, 10.47, 10.93, 11.41, 11.88}, 127.66},
        {{0, 3.2}, std::nullopt},
        {{0, 0.05}, std::nullopt},
        {{1.0}, std::nullopt},
        {{0, 0.5, NAN}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taps.size());
        auto fit = GridEdit::tapTempo(c.taps);
        ASSERT_EQ(fit.has_value(), c.bpm.has_value());
        if (fit) {
            EXPECT_NEAR(fit->bpm, *c.bpm, 1e-9);
            EXPECT_EQ(fit->first, c.taps.front());
            EXPECT_EQ(fit->last, c.taps.back());
        }
    }
}

TEST(BeatList, SteadyTapsKeepTheLastRun) {
    EXPECT_EQ(GridEdit::steadyTaps({0, 0.5, 1.0, 1.5, 2.4, 2.9}), (std::vector<double>{2.4, 2.9}));
    EXPECT_EQ(GridEdit::steadyTaps({0, 0.5, 1.0, 1.55}), (std::vector<double>{0, 0.5, 1.0, 1.55}));
    EXPECT_EQ(GridEdit::steadyTaps({0, 0.5, 4.0, 4.5, 5.0}), (std::vector<double>{4.0, 4.5, 5.0}));
    EXPECT_EQ(GridEdit::steadyTaps({7}), (std::vector<double>{7}));
}

TEST(BeatList, ConstantGridExpansion) {
    auto b = GridEdit::beats(GridState(120, 0, 0), 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->times.size(), 16u);
    EXPECT_EQ(b->numbers[0], 1);
    EXPECT_EQ(b->numbers[5], 2);
    // Normalized first, numbered from the downbeat, one beat past the first beat at or after t.
    auto late = GridEdit::beats(GridState(120, 10.3, 11.8), 20);
    ASSERT_TRUE(late);
    EXPECT_NEAR(late->times.front(), 0.3, 1e-9);
    EXPECT_EQ(late->numbers[3], 1);
    EXPECT_GE(late->times.back(), 20.0 + 0.5 - 1e-9);
    EXPECT_FALSE(GridEdit::beats(GridState(1000, 0, 0), 10));
    EXPECT_FALSE(GridEdit::beats(GridState(20, 0, 0), 3 * 300'000.0));
}

TEST(BeatList, DynamicGridExpansionRepairsNumbers) {
    GridState g(120, 0, 1.0, std::vector<double>{0, 0.5, 1.0, 1.5}, std::vector<int64_t>{2, 0, 9, 1});
    auto b = GridEdit::beats(g, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->numbers, (std::vector<int64_t>{2, 3, 4, 1}));
    GridState unnumbered(120, 0, 1.1, std::vector<double>{0, 0.5, 1.0, 1.5});
    EXPECT_EQ(GridEdit::beats(unnumbered, 0)->numbers, (std::vector<int64_t>{3, 4, 1, 2}));
    GridState oneBeat;
    oneBeat.beats = std::vector<double>{1.0};  // as read from a damaged file
    EXPECT_FALSE(GridEdit::beats(oneBeat, 0));
}

TEST(BeatList, CoveringExtendsBothWays) {
    GridBeats b{{0, 0.5, 1.0}, {1, 2, 3}};
    auto forward = GridEdit::covering(b, 2.2);
    EXPECT_EQ(forward.times, (std::vector<double>{0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}));
    EXPECT_EQ(forward.numbers, (std::vector<int64_t>{1, 2, 3, 4, 1, 2, 3}));
    auto backward = GridEdit::covering(b, -1.2);
    EXPECT_EQ(backward.times, (std::vector<double>{-2.0, -1.5, -1.0, -0.5, 0, 0.5, 1.0}));
    EXPECT_EQ(backward.numbers, (std::vector<int64_t>{1, 2, 3, 4, 1, 2, 3}));
    EXPECT_EQ(GridEdit::covering(b, 1.2), b);
    EXPECT_EQ(GridEdit::covering(b, 1e12).times.size(), GridEdit::maxBeats);
}

TEST(BeatList, RespacedFromAnIndex) {
    GridBeats b{{0, 0.5, 1.0, 1.5}, {1, 2, 3, 4}};
    auto r = GridEdit::respaced(b, 2, 1.0, 0.25, 2.0);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->times.size(), 16u);
    EXPECT_EQ(r->times[0], 0);
    EXPECT_EQ(r->times[1], 0.5);
    EXPECT_DOUBLE_EQ(r->times[2], 1.0);
    EXPECT_DOUBLE_EQ(r->times.back(), 4.25);
    EXPECT_EQ(std::vector<int64_t>(r->numbers.begin() + 2, r->numbers.begin() + 7),
              (std::vector<int64_t>{3, 4, 1, 2, 3}));
    EXPECT_FALSE(GridEdit::respaced(b, 2, 1.0, 3.01, 2.0));
    EXPECT_FALSE(GridEdit::respaced(b, 2, 1.0, 0.06, 2.0));
    EXPECT_FALSE(GridEdit::respaced(b, 2, NAN, 0.5, 2.0));
    EXPECT_FALSE(GridEdit::respaced(b, 4, 1.0, 0.5, 2.0));
}

TEST(BeatList, ListToGrid) {
    // Eight intervals of 0.5 s and eight of 0.4 s: the tie goes to the smaller key, 120 BPM.
    GridBeats mixed = evenBeats(9, 0, 0.5);
    for (int i = 1; i <= 8; ++i) {
        mixed.times.push_back(4.0 + 0.4 * i);
        mixed.numbers.push_back((mixed.numbers.back()) % 4 + 1);
    }
    auto g = GridEdit::grid(mixed);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->bpm, 120);
    EXPECT_TRUE(g->isDynamic());
    auto third = GridEdit::grid(evenBeats(16, 2.0, 0.5, 3));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->firstBeat, 2.0);
    EXPECT_EQ(third->firstDownbeat, 3.0);
    EXPECT_EQ(third->beatNumbers->at(2), 1);

    GridBeats tooShort = evenBeats(15, 0, 0.5);
    GridBeats repeated = evenBeats(16, 0, 0.5);
    repeated.times[5] = repeated.times[4];
    GridBeats badNumber = evenBeats(16, 0, 0.5);
    badNumber.numbers[3] = 5;
    GridBeats nonFinite = evenBeats(16, 0, 0.5);
    nonFinite.times[15] = INFINITY;
    for (const auto* bad : {&tooShort, &repeated, &badNumber, &nonFinite}) EXPECT_FALSE(GridEdit::grid(*bad));
}

TEST(BeatList, NearestGapAndSliding) {
    const std::vector<double> t{0, 0.5, 1.0, 1.5};
    EXPECT_EQ(GridEdit::nearestBeat(t, -3), 0u);
    EXPECT_EQ(GridEdit::nearestBeat(t, 0.75), 1u);  // tie: the earlier
    EXPECT_EQ(GridEdit::nearestBeat(t, 0.76), 2u);
    EXPECT_EQ(GridEdit::nearestBeat(t, 9), 3u);
    EXPECT_DOUBLE_EQ(GridEdit::localGap({0, 0.5, 1.1}, 0), 0.5);
    EXPECT_DOUBLE_EQ(GridEdit::localGap({0, 0.5, 1.1}, 2), 0.6);
    // A line exactly on a beat wins over the position; a line just off falls back to the position.
    EXPECT_EQ(GridEdit::firstSliding(t, 1.3, 0.5), 1u);
    EXPECT_EQ(GridEdit::firstSliding(t, 1.0004, 0.5001), 2u);
    EXPECT_EQ(GridEdit::firstSliding(t, 1.0006, std::nullopt), 3u);
    EXPECT_FALSE(GridEdit::firstSliding(t, 2.0, std::nullopt));
    EXPECT_FALSE(GridEdit::firstSliding({}, 0, 0.0));
}

}  // namespace
}  // namespace beat_list_test
}  // namespace sorvane
