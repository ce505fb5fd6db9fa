#include "analysis/track_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/outside_models.h"
#include "support/synth.h"
#include "support/voice_synth.h"

namespace sorvane {
namespace track_analyzer_test {
namespace {

constexpr double kRate = 44100;
constexpr double kBpm = 124;
constexpr double kFirstBeat = 0.3;
constexpr double kBar = 4 * 60 / kBpm;

struct Section {
    int bars;
    bool kick;
    double harmony;  // level of the bass line and chords, 0 for none
    bool voice;
};

// A generated track in A minor at 124 BPM, first beat (and downbeat) at 0.3 s: hats throughout,
// kick, bass line and chords by section, a sung voice where asked.
test::Stereo arrangement(const std::vector<Section>& sections) {
    int total = 0;
    for (const auto& s : sections) total += s.bars;
    const double seconds = kFirstBeat + total * kBar + 1.0;
    std::vector<float> out(size_t(seconds * kRate), 0.0f);
    test::ClickOptions hats;
    hats.bpm = kBpm;
    hats.rate = kRate;
    hats.seconds = total * kBar;
    hats.firstBeat = 60 / kBpm / 2;
    hats.clickHz = 0;
    hats.clickSeconds = 0.015;
    hats.amplitude = 0.12;
    test::mixInto(out, test::clickTrack(hats), 1.0, size_t(kFirstBeat * kRate));
    double at = kFirstBeat;
    for (const auto& s : sections) {
        const size_t offset = size_t(at * kRate);
        const double length = s.bars * kBar;
        if (s.kick) {
            test::ClickOptions kick;
            kick.bpm = kBpm;
            kick.rate = kRate;
            kick.seconds = length;
            kick.clickHz = 60;
            kick.clickSeconds = 0.1;
            kick.amplitude = 0.8;
            test::mixInto(out, test::clickTrack(kick), 1.0, offset);
            kick.clickHz = 0;  // the beater's click
            kick.clickSeconds = 0.005;
            kick.amplitude = 0.3;
            test::mixInto(out, test::clickTrack(kick), 1.0, offset);
        }
        if (s.harmony > 0) test::mixInto(out, test::progression(9, true, length, kRate, kBar), s.harmony, offset);
        if (s.voice) test::mixInto(out, test::sungVoice(length, kRate, 11, 0.5), 1.0, offset);
        at += length;
    }
    return test::toStereo(out, kRate);
}

TEST(TrackAnalyzer, GeneratedTrackEndToEnd) {
    // Intro, main part, breakdown, main part with a voice, outro.
    auto track = arrangement({{8, true, 0, false},
                              {16, true, 0.5, false},
                              {8, false, 0.2, false},
                              {16, true, 0.5, true},
                              {8, true, 0, false}});
    auto a = TrackAnalyzer::analyze(track.left.data(), track.right.data(), track.frames(), kRate, true);
    EXPECT_EQ(a.version, 5);
    EXPECT_NEAR(a.duration, double(track.frames()) / kRate, 1e-12);
    ASSERT_TRUE(a.bpm);
    EXPECT_NEAR(*a.bpm, kBpm, 0.01);
    ASSERT_TRUE(a.firstBeat && a.firstDownbeat);
    EXPECT_NEAR(*a.firstBeat, kFirstBeat, 0.02);
    EXPECT_NEAR(*a.firstDownbeat, kFirstBeat, 0.02);
    ASSERT_TRUE(a.key);
    EXPECT_EQ(a.key->name(), "Am");
    EXPECT_GT(a.keyConfidence, 0);

    ASSERT_TRUE(a.phraseGrid && a.phrases);
    EXPECT_EQ(*a.phraseGrid, GridState(*a.bpm, *a.firstBeat, *a.firstDownbeat));
    std::vector<int64_t> starts;
    for (const auto& p : *a.phrases) starts.push_back(p.startBar);
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 8, 24, 32, 48}));

    ASSERT_TRUE(a.vocalLevels);
    auto high = [&](double from, double to) {
        size_t n = 0, on = 0;
        for (double t = from; t < to; t += VocalLevels::frameSeconds, ++n) on += a.vocalLevels->level(t) >= 2;
        return double(on) / double(n);
    };
    const double voiceFrom = kFirstBeat + 32 * kBar, voiceTo = voiceFrom + 16 * kBar;
    EXPECT_GT(high(voiceFrom + 1, voiceTo - 1), 0.8);
    EXPECT_LT(high(0, voiceFrom - 1), 0.05);
    EXPECT_LT(high(voiceTo + 1, a.duration), 0.05);

    ASSERT_TRUE(a.lufs && a.samplePeak);
    EXPECT_LT(*a.lufs, 0);
    EXPECT_GT(*a.lufs, -40);
    EXPECT_GT(*a.samplePeak, 0.3);
    EXPECT_EQ(a.energy.size(), size_t(a.duration));
    ASSERT_TRUE(a.waveform);
    EXPECT_FALSE(a.vocal);
}

TEST(TrackAnalyzer, ShortSilentAndTinyTracks) {
    auto five = test::toStereo(test::progression(0, false, 5, kRate), kRate);
    auto a = TrackAnalyzer::analyze(five.left.data(), five.right.data(), five.frames(), kRate, false);
    EXPECT_FALSE(a.bpm || a.firstBeat || a.firstDownbeat || a.phrases || a.phraseGrid);
    EXPECT_EQ(a.bpmConfidence, 0);
    EXPECT_EQ(a.downbeatConfidence, 0);
    EXPECT_EQ(a.energy.size(), 5u);
    EXPECT_TRUE(a.waveform);
    EXPECT_FALSE(a.vocalLevels);

    // Half a minute of digital silence: no tempo, and nothing claims confidence in one.
    auto longSilence = test::toStereo(test::silence(30, kRate), kRate);
    auto ls = TrackAnalyzer::analyze(longSilence.left.data(), longSilence.right.data(), longSilence.frames(), kRate, false);
    EXPECT_FALSE(ls.bpm || ls.firstBeat || ls.phrases || ls.phraseGrid);
    EXPECT_EQ(ls.bpmConfidence, 0);

    auto silent = test::toStereo(test::silence(3, kRate), kRate);
    auto s = TrackAnalyzer::analyze(silent.left.data(), silent.right.data(), silent.frames(), kRate, false);
    EXPECT_EQ(s.energy, std::vector<float>(3, -120.0f));
    EXPECT_EQ(s.loudness, -120);
    EXPECT_EQ(s.lufs, -120);
    EXPECT_EQ(s.samplePeak, 0);
    EXPECT_FALSE(s.key);
    EXPECT_EQ(s.keyConfidence, 0);

    auto tiny = test::toStereo(test::sine(440, 0.5, kRate), kRate);
    auto t = TrackAnalyzer::analyze(tiny.left.data(), tiny.right.data(), tiny.frames(), kRate, true);
    EXPECT_TRUE(t.energy.empty());
    EXPECT_EQ(t.loudness, -120);

    // Nothing to analyse, or a rate that is no rate: an empty analysis with finite numbers.
    for (double rate : {44100.0, 0.0, double(NAN), -5.0}) {
        auto e = TrackAnalyzer::analyze(tiny.left.data(), tiny.right.data(), rate == 44100.0 ? 0 : tiny.frames(), rate, true);
        EXPECT_EQ(e.duration, 0) << rate;
        EXPECT_TRUE(e.energy.empty()) << rate;
        EXPECT_EQ(e.lufs, -120) << rate;
        EXPECT_TRUE(writeJson(e.toOrderedJson()).ok()) << rate;
    }

    auto w = TrackAnalyzer::analyzeWaveformOnly(five.left.data(), five.right.data(), five.frames(), kRate);
    EXPECT_EQ(w.energy.size(), 5u);
    EXPECT_TRUE(w.waveform);
    EXPECT_FALSE(w.key || w.lufs || w.bpm || w.phrases || w.vocalLevels);
    EXPECT_DOUBLE_EQ(w.duration, 5.0);
}

TEST(TrackAnalyzer, Levels) {
    // Windows of one second: a -6 dBFS-ish square wave second, a quiet second (below -50, not
    // counted in the gated level), a partial window that is ignored.
    std::vector<float> x(11025 * 2 + 500, 0.0f);
    for (size_t i = 0; i < 11025; ++i) x[i] = (i % 2) ? 0.5f : -0.5f;
    for (size_t i = 11025; i < 22050; ++i) x[i] = 0.001f;
    auto [energy, loudness] = TrackAnalyzer::levels(x, 11025);
    ASSERT_EQ(energy.size(), 2u);
    EXPECT_NEAR(energy[0], 10 * std::log10(0.25), 1e-5);
    EXPECT_NEAR(energy[1], -60, 1e-3);
    EXPECT_NEAR(loudness, 10 * std::log10(0.25), 1e-9);
    x[5] = NAN;  // a damaged second counts as silence instead of poisoning the stored curve
    EXPECT_EQ(TrackAnalyzer::levels(x, 11025).first[0], -120.0f);
}

class OutsideModels : public ::testing::Test {
protected:
    void TearDown() override {
        CratelineVocalAnalyzer::setShared(nullptr);
        CratelineSongStructure::setProvider({});
    }
    // 20 s of a steady 120 BPM click track with chords: a grid is found.
    test::Stereo track() {
        test::ClickOptions o;
        o.seconds = 20;
        auto x = test::clickTrack(o);
        test::mixInto(x, test::progression(9, true, 20, kRate), 0.3);
        return test::toStereo(x, kRate);
    }
};

TEST_F(OutsideModels, VocalLevelsFromAnInstalledModel) {
    auto fake = std::make_shared<CratelineVocalAnalyzer>();
    int calls = 0;
    fake->signal22k = [&](const float*, const float*, size_t frames, int rate, int pad, int skip) {
        ++calls;
        EXPECT_EQ(rate, 44100);
        EXPECT_EQ(pad, 0);
        EXPECT_EQ(skip, 0);
        return std::vector<float>(frames / 2, 0.0f);
    };
    fake->features = [](const std::vector<float>&) { return std::optional(std::vector<double>(29 * 8 + 5, 0.0)); };
    fake->probabilities = [](const std::vector<double>&, size_t frames) {
        EXPECT_EQ(frames, 8u);
        return std::vector<float>{0.81f, 0.8f, 0.61f, 0.6f, 0.41f, 0.4f, 0.21f, 0.2f};
    };
    CratelineVocalAnalyzer::setShared(fake);
    auto t = track();
    auto a = TrackAnalyzer::analyze(t.left.data(), t.right.data(), t.frames(), 44099.6, true);
    ASSERT_TRUE(a.vocalLevels);
    EXPECT_EQ(a.vocalLevels->levels, (std::vector<uint8_t>{4, 3, 3, 2, 2, 1, 1, 0}));
    EXPECT_EQ(calls, 1);

    // Below 8000 Hz (the rate rounded, halves up), or with fewer than 3 frames, the own detector runs.
    auto own = TrackAnalyzer::vocalLevels(t.left.data(), t.right.data(), t.frames(), 7999.4);
    EXPECT_GT(own.levels.size(), 8u);
    EXPECT_TRUE(TrackAnalyzer::vocalLevels(t.left.data(), t.right.data(), 2, 44100).levels.empty());
    EXPECT_EQ(calls, 1);
    int lastRate = 0;
    fake->signal22k = [&](const float*, const float*, size_t frames, int rate, int, int) {
        ++calls;
        lastRate = rate;
        return std::vector<float>(frames / 2, 0.0f);
    };
    EXPECT_EQ(TrackAnalyzer::vocalLevels(t.left.data(), t.right.data(), t.frames(), 7999.5).levels.size(), 8u);
    EXPECT_EQ(lastRate, 8000);
    EXPECT_EQ(calls, 2);
    // A model that finds no features leaves the own detector in charge.
    fake->features = [](const std::vector<float>&) { return std::optional<std::vector<double>>(); };
    EXPECT_GT(TrackAnalyzer::vocalLevels(t.left.data(), t.right.data(), t.frames(), 44100).levels.size(), 8u);
    // Vocal levels not asked for: the model is not called.
    auto none = TrackAnalyzer::analyze(t.left.data(), t.right.data(), t.frames(), 44100, false);
    EXPECT_FALSE(none.vocalLevels);
    EXPECT_EQ(calls, 3);
}

TEST_F(OutsideModels, OutsidePhrasesWinOverTheOwnAnalysis) {
    auto t = track();
    std::vector<Phrase> theirs = {{0, Phrase::Kind::intro, "Start"}, {4, Phrase::Kind::bridge, std::nullopt}};
    GridState seen;
    CratelineSongStructure::setProvider([&](const float*, const float*, size_t, double, const GridState& grid,
                                            const AnalysisStop*) {
        seen = grid;
        return std::optional(theirs);
    });
    auto a = TrackAnalyzer::analyze(t.left.data(), t.right.data(), t.frames(), kRate, false);
    ASSERT_TRUE(a.bpm && a.phrases);
    EXPECT_EQ(*a.phrases, theirs);
    EXPECT_EQ(*a.phraseGrid, GridState(*a.bpm, *a.firstBeat, *a.firstDownbeat));
    EXPECT_EQ(seen, *a.phraseGrid);
    EXPECT_EQ(TrackAnalyzer::phrases(t.left.data(), t.right.data(), t.frames(), kRate, GridState(120, 0, 0)), theirs);
    // A rate that is not whole, or an empty answer, falls back to the own analyzer.
    EXPECT_NE(TrackAnalyzer::phrases(t.left.data(), t.right.data(), t.frames(), 44100.5, GridState(120, 0, 0)), theirs);
    CratelineSongStructure::setProvider([](const float*, const float*, size_t, double, const GridState&,
                                           const AnalysisStop*) { return std::optional(std::vector<Phrase>{}); });
    auto own = TrackAnalyzer::analyze(t.left.data(), t.right.data(), t.frames(), kRate, false);
    ASSERT_TRUE(own.phrases);
    EXPECT_NE(*own.phrases, theirs);
    EXPECT_TRUE(TrackAnalyzer::phrases(t.left.data(), t.right.data(), t.frames(), kRate, GridState(1000, 0, 0)).empty());
}

TEST_F(OutsideModels, StopEndsTheRunWithoutAResult) {
    auto t = track();
    AnalysisStop before;
    before.stop();
    EXPECT_FALSE(TrackAnalyzer::analyze(t.left.data(), t.right.data(), t.frames(), kRate, true, &before, {}));

    // Stopped while the outside vocal model runs, and while the phrases are found.
    auto fake = std::make_shared<CratelineVocalAnalyzer>();
    AnalysisStop duringVocal;
    fake->signal22k = [&](const float*, const float*, size_t, int, int, int) {
        duringVocal.stop();
        return std::vector<float>(100, 0.0f);
    };
    fake->features = [](const std::vector<float>&) { return std::optional(std::vector<double>(29 * 4, 0.0)); };
    fake->probabilities = [](const std::vector<double>&, size_t n) { return std::vector<float>(n, 0.9f); };
    CratelineVocalAnalyzer::setShared(fake);
    EXPECT_FALSE(TrackAnalyzer::analyze(t.left.data(), t.right.data(), t.frames(), kRate, true, &duringVocal, {}));

    AnalysisStop duringPhrases;
    CratelineSongStructure::setProvider([&](const float*, const float*, size_t, double, const GridState&,
                                            const AnalysisStop* stop) {
        EXPECT_EQ(stop, &duringPhrases);
        duringPhrases.stop();
        return std::optional(std::vector<Phrase>{{0, Phrase::Kind::verse, std::nullopt}});
    });
    EXPECT_FALSE(TrackAnalyzer::analyze(t.left.data(), t.right.data(), t.frames(), kRate, false, &duringPhrases, {}));

    // The core on its own, stopped by its phraser.
    AnalysisStop core;
    auto mono = std::vector<float>(t.left.begin(), t.left.begin() + ptrdiff_t(t.frames() / 4));
    TrackAnalyzer::Phraser phraser = [&](const GridState&) {
        core.stop();
        return std::optional<std::vector<Phrase>>();
    };
    EXPECT_FALSE(TrackAnalyzer::analyze(mono, 20, false, &core, {}, phraser));
}

TEST(TrackAnalyzer, TempoRangeAndOnsetPeaks) {
    test::ClickOptions o;
    o.bpm = 100;
    o.seconds = 20;
    auto t = test::toStereo(test::clickTrack(o), kRate);
    AnalysisOptions options;
    options.bpmRange = AnalysisBPMRange::r128to255;
    auto a = TrackAnalyzer::analyze(t.left.data(), t.right.data(), t.frames(), kRate, false, nullptr, options);
    ASSERT_TRUE(a && a->bpm);
    EXPECT_NEAR(*a->bpm, 200, 0.01);

    auto peaks = TrackAnalyzer::onsetPeaks(t.left.data(), t.right.data(), t.frames(), kRate, 5);
    ASSERT_GE(peaks.size(), 8u);
    for (const auto& p : peaks) {
        const double beat = p.time / 0.6;
        EXPECT_NEAR(beat, std::round(beat), 0.1) << p.time;  // every strong onset is a click
        EXPECT_LT(p.time, 5.1);
    }
    auto f = TrackAnalyzer::features(t.left.data(), t.right.data(), t.frames(), kRate);
    EXPECT_EQ(f.count("grid"), 1u);
    EXPECT_EQ(f["ac"].size(), size_t(f["fps"][0] * 60 / 40) + 3);
    EXPECT_NEAR(f["grid"][0], 100, 0.5);
    auto chords = test::toStereo(test::progression(2, false, 12, kRate), kRate);
    auto key = TrackAnalyzer::detectKey(chords.left.data(), chords.right.data(), chords.frames(), kRate);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->first.name(), "D");
    auto silent = test::toStereo(test::silence(10, kRate), kRate);
    EXPECT_FALSE(TrackAnalyzer::detectKey(silent.left.data(), silent.right.data(), silent.frames(), kRate));
}

}  // namespace
}  // namespace track_analyzer_test
}  // namespace sorvane
