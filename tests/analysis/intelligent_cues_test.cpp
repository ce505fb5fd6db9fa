#include "analysis/intelligent_cues.h"

#include <gtest/gtest.h>

#include "analysis/track_analysis.h"
#include "platform/defaults.h"
#include "platform/json.h"

namespace sorvane {
namespace intelligent_cues_test {
namespace {

using Settings = IntelligentCueSettings;
using Mode = Settings::Mode;
using CueType = Settings::CueType;
using Point = IntelligentCue::Point;
using Kind = Phrase::Kind;

const GridState kGrid(120, 0.2, 0.2);  // beats every 0.5 s, bars every 2 s from 0.2 s

std::vector<double> hotTimes(const IntelligentCue::Result& r) {
    std::vector<double> out;
    for (const auto& h : r.hotCues) out.push_back(h.point.seconds);
    return out;
}

std::vector<int> hotSlots(const IntelligentCue::Result& r) {
    std::vector<int> out;
    for (const auto& h : r.hotCues) out.push_back(h.slot);
    return out;
}

Settings manual(std::optional<int> repeat = std::nullopt) {
    Settings s = Settings::djDefaults();
    s.repeatBars = repeat;
    s.prohibitOverwriting = false;
    return s;
}

TEST(IntelligentCues, ManualRepetitionsWorkedExample) {
    auto r = IntelligentCue::create(kGrid, 200, {}, manual(8), {}, {}, std::nullopt);
    EXPECT_EQ(hotSlots(r), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(r.hotCues.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(r.hotCues[i].point.seconds, 0.2 + 16.0 * double(i), 1e-9);
    EXPECT_TRUE(r.memoryCues.empty());
    Settings many = manual(8);
    many.hotCueCount = 20;
    EXPECT_EQ(IntelligentCue::create(kGrid, 200, {}, many, {}, {}, std::nullopt).hotCues.size(), 13u);  // bars 0…96
    many.hotCueCount = 40;
    many.repeatBars = 4;
    EXPECT_EQ(IntelligentCue::create(kGrid, 200, {}, many, {}, {}, std::nullopt).hotCues.size(), 16u);
    many.hotCueCount = -2;
    EXPECT_TRUE(IntelligentCue::create(kGrid, 200, {}, many, {}, {}, std::nullopt).hotCues.empty());
    Settings memory = manual(8);
    memory.cueType = CueType::memory;
    auto m = IntelligentCue::create(kGrid, 200, {}, memory, {}, {}, std::nullopt);
    EXPECT_TRUE(m.hotCues.empty());
    EXPECT_EQ(m.memoryCues.size(), 4u);
}

TEST(IntelligentCues, FirstBarAndLimits) {
    EXPECT_EQ(IntelligentCue::create(kGrid, 200, {}, manual(), {}, {}, std::nullopt).hotCues.size(), 1u);
    Settings noFirst = manual();
    noFirst.setAtFirstBar = false;
    EXPECT_EQ(IntelligentCue::create(kGrid, 200, {}, noFirst, {}, {}, std::nullopt), IntelligentCue::Result{});
    // A downbeat at or after the duration minus half a bar, or before 0, gives no point.
    EXPECT_TRUE(IntelligentCue::create(GridState(120, 199, 199), 200, {}, manual(), {}, {}, std::nullopt).hotCues.empty());
    EXPECT_EQ(IntelligentCue::create(GridState(120, 198.9, 198.9), 200, {}, manual(), {}, {}, std::nullopt).hotCues.size(), 1u);
    EXPECT_TRUE(IntelligentCue::create(GridState(120, -0.1, -0.1), 200, {}, manual(), {}, {}, std::nullopt).hotCues.empty());
    // No grid, an invalid grid or no duration give nothing.
    EXPECT_TRUE(IntelligentCue::create(std::nullopt, 200, {}, manual(8), {}, {}, std::nullopt).hotCues.empty());
    EXPECT_TRUE(IntelligentCue::create(GridState(1000, 0, 0), 200, {}, manual(8), {}, {}, std::nullopt).hotCues.empty());
    EXPECT_TRUE(IntelligentCue::create(kGrid, 0, {}, manual(8), {}, {}, std::nullopt).hotCues.empty());
}

TEST(IntelligentCues, AutomaticModeFollowsPhrasesOrModelPoints) {
    Settings s = Settings::cratelineDefaults();
    s.prohibitOverwriting = false;
    const std::vector<Phrase> phrases = {{0, Kind::intro, std::nullopt}, {16, Kind::chorus, std::nullopt},
                                         {32, Kind::outro, std::nullopt}, {200, Kind::outro, std::nullopt}};
    auto r = IntelligentCue::create(kGrid, 200, phrases, s, {}, {}, std::nullopt);
    ASSERT_EQ(r.hotCues.size(), 3u);  // bar 0 merges into the first-bar point; bar 200 is past the end
    EXPECT_EQ(r.hotCues[0].point, (Point{0.2, Kind::intro}));
    EXPECT_EQ(r.hotCues[1].point, (Point{32.2, Kind::chorus}));

    // A model point within half a beat of the first-bar point only lends its kind.
    auto model = IntelligentCue::create(kGrid, 200, {}, s, {}, {}, std::vector<Point>{{0.4, Kind::up}, {50, Kind::down}});
    ASSERT_EQ(model.hotCues.size(), 2u);
    EXPECT_EQ(model.hotCues[0].point, (Point{0.2, Kind::up}));
    // An empty model list leaves the first-bar point alone; phrases are not used.
    auto empty = IntelligentCue::create(kGrid, 200, phrases, s, {}, {}, std::vector<Point>{});
    EXPECT_EQ(hotTimes(empty), (std::vector<double>{0.2}));
    // Priority order picks the first four, then orders them by time.
    Settings noFirst = s;
    noFirst.setAtFirstBar = false;
    std::vector<Point> ranked = {{90, std::nullopt}, {30, std::nullopt}, {60, std::nullopt}, {10, std::nullopt},
                                 {20, std::nullopt}};
    auto picked = IntelligentCue::create(kGrid, 200, {}, noFirst, {}, {}, ranked);
    EXPECT_EQ(hotTimes(picked), (std::vector<double>{10, 30, 60, 90}));
    EXPECT_EQ(hotSlots(picked), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(IntelligentCue::commentKey(Kind::chorus), "phrase.kind.chorus");
}

TEST(IntelligentCues, FromAStoredAnalysis) {
    // A 126 BPM track whose analysis found phrases; the loader passes its grid and phrases.
    TrackAnalysis a = TrackAnalysis::make(240, 126, 0.12, 0.12 + 3 * 60.0 / 126, std::nullopt, -9);
    a.phraseGrid = a.grid();
    a.phrases = std::vector<Phrase>{{0, Kind::intro, std::nullopt}, {8, Kind::verse, std::nullopt},
                                    {24, Kind::chorus, std::nullopt}, {40, Kind::down, std::nullopt},
                                    {56, Kind::chorus, std::nullopt}, {120, Kind::outro, std::nullopt}};
    Settings s = Settings::cratelineDefaults();
    s.setDuringAnalysis = true;
    auto r = IntelligentCue::create(a.grid(), a.duration, *a.phrases, s, {}, {}, std::nullopt);
    ASSERT_EQ(r.hotCues.size(), 4u);
    const double bar = 4 * 60.0 / 126;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.hotCues[i].slot, int(i));
        EXPECT_NEAR(r.hotCues[i].point.seconds, *a.firstDownbeat + bar * double((*a.phrases)[i].startBar), 1e-9);
        EXPECT_EQ(r.hotCues[i].point.phrase, (*a.phrases)[i].kind);
    }
}

TEST(IntelligentCues, ProhibitOverwritingKeepsExistingCues) {
    Settings s = manual(8);
    s.prohibitOverwriting = true;
    const std::map<int, double> existing = {{0, 16.3}, {2, 90}};
    auto r = IntelligentCue::create(kGrid, 200, {}, s, existing, {}, std::nullopt);
    EXPECT_EQ(hotSlots(r), (std::vector<int>{1, 3}));
    EXPECT_EQ(hotTimes(r)[0], 0.2);
    EXPECT_NEAR(hotTimes(r)[1], 32.2, 1e-9);  // 16.2 is near the cue at 16.3
    Settings memory = s;
    memory.cueType = CueType::memory;
    EXPECT_TRUE(IntelligentCue::create(kGrid, 200, {}, memory, {}, {1, 2, 3, 4, 5}, std::nullopt).memoryCues.empty());
    auto two = IntelligentCue::create(kGrid, 200, {}, memory, {}, {0.3, 100}, std::nullopt);
    ASSERT_EQ(two.memoryCues.size(), 2u);
    EXPECT_NEAR(two.memoryCues[0].seconds, 16.2, 1e-9);
    // Priority selection with free slots 1 and 3.
    Settings autoSettings = Settings::cratelineDefaults();
    autoSettings.setAtFirstBar = false;
    auto picked = IntelligentCue::create(kGrid, 200, {}, autoSettings, existing, {},
                                         std::vector<Point>{{120, std::nullopt}, {90.1, std::nullopt}, {40, std::nullopt},
                                                            {10, std::nullopt}});
    EXPECT_EQ(hotSlots(picked), (std::vector<int>{1, 3}));
    EXPECT_EQ(hotTimes(picked), (std::vector<double>{40, 120}));
}

TEST(IntelligentCues, ModelPointProviderIsAbsentByDefault) {
    const Settings automatic = Settings::cratelineDefaults();
    EXPECT_FALSE(IntelligentCue::modelPoints("/a.mp3", kGrid, false, automatic));
    IntelligentCue::setModelPointProvider(
        [](const std::filesystem::path&, const GridState&) { return std::vector<Point>{{12, Kind::verse}}; });
    EXPECT_EQ(IntelligentCue::modelPoints("/a.mp3", kGrid, false, automatic), (std::vector<Point>{{12, Kind::verse}}));
    EXPECT_FALSE(IntelligentCue::modelPoints("/a.mp3", kGrid, true, automatic));
    EXPECT_FALSE(IntelligentCue::modelPoints("/a.mp3", kGrid, false, Settings::djDefaults()));
    IntelligentCue::setModelPointProvider({});
    EXPECT_FALSE(IntelligentCue::modelPoints("/a.mp3", kGrid, false, automatic));
}

TEST(IntelligentCueSettings, JsonAndDefaults) {
    Settings s = Settings::cratelineDefaults();
    s.repeatBars = 16;
    s.cueType = CueType::memory;
    auto back = Settings::fromJson(s.toJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, s);
    EXPECT_EQ(s.toJson()["mode"], "auto");
    Json noRepeat = Settings::djDefaults().toJson();
    EXPECT_FALSE(noRepeat.contains("repeatBars"));
    EXPECT_EQ(*Settings::fromJson(noRepeat), Settings::djDefaults());
    for (auto [key, value] : std::vector<std::pair<const char*, Json>>{{"mode", "automatic"}, {"cueType", "loop"},
                                                                       {"hotCueCount", "4"}, {"addComment", nullptr}}) {
        Json bad = Settings::djDefaults().toJson();
        if (value.is_null())
            bad.erase(key);
        else
            bad[key] = value;
        EXPECT_FALSE(Settings::fromJson(bad).ok()) << key;
    }

    auto defaults = Defaults::inMemory();
    EXPECT_EQ(Settings::load(*defaults), Settings::djDefaults());
    s.save(*defaults);
    EXPECT_EQ(Settings::load(*defaults), s);
    defaults->set(Settings::defaultsKey, DefaultsData{'{', 'x'});
    EXPECT_EQ(Settings::load(*defaults), Settings::djDefaults());
    EXPECT_TRUE(Settings::prohibitOverwritingFromFlag(Settings::overwriteCueDefault));
    EXPECT_EQ(Settings::overwriteCueFlag(false), 1);
    EXPECT_TRUE(Settings::addCommentFromFlag(Settings::writeCommentDefault));
}

TEST(IntelligentCuePage, PageRules) {
    Settings s = Settings::djDefaults();
    IntelligentCuePage::setRepeat(true, 12, s);
    EXPECT_EQ(s.repeatBars, 8);
    IntelligentCuePage::setRepeatBars(16, s);
    EXPECT_EQ(s.repeatBars, 16);
    IntelligentCuePage::setRepeatBars(5, s);
    EXPECT_EQ(s.repeatBars, 16);
    IntelligentCuePage::choose(Mode::automatic, s);
    EXPECT_FALSE(s.repeatBars);
    EXPECT_FALSE(IntelligentCuePage::repeatEnabled(s));
    IntelligentCuePage::setRepeat(true, 16, s);
    EXPECT_FALSE(s.repeatBars);
    IntelligentCuePage::setLimit(3, CueType::hot, s);
    EXPECT_EQ(s.hotCueCount, 4);
    IntelligentCuePage::setLimit(12, CueType::memory, s);
    EXPECT_EQ(s.memoryCueCount, 12);
    EXPECT_TRUE(IntelligentCuePage::asksBeforeChange(true, false));
    EXPECT_FALSE(IntelligentCuePage::asksBeforeChange(false, true));
}

}  // namespace
}  // namespace intelligent_cues_test
}  // namespace sorvane
