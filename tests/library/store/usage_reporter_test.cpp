// Usage counts: cleaned counter keys, amounts and the controllers of a period.
#include <gtest/gtest.h>

#include "library/store/usage_reporter.h"

namespace usage_reporter_test {

using namespace sorvane;

TEST(UsageCounts, KeysAreCleanedAndAmountsAdded) {
    const std::pair<const char*, const char*> keys[] = {
        {"cmd.PlayPause", "cmd.PlayPause"}, {"cmd.Dvs Abs/Rel", "cmd.Dvs_Abs_Rel"}, {"a:b-c_d", "a:b-c_d"},
        {"caf\xC3\xA9", "caf_"},  // one accented letter, one "_"
        {"e\xCC\x81x", "_x"},     // a letter with a combining accent is one character
    };
    for (const auto& [name, key] : keys) EXPECT_EQ(UsageReporter::clean(name), key) << name;
    EXPECT_EQ(UsageReporter::clean(std::string(80, 'x')).size(), 64u);

    UsageReporter r(false);
    r.count("cmd.A", 2);
    r.count("cmd.A", 3);
    r.count("cmd.B", 0);
    r.count("cmd.C", -1);
    r.controllerConnected("Halvorn KDC-FLX4");
    r.controllerConnected("Halvorn KDC-FLX4");
    EXPECT_EQ(r.counters(), (std::map<std::string, int64_t>{{"cmd.A", 5}, {"controller.connect", 2}}));
    EXPECT_EQ(r.controllers(), (std::set<std::string>{"Halvorn KDC-FLX4"}));

    UsageReporter off(true);
    off.count("cmd.A", 1);
    off.controllerConnected("X");
    EXPECT_TRUE(off.counters().empty());
    EXPECT_TRUE(off.controllers().empty());
}

}  // namespace usage_reporter_test
