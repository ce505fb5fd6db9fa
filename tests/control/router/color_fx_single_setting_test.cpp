// The single-mode colour effect presets: defaults from a mapping file or a profile, the user's
// presets, the selection per mode and unit, and the stored form.
#include <gtest/gtest.h>

#include <fstream>

#include "control/router/color_fx_single_setting.h"
#include "support/synth.h"

namespace sorvane {
namespace color_fx_single_setting_test {
namespace {

using C = ColorEffect;
using Effects = ColorFxSingleSetting::Effects;

std::string row(const std::string& name, const std::string& function, const std::string& comment) {
    return name + "," + function + ",Button,9010,,,,,,,,,,," + comment + "\n";
}

}  // namespace

TEST(ColorFxSingleSetting, DefaultsFromAMappingFileOrAProfile) {
    test::TempDir dir;
    const auto file = dir.path() / "KDC-RZ.midi.csv";
    std::ofstream(file) << row("CFX1On", "CFX1On", "CFX ON/OFF FILTER") << row("CFX3On", "CFX3On", "SPACE")
                        << row("CFX2On", "CFX2On+Shift", "JET") << row("CFX4On", "", "Nonsense")
                        << row("CFX4On", "", "D-ECHO") << row("CFX9On", "", "PITCH") << "CFX5On,short\n";
    EXPECT_EQ(ColorFxSingleSetting::defaultEffects(std::optional(file)), (Effects{C::filter, C::space, C::dubEcho}));
    EXPECT_EQ(ColorFxSingleSetting::defaultEffects(std::optional(dir.path() / "none.midi.csv")), Effects{C::filter});

    ControllerProfile p;
    for (auto [action, effect] : {std::pair<const char*, const char*>{"CFX2On", "Pitch"}, {"CFX1On", "Dub Echo"},
                                  {"CFX7On", "Jet"}, {"CFX3On", "Unknown"}}) {
        ControlBinding b;
        b.control = action;
        b.action = action;
        b.setOption("Effect", effect);
        p.inputs.push_back(b);
    }
    EXPECT_EQ(ColorFxSingleSetting::defaultEffects(&p), (Effects{C::dubEcho, C::pitch}));
    EXPECT_TRUE(ColorFxSingleSetting::defaultEffects(static_cast<const ControllerProfile*>(nullptr)).empty());

    // The file is found from the profile's source, else from the unit's name, never outside.
    EXPECT_EQ(ColorFxSingleSetting::definitionURL(std::string("crateline MidiMappings/KDC-RZ.midi.csv"), std::nullopt,
                                                  dir.path()),
              file);
    EXPECT_EQ(ColorFxSingleSetting::definitionURL(std::nullopt, std::string("KDC-RZ"), dir.path()), file);
    EXPECT_FALSE(ColorFxSingleSetting::definitionURL(std::string("crateline MidiMappings/../KDC-RZ.midi.csv"),
                                                     std::nullopt, dir.path() / "sub"));
}

TEST(ColorFxSingleSetting, UnitsPresetsAndSelections) {
    EXPECT_EQ(ColorFxSingleSetting::userKey(std::string("Halvorn DJ KDC-RZ")), "Halvorn DJ KDC-RZ");
    EXPECT_EQ(ColorFxSingleSetting::userKey(std::string("KDC-FLX4")), "");
    EXPECT_EQ(ColorFxSingleSetting::effect("CFX ON/OFF SPACE"), C::space);

    const Effects four{C::filter, C::jet, C::crush, C::noise};
    ColorFxSingleSetting s;
    s.legacy = C::pitch;
    s.user["U"] = {C::space, C::space, C::space};  // the wrong length: ignored
    EXPECT_EQ(s.userPreset("U", four), (Effects{C::pitch, C::jet, C::crush, C::noise}));
    s.user["One"] = {C::sweep};
    EXPECT_EQ(s.userPreset("One", {C::filter}), Effects{C::sweep});

    s.selected["0|U"] = 5;
    EXPECT_EQ(s.selectedButton("U", {C::filter, C::jet, C::crush}), 2);
    s.select(1, "U", four);
    s.mode = ColorFxSingleSetting::Mode::user;
    s.setUser(C::gateComp, 3, "U", four);
    s.select(3, "U", four);
    s.select(9, "U", four);  // out of range: ignored
    EXPECT_EQ(s.playing("U", four), C::gateComp);
    s.mode = ColorFxSingleSetting::Mode::defaultMode;
    EXPECT_EQ(s.playing("U", four), C::jet);  // each mode keeps its own selection

    // Stored and restored; malformed entries dropped one by one.
    EXPECT_EQ(ColorFxSingleSetting(s.persisted(), std::nullopt), s);
    const auto fresh = ColorFxSingleSetting().persisted();
    EXPECT_EQ(fresh, (DefaultsDictionary{{"mode", int64_t(0)},
                                         {"user", DefaultsDictionary{}},
                                         {"selected", DefaultsDictionary{}},
                                         {"legacy", int64_t(-1)}}));
    DefaultsDictionary stored = s.persisted();
    stored["selected"] = DefaultsDictionary{{"0|A", int64_t(9)}, {"0|B", int64_t(2)}};
    stored["user"] = DefaultsDictionary{{"A", DefaultsArray{int64_t(1), int64_t(12)}}, {"B", DefaultsArray{int64_t(8)}}};
    stored["legacy"] = int64_t(-1);
    const ColorFxSingleSetting back(stored, C::noise);
    EXPECT_EQ(back.selected, (std::map<std::string, int64_t>{{"0|B", 2}}));
    EXPECT_EQ(back.user, (std::map<std::string, Effects>{{"B", {C::gateComp}}}));
    EXPECT_EQ(back.legacy, C::noise);
}

}  // namespace color_fx_single_setting_test
}  // namespace sorvane
