#include "analysis/grid_state.h"
#include "platform/json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace sorvane {
namespace grid_state_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Beats 10, 10.5, 11, 11.6, 12.2 numbered 3, 4, 1, 2, 3; downbeat at 11 (index 2).
GridState dynamicExample(std::optional<std::vector<int64_t>> numbers = std::vector<int64_t>{3, 4, 1, 2, 3},
                         double firstDownbeat = 11) {
    return GridState(120, 10, firstDownbeat, std::vector<double>{10, 10.5, 11, 11.6, 12.2}, numbers);
}

TEST(GridState, ConstructorKeepsListsOnlyFromTwoBeats) {
    GridState one(120, 0, 0, std::vector<double>{1.0}, std::vector<int64_t>{1});
    EXPECT_FALSE(one.isDynamic());
    EXPECT_FALSE(one.beatNumbers.has_value());
    GridState two(120, 0, 0, std::vector<double>{1.0, 1.5});
    EXPECT_TRUE(two.isDynamic());
    EXPECT_FALSE(two.beatNumbers.has_value());
}

TEST(GridState, ValidityAndEquality) {
    EXPECT_TRUE(GridState(20, 0, 0).isValid());
    EXPECT_TRUE(GridState(999, 0, 0).isValid());
    EXPECT_FALSE(GridState(1000, 0, 0).isValid());
    EXPECT_FALSE(GridState(kNaN, 0, 0).isValid());
    EXPECT_FALSE(GridState(120, kInf, 0).isValid());
    EXPECT_EQ(GridState(120, 0.3, 1.8), GridState(120, 0.3, 1.8));
    EXPECT_NE(GridState(kNaN, 0.3, 1.8), GridState(kNaN, 0.3, 1.8));
    EXPECT_NE(GridState(120, 0, 0, std::vector<double>{1, 2}), GridState(120, 0, 0));
}

TEST(GridState, NormalizedExamples) {
    struct Case { double bpm, firstBeat, firstDownbeat, wantBeat, wantDownbeat; };
    const Case cases[] = {
        {120, 10.3, 11.8, 0.3, 1.8},
        {120, -0.04, -0.04, -0.04, -0.04},
        {120, -0.06, -0.06, 0.44, 0.44 + 1.5},  // earliest downbeat at or after −0.05 on the new beats
        {120, 0.3, 7.799, 0.3, 1.8},
        {120, 0.3, -0.2, 0.3, 1.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstDownbeat);
        GridState n = GridState(c.bpm, c.firstBeat, c.firstDownbeat).normalized();
        EXPECT_NEAR(n.firstBeat, c.wantBeat, 1e-9);
        EXPECT_NEAR(n.firstDownbeat, c.wantDownbeat, 1e-9);
        EXPECT_EQ(n.bpm, c.bpm);
    }
    GridState fast(1000, 3, 3);
    EXPECT_EQ(fast.normalized(), fast);
    EXPECT_TRUE(fast.beatsIn(0, 10).empty());
    // A valid dynamic grid comes back constant.
    EXPECT_FALSE(dynamicExample().normalized().isDynamic());
}

TEST(GridState, DynamicExampleQueries) {
    GridState g = dynamicExample();
    EXPECT_EQ(g.downbeatIndex(), 2);
    EXPECT_NEAR(g.time(0), 11, 1e-12);
    EXPECT_NEAR(g.time(1.5), 11.9, 1e-12);
    EXPECT_NEAR(g.time(3), 12.8, 1e-12);
    EXPECT_NEAR(g.time(-3), 9.5, 1e-12);
    EXPECT_NEAR(g.beatsFromDownbeatAt(9.5), -3, 1e-12);
    EXPECT_EQ(g.beatsFromDownbeatOfBar(1), 4);
    EXPECT_NEAR(g.barStart(1), 13.4, 1e-9);
    EXPECT_EQ(g.barAt(12.5), 0);
    EXPECT_EQ(g.barAt(13.4), 1);
    EXPECT_EQ(g.barAt(10.4), -1);
    // Bars beyond the list are four beats long, and bar and bar start agree.
    for (int64_t bar = -3; bar <= 5; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(g.barAt(g.barStart(bar)), bar);
    }
    EXPECT_EQ(g.beatsFromDownbeatOfBar(2'000'000), g.beatsFromDownbeatOfBar(1'000'000));
}

TEST(GridState, DynamicNumbering) {
    // Without numbers the beat nearest the first downbeat is the downbeat.
    GridState plain = dynamicExample(std::nullopt, 10.9);
    EXPECT_EQ(plain.downbeatIndex(), 2);
    EXPECT_EQ(plain.storedBeatNumbers(), (std::vector<int64_t>{3, 4, 1, 2, 3}));
    // Numbers of another count are ignored.
    GridState wrongCount = dynamicExample(std::vector<int64_t>{1, 2}, 10.9);
    EXPECT_EQ(wrongCount.storedBeatNumbers(), (std::vector<int64_t>{3, 4, 1, 2, 3}));
    // Entries outside 1…4 count on from the previous valid one.
    GridState odd = dynamicExample(std::vector<int64_t>{3, 0, 1, 7, 3});
    EXPECT_EQ(odd.storedBeatNumbers(), (std::vector<int64_t>{3, 4, 1, 2, 3}));
    GridState leadingOdd = dynamicExample(std::vector<int64_t>{9, 9, 9, 9, 9});
    EXPECT_EQ(leadingOdd.storedBeatNumbers(), (std::vector<int64_t>{1, 2, 3, 4, 1}));
    // The bar questions number the beats the same way.
    for (const GridState* g : {&plain, &odd, &leadingOdd}) {
        for (int64_t bar = -2; bar <= 4; ++bar) EXPECT_EQ(g->barAt(g->barStart(bar)), bar);
    }
    EXPECT_NEAR(odd.barStart(1), 13.4, 1e-9);
    EXPECT_NEAR(leadingOdd.barStart(1), 12.2, 1e-9);
}

TEST(GridState, BarBoundaries) {
    GridState constant(120, 0, 2);
    EXPECT_EQ(constant.barAt(2 - 1e-9), -1);
    EXPECT_EQ(constant.barAt(2), 0);
    GridState g = dynamicExample();
    // A millionth of a beat before the stored bar start at 11 already counts as bar 0.
    EXPECT_EQ(g.barAt(11 - 0.5 * 0.0000005), 0);
    EXPECT_EQ(g.barAt(11 - 0.5 * 0.01), -1);
}

TEST(GridState, ConstantIndexHelpers) {
    GridState g(120, 0.1, 0.6);  // downbeat is beat index 1
    EXPECT_EQ(g.nearestBeatIndex(0.36), 1);
    EXPECT_EQ(GridState(120, 0, 0).nearestBeatIndex(0.25), 1);  // halves away from zero
    EXPECT_EQ(GridState(120, 0, 0).nearestBeatIndex(-0.25), -1);
    EXPECT_DOUBLE_EQ(g.beatTime(4), 2.1);
    EXPECT_TRUE(g.isBarStart(1));
    EXPECT_TRUE(g.isBarStart(-3));
    EXPECT_FALSE(g.isBarStart(0));
    auto marks = g.beatsIn(0.1, 2.1);
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_FALSE(marks[0].bar);
    EXPECT_TRUE(marks[1].bar);
    EXPECT_TRUE(marks[1].time == 0.6);
    EXPECT_EQ(g.beatsIn(0, 1e9).size(), 100'000u);
    EXPECT_TRUE(g.beatsIn(kNaN, 10).empty());
}

TEST(GridState, JsonRoundTripAndStrictReading) {
    GridState g = dynamicExample();
    auto back = GridState::fromJson(g.toJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, g);
    EXPECT_FALSE(g.toJson().contains("nothing"));
    Json constant = GridState(128, 0.2, 0.7).toJson();
    EXPECT_FALSE(constant.contains("beats"));
    EXPECT_FALSE(constant.contains("beatNumbers"));
    // Reading keeps a one-beat list as read, ignores unknown keys and accepts whole doubles.
    auto oneBeat = GridState::fromJson(Json::parse(
        R"({"bpm":120,"firstBeat":0,"firstDownbeat":0,"beats":[3.0],"beatNumbers":[1.0],"x":1})"));
    ASSERT_TRUE(oneBeat.ok());
    EXPECT_EQ(oneBeat->beats, std::vector<double>{3.0});
    EXPECT_EQ(oneBeat->beatNumbers, std::vector<int64_t>{1});
    for (const char* bad : {R"({"firstBeat":0,"firstDownbeat":0})",
                            R"({"bpm":"120","firstBeat":0,"firstDownbeat":0})",
                            R"({"bpm":120,"firstBeat":0,"firstDownbeat":0,"beats":[1,"2"]})",
                            R"({"bpm":120,"firstBeat":0,"firstDownbeat":0,"beatNumbers":[1.5]})",
                            R"([1,2,3])"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(GridState::fromJson(Json::parse(bad)).ok());
    }
}

// Grids read from damaged files: every query answers without crashing.
TEST(GridState, DamagedDynamicGridsStaySafe) {
    std::vector<GridState> grids;
    for (const char* text : {R"({"bpm":120,"firstBeat":0,"firstDownbeat":0,"beats":[]})",
                             R"({"bpm":120,"firstBeat":0,"firstDownbeat":0,"beats":[5.0],"beatNumbers":[1]})",
                             R"({"bpm":0,"firstBeat":0,"firstDownbeat":0,"beats":[1,1,1,1]})"}) {
        auto g = GridState::fromJson(Json::parse(text));
        ASSERT_TRUE(g.ok());
        grids.push_back(*g);
    }
    GridState nan(kNaN, kNaN, kNaN, std::vector<double>{kNaN, 1, kInf, 2},
                  std::vector<int64_t>{INT64_MAX, INT64_MIN, 1, 0});
    grids.push_back(nan);
    for (const auto& g : grids) {
        for (double t : {-1e300, -1.0, 0.0, 1.0, 1.5, 1e300, kNaN, kInf, -kInf}) {
            (void)g.time(t);
            (void)g.beatsFromDownbeatAt(t);
            int64_t bar = g.barAt(t);
            EXPECT_LE(std::llabs(bar), 2'000'000'000);
            (void)g.nearestBeatIndex(t);
            (void)g.beatsIn(t, t + 4);
        }
        for (int64_t bar : {INT64_MIN, int64_t(-5), int64_t(0), int64_t(3), INT64_MAX}) {
            (void)g.beatsFromDownbeatOfBar(bar);
            (void)g.barStart(bar);
            (void)g.isBarStart(bar);
        }
        (void)g.normalized();
    }
    // Repeated times give a finite position rather than 0/0.
    EXPECT_TRUE(std::isfinite(grids[2].beatsFromDownbeatAt(1.0)));
}

}  // namespace
}  // namespace grid_state_test
}  // namespace sorvane
