// Tempo sync, master choice, key matching and the smart fader, through the engine's commands and
// render calls (every render runs under the allocation and lock guard).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "audio/engine/key_match.h"
#include "audio/engine/mix_engine.h"
#include "engine_support.h"

namespace sorvane {
namespace engine_sync_test {
namespace {

constexpr double kRate = 48000;

struct Sync : ::testing::Test {
    static inline Ref<TrackBuffer> track;
    static void SetUpTestSuite() { track = test::sineTrack(220, 60, kRate, 0.2f); }
    static void TearDownTestSuite() { track = nullptr; }

    MixEngine engine{kRate, 4};
    std::vector<float> l = std::vector<float>(256), r = std::vector<float>(256);
    const DeckVoice& deck(int d) const { return engine.voiceForTesting(d); }
    void render(int blocks = 1) {
        float* ch[2] = {l.data(), r.data()};
        for (int i = 0; i < blocks; ++i) engine.render(256, ch, 2, nullptr);
    }
    void gridded(int d, double bpm, double firstBeat = 0) {
        engine.load(track, d);
        engine.send(EngineCommand::setGrid(d, bpm, firstBeat, firstBeat));
    }
    void play(int d) { engine.send(EngineCommand::deckOnly(CommandKind::playPause, d)); }
    void sync(int d, bool on = true) { engine.send(EngineCommand::deckBool(CommandKind::setSync, d, on)); }
    // Deck d's beat phase against deck m's, in deck d's beats (−0.5 … 0.5).
    double phaseError(int d, int m) const {
        const double e = deck(d).beatPhase() - deck(m).beatPhase();
        return e - std::round(e);
    }
};

TEST_F(Sync, OctaveSyncTakesTheNearestMultiple) {
    gridded(1, 64);
    gridded(2, 128);
    engine.send(EngineCommand::globalBool(CommandKind::setOctaveSync, true));
    engine.send(EngineCommand::deckOnly(CommandKind::setMaster, 1));
    sync(2);
    render();
    EXPECT_EQ(deck(2).appliedSyncMultiplier, 2);
    ASSERT_TRUE(deck(2).syncRate);
    EXPECT_DOUBLE_EQ(*deck(2).syncRate, 1.0);
    // A multiplier the user chose stays.
    engine.send(EngineCommand::deckDouble(CommandKind::setSyncRate, 2, 1));
    render();
    EXPECT_DOUBLE_EQ(*deck(2).syncRate, 0.5);
}

TEST_F(Sync, StartedDeckJumpsOntoTheMastersBeatAndPlaysAtItsTempo) {
    gridded(1, 128, 0.1);
    gridded(2, 124, 0.25);
    engine.send(EngineCommand::deckDouble(CommandKind::seek, 1, 3.0));
    engine.send(EngineCommand::deckDouble(CommandKind::seek, 2, 7.77));
    sync(2);
    play(1);
    render(10);
    play(2);
    render();
    ASSERT_TRUE(deck(2).syncRate);
    EXPECT_NEAR(*deck(2).syncRate, 128.0 / 124.0, 1e-9);
    EXPECT_FALSE(deck(2).justStarted);
    EXPECT_TRUE(deck(2).beatSynced);
    EXPECT_TRUE(deck(1).isMaster);
    // Beats land on the master's within one frame.
    EXPECT_LT(std::fabs(phaseError(2, 1)) * deck(2).beatLength(), 1.0);
    render(200);
    EXPECT_LT(std::fabs(phaseError(2, 1)) * deck(2).beatLength(), 1.0);
}

TEST_F(Sync, DriftIsClosedByNudgingAtMostFourPercent) {
    gridded(1, 128);
    gridded(2, 124);
    sync(2);
    play(1);
    play(2);
    render(4);
    const double w = 128.0 / 124.0;
    // Put deck 2 a hundredth of a beat ahead, then a third of a beat.
    for (double beats : {0.01, 0.3}) {
        engine.send(EngineCommand::deckDouble(CommandKind::seek, 2, deck(2).position / kRate + beats * 60 / 124));
        render();
        const double start = std::fabs(phaseError(2, 1));
        ASSERT_NEAR(start, beats, 0.01);
        double maxDeviation = 0, afterTau = 1;
        for (int b = 1; b <= int(6 * kRate / 256); ++b) {
            render();
            maxDeviation = std::max(maxDeviation, std::fabs(*deck(2).syncRate / w - 1));
            if (b == int(0.3 * kRate / 256)) afterTau = std::fabs(phaseError(2, 1)) / start;
        }
        EXPECT_LE(maxDeviation, 0.04 + 1e-12);
        EXPECT_LT(std::fabs(phaseError(2, 1)), 0.001);
        if (beats < 0.05) {
            EXPECT_GT(maxDeviation, 0.01);  // small enough to be nudged at full strength
            EXPECT_LT(afterTau, 0.45);      // about a time constant of 0.3 s
        }
    }
}

TEST_F(Sync, AMasterJumpingToAHotCueRealignsTheFollowerWithoutATempoExcursion) {
    gridded(1, 128);
    gridded(2, 124);
    // Two hot cues of the master between its beats: a jump to either shifts its beat phase.
    engine.send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, 1, 0, 20.37));
    engine.send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, 1, 1, 31.11));
    sync(2);
    play(1);
    play(2);
    render(40);
    const double w = 128.0 / 124.0;
    ASSERT_TRUE(deck(1).isMaster);
    ASSERT_NEAR(*deck(2).syncRate, w, 1e-12);
    // The pad's press and release: at once without quantize, at the next beat with it.
    for (const auto& [slot, quantized] : {std::pair{0, false}, std::pair{1, true}}) {
        engine.send(EngineCommand::deckBool(CommandKind::setQuantize, 1, quantized));
        const double cue = slot == 0 ? 20.37 : 31.11;
        engine.send(EngineCommand::deckSlot(CommandKind::hotCue, 1, slot, true));
        engine.send(EngineCommand::deckSlot(CommandKind::hotCue, 1, slot, false));
        double excursion = 0, worstPhase = 0;
        bool jumped = false;
        for (int b = 0; b < int(2 * kRate / 256); ++b) {
            render();
            // What is heard and shown: the follower's rate and its published tempo.
            excursion = std::max(excursion, std::fabs(*deck(2).syncRate / w - 1));
            excursion = std::max(excursion, std::fabs(engine.snapshot(2).bpm / 128 - 1));
            if (!jumped) jumped = std::fabs(deck(1).position / kRate - cue) < 1.0;
            // From the block after the jump on, the beats stay on the master's.
            else worstPhase = std::max(worstPhase, std::fabs(phaseError(2, 1)) * deck(2).beatLength());
        }
        EXPECT_TRUE(jumped) << slot;
        EXPECT_LT(excursion, 1e-9) << slot;
        EXPECT_LT(worstPhase, 1.0) << slot;
    }
}

TEST_F(Sync, BpmOnlySyncMatchesTempoWithoutMovingThePosition) {
    gridded(1, 128);
    gridded(2, 124);
    engine.send(EngineCommand::globalBool(CommandKind::setSyncType, true));
    sync(2);
    engine.send(EngineCommand::deckDouble(CommandKind::seek, 2, 1.234));
    play(1);
    play(2);
    render();
    EXPECT_FALSE(deck(2).beatSynced);
    EXPECT_NEAR(deck(2).position, 1.234 * kRate + 256 * 128.0 / 124.0, 1e-6);
}

TEST_F(Sync, HalfBeatLoopIsNeverPhaseAligned) {
    gridded(1, 128);
    gridded(2, 128);
    sync(2);
    play(1);
    play(2);
    engine.send(EngineCommand::deckDouble(CommandKind::beatLoop, 2, 0.5));
    render(2);
    EXPECT_TRUE(deck(2).loopActive);
    EXPECT_FALSE(deck(2).beatSynced);
}

// The order of choice: explicit (with a grid), running and unsynced, running, unsynced, none.
TEST(SyncMaster, ChoiceOrder) {
    struct Case {
        const char* name;
        std::optional<int> explicitDeck;
        bool grid[4], running[4], synced[4];
        std::optional<int> master;  // 0-based
    };
    const Case cases[] = {
        {"explicit", 3, {1, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, 2},
        {"explicit without grid", 4, {1, 1, 1, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, 1},
        {"running unsynced", std::nullopt, {1, 1, 1, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}, 2},
        {"running", std::nullopt, {1, 1, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0}, 1},
        {"unsynced", std::nullopt, {1, 1, 1, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}, 2},
        {"none", std::nullopt, {1, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}, std::nullopt},
    };
    const auto track = test::sineTrack(220, 5, kRate);
    for (const auto& c : cases) {
        MixEngine engine(kRate, 4);
        for (int d = 1; d <= 4; ++d) {
            engine.load(track, d);
            if (c.grid[d - 1]) engine.send(EngineCommand::setGrid(d, 120, 0, 0));
            if (c.synced[d - 1]) engine.send(EngineCommand::deckBool(CommandKind::setSync, d, true));
            if (c.running[d - 1]) engine.send(EngineCommand::deckOnly(CommandKind::playPause, d));
        }
        if (c.explicitDeck) engine.send(EngineCommand::deckOnly(CommandKind::setMaster, *c.explicitDeck));
        std::vector<float> l(64), r(64);
        float* ch[2] = {l.data(), r.data()};
        engine.render(64, ch, 2, nullptr);
        EXPECT_EQ(engine.currentMaster(), c.master) << c.name;
        for (int d = 1; d <= 4; ++d)
            EXPECT_EQ(engine.voiceForTesting(d).isMaster, c.master && *c.master == d - 1) << c.name << " deck " << d;
    }
}

TEST_F(Sync, NextSyncRateCycles) {
    gridded(1, 120);
    gridded(2, 128);
    play(1);
    sync(2);
    render();
    EXPECT_EQ(engine.nextSyncRate(2), 2);
    engine.send(EngineCommand::deckDouble(CommandKind::setSyncRate, 2, 2));
    render();
    EXPECT_EQ(engine.nextSyncRate(2), 0.5);
    engine.send(EngineCommand::deckDouble(CommandKind::setSyncRate, 2, 0.5));
    render();
    EXPECT_EQ(engine.nextSyncRate(2), 1);
    // A grid of 100 against a master at 120 goes to half at once (240 / 100 > 2).
    gridded(3, 100);
    render();
    EXPECT_EQ(engine.nextSyncRate(3), 0.5);
    EXPECT_EQ(engine.nextSyncRate(0), 1);
    EXPECT_EQ(engine.nextSyncRate(5), 1);
}

TEST(KeyMatchShift, Table) {
    struct Case {
        int tonic;
        bool minor;
        int toTonic;
        bool toMinor;
        int shift;
    };
    const Case cases[] = {
        {0, false, 7, false, 0},  // a fifth away
        {0, false, 6, false, 1},  // the tie between +1 and −1 goes up
        {0, false, 2, false, 2},  {0, false, 9, true, 0},  // relative keys
        {9, true, 0, false, 0},   {2, false, 0, false, -2}, {11, false, 0, false, 1},
        {0, false, 100, false, -1}, {0, false, -6, false, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyMatch::shift(c.tonic, c.minor, c.toTonic, c.toMinor), c.shift)
            << c.tonic << (c.minor ? "m" : "") << " -> " << c.toTonic << (c.toMinor ? "m" : "");
}

TEST_F(Sync, KeySyncShiftsEveryOtherDeckTowardsTheReference) {
    for (int d = 1; d <= 4; ++d) gridded(d, 120);
    engine.send(EngineCommand::deckOnly(CommandKind::setMaster, 2));
    const int tonics[4] = {2, 0, 7, -1};
    for (int d = 1; d <= 4; ++d) engine.send(EngineCommand::deckSlot(CommandKind::setKey, d, tonics[d - 1], false));
    engine.send(EngineCommand::deckBool(CommandKind::keySync, 1, true));
    render();
    EXPECT_EQ(deck(1).keyShift, -2);
    EXPECT_EQ(deck(2).keyShift, 0);
    EXPECT_EQ(deck(3).keyShift, 0);
    EXPECT_EQ(deck(4).keyShift, 0);  // no key: untouched
    // A new key on a key-synced deck is matched at once.
    engine.send(EngineCommand::deckSlot(CommandKind::setKey, 3, 6, false));
    render();
    EXPECT_EQ(deck(3).keyShift, 1);  // 6 -> 0: a fifth below is 1 away
    // keyShift commands clamp to ±12.
    engine.send(EngineCommand::deckInt(CommandKind::keyShift, 1, 20));
    render();
    EXPECT_EQ(deck(1).keyShift, 12);
    engine.send(EngineCommand::deckInt(CommandKind::keyShift, 1, -30));
    render();
    EXPECT_EQ(deck(1).keyShift, -12);
}

TEST_F(Sync, SmartFaderFollowsTheMix) {
    gridded(1, 120);
    gridded(2, 130);
    play(1);
    play(2);
    engine.send(EngineCommand::crossfader(0));
    SmartFaderSettings s;
    s.on = true;
    engine.send(EngineCommand::smartFader(s));
    render();
    EXPECT_DOUBLE_EQ(engine.smartFaderTempo(), 120);
    EXPECT_TRUE(deck(1).isMaster);
    EXPECT_FALSE(deck(2).isMaster);
    EXPECT_NEAR(*deck(2).syncRate, 120.0 / 130.0, 0.04);
    EXPECT_DOUBLE_EQ(deck(2).smartLowKnob, 0);
    EXPECT_DOUBLE_EQ(deck(1).smartLowKnob, 0.5);
    EXPECT_LT(std::fabs(phaseError(2, 1)) * deck(2).beatLength(), 1.0);  // the follower jumped onto the beat

    // While on, sync cannot be switched off on decks 1 and 2.
    sync(1, false);
    render();
    EXPECT_TRUE(deck(1).synced);

    // At the centre both shares are a half: tempo halfway, no cut.
    engine.send(EngineCommand::crossfader(0.5f));
    render();
    EXPECT_DOUBLE_EQ(engine.smartFaderTempo(), 125);
    EXPECT_DOUBLE_EQ(deck(1).smartLowKnob, 0.5);
    EXPECT_DOUBLE_EQ(deck(2).smartLowKnob, 0.5);
    EXPECT_FALSE(engine.smartEcho(2).on);

    // Fading deck 2 out arms its echo, which sounds below a share of 0.49.
    bool sounded = false;
    for (float x = 0.5f; x >= 0.3f; x -= 0.01f) {
        engine.send(EngineCommand::crossfader(x));
        render();
        sounded = sounded || engine.smartEcho(2).on;
    }
    EXPECT_TRUE(sounded);
    EXPECT_TRUE(engine.smartEcho(2).on);
    EXPECT_GT(engine.smartEcho(2).depth, 0);
    render(3);  // resting keeps it armed
    EXPECT_TRUE(engine.smartEcho(2).on);
    engine.send(EngineCommand::crossfader(0.4f));  // moving back disarms it
    render();
    EXPECT_FALSE(engine.smartEcho(2).on);

    s.on = false;
    engine.send(EngineCommand::smartFader(s));
    render();
    EXPECT_DOUBLE_EQ(deck(1).smartLowKnob, 0.5);
    EXPECT_DOUBLE_EQ(deck(2).smartLowKnob, 0.5);
    EXPECT_FALSE(engine.smartEcho(1).on);
    EXPECT_FALSE(engine.smartEcho(2).on);
}

// Deck and slot numbers out of range, and non-finite values, never reach the decks' state.
TEST_F(Sync, CommandsOutOfRangeOrNotFiniteAreIgnored) {
    gridded(1, 120);
    gridded(2, 124);
    sync(2);
    play(1);
    play(2);
    render();
    const double nan = std::nan(""), inf = INFINITY;
    for (int d : {0, 5, -1, 1 << 30}) {
        engine.send(EngineCommand::deckSlot(CommandKind::hotCue, d, 0, true));
        engine.send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, d, 0, 1.0));
        engine.send(EngineCommand::deckOnly(CommandKind::setMaster, d));
        engine.send(EngineCommand::jogCutter(d, true));
        engine.send(EngineCommand::perf(d, uint8_t(DeckPerfKind::slicer), true));
    }
    for (int slot : {-1, 16, 1 << 30}) {
        engine.send(EngineCommand::deckSlot(CommandKind::hotCue, 1, slot, true));
        engine.send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, 1, slot, 1.0));
        engine.send(EngineCommand::perf(1, uint8_t(DeckPerfKind::slicerPad), true, slot));
    }
    for (int index : {-1, 64, 1 << 30}) {
        engine.send(EngineCommand::perf(1, uint8_t(DeckPerfKind::flipEvent), false, index, 0, 1.0));
        engine.send(EngineCommand::perf(1, uint8_t(DeckPerfKind::flipEvent), false, 0, index, 1.0));
    }
    for (double x : {nan, inf, -inf}) {
        engine.send(EngineCommand::deckFloat(CommandKind::tempo, 2, float(x)));
        engine.send(EngineCommand::deckDouble(CommandKind::setSyncRate, 2, x));
        engine.send(EngineCommand::deckDouble(CommandKind::seek, 2, x));
        engine.send(EngineCommand::deckDouble(CommandKind::nudgeSeconds, 2, x));
        engine.send(EngineCommand::deckDouble(CommandKind::jogResolution, 2, x));
        engine.send(EngineCommand::setGrid(2, x, 0, 0));
        engine.send(EngineCommand::setGrid(3, 120, x, 0));
        engine.send(EngineCommand::perf(2, uint8_t(DeckPerfKind::flipEvent), false, 0, 0, x));
        engine.send(EngineCommand::perf(2, uint8_t(DeckPerfKind::bendDiff), false, 0, 0, x));
        engine.send(EngineCommand::perfRange(2, uint8_t(DeckPerfKind::censorPlace), x, 1));
        engine.send(EngineCommand::perfRange(2, uint8_t(DeckPerfKind::setLoop), 0, x));
    }
    render(20);
    EXPECT_EQ(deck(1).hotCueMask(), 0);
    EXPECT_EQ(engine.currentMaster(), 0);
    for (int d = 1; d <= 4; ++d) {
        EXPECT_TRUE(std::isfinite(deck(d).position));
        EXPECT_TRUE(std::isfinite(deck(d).secondsPerTick));
        EXPECT_TRUE(!deck(d).syncRate || std::isfinite(*deck(d).syncRate));
        EXPECT_FALSE(deck(d).perf.slicerOn);
        EXPECT_EQ(deck(d).perf.censor.count(), 0);
    }
    EXPECT_EQ(deck(1).perf.flip.cueSlots()[0], -1);
    EXPECT_EQ(deck(2).perf.flip.cueSlots()[0], -1);
}

}  // namespace
}  // namespace engine_sync_test
}  // namespace sorvane
