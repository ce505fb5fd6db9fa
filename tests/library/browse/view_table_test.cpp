#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "library/browse/view_table.h"

namespace sorvane {
namespace view_table_test {
namespace {

// Grown far past its first size, and widened after entries are in, the table still finds every key
// with its first value, and finds nothing for keys never put in.
TEST(ViewTableTest, KeepsEveryKeyThroughGrowthAndReserve) {
    std::deque<std::string> keys;
    for (int i = 0; i < 5000; ++i) keys.push_back("/m/" + std::to_string(i) + ".mp3");
    ViewTable<size_t> table(3);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(table.insert(keys[i], i).second);
        if (i == 100) table.reserve(20000);
    }
    EXPECT_FALSE(table.insert(keys[7], 99).second);
    EXPECT_EQ(table.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t* v = table.find(keys[i]);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, i);
    }
    EXPECT_EQ(table.find("/m/5000.mp3"), nullptr);
    EXPECT_EQ(ViewTable<int>().find("x"), nullptr);

    ViewSet seen;
    EXPECT_TRUE(seen.insert("a").second);
    EXPECT_FALSE(seen.insert("a").second);
    EXPECT_TRUE(seen.insert("").second);
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace view_table_test
}  // namespace sorvane
