// The keyboard's lighting commands and the stored form of the lighting settings.
#include <gtest/gtest.h>

#include "lighting/lighting_keyboard.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "support/synth.h"

namespace lighting_keyboard_test {

using namespace sorvane;
using namespace sorvane::test;

namespace {
using O = LightingSettings::StrobeOverride;

LightingSettings after(std::initializer_list<int> commands, LightingSettings s = {}) {
    for (int c : commands) EXPECT_TRUE(LightingKeyboard::perform(c, s)) << std::hex << c;
    return s;
}

}  // namespace


TEST(LightingKeyboard, CommandsChangeTheSettingsTheyName) {
    struct Case {
        const char* what;
        std::initializer_list<int> commands;
        std::function<bool(const LightingSettings&)> holds;
    } cases[] = {
        {"mood high", {0xCA00}, [](const auto& s) { return s.mood == LightingMood::high; }},
        {"mood toggles off", {0xCA01, 0xCA01}, [](const auto& s) { return !s.mood; }},
        {"bank subtle", {0xCA06}, [](const auto& s) { return s.bank == LightingBank::subtle; }},
        {"bank switches directly", {0xCA03, 0xCA0A}, [](const auto& s) { return s.bank == LightingBank::club2; }},
        {"bank toggles off", {0xCA06, 0xCA06}, [](const auto& s) { return !s.bank; }},
        {"red", {0xCA0B}, [](const auto& s) { return s.colourChoice == LightingColour::red && s.colour == RGB{1, 0, 0}; }},
        {"red twice clears", {0xCA0B, 0xCA0B}, [](const auto& s) { return !s.colourChoice && !s.colour; }},
        {"green after red", {0xCA0B, 0xCA0C}, [](const auto& s) { return s.colour == RGB{0, 1, 0}; }},
        {"cyan", {0xCA10}, [](const auto& s) { return s.colour == RGB{0, 1, 1}; }},
        {"user colour default", {0xCA26}, [](const auto& s) { return s.colour == RGB{1, 191.0 / 255.0, 0}; }},
        {"blackout", {0xCA12}, [](const auto& s) { return s.blackout; }},
        {"strobe fast", {0xCA13}, [](const auto& s) { return s.strobe == O::fast; }},
        {"strobe fast twice is auto", {0xCA13, 0xCA13}, [](const auto& s) { return s.strobe == O::autoStrobe; }},
        {"strobe off", {0xCA16}, [](const auto& s) { return s.strobe == O::off; }},
        {"auto strobe", {0xCA15, 0xCA2D}, [](const auto& s) { return s.strobe == O::autoStrobe; }},
        {"deck 2", {0xCA18}, [](const auto& s) { return s.target.deck == 2; }},
        {"deck 3", {0xCA1A}, [](const auto& s) { return s.target.deck == 3; }},
        {"deck 4 then auto", {0xCA1B, 0xCA19}, [](const auto& s) { return !s.target.deck; }},
        {"interlude 2", {0xCA12, 0xCA1D},
         [](const auto& s) { return s.ambient && s.ambientScene == 2 && !s.blackout; }},
        {"interlude 2 again stops", {0xCA1D, 0xCA1D}, [](const auto& s) { return !s.ambient; }},
        {"interlude 5 then 2", {0xCA20, 0xCA1D}, [](const auto& s) { return s.ambient && s.ambientScene == 2; }},
        {"ambient off", {0xCA1C, 0xCA22}, [](const auto& s) { return !s.ambient; }},
        {"direct 1 and 3", {0xCA23, 0xCA25}, [](const auto& s) { return s.directOn == std::set<int64_t>{1, 3}; }},
        {"direct 4 is after the user colour", {0xCA27},
         [](const auto& s) { return s.directOn == std::set<int64_t>{4} && !s.colour; }},
        {"direct 9 toggles", {0xCA2C, 0xCA2C}, [](const auto& s) { return s.directOn.empty(); }},
        {"auto colour", {0xCA0D, 0xCA2E}, [](const auto& s) { return !s.colour && !s.colourChoice; }},
        {"auto mood", {0xCA02, 0xCA2F}, [](const auto& s) { return !s.mood; }},
        {"auto bank", {0xCA07, 0xCA30}, [](const auto& s) { return !s.bank; }},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.holds(after(c.commands))) << c.what;

    LightingSettings custom;
    custom.userColour = RGB{0.2, 0.4, 0.6};
    EXPECT_EQ(after({0xCA26}, custom).colour, (RGB{0.2, 0.4, 0.6}));

    for (int other : {0, 0xC9FF, 0xCA31}) {
        LightingSettings s;
        EXPECT_FALSE(LightingKeyboard::perform(other, s));
        EXPECT_EQ(s, LightingSettings{});
    }
}

TEST(LightingSettingsForm, WritesRequiredEntriesAndReadsAllOrNothing) {
    const Json defaults = LightingSettings{}.toJson();
    EXPECT_EQ(defaults.size(), 18u);
    EXPECT_EQ(LightingSettings::fromJson(defaults), LightingSettings{});

    LightingSettings s;
    s.target.deck = 3;
    s.directKnob[3] = 128;
    s.directOn = {2, 7};
    s.bank = LightingBank::vivid;
    s.colour = RGB{1, 0, 1};
    s.colourChoice = LightingColour::magenta;
    s.quantize = false;
    const Json j = s.toJson();
    EXPECT_EQ(j["target"], (Json{{"deck", Json{{"_0", 3}}}}));
    EXPECT_EQ(j["directKnob"], (Json{{"3", 128}}));
    EXPECT_EQ(LightingSettings::fromJson(j), s);

    struct Broken {
        const char* what;
        std::function<void(Json&)> change;
    } broken[] = {
        {"no directKnob", [](Json& o) { o.erase("directKnob"); }},
        {"both targets", [](Json& o) { o["target"] = Json{{"auto", Json::object()}, {"deck", Json{{"_0", 1}}}}; }},
        {"no target key", [](Json& o) { o["target"] = Json::object(); }},
        {"deck without _0", [](Json& o) { o["target"] = Json{{"deck", Json::object()}}; }},
        {"strobe 5", [](Json& o) { o["strobe"] = 5; }},
        {"bank 9", [](Json& o) { o["bank"] = 9; }},
        {"enabled as text", [](Json& o) { o["enabled"] = "yes"; }},
        {"knob above a byte", [](Json& o) { o["directKnob"] = Json{{"1", 256}}; }},
    };
    for (const auto& b : broken) {
        Json o = j;
        b.change(o);
        EXPECT_FALSE(LightingSettings::fromJson(o)) << b.what;
    }
    Json nulls = j;
    nulls["quantize"] = nullptr;
    nulls.erase("bank");
    const auto read = LightingSettings::fromJson(nulls);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->quantize);
    EXPECT_FALSE(read->bank);
}

TEST(LightingSetupFile, KeepsTheEntriesItDoesNotOwnAndRefusesBrokenFiles) {
    TempDir dir;
    const auto file = dir.path() / "Lighting" / "Setup.json";
    EXPECT_FALSE(LightingSetup::load(file));
    const std::string text =
        R"({"artNetHost":"10.0.0.9","extra":1,"followLink":true,"interface":"enttecPro","kpl":{"enabled":true},)"
        R"("serialPath":"/dev/ttyUSB0","settings":)" +
        *writeJson(LightingSettings{}.toJson()) + "}";
    ASSERT_TRUE(writeFileAtomically(dir.path() / "Setup.json", text));
    auto setup = LightingSetup::load(dir.path() / "Setup.json");
    ASSERT_TRUE(setup);
    setup->settings.blackout = true;
    setup->save(file);
    auto again = LightingSetup::load(file);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->settings.blackout);
    EXPECT_EQ(again->interface, "enttecPro");
    EXPECT_EQ(again->artNetHost, "10.0.0.9");
    EXPECT_EQ(again->followLink, true);
    ASSERT_TRUE(again->kpl);
    EXPECT_EQ(*again->kpl, (Json{{"enabled", true}}));

    for (const char* bad : {"{", R"({"settings":{}})", "[]"}) {
        ASSERT_TRUE(writeFileAtomically(file, std::string(bad)));
        EXPECT_FALSE(LightingSetup::load(file)) << bad;
    }
}

}  // namespace lighting_keyboard_test
