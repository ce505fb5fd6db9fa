#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/app/format.h"
#include "control/decks/hot_cue_colors.h"
#include "model/app/display_choices.h"
#include "platform/defaults.h"

namespace format_test {
namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

using namespace sorvane;

TEST(DeckFormats, ClockWithAndWithoutTenths) {
    struct Case {
        double seconds;
        const char* plain;
        const char* tenths;
    };
    const Case cases[] = {
        {65.38, "1:05", "01:05.3"},  {59.96, "0:59", "00:59.9"},   {6000, "100:00", "100:00.0"},
        {3725, "62:05", "62:05.0"},  {-4, "0:00", "00:00.0"},      {0.99999, "0:00", "00:00.9"},
        {kNaN, "--:--", "--:--"},     {kInf, "--:--", "--:--"},      {-kInf, "--:--", "--:--"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format::clock(c.seconds, false).toStdString(), c.plain) << c.seconds;
        EXPECT_EQ(Format::clock(c.seconds, true).toStdString(), c.tenths) << c.seconds;
    }
    // Huge times saturate instead of converting out of range.
    EXPECT_FALSE(Format::clock(1e300, true).isEmpty());
    EXPECT_FALSE(Format::clock(1e300, false).contains(QLatin1Char('-')));
}

TEST(DeckFormats, MillisecondTimesRoundAndCarry) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{83.4567, "01:23.457"}, {59.9996, "01:00.000"}, {0, "00:00.000"}, {-1, "00:00.000"},
                          {0.0005, "00:00.001"},  {kNaN, "--:--.---"},      {kInf, "--:--.---"}};
    for (const Case& c : cases) EXPECT_EQ(Format::clockMs(c.seconds).toStdString(), c.text) << c.seconds;
    EXPECT_FALSE(Format::clockMs(1e300).contains(QLatin1Char('-')));
}

TEST(DeckFormats, BeatLengths) {
    struct Case {
        double beats;
        QString text;
    };
    const QString dash(QChar(0x2014));
    const Case cases[] = {{2.345, "2.35"}, {1, "1"},       {1.5, "1.5"},   {32, "32"},     {0.5, "1/2"},
                          {0.3, "1/3"},    {0.75, "1/1"},  {0.03125, "1/32"}, {0, dash},   {-1, dash},
                          {kNaN, dash},     {kInf, dash}};
    for (const Case& c : cases) EXPECT_EQ(Format::beats(c.beats), c.text) << c.beats;
    EXPECT_FALSE(Format::beats(1e-300).isEmpty());
}

TEST(HotCueColorSchemes, SlotsLoopsAndRawValues) {
    const CueColor colorful0 = hotCueSchemeColor(HotCueColorScheme::colorful, 0);
    EXPECT_EQ(colorful0, (CueColor{255, 55, 111}));
    // Slots 8…15 repeat the first eight; only the low four bits of a slot count.
    EXPECT_EQ(hotCueSchemeColor(HotCueColorScheme::colorful, 8), colorful0);
    EXPECT_EQ(hotCueSchemeColor(HotCueColorScheme::colorful, 16), colorful0);
    EXPECT_EQ(hotCueSchemeColor(HotCueColorScheme::kpl, 3), (CueColor{40, 226, 20}));
    EXPECT_EQ(hotCueSchemeColor(HotCueColorScheme::kpl, 9), (CueColor{165, 225, 22}));
    EXPECT_EQ(hotCueSchemeColor(HotCueColorScheme::cold2, 6), (CueColor{130, 114, 255}));
    for (HotCueColorScheme s : allHotCueColorSchemes) EXPECT_EQ(hotCueSchemeLoopColor(s), (CueColor{255, 140, 0}));
    EXPECT_EQ(hotCueColorScheme(0), std::nullopt);
    EXPECT_EQ(hotCueColorScheme(5), std::nullopt);
    EXPECT_EQ(label(*hotCueColorScheme(2)), "COLD1");
}

TEST(HotCueColorSchemes, ChoiceSurvivesARestart) {
    auto store = Defaults::inMemory();
    Defaults& defaults = *store;
    {
        DisplayChoices choices(defaults);
        EXPECT_EQ(choices.hotCueColor(), HotCueColorScheme::colorful);
        choices.setHotCueColor(HotCueColorScheme::cold2);
    }
    EXPECT_EQ(DisplayChoices(defaults).hotCueColor(), HotCueColorScheme::cold2);
    // An unknown stored number keeps the default.
    defaults.set("displayChoices11b", DefaultsDictionary{{"hotCueColor", int64_t(9)}});
    EXPECT_EQ(DisplayChoices(defaults).hotCueColor(), HotCueColorScheme::colorful);
}

}  // namespace format_test
