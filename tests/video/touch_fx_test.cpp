// The TOUCH FX values: link look-ups with their fallbacks, the stored form, and the pads' state
// through presses and touches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "video/video_engine.h"
#include "video/video_settings.h"

namespace sorvane {
namespace touch_fx_test {
namespace {

using T = TouchFxTarget;

TEST(TouchFx, LinksAndEffectsFallBackToTheirDefaults) {
    TouchFxSettings s;
    EXPECT_EQ(s.beatIndex(0), 4);  // ZOOM → REVERB
    EXPECT_EQ(TouchFxAudio::beatNames()[size_t(s.beatIndex(0))], "REVERB");
    EXPECT_EQ(TouchFxAudio::colourNames()[size_t(s.colourIndex(2))], "SWEEP");
    s.beat = {0, 28, 3};
    EXPECT_EQ(s.beatIndex(0), 4) << "0 is no link";
    EXPECT_EQ(s.beatIndex(1), 11) << "28 is past the list";
    EXPECT_EQ(s.beatIndex(2), 2);
    EXPECT_EQ(s.beatIndex(5), 9) << "beyond a short array";
    EXPECT_EQ(s.beatIndex(99), 4) << "an unknown effect counts as ZOOM";
    s.colour = {INT32_MIN};
    EXPECT_EQ(s.colourIndex(0), 0);
    s.x = {24, -1};
    s.y = {6, 3, 5};
    EXPECT_EQ(s.xEffect(T::deck1), TouchFxX::zoom);
    EXPECT_EQ(s.xEffect(T::deck2), TouchFxX::zoom);
    EXPECT_EQ(s.xEffect(T::master), TouchFxX::zoom) << "past the array's end";
    EXPECT_EQ(s.yEffect(T::deck1), TouchFxY::brightness);
    EXPECT_EQ(s.yEffect(T::master), TouchFxY::sharpen);

    // Every link names an effect of the audio engine.
    for (int i = 0; i < 27; ++i) EXPECT_TRUE(TouchFxAudio::beatEffect(i)) << i;
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(TouchFxAudio::colourEffect(i)) << i;
    EXPECT_EQ(TouchFxAudio::colourEffect(8), ColorEffect::gateComp);
    EXPECT_FALSE(TouchFxAudio::colourEffect(9));
    EXPECT_FALSE(TouchFxAudio::beatEffect(27));
    for (auto [x, beats] : std::vector<std::pair<double, double>>{{0, 0.25}, {0.2, 0.5}, {0.59, 1}, {0.8, 4}})
        EXPECT_EQ(TouchFxAudio::beats(x), beats) << x;
}

TEST(TouchFx, SettingsJsonNeedsEverySixKeysAndKeepsTheFilesOtherKeys) {
    TouchFxSettings s;
    s.avSync = false;
    s.x = {3, 1, 23};
    const auto j = s.toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"beat", "colour", "avSync", "increaseToRight", "x", "y"}));
    EXPECT_EQ(TouchFxSettings::fromJson(j), s);
    for (const char* key : {"beat", "colour", "avSync", "increaseToRight", "x", "y"}) {
        auto broken = j;
        broken.erase(key);
        EXPECT_FALSE(TouchFxSettings::fromJson(broken)) << key;
    }
    auto wrongType = j;
    wrongType["x"] = {1.5, 2, 3};
    EXPECT_FALSE(TouchFxSettings::fromJson(wrongType));

    const auto dir = std::filesystem::temp_directory_path() / ("touch_fx_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto file = dir / "Video" / "Settings.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"enabled": true, "touchFx": {"beat": [1]}, "transition": 4})";
    auto loaded = VideoSettings::load(file);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->touchFx) << "a value that does not decode is the defaults";
    loaded->touchFx = s;
    ASSERT_TRUE(loaded->save(file));
    const auto again = VideoSettings::load(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->touchFx, s);
    EXPECT_EQ(again->other.value("transition", 0), 4);
    EXPECT_EQ(again->other.value("enabled", false), true);
    std::ofstream(file) << "[1, 2";
    EXPECT_FALSE(VideoSettings::load(file));
    std::filesystem::remove_all(dir);
}

TEST(TouchFx, PadsFollowPressesAndTouches) {
    VideoEngine engine;
    auto press = [&engine](auto op) { return engine.updateTouchFx(op); };
    // SMART CFX refuses a deck pad, never the master.
    EXPECT_EQ(press([](TouchFxPanel& p) { return p.pressOn(T::deck1, true, true); }),
              std::string(TouchFxPanel::smartCfxRefusal));
    EXPECT_FALSE(engine.touchFx().control(T::deck1).on);
    EXPECT_FALSE(press([](TouchFxPanel& p) { return p.pressOn(T::master, true, true); }));
    EXPECT_TRUE(engine.touchFx().control(T::master).on);
    press([](TouchFxPanel& p) { p.pressHold(T::deck2, true, true); return 0; });
    EXPECT_FALSE(engine.touchFx().control(T::deck2).hold);

    // A touch on a pad that is off does nothing, nor do its moves.
    press([](TouchFxPanel& p) { p.touchDown(T::deck1, 0.2, 0.2); p.touchMoved(T::deck1, 0.9, 0.9); return 0; });
    EXPECT_EQ(engine.touchFx().control(T::deck1), TouchFxControl{});

    // On and touched: the point is kept clamped, the sound follows it.
    press([](TouchFxPanel& p) { p.pressOn(T::deck1, true, false); p.touchDown(T::deck1, 0.1, 0.25); return 0; });
    auto c = engine.touchFx().control(T::deck1);
    EXPECT_TRUE(c.drawing());
    ASSERT_TRUE(c.sound);
    EXPECT_EQ(*c.sound, (TouchFxSound{4, 0.25, 0, 0.75}));
    press([](TouchFxPanel& p) { p.touchMoved(T::deck1, 1.7, -3); return 0; });
    c = engine.touchFx().control(T::deck1);
    EXPECT_EQ(c.x, 1.0);
    EXPECT_EQ(c.y, 0.0);
    EXPECT_EQ(*c.sound, (TouchFxSound{4, 4, 0, 1}));

    // Held, a release keeps the point; letting go of hold ends the touch.
    press([](TouchFxPanel& p) { p.pressHold(T::deck1, true, false); p.touchUp(T::deck1); return 0; });
    EXPECT_TRUE(engine.touchFx().control(T::deck1).drawing());
    press([](TouchFxPanel& p) { p.pressHold(T::deck1, false, false); return 0; });
    c = engine.touchFx().control(T::deck1);
    EXPECT_FALSE(c.touching);
    EXPECT_FALSE(c.sound);

    // New settings reach the pads: without AV sync a touch links no sound.
    VideoSettings v;
    v.touchFx = TouchFxSettings{};
    v.touchFx->avSync = false;
    engine.setSettings(v);
    press([](TouchFxPanel& p) { p.touchDown(T::deck1, 0.5, 0.5); return 0; });
    EXPECT_TRUE(engine.touchFx().control(T::deck1).touching);
    EXPECT_FALSE(engine.touchFx().control(T::deck1).sound);
}

}  // namespace
}  // namespace touch_fx_test
}  // namespace sorvane
