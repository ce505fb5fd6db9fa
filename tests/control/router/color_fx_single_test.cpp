// The single-mode colour effect buttons: which units have their own, the user's presets per unit,
// the selection per mode and unit, and the stored form read back with its bad entries dropped.
#include <gtest/gtest.h>

#include "control/router/color_fx_single_setting.h"

namespace sorvane {
namespace color_fx_single_test {
namespace {

using E = ColorEffect;

TEST(ColorFxSingle, UnitsWithTheirOwnButtons) {
    struct Case {
        std::optional<std::string> name;
        bool own;
    };
    for (const Case& c : {Case{"KDC-RZX", true}, Case{"  halvorn dj kdc-flx10\t", true}, Case{"Halvorn KXP-RR", true},
                          Case{"KDC-900", false}, Case{"", false}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(c.name.value_or("none"));
        EXPECT_EQ(ColorFxSingleSetting::hasOwnCfxButtons(c.name), c.own);
        EXPECT_EQ(ColorFxSingleSetting::userKey(c.name), c.own ? *c.name : std::string());
    }
}

TEST(ColorFxSingle, ButtonsSelectionAndUserPresets) {
    const std::vector<E> defaults{E::space, E::dubEcho, E::space, E::filter};
    ColorFxSingleSetting s;
    EXPECT_EQ(s.playing("KDC-RZ", defaults), E::space);
    s.select(2, "KDC-RZ", defaults);
    s.select(9, "KDC-RZ", defaults);  // outside the buttons: ignored
    EXPECT_EQ(s.selectedButton("KDC-RZ", defaults), 2);
    // The user mode keeps its own selection and preset, starting from the defaults.
    s.mode = ColorFxSingleSetting::Mode::user;
    EXPECT_EQ(s.selectedButton("KDC-RZ", defaults), 0);
    s.setUser(E::gateComp, 1, "KDC-RZ", defaults);
    EXPECT_EQ(s.buttons("KDC-RZ", defaults), (std::vector<E>{E::space, E::gateComp, E::space, E::filter}));
    // No buttons at all: FILTER plays; a legacy effect leads a fresh user preset.
    EXPECT_EQ(s.playing("", {}), E::filter);
    s.legacy = E::noise;
    EXPECT_EQ(s.userPreset("", {E::filter}), std::vector<E>{E::noise});

    const auto stored = s.persisted();
    EXPECT_EQ(ColorFxSingleSetting(std::optional<DefaultsDictionary>(stored), std::nullopt), s);
}

TEST(ColorFxSingle, StoredFormDropsWhatItCannotRead) {
    const DefaultsDictionary stored{
        {"mode", int64_t(2)},
        {"user", DefaultsDictionary{{"A", DefaultsArray{int64_t(1), int64_t(9)}}, {"B", DefaultsArray{}},
                                    {"C", DefaultsArray{int64_t(4), int64_t(0)}}}},
        {"selected", DefaultsDictionary{{"0|C", int64_t(8)}, {"1|C", int64_t(7)}}},
        {"legacy", int64_t(-1)},
    };
    const ColorFxSingleSetting s(std::optional<DefaultsDictionary>(stored), E::jet);
    EXPECT_EQ(s.mode, ColorFxSingleSetting::Mode::defaultMode);
    EXPECT_EQ(s.user.size(), 1u);
    EXPECT_EQ(s.user.at("C"), (std::vector<E>{E::pitch, E::filter}));
    EXPECT_EQ(s.selected, (std::map<std::string, int64_t>{{"1|C", 7}}));
    EXPECT_EQ(s.legacy, E::jet);
}

}  // namespace
}  // namespace color_fx_single_test
}  // namespace sorvane
