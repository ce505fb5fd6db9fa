#include "analysis/tap_tempo.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace sorvane {
namespace tap_tempo_test {
namespace {

using R = TapCount::Result;

TEST(TapTempo, TapSequences) {
    struct Case {
        std::vector<double> taps;
        std::vector<R> results;
    };
    const Case cases[] = {
        {{0, 500, 1000}, {R::first(), R::taken(120), R::taken(120)}},
        {{0, 100}, {R::first(), R::reset()}},
        {{0, 1500}, {R::first(), R::taken(40)}},
        {{0, 1501}, {R::first(), R::first()}},
        {{0, 500, 2100}, {R::first(), R::taken(120), R::first()}},
        {{0, 500, 1100}, {R::first(), R::taken(120), R::reset()}},
        {{0, 500, 1100, 1600}, {R::first(), R::taken(120), R::reset(), R::first()}},
        {{0, NAN, 10}, {R::first(), R::reset(), R::first()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taps.back());
        TapCount counter;
        for (size_t i = 0; i < c.taps.size(); ++i) EXPECT_EQ(counter.tap(c.taps[i]), c.results[i]) << "tap " << i;
    }
}

TEST(TapTempo, AverageUsesTheRawInterval) {
    TapCount c;
    c.tap(0);
    c.tap(500);
    R third = c.tap(1080);  // 580 ms is exactly 1.16 × 500
    ASSERT_EQ(third.kind, R::Kind::taken);
    EXPECT_NEAR(*third.bpm, 60000.0 / 540, 1e-9);
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(c.deadline, 1080 + 810);
    EXPECT_NEAR(*c.bpm(), 111.11, 0.01);
    c.reset();
    EXPECT_FALSE(c.bpm());
    EXPECT_FALSE(c.deadline);
    EXPECT_EQ(c.last, 1080);
}

TEST(TapTempo, GridBPMCutsToTwoDecimals) {
    EXPECT_DOUBLE_EQ(TapCount::gridBPM(127.999), 127.99);
    EXPECT_DOUBLE_EQ(TapCount::gridBPM(120.0), 120.0);
    EXPECT_DOUBLE_EQ(TapCount::gridBPM(0.29), 0.29);
}

}  // namespace
}  // namespace tap_tempo_test
}  // namespace sorvane
