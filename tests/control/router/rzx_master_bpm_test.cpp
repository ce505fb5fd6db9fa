// The master tempo message of the KDC-RZX display: known bytes, and sent only on a change.
#include <gtest/gtest.h>

#include "control/router/rzx_master_bpm.h"

namespace rzx_master_bpm_test {
namespace {

using namespace sorvane;

std::vector<uint8_t> withDigits(std::initializer_list<uint8_t> digits) {
    std::vector<uint8_t> b{0xF0, 0x00, 0x40, 0x05, 0x00, 0x00, 0x00, 0x14, 0x00, 0x20};
    b.insert(b.end(), digits);
    b.push_back(0xF7);
    return b;
}

TEST(RZXMasterBpm, TempoDigitsAreTheHexDigitsOfTheTempoTimesAHundred) {
    EXPECT_EQ(RZXMasterBpm::message(12800), withDigits({0, 0, 3, 2, 0, 0}));
    EXPECT_EQ(RZXMasterBpm::message(17450), withDigits({0, 0, 4, 4, 2, 0xA}));
    EXPECT_EQ(RZXMasterBpm::message(std::numeric_limits<float>::quiet_NaN()), withDigits({0, 0, 0, 0, 0, 0}));
}

TEST(RZXMasterBpm, SendsOnlyWhenTheShownTempoChanges) {
    RZXMasterBpm r;
    EXPECT_EQ(r.tick(128.0), withDigits({0, 0, 3, 2, 0, 0}));
    EXPECT_FALSE(r.tick(128.0));
    EXPECT_FALSE(r.tick(128.000004));  // the same tempo × 100 after the float conversion
    // No master deck: nothing, and the last tempo sent stays the one compared with.
    EXPECT_FALSE(r.tick(std::nullopt));
    EXPECT_FALSE(r.tick(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(r.tick(128.0));
    EXPECT_TRUE(r.tick(174.5));
    EXPECT_TRUE(r.tick(1e300));  // far out of range: held, still one finite message
}

}  // namespace
}  // namespace rzx_master_bpm_test
