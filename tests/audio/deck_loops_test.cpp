#include "audio/deck/deck_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/deck/beat_map.h"
#include "audio/deck/track_buffer.h"
#include "platform/realtime.h"

namespace sorvane {
namespace deck_loops_test {
namespace {

constexpr double kRate = 48000;
constexpr double kBeat = 24000;  // 120 BPM

// A deck with a 70 s silent track and a constant 120 BPM grid from frame 0.
struct LoopDeck : ::testing::Test {
    static inline Ref<TrackBuffer> track;
    DeckVoice v{kRate, EngineTuning{}};
    static void SetUpTestSuite() {
        std::vector<float> silence(size_t(70 * kRate), 0.0f);
        track = TrackBuffer::copy("t", "t.wav", kRate, silence.data(), silence.data(), int64_t(silence.size()));
    }
    static void TearDownTestSuite() { track = nullptr; }
    void SetUp() override {
        v.attach(track.get());
        v.gridBPM = 120;
        v.gridFirstBeat = 0;
    }
    void TearDown() override { v.detach(); }

    // Plays n frames the way the render path moves the play head, with a block start every 512;
    // like every render-side step, inside a render scope (no allocation).
    void play(int64_t n, double rate) {
        realtime::RenderScope scope;
        for (int64_t i = 0; i < n; ++i) {
            if (i % 512 == 0) DeckLoops::updateSlip(v);
            DeckLoops::advanceFrame(v, rate, true);
        }
    }
    void beatLoop(double beats) {
        realtime::RenderScope scope;
        DeckLoops::apply(v, EngineCommand::deckDouble(CommandKind::beatLoop, 1, beats));
    }
    void command(CommandKind k) {
        realtime::RenderScope scope;
        DeckLoops::apply(v, EngineCommand::deckOnly(k, 1));
    }
};

TEST_F(LoopDeck, BeatLoopSnapsToTheGridAndTheSameButtonTogglesIt) {
    v.position = 30000;
    v.setPlaying(true);
    beatLoop(4);
    EXPECT_TRUE(v.loopActive);
    EXPECT_EQ(v.loopStart, 24000);
    EXPECT_EQ(v.loopEnd, 120000);
    EXPECT_EQ(v.r21cbAutoBeat.fraction, AutoBeatLoopCueState::fractionOf(4));

    beatLoop(4);
    EXPECT_FALSE(v.loopActive);
    EXPECT_FALSE(v.r21cbAutoBeat.on);

    beatLoop(4);
    v.position = 80000;  // beat 3.33: snaps to beat 3
    beatLoop(8);
    EXPECT_TRUE(v.loopActive);
    EXPECT_EQ(v.loopStart, 72000);
    EXPECT_EQ(v.loopEnd, 72000 + 8 * kBeat);
}

TEST_F(LoopDeck, BeatLoopAtTheCueStartsPlaybackUnlessGateCueHolds) {
    for (bool gate : {false, true}) {
        v.attach(track.get());
        v.gridBPM = 120;
        v.gateCue = gate;
        v.position = v.cueStandbyFrame = 48000.5;
        const int64_t serial = v.playSerial;
        beatLoop(2);
        EXPECT_TRUE(v.loopActive) << gate;
        EXPECT_EQ(v.playing, !gate);
        EXPECT_EQ(v.playSerial, serial + (gate ? 0 : 1));
        if (!gate) {
            EXPECT_EQ(v.position, 48000);
            EXPECT_EQ(v.cueStandbyFrame, -1);
            EXPECT_TRUE(v.justStarted);
        }
    }
}

TEST_F(LoopDeck, ManualLoopIsAtLeastOneBeatOrFiftyMilliseconds) {
    v.setPlaying(true);
    v.position = 50000;
    command(CommandKind::loopIn);
    EXPECT_TRUE(v.loopInPending);
    EXPECT_EQ(v.loopStart, 48000);
    EXPECT_EQ(v.cuePoint, 48000);
    v.position = 48480;  // 10 ms later
    command(CommandKind::loopOut);
    EXPECT_TRUE(v.loopActive);
    EXPECT_EQ(v.loopEnd, 48000 + kBeat);

    command(CommandKind::exitLoop);
    v.gridBPM = 0;  // no grid
    v.position = 50000;
    command(CommandKind::loopIn);
    EXPECT_EQ(v.loopStart, 50000);
    v.position = 50480;
    command(CommandKind::loopOut);
    EXPECT_TRUE(v.loopActive);
    EXPECT_DOUBLE_EQ(v.loopEnd - v.loopStart, 0.05 * kRate);

    // With a loop playing, LOOP IN and LOOP OUT toggle which end the jog moves.
    command(CommandKind::loopIn);
    EXPECT_EQ(v.loopAdjust, 1);
    command(CommandKind::loopOut);
    EXPECT_EQ(v.loopAdjust, 2);
    command(CommandKind::loopOut);
    EXPECT_EQ(v.loopAdjust, 0);

    // The jog moves the chosen end, keeping at least 10 ms, and brings the play head inside.
    const double loopEnd = v.loopEnd;
    command(CommandKind::loopIn);
    v.position = v.loopStart + 10;
    DeckLoops::adjustLoop(v, 1e6);
    EXPECT_DOUBLE_EQ(v.loopStart, loopEnd - 0.01 * kRate);
    EXPECT_EQ(v.position, v.loopStart);
    DeckLoops::adjustLoop(v, -1e9);
    EXPECT_EQ(v.loopStart, 0);
    command(CommandKind::loopOut);
    DeckLoops::adjustLoop(v, 1e9);
    EXPECT_EQ(v.loopEnd, double(v.frames - 1));
    command(CommandKind::exitLoop);
    v.loopAdjust = 2;
    DeckLoops::adjustLoop(v, 5);  // no loop: adjustment ends
    EXPECT_EQ(v.loopAdjust, 0);
}

TEST_F(LoopDeck, ResizeKeepsOneThirtySecondToSixtyFourBeatsAndWrapsThePlayHead) {
    struct Case {
        double beats, factor, expect;
    } cases[] = {{1.0 / 32, 0.5, 1.0 / 32}, {64, 2, 64}, {4, 0.5, 2}, {4, 2, 8}, {48, 2, 64}};
    for (const auto& c : cases) {
        v.loopActive = true;
        v.loopStart = 48000;
        v.loopEnd = 48000 + c.beats * kBeat;
        v.position = 48000;
        DeckLoops::apply(v, EngineCommand::deckDouble(CommandKind::loopResize, 1, c.factor));
        EXPECT_DOUBLE_EQ(v.loopEnd - v.loopStart, c.expect * kBeat) << c.beats << " x " << c.factor;
    }
    // Halving with the play head in the second half keeps its offset modulo the new length.
    v.loopStart = 24000;
    v.loopEnd = 120000;
    v.position = 100000;
    DeckLoops::apply(v, EngineCommand::deckDouble(CommandKind::loopResize, 1, 0.5));
    EXPECT_EQ(v.loopEnd, 72000);
    EXPECT_EQ(v.position, 24000 + std::fmod(100000 - 24000, 48000));
    // A factor that is not positive is ignored.
    DeckLoops::apply(v, EngineCommand::deckDouble(CommandKind::loopResize, 1, -2));
    EXPECT_EQ(v.loopEnd, 72000);
}

TEST_F(LoopDeck, ReloopWaitsForTheNextBeatAndKeepsTheOvershoot) {
    v.quantizeSettings.immediate = false;
    v.quantizeSettings.loopBeats = 1;
    v.loopStart = 48000;  // 2 beats from beat 2
    v.loopEnd = 96000;
    v.setPlaying(true);
    v.position = 10.3 * kBeat;
    command(CommandKind::reloopExit);
    EXPECT_FALSE(v.loopActive);
    EXPECT_EQ(v.pendingJumpAt, 11 * kBeat);
    const double rate = 1.08;
    double before = v.position;
    while (v.jumpSerial == 0) {
        before = v.position;
        play(1, rate);
    }
    EXPECT_TRUE(v.loopActive);
    EXPECT_DOUBLE_EQ(v.position, 48000 + (before + rate - 11 * kBeat));
    EXPECT_GE(before + rate, 11 * kBeat);
    EXPECT_LT(before, 11 * kBeat);
    EXPECT_EQ(v.pendingJumpAt, -1);

    // Phase-keeping: at once, 0.3 beat into the loop.
    command(CommandKind::exitLoop);
    v.quantizeSettings.immediate = true;
    v.position = 10.3 * kBeat;
    command(CommandKind::reloopExit);
    EXPECT_TRUE(v.loopActive);
    EXPECT_NEAR(v.position, 48000 + 0.3 * kBeat, 1e-6);

    // Without quantize the jump is plain.
    command(CommandKind::exitLoop);
    v.quantize = false;
    v.position = 10.3 * kBeat;
    command(CommandKind::reloopExit);
    EXPECT_EQ(v.position, 48000);
}

// Phase-keeping jumps land at once, keeping the play head's phase within the quantize step; a loop
// jump folds that phase into the loop's length.
TEST_F(LoopDeck, ImmediateJumpsKeepThePhaseOfTheirStep) {
    v.quantizeSettings.immediate = true;
    v.setPlaying(true);
    struct Case {
        double here, to, beats, end, expect;
        bool loop;
    } cases[] = {
        {10.3 * kBeat, 2 * kBeat + 100, 0.25, -1, 2.05 * kBeat, false},  // hot cue: the grid phase stays
        {10.3 * kBeat, 2 * kBeat, 1, -1, 2.3 * kBeat, false},
        {13.5 * kBeat, 2 * kBeat, 4, 4 * kBeat, 3.5 * kBeat, true},  // 3.5 into a 2-beat loop: 1.5
        {13.5 * kBeat, 2 * kBeat, 1, 4 * kBeat, 2.5 * kBeat, true},
        // In phase with the target: it lands on it, not a step later, though the beat difference
        // (34.3 - 2.3) rounds a hair below a whole number.
        {823200, 55200, 1, -1, 55200, false},
        {823200, 55200, 1, 55200 + 2 * kBeat, 55200, true},
    };
    for (const auto& c : cases) {
        v.loopActive = false;
        v.position = c.here;
        EXPECT_TRUE(DeckLoops::quantizedJump(v, c.to, c.beats, c.end));
        EXPECT_NEAR(v.position, c.expect, 1e-6) << c.here << " " << c.beats;
        EXPECT_EQ(v.loopActive, c.loop);
        EXPECT_EQ(v.pendingJumpAt, -1);
    }
    // Stopped, unquantized or previewing: the caller jumps.
    v.setPlaying(false);
    EXPECT_FALSE(DeckLoops::quantizedJump(v, 0, 1, -1));
}

TEST_F(LoopDeck, RangeLoopAndLoopRetrigger) {
    v.position = 30000;
    DeckLoops::rangeLoop(v, 1.0, 1.00001);  // under one frame: nothing
    EXPECT_FALSE(v.loopActive);
    DeckLoops::rangeLoop(v, 1.0, 2.0);
    EXPECT_TRUE(v.loopActive);
    EXPECT_EQ(v.loopStart, 48000);
    EXPECT_EQ(v.loopEnd, 96000);
    EXPECT_EQ(v.position, 48000);  // brought into the loop
    v.position = 60000;
    DeckLoops::rangeLoop(v, 1.0, 1.5);
    EXPECT_EQ(v.position, 60000);  // already inside

    // Waiting at the cue point: a re-trigger does nothing.
    v.loopEnd = 96000;
    v.position = v.cueStandbyFrame = 60000;
    DeckLoops::loopReTrigger(v);
    EXPECT_EQ(v.position, 60000);
    // Playing unquantized: back to the loop start at once, or to its last frame when reversing.
    v.setPlaying(true);
    v.quantize = false;
    const int64_t seeks = v.seekSerial;
    DeckLoops::loopReTrigger(v);
    EXPECT_EQ(v.position, 48000);
    EXPECT_EQ(v.cueStandbyFrame, -1);
    EXPECT_EQ(v.seekSerial, seeks + 1);
    v.reverse = true;
    DeckLoops::loopReTrigger(v);
    EXPECT_EQ(v.position, 96000 - 1);
    v.reverse = false;
    // Quantized and deferred: it waits for the next loop step.
    v.quantize = true;
    v.quantizeSettings.immediate = false;
    v.position = 70000;
    DeckLoops::loopReTrigger(v);
    EXPECT_EQ(v.position, 70000);
    EXPECT_EQ(v.pendingJumpAt, 72000);
    EXPECT_EQ(v.pendingJumpTo, 48000);
}

TEST_F(LoopDeck, BeatJumpMovesAnActiveLoopAndKeepsItsLength) {
    v.loopActive = true;
    v.loopStart = 10 * kBeat;
    v.loopEnd = 12 * kBeat;
    v.position = 11 * kBeat;
    DeckLoops::apply(v, EngineCommand::deckDouble(CommandKind::beatJump, 1, -4));
    EXPECT_EQ(v.position, 7 * kBeat);
    EXPECT_EQ(v.loopStart, 6 * kBeat);
    EXPECT_EQ(v.loopEnd, 8 * kBeat);

    // With a beat map whose tempo changes, the loop keeps its length in beats.
    std::vector<double> times;
    std::vector<int> numbers;
    for (int i = 0; i < 20; ++i) times.push_back(i * 0.5), numbers.push_back(i % 4 + 1);   // 120 BPM
    for (int i = 1; i < 20; ++i) times.push_back(9.5 + i * 0.25), numbers.push_back((i + 19) % 4 + 1);  // 240
    auto map = BeatMap::make(times, numbers);
    ASSERT_TRUE(map);
    v.position = 0;
    v.attachMap(map.get());
    v.loopStart = 10 * kBeat;  // beat 10 (5 s) to beat 12
    v.loopEnd = 12 * kBeat;
    v.position = 10 * kBeat;
    DeckLoops::apply(v, EngineCommand::deckDouble(CommandKind::beatJump, 1, 12));  // into the 240 BPM part
    EXPECT_NEAR(v.beats(v.loopStart, v.loopEnd), 2.0, 1e-9);
    EXPECT_NEAR(v.loopEnd - v.loopStart, 2 * kBeat / 2, 1e-6);
    v.detachMap();
}

TEST_F(LoopDeck, SlipReturnsWhereTheTrackWouldHaveBeen) {
    v.slip = true;
    v.setPlaying(true);
    v.position = 100000;
    beatLoop(1);
    EXPECT_TRUE(v.slipping);
    EXPECT_EQ(v.slipPosition, 100000);
    play(int64_t(3 * kBeat), 1.0);
    EXPECT_TRUE(v.loopActive);
    EXPECT_GE(v.position, v.loopStart);
    EXPECT_LT(v.position, v.loopEnd);
    command(CommandKind::reloopExit);  // exit
    play(1, 1.0);                      // the next block start returns
    EXPECT_FALSE(v.slipping);
    EXPECT_DOUBLE_EQ(v.position, 100000 + 3 * kBeat + 1);

    // SLIP off while slipping ends an unforced slip without a return.
    beatLoop(1);
    EXPECT_TRUE(v.slipping);
    DeckLoops::apply(v, EngineCommand::deckBool(CommandKind::slip, 1, false));
    EXPECT_FALSE(v.slipping);
    EXPECT_TRUE(v.loopActive);
}

TEST_F(LoopDeck, SlipLoopRepeatsABeatThenReentersTheSavedLoop) {
    v.setPlaying(true);
    v.loopStart = 24000;  // a saved 8-beat loop, active
    v.loopEnd = 24000 + 8 * kBeat;
    v.loopActive = true;
    v.position = 50000;
    DeckLoops::slipLoop(v, 1, true);
    EXPECT_TRUE(v.slipForced);
    EXPECT_EQ(v.loopStart, 48000);
    EXPECT_EQ(v.loopEnd, 72000);
    play(int64_t(2 * kBeat), 1.0);
    EXPECT_GE(v.position, 48000);
    EXPECT_LT(v.position, 72000);
    DeckLoops::slipLoop(v, 1, false);
    EXPECT_FALSE(v.loopActive);
    EXPECT_TRUE(v.slipLoopResume);
    play(1, 1.0);
    EXPECT_DOUBLE_EQ(v.position, 50000 + 2 * kBeat + 1);  // inside the saved loop
    EXPECT_TRUE(v.loopActive);
    EXPECT_EQ(v.loopStart, 24000);
    EXPECT_FALSE(v.slipping);
}

TEST_F(LoopDeck, ArmedLoopsEngageOnlyCrossingTheirStartForward) {
    DeckLoops::apply(v, EngineCommand::deckRange(CommandKind::armLoop, 1, 2.0, 3.0));
    EXPECT_TRUE(v.activeLoop);
    EXPECT_FALSE(v.loopActive);
    v.setPlaying(true);
    v.position = 96010;  // past the start: moving backwards over it does nothing
    play(20, -1.0);
    EXPECT_FALSE(v.loopActive);
    v.position = 95990;
    play(20, 1.0);
    EXPECT_TRUE(v.loopActive);
    // The same loop again disarms it.
    DeckLoops::apply(v, EngineCommand::deckRange(CommandKind::armLoop, 1, 2.0, 3.0));
    EXPECT_FALSE(v.activeLoop);
}

TEST_F(LoopDeck, ToggleActiveLoopArmsTheNearestStoredLoop) {
    v.position = 100000;
    v.memoryCues[0] = 110000;  // ahead, 10000 away
    v.memoryLoopEnds[0] = 120000;
    v.hotCues[3] = 70000;  // behind, 10000 away
    v.hotLoopEnds[3] = 90000;
    command(CommandKind::toggleActiveLoop);
    EXPECT_TRUE(v.activeLoop);
    EXPECT_EQ(v.loopStart, 110000);
    command(CommandKind::toggleActiveLoop);
    EXPECT_FALSE(v.activeLoop);
    v.hotLoopEnds[3] = 95000;  // now nearer
    command(CommandKind::toggleActiveLoop);
    EXPECT_EQ(v.loopStart, 70000);
    EXPECT_EQ(v.loopEnd, 95000);
}

TEST_F(LoopDeck, LoadLoopOnlyOnAFreshDeck) {
    DeckLoops::apply(v, EngineCommand::deckRange(CommandKind::loadLoop, 1, 1.0, 2.0));
    EXPECT_TRUE(v.loopActive);
    EXPECT_EQ(v.position, 48000);
    EXPECT_EQ(v.cuePoint, 48000);
    EXPECT_EQ(v.loopEnd, 96000);
    // Not at the start any more: ignored.
    DeckLoops::apply(v, EngineCommand::deckRange(CommandKind::loadLoop, 1, 3.0, 4.0));
    EXPECT_EQ(v.loopStart, 48000);
}

TEST_F(LoopDeck, PlayHeadStopsAtTheEndAndStaysAtZeroBackwards) {
    v.setPlaying(true);
    v.position = double(v.frames) - 3;
    const int64_t serial = v.playSerial;
    play(5, 1.0);
    EXPECT_EQ(v.position, double(v.frames - 1));
    EXPECT_FALSE(v.playing);
    EXPECT_EQ(v.playSerial, serial + 1);
    v.setPlaying(true);
    v.position = 2;
    play(5, -1.0);
    EXPECT_EQ(v.position, 0);
    EXPECT_TRUE(v.playing);
}

}  // namespace
}  // namespace deck_loops_test
}  // namespace sorvane
