#include "analysis/track_analysis.h"
#include "platform/json.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace track_analysis_test {
namespace {

TrackAnalysis fullAnalysis() {
    TrackAnalysis a = TrackAnalysis::make(245.5, 124.0, -0.005, 0.479, MusicalKey(9, true), -9.25);
    a.bpmConfidence = 0.8;
    a.downbeatConfidence = 0.4;
    a.keyConfidence = 0.61;
    a.lufs = -8.1;
    a.samplePeak = 0.98;
    a.energy = {-120.0f, -23.5f, -12.345678f};
    Waveform w;
    w.pointsPerSecond = 100.227;
    w.low = {0, 10, 255};
    w.mid = {1, 2, 3};
    w.high = {9, 8, 7};
    a.waveform = w;
    a.phrases = std::vector<Phrase>{{0, Phrase::Kind::intro, std::nullopt}, {16, Phrase::Kind::chorus, "Drop"}};
    a.phraseGrid = GridState(124, -0.005, 0.479);
    a.vocal = std::vector<VocalRegion>{{10, 20}};
    a.vocalLevels = VocalLevels({0, 2, 4}, 0);
    return a;
}

TEST(TrackAnalysis, JsonRoundTripInDeclarationOrder) {
    const TrackAnalysis a = fullAnalysis();
    auto text = writeJson(a.toOrderedJson());
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->find('\n'), std::string::npos);
    EXPECT_LT(text->find("\"version\""), text->find("\"duration\""));
    EXPECT_LT(text->find("\"energy\""), text->find("\"waveform\""));
    EXPECT_LT(text->find("\"phraseGrid\""), text->find("\"vocalLevels\""));
    EXPECT_NE(text->find("-23.5,-12.345678]"), std::string::npos) << *text;  // floats in their own shortest form
    EXPECT_NE(text->find("\"vocalLevels\":\"024\""), std::string::npos);
    auto back = TrackAnalysis::fromJson(*parseJson(*text));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, a);

    TrackAnalysis bare = TrackAnalysis::make(3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -120);
    Json j = bare.toJson();
    for (const char* key : {"bpm", "firstBeat", "key", "lufs", "waveform", "phrases", "phraseGrid", "vocal"})
        EXPECT_FALSE(j.contains(key)) << key;
    EXPECT_EQ(*TrackAnalysis::fromJson(j), bare);
}

TEST(TrackAnalysis, ReadingIsStrictAboutRequiredKeys) {
    Json j = fullAnalysis().toJson();
    j["version"] = 4;
    j["unknown"] = "ignored";
    auto old = TrackAnalysis::fromJson(j);
    ASSERT_TRUE(old.ok());
    EXPECT_EQ(old->version, 4);
    for (const char* key : {"version", "duration", "bpmConfidence", "downbeatConfidence", "keyConfidence",
                            "loudness", "energy"}) {
        Json missing = fullAnalysis().toJson();
        missing.erase(key);
        EXPECT_FALSE(TrackAnalysis::fromJson(missing).ok()) << key;
    }
    Json noBpm = fullAnalysis().toJson();
    noBpm.erase("bpm");
    EXPECT_FALSE(TrackAnalysis::fromJson(noBpm)->bpm.has_value());
    for (auto [key, value] : std::vector<std::pair<const char*, Json>>{
             {"bpm", "fast"}, {"energy", Json::array({1, "x"})}, {"energy", Json::array({-1e300})}, {"phrases", Json::array({{{"startBar", 0}}})},
             {"vocalLevels", 12}, {"phraseGrid", Json::object()}, {"key", 3}}) {
        Json bad = fullAnalysis().toJson();
        bad[key] = value;
        EXPECT_FALSE(TrackAnalysis::fromJson(bad).ok()) << key;
    }
}

TEST(TrackAnalysis, NonFiniteValuesCannotBeWritten) {
    TrackAnalysis a = fullAnalysis();
    a.energy[1] = NAN;
    EXPECT_FALSE(writeJson(a.toOrderedJson()).ok());
    a = fullAnalysis();
    a.lufs = INFINITY;
    EXPECT_FALSE(writeJson(a.toOrderedJson()).ok());
}

TEST(TrackAnalysis, DerivedGridValues) {
    TrackAnalysis a = TrackAnalysis::make(60, 120, 0.2, std::nullopt, std::nullopt, -10);
    ASSERT_TRUE(a.grid());
    EXPECT_EQ(*a.grid(), GridState(120, 0.2, 0.2));
    EXPECT_EQ(a.bpmConfidence, 1);
    EXPECT_EQ(a.keyConfidence, 0);
    EXPECT_DOUBLE_EQ(*a.beatTime(4), 2.2);
    EXPECT_DOUBLE_EQ(*a.nearestBeat(0.45), 0.7);
    EXPECT_DOUBLE_EQ(*a.beatPeriod(), 0.5);
    EXPECT_FALSE(a.isDownbeat(2.2, 1));  // no first downbeat
    a.firstDownbeat = 1.0;
    EXPECT_TRUE(a.isDownbeat(3.0, 0));
    EXPECT_FALSE(a.isDownbeat(2.0, 0.99));
    EXPECT_TRUE(a.isDownbeat(2.0, 1.0));
    // Auto gain from the gated level until loudness and peak are measured.
    EXPECT_DOUBLE_EQ(a.autoGainDB(), -1);
    a.lufs = -14;
    EXPECT_DOUBLE_EQ(a.autoGainDB(), -1);
    a.samplePeak = 0.5;
    EXPECT_DOUBLE_EQ(a.autoGainDB(), 4);
    TrackAnalysis none = TrackAnalysis::make(60, std::nullopt, 0.2, 0.2, std::nullopt, -10);
    EXPECT_FALSE(none.grid());
    EXPECT_FALSE(none.beatTime(1));
    EXPECT_FALSE(none.nearestBeat(1));
}

}  // namespace
}  // namespace track_analysis_test
}  // namespace sorvane
