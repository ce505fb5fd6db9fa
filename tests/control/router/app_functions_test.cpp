#include <gtest/gtest.h>

#include <cmath>

#include "control/router/app_functions.h"

namespace app_functions_test {
namespace {

using sorvane::AppFunctions::steppedTempo;

TEST(SteppedTempo, StepSizeFollowsTheRangeAndStopsAtTheEnds) {
    struct Case {
        double position, range;
        int steps;
        double want;
    };
    const std::vector<Case> cases = {
        {0, 0.06, 1, 0.0002 / 0.06},  {0, 0.04, -1, -0.0002 / 0.04}, {0, 0.1, 1, 0.0004 / 0.1},
        {0, 0.999, 2, 0.0008 / 0.999}, {0, 1, 1, 0.005},              {0.5, 2, -4, 0.5 - 0.02 / 2},
        {1, 0.06, 1, 1},               {-1, 0.06, -1, -1},            {0.9999, 1, 1, 1},
        // An unusable range counts as 0.1 with the middle step; a position not finite as 0.
        {0, 0, 1, 0.004},              {0, -0.5, 1, 0.004},           {0, NAN, 1, 0.004},
        {0, INFINITY, 1, 0.004},       {NAN, 0.1, 1, 0.004},          {INFINITY, 0.1, -1, -0.004},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(steppedTempo(c.position, c.range, c.steps), c.want, 1e-12) << c.position << " " << c.range;
}

}  // namespace
}  // namespace app_functions_test
