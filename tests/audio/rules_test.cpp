// Small rule sets with their stated numbers: beat maps, progress, beat fractions, on-air,
// device rules, output routing and the callback meter.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "audio/engine/analysis_progress.h"
#include "audio/deck/auto_beat_loop.h"
#include "audio/deck/beat_map.h"
#include "audio/output/device_output.h"
#include "audio/output/device_rules.h"
#include "audio/output/readouts.h"

namespace sorvane {
namespace rules_test {
namespace {

std::vector<double> evenTimes(int n, double gap, double start = 0) {
    std::vector<double> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) t[size_t(i)] = start + gap * i;
    return t;
}

TEST(BeatMap, RefusesBadGrids) {
    EXPECT_FALSE(BeatMap::make(evenTimes(15, 0.5), std::vector<int>(15, 1)));
    EXPECT_TRUE(BeatMap::make(evenTimes(16, 0.5), std::vector<int>(16, 1)));
    EXPECT_TRUE(BeatMap::make(evenTimes(16, 3.0), std::vector<int>(16, 1)));
    EXPECT_FALSE(BeatMap::make(evenTimes(16, 3.0001), std::vector<int>(16, 1)));
    EXPECT_FALSE(BeatMap::make(evenTimes(16, 0.06), std::vector<int>(16, 1)));
    auto t = evenTimes(16, 0.5);
    t[5] = NAN;
    EXPECT_FALSE(BeatMap::make(t, std::vector<int>(16, 1)));
    EXPECT_FALSE(BeatMap::make(evenTimes(16, 0.5), std::vector<int>(15, 1)));
}

TEST(BeatMap, RepairsNumbersAndNumbersConstantGrids) {
    std::vector<int> numbers(16, 1);
    numbers[0] = 9;
    numbers[4] = 3;
    numbers[5] = 0;
    numbers[6] = 7;
    numbers[7] = 2;
    auto m = BeatMap::make(evenTimes(16, 0.5), numbers);
    ASSERT_TRUE(m);
    const auto stored = m->numbers();
    EXPECT_EQ(stored[0], 1);
    EXPECT_EQ((std::vector<int>{stored[4], stored[5], stored[6], stored[7]}), (std::vector<int>{3, 4, 1, 2}));

    auto c = BeatMap::constant(120, 0.5, 1.5, 60);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->count(), 120);
    const auto n = c->numbers();
    EXPECT_EQ((std::vector<int>(n.begin(), n.begin() + 7)), (std::vector<int>{3, 4, 1, 2, 3, 4, 1}));
    EXPECT_FALSE(BeatMap::constant(120, 0, 0, 7.4));  // fewer than 15 intervals
    EXPECT_FALSE(BeatMap::constant(0, 0, 0, 60));
    auto next = BeatMap::constant(120, 0.5, 1.5, 60);
    EXPECT_EQ(next->id(), c->id() + 1);
}

TEST(BeatMap, LookupsInsideAndOutsideTheTable) {
    auto m = BeatMap::constant(120, 1.0, 1.0, 20);  // beats every 0.5 s from 1.0, downbeat at 0
    ASSERT_TRUE(m);
    const auto& t = m->table();
    EXPECT_DOUBLE_EQ(t.beat(1.0), 0);
    EXPECT_DOUBLE_EQ(t.beat(3.0), 4);
    EXPECT_DOUBLE_EQ(t.beat(0.5), -1);
    EXPECT_DOUBLE_EQ(t.beat(t.lastBeat() + 1), t.count - 1 + 2);
    for (double b : {-3.25, 0.5, 7.75, 40.0}) EXPECT_NEAR(t.beat(t.time(b)), b, 1e-9) << b;
    EXPECT_DOUBLE_EQ(t.bpm(5), 120);
    EXPECT_EQ(m->barAndBeat(0.5).bar, -1);   // beat -1
    EXPECT_EQ(m->barAndBeat(-1.0).bar, -1);  // beat -4
    EXPECT_EQ(m->barAndBeat(-1.5).bar, -2);  // beat -5
    EXPECT_EQ(m->barAndBeat(3.0).beat, 0);
    EXPECT_EQ(m->barAndBeat(3.0 - 1e-9).beat, 0);  // within 1e-6 beat counts as the beat
    EXPECT_EQ(m->wholeBeats(3.0 - 1e-9), 4);
}

// The 1-2-3-4 cycle continues from the first and the last beat for any whole beat index.
TEST(BeatMap, FarBeatIndicesKeepTheCycle) {
    auto m = BeatMap::constant(120, 0.5, 1.5, 60);  // numbers 3, 4, 1, 2, ...; the last (119) is 2
    ASSERT_TRUE(m);
    const auto& t = m->table();
    struct Case {
        int64_t beat;
        int number;
    } cases[] = {{-1, 2}, {-4, 3}, {119, 2}, {120, 3}, {123, 2}, {INT64_MAX, 2}, {INT64_MIN, 3}, {INT64_MIN + 1, 4}};
    for (const Case& c : cases) EXPECT_EQ(t.number(c.beat), c.number) << c.beat;
}

TEST(AnalysisProgress, RuleReportsChangesOnly) {
    AnalysisPercentRule r;
    EXPECT_EQ(r.afterBlock(50, 200), 25);
    EXPECT_FALSE(r.afterBlock(50, 200));
    EXPECT_EQ(r.afterBlock(200, 200), 99);
    EXPECT_EQ(r.finished(), 100);
    EXPECT_FALSE(r.finished());
    AnalysisPercentRule a;
    EXPECT_EQ(a.afterBlock(-5, 100), 0);
    AnalysisPercentRule b;
    EXPECT_EQ(b.afterBlock(10, 0), 100);
    EXPECT_FALSE(b.afterBlock(10, 0));
    // Counts of any size: past the end is 99, and large counts do not overflow.
    EXPECT_EQ(AnalysisPercentRule{}.afterBlock(INT64_MAX, 100), 99);
    EXPECT_EQ(AnalysisPercentRule{}.afterBlock(INT64_MAX / 2, INT64_MAX), 49);
    EXPECT_EQ(AnalysisPercentRule{}.afterBlock(300, 200), 99);
}

TEST(AnalysisProgress, GateMovesOnlyWhenAReportPasses) {
    AnalysisProgressGate g;
    EXPECT_TRUE(g.passes(5, 1000));
    EXPECT_FALSE(g.passes(6, 1010));
    EXPECT_TRUE(g.passes(7, 1025));  // 25 ms after the last report that passed
    EXPECT_FALSE(g.passes(8, 1030));
    EXPECT_TRUE(g.passes(100, 1031));  // the final report always passes
    EXPECT_DOUBLE_EQ(g.lastReportMs, 1025);
    AnalysisProgressGate fresh;
    EXPECT_FALSE(fresh.passes(1, 10));
}

TEST(AutoBeatLoop, Fractions) {
    using S = AutoBeatLoopCueState;
    EXPECT_EQ(S::fractionOf(0.25), 0x40001u);
    EXPECT_EQ(S::fractionOf(3), 0x10003u);
    EXPECT_EQ(S::fractionOf(0.75), 0x40003u);
    EXPECT_EQ(S::fractionOf(1.0 / 3), S::none);
    EXPECT_EQ(S::fractionOf(1.0 / 512), 0x2000001u);
    EXPECT_EQ(S::fractionOf(1.0 / 1024), S::none);
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) EXPECT_EQ(S::fractionOf(bad), S::none);
    EXPECT_EQ(S::multiply(0x40001, 0x10002), 0x20001u);
    EXPECT_EQ(S::multiply(S::none, 0x10002), S::none);
}

TEST(OnAir, Rules) {
    using namespace CratelineOnAir;
    Inputs in;
    EXPECT_TRUE(isOnAir(in));
    in.masterKnob = 0.02f;
    EXPECT_FALSE(isOnAir(in));
    in.internalMode = false;
    EXPECT_TRUE(isOnAir(in));
    Inputs f;
    f.fader = 5.0f / 1023;
    f.channelFaderCurve = 1;
    EXPECT_TRUE(isOnAir(f));
    f.channelFaderCurve = 0;
    EXPECT_FALSE(isOnAir(f));
    f.channelFaderCurve = 2;
    EXPECT_FALSE(isOnAir(f));
    Inputs iso;
    iso.isolator = true;
    iso.eq[0] = iso.eq[1] = iso.eq[2] = 0;
    EXPECT_FALSE(isOnAir(iso));
    iso.eq[1] = 0.02f;
    EXPECT_TRUE(isOnAir(iso));
    Inputs trim;
    trim.trim = 2.0f / 255;
    EXPECT_FALSE(isOnAir(trim));
}

TEST(OnAir, CrossfaderGraceAtTheEndStop) {
    OnAirReadout r;
    r.note(EngineCommand::crossfader(1.0f), 100.0);
    auto in = *r.inputs(1, -1, true, false, 100.2);
    EXPECT_TRUE(in.crossfaderGrace);
    EXPECT_TRUE(CratelineOnAir::isOnAir(in));
    in = *r.inputs(1, -1, true, false, 100.31);
    EXPECT_FALSE(CratelineOnAir::isOnAir(in));
    r.note(EngineCommand::crossfader(1.0f), 100.1);  // within the grace period: ends it
    EXPECT_FALSE(r.inputs(1, -1, true, false, 100.15)->crossfaderGrace);
    EXPECT_FALSE(r.inputs(5, 0, true, false, 0));
    MixerReadout m;
    m.note(EngineCommand::deckFloat(CommandKind::fader, 2, 0.25f));
    EXPECT_FLOAT_EQ(m.fader(2), 0.25f);
    EXPECT_FLOAT_EQ(m.fader(9), 0);
}

TEST(DeviceRules, ModesAndChannels) {
    using DeviceRules::MixerMode;
    EXPECT_EQ(DeviceRules::mixerMode("Halvorn KDC-FLX4"), MixerMode::fixedInternal);
    EXPECT_EQ(DeviceRules::mixerMode("KMX-A9"), MixerMode::fixedExternal);
    EXPECT_EQ(DeviceRules::mixerMode("KPL-3000"), MixerMode::selectable);
    EXPECT_EQ(DeviceRules::mixerMode("Built-in Output"), MixerMode::selectable);
    EXPECT_EQ(DeviceRules::mixerMode("KMX-850"), MixerMode::fixedExternal);
    EXPECT_EQ(DeviceRules::mixerMode(""), MixerMode::selectable);
    EXPECT_FALSE(DeviceRules::isHalvornAudio(""));
    EXPECT_EQ(DeviceRules::externalDefaultChannels("KMX-900NVS2")[0], 2);
    EXPECT_EQ(DeviceRules::externalDefaultChannels("KMX-850")[2], 6);
    EXPECT_EQ(DeviceRules::externalDefaultChannels("")[8], 8);
    EXPECT_TRUE(DeviceRules::monoSplitOffered(true, "KDC-200", "Built-in Output", false));
    EXPECT_FALSE(DeviceRules::monoSplitOffered(true, "KDC-200", "KDC-200", false));
    EXPECT_FALSE(DeviceRules::monoSplitOffered(false, "KDC-200", "Built-in Output", false));
    EXPECT_FALSE(DeviceRules::monoSplitOffered(true, "KDC-200", "Built-in Output", true));
}

TEST(OutputRouting, FittedAndExternalDefaults) {
    EXPECT_EQ(OutputRouting::standard(2).headphones, -1);
    EXPECT_EQ(OutputRouting::standard(4).headphones, 2);
    auto r = OutputRouting::make(0, 2, 6).fitted(6);
    EXPECT_EQ(r.booth, -1);
    OutputRouting two;
    two.decks = {0, 2};
    EXPECT_EQ(two.fitted(8).decks, (std::vector<int>{0, 2, -1, -1}));
    EXPECT_EQ(two.fitted(8).sampler, -1);  // 8 and 9 need ten channels
    auto mono = OutputRouting::monoSplitFor(2).fitted(1);
    EXPECT_TRUE(mono.monoSplit);
    EXPECT_EQ(mono.master, 0);
    EXPECT_EQ(mono.headphones, -1);
    // Saved routings with channel numbers no device has are repaired, never overflowed.
    for (int huge : {INT_MAX, INT_MAX - 1, INT_MIN}) {
        OutputRouting saved = OutputRouting::make(huge, huge, huge);
        saved.decks = {huge, 0};
        saved.sampler = saved.preview = huge;
        const auto f = saved.fitted(8);
        EXPECT_EQ(f.master, 0);
        EXPECT_EQ(f.headphones, -1);
        EXPECT_EQ(f.booth, -1);
        EXPECT_EQ(f.decks, (std::vector<int>{-1, 0, -1, -1}));
        EXPECT_EQ(f.sampler, -1);
        saved.monoSplit = true;
        EXPECT_EQ(saved.fitted(2).master, 0);
    }
    auto d = OutputRouting::externalDefaults("KMX-V10", 12);
    EXPECT_EQ(d.decks, (std::vector<int>{4, 6, 0, 10}));
    EXPECT_EQ(d.sampler, 2);
    EXPECT_EQ(d.preview, -1);
    EXPECT_EQ(OutputRouting::externalDefaults("KMX-V10", 8).decks[3], -1);
    EXPECT_EQ((DeviceOutputError{DeviceOutputError::Kind::coreAudio, "set StreamFormat", -22}.description()),
              "set StreamFormat failed: OSStatus -22");
    EXPECT_EQ((DeviceOutputError{DeviceOutputError::Kind::noDevice, "Mixer", 0}.description()),
              "no output device matching \"Mixer\"");
}

TEST(DropoutMeter, LoadHoldsAndDecays) {
    DropoutMeter m;
    m.record(0.012, 256 / 48000.0);
    EXPECT_NEAR(m.load(), 2.25f, 1e-5);
    EXPECT_EQ(m.dropouts(), 1);
    m.record(0.0, 256 / 48000.0);
    EXPECT_NEAR(m.load(), 2.25f * 0.97f, 1e-5);
    m.record(NAN, 1);
    m.record(1, 0);
    EXPECT_EQ(m.dropouts(), 1);
    m.reset();
    EXPECT_EQ(m.load(), 0);
}

}  // namespace
}  // namespace rules_test
}  // namespace sorvane
