#include "analysis/phrase_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/synth.h"

namespace sorvane {
namespace phrase_analyzer_test {
namespace {

using Kind = Phrase::Kind;
constexpr double kRate = 11025;

// Sections of a 120 BPM track (2 s bars) starting at 0: which instruments play.
struct Section {
    int bars;
    bool kick, hats, bass, chords;
};

std::vector<float> arrangement(const std::vector<Section>& sections) {
    const double bar = 2.0;
    int total = 0;
    for (const auto& s : sections) total += s.bars;
    std::vector<float> out(size_t(total * bar * kRate), 0.0f);
    test::ClickOptions kick;
    kick.bpm = 120;
    kick.rate = kRate;
    kick.clickHz = 55;
    kick.clickSeconds = 0.12;
    kick.amplitude = 0.9;
    test::ClickOptions hats = kick;
    hats.clickHz = 0;  // noise burst
    hats.clickSeconds = 0.02;
    hats.amplitude = 0.15;
    hats.firstBeat = 0.25;
    int at = 0;
    for (const auto& s : sections) {
        const double seconds = s.bars * bar;
        const size_t offset = size_t(at * bar * kRate);
        kick.seconds = hats.seconds = seconds;
        if (s.kick) test::mixInto(out, test::clickTrack(kick), 1.0, offset);
        if (s.hats) test::mixInto(out, test::clickTrack(hats), 1.0, offset);
        if (s.bass) test::mixInto(out, test::progression(9, true, seconds, kRate, bar), 0.5, offset);
        if (s.chords) {
            auto c = test::chord({69, 72, 76}, seconds, kRate, 0.15);
            test::mixInto(out, c, 1.0, offset);
        }
        at += s.bars;
    }
    return out;
}

TEST(PhraseAnalyzer, BoundariesAtSectionChanges) {
    auto signal = arrangement({{8, false, true, false, true},
                               {16, true, true, true, true},
                               {8, false, false, false, true},
                               {16, true, true, true, true},
                               {8, false, true, false, false}});
    GridState grid(120, 0, 0);
    auto phrases = PhraseAnalyzer::analyze(signal, kRate, grid, {});
    ASSERT_EQ(phrases.size(), 5u);
    const int64_t expected[] = {0, 8, 24, 32, 48};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(phrases[i].startBar, expected[i]) << i;
    EXPECT_EQ(phrases.front().kind, Kind::intro);
    EXPECT_EQ(phrases.back().kind, Kind::outro);
    EXPECT_EQ(phrases[1].kind, Kind::chorus);
    EXPECT_EQ(phrases[2].kind, Kind::up);  // short and before a strong section
    EXPECT_EQ(phrases[3].kind, Kind::chorus);
    EXPECT_DOUBLE_EQ(PhraseAnalyzer::start(phrases[1], grid), 16.0);

    // Bar features of the same track: kick and low band are there only where the kick plays.
    OnsetCurves curves(std::span<const float>(signal), kRate, 512, 32);
    auto bars = PhraseAnalyzer::barFeatures(signal, kRate, grid, curves, {{20.0, 29.0}});
    ASSERT_EQ(bars.size(), 56u);
    EXPECT_GT(bars[10].kick, bars[2].kick + 0.1);
    EXPECT_GT(bars[10].bands[0], bars[26].bands[0] + 10);
    EXPECT_DOUBLE_EQ(bars[10].vocal, 1.0);
    EXPECT_DOUBLE_EQ(bars[14].vocal, 0.5);
    EXPECT_DOUBLE_EQ(bars[2].vocal, 0.0);
    double norm = 0;
    for (double c : bars[26].chroma) norm += c * c;
    EXPECT_NEAR(norm, 1.0, 1e-9);
}

TEST(PhraseAnalyzer, CountsOnlyBarsThatOverlapTheSignal) {
    // The same sections as above on a grid whose first downbeat lies 1000 s (bar 500) before
    // the track: the phrases are those of the signal, numbered on the grid.
    auto signal = arrangement({{8, false, true, false, true},
                               {16, true, true, true, true},
                               {8, false, false, false, true},
                               {16, true, true, true, true},
                               {8, false, true, false, false}});
    GridState early(120, 0, -1000);
    EXPECT_EQ(PhraseAnalyzer::firstBar(early), 500);
    EXPECT_EQ(PhraseAnalyzer::firstBar(GridState(120, 0, -0.5)), 0);  // bar 0 reaches into the track
    EXPECT_EQ(PhraseAnalyzer::firstBar(GridState(120, 0, 3)), 0);
    OnsetCurves curves(std::span<const float>(signal), kRate, 512, 32);
    EXPECT_EQ(PhraseAnalyzer::barFeatures(signal, kRate, early, curves, {}).size(), 56u);
    auto phrases = PhraseAnalyzer::analyze(signal, kRate, early, {});
    ASSERT_EQ(phrases.size(), 5u);
    const int64_t expected[] = {500, 508, 524, 532, 548};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(phrases[i].startBar, expected[i]) << i;
    EXPECT_EQ(phrases[1].kind, Kind::chorus);
    EXPECT_DOUBLE_EQ(PhraseAnalyzer::start(phrases[1], early), 16.0);

    // A first downbeat 10^7 s before the track (a damaged edit file) puts the signal past the
    // bars the grid can number: no phrases, and no millions of empty bars on the way.
    GridState far(120, 0, -1e7);
    EXPECT_FALSE(PhraseAnalyzer::firstBar(far));
    EXPECT_TRUE(PhraseAnalyzer::barFeatures(signal, kRate, far, curves, {}).empty());
    EXPECT_TRUE(PhraseAnalyzer::analyze(signal, kRate, far, {}).empty());
}

TEST(PhraseAnalyzer, ShortOrInvalidInput) {
    auto eight = arrangement({{8, true, true, true, true}});
    auto one = PhraseAnalyzer::analyze(eight, kRate, GridState(120, 0, 0), {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].startBar, 0);
    EXPECT_EQ(one[0].kind, Kind::chorus);
    auto seven = arrangement({{7, true, true, true, true}});
    EXPECT_TRUE(PhraseAnalyzer::analyze(seven, kRate, GridState(120, 0, 0), {}).empty());
    EXPECT_TRUE(PhraseAnalyzer::analyze(eight, kRate, GridState(1000, 0, 0), {}).empty());
    EXPECT_TRUE(PhraseAnalyzer::analyze(eight, kRate, GridState(120, 0, NAN), {}).empty());
    EXPECT_TRUE(PhraseAnalyzer::analyze({}, kRate, GridState(120, 0, 0), {}).empty());
}

PhraseAnalyzer::BarFeatures bar(double level, double low) {
    PhraseAnalyzer::BarFeatures b;
    b.level = level;
    b.bands = {low, level - 5, level - 10, level - 20};
    return b;
}

TEST(PhraseAnalyzer, SegmentationRules) {
    EXPECT_EQ(PhraseAnalyzer::scaled({3, 3, 3, 3}), (std::vector<double>{0, 0, 0, 0}));
    // Changes at bars 12 and 16 (too close together): only the stronger one is kept; a change at
    // bar 4 is inside the first 8 bars and never becomes a boundary.
    std::vector<PhraseAnalyzer::BarFeatures> bars;
    for (int i = 0; i < 40; ++i) {
        double level = i < 4 ? -33 : i < 12 ? -30 : i < 16 ? -24 : -10;
        bars.push_back(bar(level, level));
    }
    auto candidates = PhraseAnalyzer::candidates(bars);
    ASSERT_EQ(candidates.size(), 9u);  // bars 4, 8, …, 36 (< n − 3)
    EXPECT_EQ(candidates.back().bar, 36);
    auto phrases = PhraseAnalyzer::phrases(bars);
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_EQ(phrases[1].startBar, 16);

    // Labels: first intro, last outro; strong middle sections are choruses, a quiet section before a
    // strong one that rises is an up, a section without low end after a strong one is a down.
    std::vector<PhraseAnalyzer::BarFeatures> l;
    for (int i = 0; i < 8; ++i) l.push_back(bar(-20, -20));   // intro
    for (int i = 0; i < 8; ++i) l.push_back(bar(-20 + i, -30));  // rising, weak low end
    for (int i = 0; i < 8; ++i) l.push_back(bar(-10, -10));  // strong
    for (int i = 0; i < 8; ++i) l.push_back(bar(-15, -40));  // no low end
    for (int i = 0; i < 8; ++i) l.push_back(bar(-25, -25));  // outro
    auto labelled = PhraseAnalyzer::label({0, 8, 16, 24, 32}, l);
    std::vector<Kind> kinds;
    for (const auto& p : labelled) kinds.push_back(p.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::intro, Kind::up, Kind::chorus, Kind::down, Kind::outro}));
    EXPECT_EQ(PhraseAnalyzer::label({0}, l)[0].kind, Kind::verse);
}

TEST(PhraseEdit, ListOperations) {
    const std::vector<Phrase> list = {{0, Kind::intro, std::nullopt}, {8, Kind::chorus, "Drop"}, {24, Kind::outro, std::nullopt}};
    EXPECT_EQ(PhraseEdit::index(-3, list), 0u);
    EXPECT_EQ(PhraseEdit::index(8, list), 1u);
    EXPECT_EQ(PhraseEdit::index(23, list), 1u);
    EXPECT_FALSE(PhraseEdit::index(5, {}));

    auto cut = PhraseEdit::cut(list, 16);
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[2], (Phrase{16, Kind::chorus, "Drop"}));
    EXPECT_EQ(PhraseEdit::cut(list, 8), list);
    EXPECT_EQ(PhraseEdit::cut(list, -1), list);

    auto kinded = PhraseEdit::setKind(list, 10, Kind::verse);
    EXPECT_EQ(kinded[1], (Phrase{8, Kind::verse, std::nullopt}));

    EXPECT_EQ(PhraseEdit::moveBoundary(list, 0, 4), list);
    EXPECT_EQ(PhraseEdit::moveBoundary(list, 3, 4), list);
    EXPECT_EQ(PhraseEdit::moveBoundary(list, 1, 30)[1].startBar, 23);
    EXPECT_EQ(PhraseEdit::moveBoundary(list, 1, -5)[1].startBar, 1);
    EXPECT_EQ(PhraseEdit::moveBoundary(list, 2, 100)[2].startBar, 100);
    const std::vector<Phrase> tight = {{0, Kind::intro, std::nullopt}, {1, Kind::verse, std::nullopt}, {2, Kind::outro, std::nullopt}};
    EXPECT_EQ(PhraseEdit::moveBoundary(tight, 1, 5), tight);

    // Stored bars at the ends of the range: the room between neighbours is measured without
    // overflow, and nothing moves below a previous start at the very top.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
    const std::vector<Phrase> wide = {{lowest, Kind::intro, std::nullopt}, {5, Kind::verse, std::nullopt},
                                      {highest, Kind::outro, std::nullopt}};
    EXPECT_EQ(PhraseEdit::moveBoundary(wide, 1, 50)[1].startBar, 50);
    EXPECT_EQ(PhraseEdit::moveBoundary(wide, 1, lowest)[1].startBar, lowest + 1);
    EXPECT_EQ(PhraseEdit::moveBoundary(wide, 1, highest)[1].startBar, highest - 1);
    EXPECT_EQ(PhraseEdit::moveBoundary(wide, 2, 2)[2].startBar, 6);
    const std::vector<Phrase> top = {{0, Kind::intro, std::nullopt}, {highest, Kind::verse, std::nullopt},
                                     {3, Kind::outro, std::nullopt}};
    EXPECT_EQ(PhraseEdit::moveBoundary(top, 2, 3), top);
    EXPECT_EQ(PhraseEdit::moveBoundary(top, 1, 1)[1].startBar, 1);  // back between its neighbours
    EXPECT_TRUE(PhraseEdit::clear().empty());
}

}  // namespace
}  // namespace phrase_analyzer_test
}  // namespace sorvane
