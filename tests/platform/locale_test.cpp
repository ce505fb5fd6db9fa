#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/defaults.h"
#include "platform/json.h"
#include "platform/strings.h"
#include "support/synth.h"

namespace locale_test {

using namespace sorvane;

namespace {
// A C++ locale that writes 1.234,5, as a German system would.
class CommaDecimal : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Puts the process in a comma-decimal locale for one test and back to "C" after.
class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
                cLocale_ = true;
                break;
            }
        }
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));  // unnamed: C locale kept
    }
    ~CommaLocale() {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
    bool cLocale() const { return cLocale_; }

private:
    bool cLocale_ = false;
};
}  // namespace

// Files and texts keep "0.5" whatever the user's locale: a "0,5" in a store would not read back.
TEST(Locale, NumbersKeepThePointUnderACommaLocale) {
    test::TempDir dir;
    CommaLocale locale;
    std::ostringstream probe;
    probe << 0.5;
    ASSERT_EQ(probe.str(), "0,5");  // the locale is in effect

    EXPECT_EQ(writeJson(Json{{"x", 0.5}, {"y", 1234567.25}, {"z", 1e-7}}).value(), R"({"x":0.5,"y":1234567.25,"z":1e-07})");
    EXPECT_EQ(writeJson(Json{{"x", 0.5}}, {.pretty = true}).value(), "{\n  \"x\" : 0.5\n}");
    auto parsed = parseJson("[0.5,1234567.25,1e-7]").value();
    EXPECT_EQ(parsed[0].get<double>(), 0.5);
    EXPECT_EQ(parsed[1].get<double>(), 1234567.25);
    EXPECT_EQ(parsed[2].get<double>(), 1e-7);
    EXPECT_EQ(formatFixedRoundTrip(1700000000.25), "1700000000.25");
    EXPECT_EQ(parseDouble("0.5"), 0.5);
    EXPECT_EQ(parseDouble("0,5"), std::nullopt);
    EXPECT_EQ(unixFromIso8601("2024-03-05T23:30:00.5Z"), 1709681400.5);
    EXPECT_EQ(formatString("%.1f|%@|%g|%e|%d|%5.2f", {0.5, 0.25, 1.5, 0.5, int64_t(1234567), 2.5}),
              "0.5|0.25|1.5|5.000000e-01|1234567| 2.50");

    {
        Defaults d(dir / "s.json");
        d.set("gain", 0.5);
        d.set("text", "1.5");
    }
    EXPECT_NE(readFile(dir / "s.json").value().find("0.5"), std::string::npos);
    Defaults back(dir / "s.json");
    EXPECT_EQ(back.doubleValue("gain"), 0.5);
    EXPECT_EQ(back.doubleForKey("text"), 1.5);
    EXPECT_EQ(back.stringForKey("gain"), "0.5");

    if (!locale.cLocale()) GTEST_SKIP() << "no comma-decimal C locale installed: only the C++ locale was checked";
}

}  // namespace locale_test
