// The performance pads of a deck voice: slicer, censor sections and their editing, flip replay,
// the published performance state, and the automatic cue level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/deck/auto_cue.h"
#include "audio/deck/deck_perf_state.h"
#include "audio/deck/deck_performance.h"
#include "audio/engine/mix_engine.h"
#include "engine_support.h"
#include "platform/json.h"
#include "platform/realtime.h"

namespace sorvane {
namespace deck_perf_test {
namespace {

constexpr double kRate = 48000;
constexpr double kBeat = 24000;  // frames of a beat at 120 BPM

struct Perf : ::testing::Test {
    static inline Ref<TrackBuffer> track;  // 60 s: 120 beats at 120 BPM
    static void SetUpTestSuite() { track = test::sineTrack(220, 60, kRate, 0.3f); }
    static void TearDownTestSuite() { track = nullptr; }

    DeckVoice v{kRate, EngineTuning{}};
    std::vector<float> l = std::vector<float>(4096), r = std::vector<float>(4096);
    void SetUp() override {
        v.attach(track.get());
        send(EngineCommand::setGrid(1, 120, 0, 0));
    }
    void TearDown() override { v.detach(); }
    void render(int blocks = 1, int n = 256) {
        realtime::RenderScope scope;
        for (int i = 0; i < blocks; ++i) v.render(n, l.data(), r.data(), nullptr, nullptr, nullptr, 0);
    }
    void send(const EngineCommand& c) { v.apply(c, EngineTuning{}); }
    void perf(DeckPerfKind k, bool flag = false, int i0 = 0, int i1 = 0, double d0 = 0) {
        send(EngineCommand::perf(1, uint8_t(k), flag, i0, i1, d0));
    }
    void slicer(bool on, bool loop = false) { perf(DeckPerfKind::slicer, on, loop ? 1 : 0); }
    void pad(int section, bool down) { perf(DeckPerfKind::slicerPad, down, section); }
};

// ---- Slicer ----------------------------------------------------------------------------------

TEST_F(Perf, SlicerSectionsAndRollsAtKnownFrames) {
    v.position = 10.3 * kBeat;
    slicer(true);
    ASSERT_TRUE(v.perf.slicerOn);
    EXPECT_EQ(v.perf.slicerStart, 10 * kBeat);
    EXPECT_EQ(DeckPerformance::slicerEdge(v, 3) - v.perf.slicerStart, 72000);
    EXPECT_EQ(DeckPerformance::slicerRollFrames(v, v.perf.slicerStart), 12000);
    EXPECT_EQ(DeckPerformance::slicerSectionNow(v), 0);
}

TEST_F(Perf, HeldPadRollsInPhaseAndReleaseReturnsToTheTrack) {
    v.position = 10.3 * kBeat;
    slicer(true);
    v.setPlaying(true);
    pad(5, true);
    EXPECT_TRUE(v.slipping);
    EXPECT_TRUE(v.slipForced);
    EXPECT_EQ(v.loopStart, 15 * kBeat);
    EXPECT_EQ(v.loopEnd, 15 * kBeat + 12000);
    EXPECT_NEAR(v.position, 15.3 * kBeat, 1e-6);  // the roll's phase of the music
    render(200);                                  // a little over one second
    EXPECT_GE(v.position, v.loopStart);
    EXPECT_LT(v.position, v.loopEnd);
    pad(5, false);
    EXPECT_EQ(v.perf.held, -1);
    render();
    EXPECT_NEAR(v.position, 10.3 * kBeat + 201 * 256, 2);  // where the track would have been
}

TEST_F(Perf, PadWhileStoppedPlaysAndReleaseStopsWhereItWas) {
    v.position = 20 * kBeat + 100;
    slicer(true);
    pad(2, true);
    EXPECT_TRUE(v.playing);
    EXPECT_TRUE(v.perf.heldPaused);
    render(10);
    pad(1, false);  // not the held pad
    EXPECT_TRUE(v.playing);
    pad(2, false);
    EXPECT_FALSE(v.playing);
    EXPECT_EQ(v.position, 20 * kBeat + 100);
}

TEST_F(Perf, PlainRangeMovesOnAndLoopRangeHoldsTheHead) {
    v.position = 10 * kBeat;
    slicer(true);
    v.setPlaying(true);
    render(int(8.2 * kBeat / 256));
    EXPECT_EQ(v.perf.slicerStart, 18 * kBeat);
    slicer(true, true);  // SLICER LOOP
    render(int(20 * kBeat / 256));
    EXPECT_TRUE(v.perf.rangeLoop);
    EXPECT_GE(v.position, 18 * kBeat);
    EXPECT_LT(v.position, 26 * kBeat);
    slicer(false);
    EXPECT_FALSE(v.loopActive);
    EXPECT_FALSE(v.perf.rangeLoop);
}

TEST_F(Perf, ShiftLengthAndRollLimits) {
    v.position = 10.3 * kBeat;
    slicer(true);
    perf(DeckPerfKind::slicerShift, false, 100);
    EXPECT_EQ(v.position, 117 * kBeat);  // two beats before the last beat (119)
    EXPECT_EQ(v.perf.slicerStart, 110 * kBeat);  // a range never runs past the last beat
    perf(DeckPerfKind::slicerLength, false, 5);
    EXPECT_EQ(v.perf.slicerLengthIndex, 3);
    perf(DeckPerfKind::slicerRoll, false, -1);
    EXPECT_EQ(v.perf.rollIndex, 1);
    perf(DeckPerfKind::slicerLength, false, 1);  // at the top: nothing
    EXPECT_EQ(v.perf.rollIndex, 1);
    v.position = 20 * kBeat;
    v.perf.slicerStart = 20 * kBeat;
    v.perf.slicerLengthIndex = 1;
    pad(0, true);
    perf(DeckPerfKind::slicerLength, false, 1);  // releases the pad and resets the roll
    EXPECT_EQ(v.perf.held, -1);
    EXPECT_EQ(v.perf.slicerLengthIndex, 2);
    EXPECT_EQ(v.perf.rollIndex, 2);
    pad(0, true);
    perf(DeckPerfKind::slicerRoll, false, 1);  // the held roll changes length at once
    EXPECT_EQ(v.loopEnd - v.loopStart, kBeat);
}

TEST(PerfSlicer, TinyRollIsLengthenedAndShortTrackRefused) {
    constexpr double rate = 8000;
    const auto t = test::sineTrack(100, 10, rate);
    DeckVoice v(rate, EngineTuning{});
    v.attach(t.get());
    v.apply(EngineCommand::setGrid(1, 999, 0, 0), EngineTuning{});
    v.apply(EngineCommand::perf(1, uint8_t(DeckPerfKind::slicer), true), EngineTuning{});
    v.perf.slicerLengthIndex = 0;
    v.perf.rollIndex = 0;
    v.apply(EngineCommand::perf(1, uint8_t(DeckPerfKind::slicerPad), true, 1), EngineTuning{});
    EXPECT_NEAR(DeckPerformance::slicerRollFrames(v, v.loopStart), 15, 0.1);
    EXPECT_NEAR(v.loopEnd - v.loopStart, 64, 1e-6);

    const auto shortTrack = test::sineTrack(100, 4, kRate);  // 8 beats at 120 BPM
    DeckVoice w(kRate, EngineTuning{});
    w.attach(shortTrack.get());
    w.apply(EngineCommand::setGrid(1, 120, 0, 0), EngineTuning{});
    w.apply(EngineCommand::perf(1, uint8_t(DeckPerfKind::slicer), true), EngineTuning{});
    EXPECT_FALSE(w.perf.slicerOn);
    w.detach();
    v.detach();
}

// ---- Censor ----------------------------------------------------------------------------------

TEST(CensorStore, AddKeepsSectionsApartAndBounded) {
    CensorSections c;
    EXPECT_TRUE(c.add(10, 20, 0, 0));
    EXPECT_TRUE(c.add(20, 30, 0, 0));
    EXPECT_EQ(c.count(), 2);
    EXPECT_TRUE(c.add(15, 25, 9, -2));
    ASSERT_EQ(c.count(), 1);
    EXPECT_EQ(c.starts()[0], 15);
    EXPECT_EQ(c.effects()[0], 3);
    EXPECT_EQ(c.beats()[0], 0);
    EXPECT_FALSE(c.add(40, 40, 0, 0));
    EXPECT_FALSE(c.add(40, INFINITY, 0, 0));
    EXPECT_FALSE(c.add(NAN, 50, 0, 0));
    EXPECT_EQ(c.count(), 1);
    c.clear();
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(c.add(i * 10, i * 10 + 5, 0, 0));
    EXPECT_FALSE(c.add(1000, 1001, 0, 0));
    EXPECT_EQ(c.count(), 32);
    EXPECT_TRUE(c.add(3, 13, 1, 0));  // overlaps two
    EXPECT_EQ(c.count(), 31);
    c.remove(32);
    c.remove(-1);
    EXPECT_EQ(c.count(), 31);
    EXPECT_EQ(c.starts()[30], 3);  // appended after the survivors, in their order
    c.remove(0);
    EXPECT_EQ(c.starts()[0], 30);
    EXPECT_EQ(c.index(32), 0);
    EXPECT_EQ(c.index(35), -1);
}

TEST(CensorStore, EffectBeats) {
    EXPECT_EQ(CensorEffect::beat(CensorEffect::vinylBrake, 7), 4.0);
    EXPECT_EQ(CensorEffect::beat(CensorEffect::vinylBrake, 4), 0.75);
    EXPECT_EQ(CensorEffect::beat(CensorEffect::vinylBrake, 99), 32.0);
    EXPECT_EQ(CensorEffect::beat(CensorEffect::vinylBrake, 0), 0.0625);
    EXPECT_EQ(CensorEffect::beat(CensorEffect::trans, 5), 0.25);
    EXPECT_EQ(CensorEffect::beat(CensorEffect::trans, 0), 0.125);
    for (int s : {0, 3, 50}) EXPECT_EQ(CensorEffect::beat(CensorEffect::echo, s), 1.0);
    EXPECT_STREQ(CensorEffect::name(3), "V.BRAKE");
}

TEST_F(Perf, CensorInOutMakesAdjustsAndClearsSections) {
    perf(DeckPerfKind::censorEffect, false, CensorEffect::vinylBrake);
    v.position = 48000;
    perf(DeckPerfKind::censorIn);
    v.position = 48000 + 240;  // 5 ms later: too short
    perf(DeckPerfKind::censorOut);
    EXPECT_EQ(v.perf.censor.count(), 0);
    EXPECT_EQ(v.perf.pendingIn, -1);

    v.position = 96000;
    perf(DeckPerfKind::censorIn);
    v.position = 48000;  // OUT before IN: the earlier is the start
    perf(DeckPerfKind::censorOut);
    ASSERT_EQ(v.perf.censor.count(), 1);
    EXPECT_EQ(v.perf.censor.starts()[0], 48000);
    EXPECT_EQ(v.perf.censor.ends()[0], 96000);
    EXPECT_EQ(v.perf.censor.effects()[0], CensorEffect::vinylBrake);
    EXPECT_EQ(v.perf.censor.beats()[0], 4);

    // IN inside the section goes to its start; the next IN moves it.
    v.position = 60000;
    perf(DeckPerfKind::censorIn);
    EXPECT_EQ(v.position, 48000);
    EXPECT_EQ(v.perf.adjust, 1);
    v.position = 40000;
    perf(DeckPerfKind::censorIn);
    EXPECT_EQ(v.perf.censor.starts()[0], 40000);
    EXPECT_EQ(v.perf.adjust, 0);
    // OUT inside goes one frame before the end; the next OUT moves it, at least 10 ms past the start.
    v.position = 50000;
    perf(DeckPerfKind::censorOut);
    EXPECT_EQ(v.position, 95999);
    v.position = 40010;
    perf(DeckPerfKind::censorOut);
    EXPECT_EQ(v.perf.censor.ends()[0], 40480);

    // Effect and beat of the section under the head; the effect's own beat step elsewhere.
    v.position = 40100;
    perf(DeckPerfKind::censorEffect, false, CensorEffect::trans);
    EXPECT_EQ(v.perf.censor.effects()[0], CensorEffect::trans);
    EXPECT_EQ(v.perf.censor.beats()[0], 1);
    perf(DeckPerfKind::censorBeat, false, -3);
    EXPECT_EQ(v.perf.censor.beats()[0], 0);
    v.position = 200000;
    perf(DeckPerfKind::censorBeat, false, 1);
    EXPECT_EQ(v.perf.transBeat, 1);
    perf(DeckPerfKind::censorEffect, false, 7);  // out of range
    EXPECT_EQ(v.perf.censorEffect, CensorEffect::trans);

    v.position = 40100;
    perf(DeckPerfKind::censorClear);
    EXPECT_EQ(v.perf.censor.count(), 0);
}

TEST_F(Perf, CensorJumpsAndPlacing) {
    send(EngineCommand::perfRange(1, uint8_t(DeckPerfKind::censorPlace), 5, 6, 2, 0));
    send(EngineCommand::perfRange(1, uint8_t(DeckPerfKind::censorPlace), 1, 2, 0, 0));
    send(EngineCommand::perfRange(1, uint8_t(DeckPerfKind::censorPlace), 3, 4, 1, 1));
    ASSERT_EQ(v.perf.censor.count(), 3);
    EXPECT_EQ(v.perf.censor.starts()[0], 5 * kRate);
    v.position = 10 * kRate;
    perf(DeckPerfKind::censorJumpIn);  // every section behind: the earliest
    EXPECT_EQ(v.position, 1 * kRate);
    perf(DeckPerfKind::censorNextIn);
    EXPECT_EQ(v.position, 3 * kRate);
    v.position = 3.5 * kRate;
    perf(DeckPerfKind::censorJumpIn);
    EXPECT_EQ(v.position, 3 * kRate);
    v.position = 5.5 * kRate;
    perf(DeckPerfKind::censorPrevIn);
    EXPECT_EQ(v.position, 5 * kRate);
    perf(DeckPerfKind::censorPrevIn);
    EXPECT_EQ(v.position, 3 * kRate);
    v.position = 0;
    perf(DeckPerfKind::censorPrevIn);
    EXPECT_EQ(v.position, 0);
    perf(DeckPerfKind::censorOn, true);
    perf(DeckPerfKind::censorIn);
    v.attach(track.get());  // a new track empties the store, ACTIVE CENSOR stays on
    EXPECT_EQ(v.perf.censor.count(), 0);
    EXPECT_EQ(v.perf.pendingIn, -1);
    EXPECT_TRUE(v.perf.censorOn);
    perf(DeckPerfKind::censorIn);
    perf(DeckPerfKind::censorClearAll);
    EXPECT_EQ(v.perf.pendingIn, -1);
}

// ---- Flip ------------------------------------------------------------------------------------

TEST_F(Perf, FlipStepsFireOnTheirBeats) {
    send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, 1, 2, 30.0));
    send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, 1, 3, 40.0));
    for (auto [index, beat, slot] : {std::tuple{64, 1.0, 2}, {0, -0.5, 2}, {0, double(INFINITY), 2}, {0, 1.0, 16}}) {
        perf(DeckPerfKind::flipEvent, false, index, slot, beat);
        EXPECT_EQ(v.perf.flip.cueSlots()[0], -1);
    }
    perf(DeckPerfKind::flipPlay, false, 0);
    EXPECT_EQ(v.perf.flip.next, -1);
    perf(DeckPerfKind::flipPlay, false, 100);
    EXPECT_EQ(v.perf.flip.count, 64);

    perf(DeckPerfKind::flipEvent, false, 0, 2, 4.0);
    perf(DeckPerfKind::flipEvent, false, 1, 2, 6.0);
    perf(DeckPerfKind::flipEvent, false, 2, 3, 6.0);  // same beat: the second jump wins
    perf(DeckPerfKind::flipPlay, false, 3);
    render(3, 512);  // stopped: the replay holds
    EXPECT_EQ(v.perf.flip.elapsed, 0);
    v.setPlaying(true);
    int firedAt = -1;
    for (int b = 0; b < 200 && firedAt < 0; ++b) {
        const double e = v.perf.flip.elapsed;
        render(1, 512);
        if (v.position > 29 * kRate) {
            firedAt = b;
            EXPECT_GE(e, 4.0);
            EXPECT_LT(e - 512 / kRate * 2, 4.0);  // the first block to start at beat 4 or later
        }
    }
    EXPECT_EQ(firedAt, 188);  // 4 / 0.021333
    for (int b = 0; b < 200 && v.perf.flip.next >= 0; ++b) render(1, 512);
    EXPECT_EQ(v.perf.flip.next, -1);
    EXPECT_GT(v.position, 40 * kRate);
    EXPECT_LT(v.position, 40 * kRate + 1024);
}

TEST_F(Perf, FlipCountsBeatsAtTheCappedRate) {
    perf(DeckPerfKind::flipEvent, false, 0, 2, 100.0);
    perf(DeckPerfKind::flipPlay, false, 1);
    v.setPlaying(true);
    v.synced = true;
    v.syncRate = 2.5;
    render(1, 512);
    EXPECT_NEAR(v.perf.flip.elapsed, 2 * 512 / kRate * 2, 1e-12);
    perf(DeckPerfKind::flipStop);
    EXPECT_EQ(v.perf.flip.next, -1);
    EXPECT_EQ(v.perf.flip.cueSlots()[0], 2);  // the steps stay
}

// ---- Published state -------------------------------------------------------------------------

TEST(PerfPublished, FreshStateForDecksOutOfRange) {
    MixEngine engine(kRate, 4);
    const DeckPerformanceState fresh;
    EXPECT_EQ(engine.performanceState(0), fresh);
    EXPECT_EQ(engine.performanceState(5), fresh);
    EXPECT_EQ(fresh.slicerBeats, 8.0);
    EXPECT_EQ(fresh.slicerRoll, 0.125);
    EXPECT_EQ(fresh.slicerStart, -1.0);
    EXPECT_EQ(fresh.transBeat, 1);
    EXPECT_EQ(fresh.brakeBeat, 4);
}

TEST_F(Perf, PublishedEdgesSectionsAndLiveFlag) {
    DeckPerfPublished cell;
    cell.publish(v);
    EXPECT_TRUE(cell.load().slicerEdges.empty());
    EXPECT_EQ(cell.load().slicerSection, -1);
    v.position = 10 * kRate;
    slicer(true);
    send(EngineCommand::perfRange(1, uint8_t(DeckPerfKind::censorPlace), 12, 13, 3, 7));
    {
        realtime::RenderScope scope;
        cell.publish(v);
    }
    auto s = cell.load();
    ASSERT_EQ(s.slicerEdges.size(), 9u);
    for (int i = 0; i <= 8; ++i) EXPECT_DOUBLE_EQ(s.slicerEdges[size_t(i)], 10.0 + 0.5 * i);
    EXPECT_EQ(s.slicerStart, 10.0);
    EXPECT_EQ(s.slicerSection, 0);
    ASSERT_EQ(s.sections.size(), 1u);
    EXPECT_EQ(s.sections[0], (CensorSection{12, 13, 3, 7}));

    v.perf.slicerLengthIndex = 7;
    v.perf.rollIndex = -1;
    v.perf.live = true;
    v.perf.liveIn = 12 * kRate;
    v.perf.liveOut = 13 * kRate;
    v.position = 13 * kRate;
    cell.publish(v);
    s = cell.load();
    EXPECT_EQ(s.slicerBeats, 16);
    EXPECT_EQ(s.slicerRoll, 1.0 / 64);
    EXPECT_FALSE(s.censorLive);
    v.position = 12 * kRate;
    {
        // While the interface holds the cell a callback publishes nothing.
        std::lock_guard<UnfairLock> reader(cell.lockForTesting());
        realtime::RenderScope scope;
        cell.publish(v);
    }
    EXPECT_FALSE(cell.load().censorLive);
    cell.publish(v);
    EXPECT_TRUE(cell.load().censorLive);
}

TEST(CensorMarks, WindowSortingAndPendingIn) {
    DeckPerformanceState s;
    s.censorOn = true;
    s.sections = {{20, 30, 0, 0}, {5, 10, 1, 0}, {40, 41, 0, 0}, {50, 50, 0, 0}, {NAN, 60, 0, 0}};
    EXPECT_TRUE(CensorMarkers::marks(s, 0, 10, 10).empty());
    const auto m = CensorMarkers::marks(s, 25, 10, 35);  // [5, 10) ends exactly at `from`
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (CensorMark{5, 10, true, false}));
    EXPECT_EQ(m[1], (CensorMark{20, 30, true, true}));
    s.censorPendingIn = 12;
    EXPECT_EQ(CensorMarkers::pendingIn(s, 12, 20), 12);
    EXPECT_FALSE(CensorMarkers::pendingIn(s, 13, 20));
    s.censorPendingIn = -1;
    EXPECT_FALSE(CensorMarkers::pendingIn(s, -5, 20));
}

TEST(CensorSectionJson, RoundTripAndStrictKeys) {
    const CensorSection c{1.5, 2.25, 3, 4};
    EXPECT_EQ(CensorSection::fromJson(c.toJson()), c);
    EXPECT_EQ(writeJson(c.toJson()).value(), R"({"beat":4,"effect":3,"end":2.25,"start":1.5})");
    for (const char* text : {R"({"start":1.0,"end":2.0,"effect":1})", R"({"start":"1","end":2.0,"effect":1,"beat":0})",
                             R"({"start":1.0,"end":2.0,"effect":1.5,"beat":0})", R"([1,2,3,4])"}) {
        const auto j = parseJson(text).value();
        EXPECT_FALSE(CensorSection::fromJson(j)) << text;
    }
}

// ---- Automatic cue ---------------------------------------------------------------------------

TEST(AutoCue, FirstAudibleSlot) {
    std::vector<float> silent(20000, 0.0f), x(20000, 0.0f);
    std::fill(x.begin() + 10000, x.end(), 0.002f);
    EXPECT_EQ(CratelineAutoCue::cueFrame(x.data(), silent.data(), 20000, 48000, 5), 9920);  // one channel is enough
    EXPECT_NEAR(*CratelineAutoCue::cueSeconds(silent.data(), x.data(), 20000, 48000, 5), 0.20667, 1e-5);
    EXPECT_EQ(CratelineAutoCue::cueFrame(x.data(), x.data(), 20000, 44100, 5), 294 * 34);
    x[0] = 0.5f;
    EXPECT_EQ(CratelineAutoCue::cueFrame(x.data(), x.data(), 20000, 48000, 5), 0);
    EXPECT_FALSE(CratelineAutoCue::cueFrame(silent.data(), silent.data(), 20000, 48000, 5));
    EXPECT_FALSE(CratelineAutoCue::cueFrame(x.data(), x.data(), 0, 48000, 5));
    EXPECT_FALSE(CratelineAutoCue::cueSeconds(x.data(), x.data(), 20000, 0, 5));
    EXPECT_EQ(CratelineAutoCue::levelDB(0), -60);
    EXPECT_EQ(CratelineAutoCue::levelDB(9), -60);
    EXPECT_EQ(CratelineAutoCue::levelDB(8), -78);
    EXPECT_EQ(CratelineAutoCue::levelDB(1), -36);
    EXPECT_NEAR(CratelineAutoCue::threshold(5), 0.001f, 1e-9);
}

}  // namespace
}  // namespace deck_perf_test
}  // namespace sorvane
