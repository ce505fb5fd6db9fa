#include "analysis/downbeat_detector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/beat_tracker.h"
#include "analysis/onset_curves.h"
#include "analysis/resampler.h"
#include "support/synth.h"

namespace sorvane {
namespace downbeat_detector_test {
namespace {

constexpr double kRate = 44100;

// Clicks on every beat from t0; from beat `barStart` on, every fourth beat is an accented low kick
// and the chord changes there (A minor, F, C, G in turn), with A minor held before.
std::vector<float> barTrack(double bpm, double t0, int barStart, double seconds) {
    const double P = 60.0 / bpm;
    test::ClickOptions plain;
    plain.bpm = bpm;
    plain.rate = kRate;
    plain.firstBeat = t0;
    plain.seconds = t0 + P * (barStart - 0.5);
    std::vector<float> out = test::clickTrack(plain);
    out.resize(size_t(seconds * kRate), 0.0f);
    test::ClickOptions bars = plain;
    bars.firstBeat = t0 + P * barStart;
    bars.seconds = seconds;
    bars.accentEvery = 4;
    test::mixInto(out, test::clickTrack(bars));
    const std::vector<std::vector<int>> chords = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    test::mixInto(out, test::chord(chords[0], t0 + P * barStart, kRate, 0.4));
    int c = 1;
    for (double start = t0 + P * barStart; start < seconds; start += 4 * P, ++c) {
        test::mixInto(out, test::chord(chords[size_t(c % 4)], std::min(4 * P, seconds - start), kRate, 0.4), 1.0,
                      size_t(start * kRate));
    }
    return out;
}

TEST(DownbeatDetector, AccentsAndChordChangesFromBeatThree) {
    for (double bpm : {100.0, 126.0}) {
        auto audio = barTrack(bpm, 0.3, 2, 30);
        auto mix = Resampler::monoDownsampled(audio.data(), audio.data(), audio.size(), kRate, 11025);
        OnsetCurves curves(mix, 11025, 512, 32);
        auto grid = BeatTracker::track(curves, false);
        ASSERT_TRUE(grid.has_value());
        ASSERT_NEAR(grid->bpm, bpm, 0.01);
        const BeatGrid refined = DownbeatDetector::refine(*grid, mix, 11025, curves);
        EXPECT_EQ(refined.bpm, grid->bpm);
        EXPECT_EQ(refined.firstBeat, grid->firstBeat);
        EXPECT_EQ(refined.confidence, grid->confidence);
        EXPECT_NEAR(refined.firstDownbeat - refined.firstBeat, 2 * 60.0 / refined.bpm, 1e-9) << bpm;
        EXPECT_GE(refined.downbeatConfidence, 0.15);
    }
}

TEST(DownbeatDetector, ShortTracksAndSilenceKeepTheFirstBeat) {
    const double bpm = 120, P = 0.5, t0 = 0.1;
    BeatGrid grid{bpm, 0.8, t0, t0, 0};
    OnsetCurves curves;  // no low curve: no low hits
    curves.fps = 344.53125;
    // 16 whole beats after the first beat: m = 17, A = 16 is refined; one sample less is not.
    auto audio = barTrack(bpm, t0, 1, t0 + 17 * P + 0.01);
    auto mix = Resampler::monoDownsampled(audio.data(), audio.data(), audio.size(), kRate, 11025);
    size_t cut = size_t((t0 + 17 * P) * 11025) - 1;
    std::vector<float> shortMix(mix.begin(), mix.begin() + long(cut));
    EXPECT_EQ(DownbeatDetector::refine(grid, shortMix, 11025, curves), grid);
    std::vector<float> longMix(mix.begin(), mix.begin() + long(cut + 2));
    const BeatGrid refined = DownbeatDetector::refine(grid, longMix, 11025, curves);
    EXPECT_GT(refined.downbeatConfidence, 0.0);

    // Silence: every interval has a zero chroma, a full change against its neighbour. With beats
    // 1…36 each position gets nine: four equal scores, offset 0 and confidence 0.
    std::vector<float> silent(size_t(19.3 * 11025), 0.0f);
    const BeatGrid s = DownbeatDetector::refine(grid, silent, 11025, curves);
    EXPECT_EQ(s.firstDownbeat, t0);
    EXPECT_EQ(s.downbeatConfidence, 0.0);
    // Beats 1…37: position 1 gets ten, the others nine; confidence 0.1 is below 0.15, so the
    // first beat stays the downbeat while the low confidence is reported.
    silent.resize(size_t(19.8 * 11025));
    const BeatGrid t = DownbeatDetector::refine(grid, silent, 11025, curves);
    EXPECT_EQ(t.firstDownbeat, t0);
    EXPECT_NEAR(t.downbeatConfidence, 0.1, 1e-12);

    // Tempos that give no usable beat period come back unchanged.
    for (double bad : {0.0, -5.0, std::nan("")}) {
        BeatGrid g{bad, 0.5, t0, t0, 0};
        const BeatGrid r = DownbeatDetector::refine(g, silent, 11025, curves);
        EXPECT_EQ(r.firstDownbeat, t0);
        EXPECT_EQ(r.downbeatConfidence, 0.0);
    }
}

}  // namespace
}  // namespace downbeat_detector_test
}  // namespace sorvane
