#include "analysis/beat_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/analysis_options.h"
#include "analysis/onset_curves.h"
#include "analysis/resampler.h"
#include "support/synth.h"

namespace sorvane {
namespace beat_tracker_test {
namespace {

constexpr double kRate = 11025;

std::vector<float> analysisMix(const std::vector<float>& mono44) {
    return Resampler::monoDownsampled(mono44.data(), mono44.data(), mono44.size(), 44100, kRate);
}

// Distance of t from the nearest point of the grid firstBeat + k·period.
double phaseError(double t, double firstBeat, double period) {
    double d = std::fmod(t - firstBeat, period);
    if (d < 0) d += period;
    return std::min(d, period - d);
}

// The comb written the plain way, with fmod, as the fast one must match bit for bit.
BeatTracker::Comb plainComb(const std::vector<float>& x, double fps, double bpm, std::vector<double>* smoothed) {
    const double P = fps * 60.0 / bpm;
    const size_t G = size_t(4.0 * P) + 1;
    std::vector<double> hist(G, 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        if (!(x[i] > 0)) continue;
        const double pos = std::fmod(double(i), P) * 4.0;
        const size_t o = size_t(pos);
        const double f = pos - double(o);
        hist[o % G] += (1.0 - f) * double(x[i]);
        hist[(o + 1) % G] += f * double(x[i]);
    }
    std::vector<double> s(G);
    for (size_t k = 0; k < G; ++k) s[k] = hist[(k + G - 1) % G] + 2.0 * hist[k] + hist[(k + 1) % G];
    if (smoothed) *smoothed = s;
    BeatTracker::Comb best;
    for (size_t k = 0; k < G; ++k) {
        if (s[k] > best.score) {
            best.score = s[k];
            best.phase = double(k) / 4.0;
        }
    }
    return best;
}

TEST(BeatTracker, FastCombMatchesPlainCombBitForBit) {
    std::mt19937 gen(42);
    std::uniform_real_distribution<float> value(-0.5f, 1.0f);
    std::uniform_real_distribution<double> tempo(30.0, 400.0);
    std::uniform_int_distribution<size_t> length(1, 40000);
    for (int round = 0; round < 30; ++round) {
        std::vector<float> x(length(gen));
        for (float& v : x) v = value(gen);  // about a third not positive, as after detrending
        const double fps = round % 3 == 0 ? 344.53125 : std::uniform_real_distribution<double>(50, 2000)(gen);
        // Tempos as the searches step them (repeated addition), plus random ones and one that
        // gives no period; scored one by one and batched.
        std::vector<double> bpms;
        for (double b = 120.0 * 0.985; b <= 120.0 * 1.015 && bpms.size() < 7; b += 0.005) bpms.push_back(b);
        for (int t = 0; t < 6; ++t) bpms.push_back(tempo(gen));
        bpms.push_back(0.0);
        const auto batched = BeatTracker::combs(x, fps, bpms);
        ASSERT_EQ(batched.size(), bpms.size());
        for (size_t t = 0; t < bpms.size(); ++t) {
            const double bpm = bpms[t];
            if (bpm == 0.0) {
                EXPECT_EQ(batched[t].score, 0.0);
                continue;
            }
            std::vector<double> plainHist;
            const auto plain = plainComb(x, fps, bpm, &plainHist);
            const auto fast = BeatTracker::comb(x, fps, bpm);
            ASSERT_EQ(fast.score, plain.score) << "fps " << fps << " bpm " << bpm << " n " << x.size();
            ASSERT_EQ(fast.phase, plain.phase);
            ASSERT_EQ(batched[t].score, plain.score);
            ASSERT_EQ(batched[t].phase, plain.phase);
            ASSERT_EQ(BeatTracker::foldedHistogram(x, fps, bpm), plainHist);
        }
    }
    // A period too small for the integer remainder takes the plain path.
    std::vector<float> x(500);
    for (float& v : x) v = value(gen);
    const auto plain = plainComb(x, 344.53125, 1e300, nullptr);
    EXPECT_EQ(BeatTracker::comb(x, 344.53125, 1e300).score, plain.score);
    EXPECT_EQ(BeatTracker::combs(x, 344.53125, {1e300})[0].score, plain.score);
}

TEST(BeatTracker, CombAndHistogramRefuseSillyTempos) {
    std::vector<float> x(1000, 1.0f);
    for (double bpm : {0.0, -10.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e-12}) {
        auto c = BeatTracker::comb(x, 344.53125, bpm);
        EXPECT_EQ(c.score, 0.0);
        EXPECT_EQ(c.phase, 0.0);
        EXPECT_FALSE(BeatTracker::halfTimeCheck(x, 344.53125, bpm));
    }
    EXPECT_TRUE(BeatTracker::foldedHistogram(x, 344.53125, 0.0).empty());
}

TEST(BeatTracker, PeakLooksCircularlyAndFirstStrictMaxWins) {
    std::vector<double> s(40, 0.0);
    s[37] = 5;  // within 8 bins before phase 0, circularly
    s[3] = 5;   // equal later in the scan order: the first stays
    auto p = BeatTracker::peak(s, 0.0);
    EXPECT_EQ(p.value, 5);
    EXPECT_EQ(p.bin, 37);
    s[3] = 6;
    EXPECT_EQ(BeatTracker::peak(s, 0.0).bin, 3);
    // Phase 2.375 frames rounds to bin 10 (9.5 halves away from zero).
    std::vector<double> t(40, 1.0);
    t[18] = 2;
    t[19] = 3;
    EXPECT_EQ(BeatTracker::peak(t, 2.375).bin, 18);
    EXPECT_EQ(BeatTracker::peak(std::vector<double>{}, 1.0).value, -1);
    EXPECT_EQ(BeatTracker::peak(t, std::nan("")).value, 3);  // never an undefined index
}

TEST(BeatTracker, AutocorrelationSmallCase) {
    std::vector<float> x = {1, 2, 3};
    auto a = BeatTracker::autocorrelation(x, 4);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], 0);
    EXPECT_FLOAT_EQ(a[1], (1 * 2 + 2 * 3) / 2.0f);
    EXPECT_FLOAT_EQ(a[2], 3.0f);
    EXPECT_EQ(a[3], 0);
    EXPECT_EQ(a[4], 0);
}

TEST(BeatTracker, EightSecondsOrLessGiveNoGrid) {
    OnsetCurves c;
    c.fps = 10;
    c.full.assign(80, 1.0f);
    c.low.assign(80, 0.0f);
    EXPECT_FALSE(BeatTracker::track(c, false).has_value());
    c.full.assign(81, 1.0f);
    c.low.assign(81, 0.0f);
    EXPECT_TRUE(BeatTracker::track(c, false).has_value());
    OnsetCurves empty;  // no frame rate at all
    EXPECT_FALSE(BeatTracker::track(empty, false).has_value());
}

TEST(BeatTracker, NoOnsetEnergyGivesNoTempo) {
    // Silence and a constant offset: long enough, but nothing ever starts.
    for (float level : {0.0f, 0.25f}) {
        const std::vector<float> flat(size_t(30 * kRate), level);
        OnsetCurves curves(std::span<const float>(flat), kRate, 512, 32);
        ASSERT_GT(double(curves.full.size()) / curves.fps, 8.0);
        for (bool precise : {false, true}) EXPECT_FALSE(BeatTracker::track(curves, precise)) << level;
    }
    OnsetCurves zeros;
    zeros.fps = 10;
    zeros.full.assign(200, 0.0f);
    zeros.low.assign(200, 0.0f);
    EXPECT_FALSE(BeatTracker::track(zeros, false));
}

TEST(BeatTracker, HalfTimeCheckOnImpulseTrains) {
    // Impulses every P frames: the autocorrelation at 4 and 8 beats is about 1, so the check
    // comes down to 6.55·log2(bpm) > 50.44, true above about 208 BPM.
    const double fps = 344.53125;
    auto train = [](size_t period) {
        std::vector<float> x(30000, 0.0f);
        for (size_t i = 0; i < x.size(); i += period) x[i] = 1.0f;
        return x;
    };
    EXPECT_TRUE(BeatTracker::halfTimeCheck(train(96), fps, fps * 60 / 96));    // 215.3 BPM
    EXPECT_FALSE(BeatTracker::halfTimeCheck(train(104), fps, fps * 60 / 104)); // 198.8 BPM
    // Curves too short for eight beats, or without energy, never count as double time.
    EXPECT_FALSE(BeatTracker::halfTimeCheck(std::vector<float>(769, 1.0f), fps, fps * 60 / 96));
    EXPECT_FALSE(BeatTracker::halfTimeCheck(std::vector<float>(30000, 0.0f), fps, 215));
}

TEST(BeatTracker, HalfBeatCheckMovesToTheOffBeatOnlyWhenTheLowBandsHitThere) {
    // 60 BPM at 100 frames a second: beats at frames 0, 100, …; off-beats at 50, 150, ….
    struct Row {
        float fullBeat, fullOff, lowBeat, lowOff;
        double phase;
    };
    const Row rows[] = {
        {1.0f, 2.0f, 1.0f, 0.5f, 50.0},   // high onsets and some bass on the off-beat: half a beat on
        {1.0f, 2.0f, 1.0f, 0.05f, 0.0},   // the off-beat's low hits are below a tenth of the beat's
        {3.0f, 2.0f, 1.0f, 0.5f, 0.0},    // the beat carries more of the high onsets
    };
    for (const Row& r : rows) {
        OnsetCurves c;
        c.fps = 100;
        c.full.assign(2000, 0.0f);
        c.low.assign(2000, 0.0f);
        for (size_t i = 0; i < 2000; i += 100) {
            c.full[i] = r.fullBeat;
            c.low[i] = r.lowBeat;
            c.full[i + 50] = r.fullOff;
            c.low[i + 50] = r.lowOff;
        }
        EXPECT_EQ(BeatTracker::halfBeatCheck(c, 100, 60, 0.0), r.phase) << r.fullBeat << " " << r.lowOff;
    }
}

TEST(OnsetCurves, FrameLayout) {
    std::vector<float> sig = test::whiteNoise(1.0, kRate);
    OnsetCurves c(sig, kRate, 512, 32);
    EXPECT_EQ(c.full.size(), (sig.size() - 512) / 32 + 1);
    EXPECT_EQ(c.low.size(), c.full.size());
    EXPECT_DOUBLE_EQ(c.fps, 344.53125);
    EXPECT_NEAR(c.timeOffset, 0.0436535, 1e-7);
    OnsetCurves none(std::vector<float>(511, 0.1f), kRate, 512, 32);
    EXPECT_TRUE(none.full.empty());
    // Undetrended (short) curve: frame 0 is zero, the rest non-negative.
    OnsetCurves shortC(test::whiteNoise(0.05, kRate), kRate, 512, 32);
    ASSERT_FALSE(shortC.full.empty());
    EXPECT_EQ(shortC.full[0], 0.0f);
    EXPECT_EQ(shortC.low[0], 0.0f);
}

TEST(OnsetCurves, ClicksShowAsPeaksAtTheirTimes) {
    test::ClickOptions o;
    o.bpm = 120;
    o.seconds = 6;
    o.firstBeat = 0.5;
    auto mix = analysisMix(test::clickTrack(o));
    OnsetCurves c(mix, kRate, 512, 32);
    // The strongest frames sit near click times.
    for (size_t i = 1; i + 1 < c.full.size(); ++i) {
        if (c.full[i] > 2.0f) {
            const double t = c.timeOffset + double(i) / c.fps;
            EXPECT_LT(phaseError(t, 0.5, 0.5), 0.03) << t;
        }
    }
}

TEST(BeatTracker, DetectedTempoFoldsIntoTheChosenRange) {
    test::ClickOptions o;
    o.bpm = 100;
    o.seconds = 20;
    o.firstBeat = 0.25;
    auto mix = analysisMix(test::clickTrack(o));
    auto grid = BeatTracker::track(OnsetCurves(mix, kRate, 512, 32), false);
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(AnalysisBPMRange(AnalysisBPMRange::r128to255).fold(grid->bpm, false), 200.0);
    EXPECT_EQ(AnalysisBPMRange(AnalysisBPMRange::r48to95).fold(grid->bpm, false), 50.0);
    EXPECT_EQ(AnalysisBPMRange(AnalysisBPMRange::r70to180).fold(grid->bpm, false), grid->bpm);
}

struct TempoCase {
    double bpm;
    double firstBeat;
    double clickHz;
};

class ClickTrackTempo : public ::testing::TestWithParam<TempoCase> {};

TEST_P(ClickTrackTempo, FindsTempoAndPhase) {
    const TempoCase tc = GetParam();
    test::ClickOptions o;
    o.bpm = tc.bpm;
    o.seconds = 40;
    o.firstBeat = tc.firstBeat;
    o.clickHz = tc.clickHz;
    auto mix = analysisMix(test::clickTrack(o));
    OnsetCurves c(mix, kRate, 512, 32);
    for (bool precise : {false, true}) {
        auto grid = BeatTracker::track(c, precise);
        ASSERT_TRUE(grid.has_value());
        const double period = 60.0 / grid->bpm;
        EXPECT_NEAR(std::round(grid->bpm * 100) / 100, tc.bpm, 0.011) << precise;
        EXPECT_GE(grid->firstBeat, 0.0);
        EXPECT_LT(grid->firstBeat, period);
        EXPECT_EQ(grid->firstDownbeat, grid->firstBeat);
        EXPECT_EQ(grid->downbeatConfidence, 0.0);
        EXPECT_GT(grid->confidence, 0.3);
        // The tracker's beats sit on the click onsets (the analyzer later moves them 15 ms earlier).
        EXPECT_LT(phaseError(tc.firstBeat, grid->firstBeat, 60.0 / tc.bpm), 0.003) << precise;
    }
}

INSTANTIATE_TEST_SUITE_P(KnownTempos, ClickTrackTempo,
                         ::testing::Values(TempoCase{90, 0.37, 1000}, TempoCase{120, 0.21, 1000},
                                           TempoCase{128, 1.13, 0}, TempoCase{140, 0.05, 1000},
                                           TempoCase{174, 0.6, 0}, TempoCase{127.93, 0.4, 1000},
                                           TempoCase{100.37, 0.1, 0}));

}  // namespace
}  // namespace beat_tracker_test
}  // namespace sorvane
