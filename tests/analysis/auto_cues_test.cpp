#include "analysis/auto_cues.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace auto_cues_test {
namespace {

using Role = AutoCue::Role;

// 120 BPM (2 s bars, 16 s phrases) with a low band holding one level per phrase, 10 points a
// second, and a first downbeat at `downbeat`.
TrackAnalysis trackWithLows(const std::vector<uint8_t>& phraseLows, double downbeat = 0,
                            std::optional<double> duration = std::nullopt) {
    TrackAnalysis a = TrackAnalysis::make(duration.value_or(16.0 * double(phraseLows.size()) + downbeat), 120,
                                          downbeat, downbeat, std::nullopt, -10);
    Waveform w;
    w.pointsPerSecond = 10;
    w.low.assign(size_t(downbeat * 10), phraseLows.front());
    for (uint8_t level : phraseLows) w.low.insert(w.low.end(), 160, level);
    w.mid = w.low;
    w.high = w.low;
    a.waveform = w;
    return a;
}

std::vector<Role> roles(const AutoCue::Result& r) {
    std::vector<Role> out;
    for (const auto& c : r.cues) out.push_back(c.role);
    return out;
}

TEST(AutoCues, QuietIntroDropBreakdownAndOutro) {
    // Quiet intro, drop, breakdown, second drop, quiet ending.
    auto r = AutoCue::place(trackWithLows({20, 20, 200, 200, 60, 60, 200, 200, 30, 30}));
    ASSERT_TRUE(r);
    EXPECT_EQ(roles(*r), (std::vector<Role>{Role::intro, Role::drop, Role::breakdown, Role::drop, Role::outro}));
    std::vector<double> at;
    for (const auto& c : r->cues) at.push_back(c.seconds);
    EXPECT_EQ(at, (std::vector<double>{0, 32, 64, 96, 128}));
    EXPECT_EQ(r->cues[4].hotCueSlot, 4);
    ASSERT_EQ(r->sections.size(), 5u);
    EXPECT_EQ(r->sections[1], (AutoCue::Section{32, 16, true}));

    // Ending on a drop: the drop cue and then the outro candidate 32 bars before the end.
    auto loudEnd = AutoCue::place(trackWithLows({20, 20, 200, 200, 60, 60, 200, 200, 200, 200}));
    ASSERT_TRUE(loudEnd);
    EXPECT_EQ(roles(*loudEnd), (std::vector<Role>{Role::intro, Role::drop, Role::breakdown, Role::drop}));
    // The candidate (phrase 6 at 96 s) is not more than a bar after the last drop at 96 s.
    auto longLoudEnd = AutoCue::place(trackWithLows({20, 20, 200, 200, 200, 200, 200, 200, 200, 200}));
    ASSERT_TRUE(longLoudEnd);
    EXPECT_EQ(roles(*longLoudEnd), (std::vector<Role>{Role::intro, Role::drop, Role::outro}));
    EXPECT_EQ(longLoudEnd->cues[2].seconds, 96);
}

TEST(AutoCues, UniformBassAndSmoothing) {
    auto flat = AutoCue::place(trackWithLows({100, 104, 100, 98, 101, 100, 100, 100, 100, 100}));
    ASSERT_TRUE(flat);
    ASSERT_EQ(flat->sections.size(), 1u);
    EXPECT_FALSE(flat->sections[0].high);
    EXPECT_EQ(flat->sections[0].bars, 80);
    EXPECT_EQ(roles(*flat), (std::vector<Role>{Role::intro, Role::outro}));
    EXPECT_EQ(flat->cues[1].seconds, 96);
    // Too short for an outro a bar after the intro.
    auto shortFlat = AutoCue::place(trackWithLows({100, 100, 100, 100}));
    ASSERT_TRUE(shortFlat);
    EXPECT_EQ(roles(*shortFlat), (std::vector<Role>{Role::intro}));
    // Single odd phrases take their neighbours' level and place no cue.
    auto blips = AutoCue::place(trackWithLows({20, 20, 200, 20, 20, 200, 200, 30, 200, 200, 20, 20}));
    ASSERT_TRUE(blips);
    EXPECT_EQ(roles(*blips), (std::vector<Role>{Role::intro, Role::drop, Role::outro}));
    EXPECT_EQ(blips->cues[1].seconds, 80);
}

TEST(AutoCues, AnchorAndOrigin) {
    // A downbeat two and a half phrases in: windows start at its phrase origin (8 s), the intro
    // cue at the downbeat, while a drop found before it comes after it in the list.
    TrackAnalysis late = TrackAnalysis::make(200, 120, 40, 40, std::nullopt, -10);
    Waveform w;
    w.pointsPerSecond = 10;
    for (int p = 0; p < 2000; ++p) w.low.push_back((p >= 240 && p < 560) || (p >= 1040 && p < 1360) ? 200 : 20);
    w.mid = w.high = w.low;
    late.waveform = w;
    auto r = AutoCue::place(late);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sections.front().start, 8.0);
    ASSERT_GE(r->cues.size(), 3u);
    EXPECT_EQ(r->cues[0].role, Role::intro);
    EXPECT_EQ(r->cues[0].seconds, 40.0);
    EXPECT_EQ(r->cues[1].role, Role::drop);
    EXPECT_EQ(r->cues[1].seconds, 24.0);
    // Without a downbeat the first beat anchors; without either, 0.
    TrackAnalysis noDownbeat = trackWithLows({20, 200, 200, 20, 20}, 3.0);
    noDownbeat.firstDownbeat.reset();
    EXPECT_EQ(AutoCue::place(noDownbeat)->cues[0].seconds, 3.0);
    noDownbeat.firstBeat.reset();
    EXPECT_EQ(AutoCue::place(noDownbeat)->sections.front().start, 0.0);
}

TEST(AutoCues, ManyChangesKeepSixteenCuesAndEightSlots) {
    std::vector<uint8_t> lows;
    for (int i = 0; i < 40; ++i) lows.push_back((i / 2) % 2 ? 220 : 20);
    auto r = AutoCue::place(trackWithLows(lows));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cues.size(), 16u);
    EXPECT_EQ(r->sections.size(), 20u);
    EXPECT_EQ(r->cues[7].hotCueSlot, 7);
    EXPECT_FALSE(r->cues[8].hotCueSlot);
}

TEST(AutoCues, WhatCannotCarryCues) {
    TrackAnalysis a = trackWithLows({20, 200, 20, 200});
    TrackAnalysis noTempo = a;
    noTempo.bpm.reset();
    TrackAnalysis zeroTempo = a;
    zeroTempo.bpm = 0;
    TrackAnalysis noWave = a;
    noWave.waveform.reset();
    TrackAnalysis emptyLow = a;
    emptyLow.waveform->low.clear();
    TrackAnalysis tooShort = trackWithLows({20, 200});
    for (const auto* bad : {&noTempo, &zeroTempo, &noWave, &emptyLow, &tooShort}) EXPECT_FALSE(AutoCue::place(*bad));
    // A window whose start plus one bar equals the duration is still used.
    EXPECT_TRUE(AutoCue::place(trackWithLows({20, 200, 20}, 0, 34.0)));
    EXPECT_EQ(AutoCue::parseRole("breakdown"), Role::breakdown);
}

}  // namespace
}  // namespace auto_cues_test
}  // namespace sorvane
