#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"

namespace log_test {

TEST(Log, SinkReceivesCategoryAndMessage) {
    std::vector<std::string> seen;
    sorvane::log::setSinkForTesting(
        [](sorvane::log::Level, std::string_view c, std::string_view m, void* ctx) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(std::string(c) + ":" + std::string(m));
        },
        &seen);
    sorvane::log::error("library", "library store save failed: disk full");
    sorvane::log::setSinkForTesting(nullptr, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "library:library store save failed: disk full");
}

}  // namespace log_test
