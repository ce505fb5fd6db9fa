#include <gtest/gtest.h>

#include "control/desks/search_range_desk.h"

namespace sorvane {
namespace search_range_desk_test {

TEST(SearchRangeDesk, SizesStayWithin0To128AndStepByDoubling) {
    SearchRangeDesk d;
    d.set(500, 2);
    EXPECT_EQ(d.range(2), 128);
    d.set(-3, 2);
    EXPECT_EQ(d.range(2), 0);
    d.set(8, 0);  // no such deck
    EXPECT_EQ(d.range(5), 0);
    for (auto [from, up, want] : std::vector<std::tuple<int, bool, int>>{
             {64, true, 128}, {100, true, 128}, {0, true, 0}, {1, false, 0}, {5, false, 2}}) {
        d.set(from, 1);
        d.step(up, 1);
        EXPECT_EQ(d.range(1), want) << from << (up ? " up" : " down");
    }
}

}  // namespace search_range_desk_test
}  // namespace sorvane
