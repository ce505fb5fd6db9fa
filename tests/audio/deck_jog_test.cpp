// Jog wheel, scan and search, and the jog cutter on a deck voice, rendered in blocks as the
// engine does inside a render scope (no allocation, no lock).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/deck/deck_voice.h"
#include "audio/deck/track_buffer.h"
#include "engine_support.h"
#include "platform/realtime.h"

namespace sorvane {
namespace deck_jog_test {
namespace {

constexpr double kRate = 48000;

struct Jog : ::testing::Test {
    static inline Ref<TrackBuffer> track;
    static void SetUpTestSuite() { track = test::sineTrack(220, 30, kRate, 0.3f); }
    static void TearDownTestSuite() { track = nullptr; }

    DeckVoice v{kRate, EngineTuning{}};
    std::vector<float> l = std::vector<float>(4096), r = std::vector<float>(4096);
    void TearDown() override { v.detach(); }
    void render(int blocks = 1, int n = 256) {
        realtime::RenderScope scope;
        for (int i = 0; i < blocks; ++i) v.render(n, l.data(), r.data(), nullptr, nullptr, nullptr, 0);
    }
    void send(const EngineCommand& c) { v.apply(c, EngineTuning{}); }
    void touch(bool down) { send(EngineCommand::deckBool(CommandKind::jogTouch, 1, down)); }
};

TEST_F(Jog, SearchMovesByTicksAndClampsToTheTrack) {
    send(EngineCommand::deckInt(CommandKind::jogSearch, 1, 10));
    EXPECT_EQ(v.position, 0);  // no track
    v.attach(track.get());
    v.position = 48000;
    send(EngineCommand::deckInt(CommandKind::jogSearch, 1, 10));
    EXPECT_DOUBLE_EQ(v.position, 48000 + 10 * 0.08 * kRate);
    EXPECT_TRUE(v.groove->searched);
    send(EngineCommand::deckInt(CommandKind::jogSearch, 1, -1000));
    EXPECT_EQ(v.position, 0);
    send(EngineCommand::deckInt(CommandKind::jogSearch, 1, 100000));
    EXPECT_EQ(v.position, double(v.frames - 1));
}

// A steady turn of the touched platter in vinyl mode moves the play head by ticks × seconds per
// tick each block; outside vinyl mode the ticks bend the pitch, and the bend decays.
TEST_F(Jog, ScratchFollowsTheTicksAndBendDecays) {
    v.attach(track.get());
    v.position = 96000;
    send(EngineCommand::deckDouble(CommandKind::jogResolution, 1, 2048));
    EXPECT_DOUBLE_EQ(v.secondsPerTick, 1.8 / 2048);
    touch(true);
    double before = 0;
    for (int b = 0; b < 60; ++b) {
        send(EngineCommand::deckInt(CommandKind::jogScratch, 1, 20));
        before = v.position;
        render();
    }
    EXPECT_NEAR(v.position - before, 20 * 1.8 / 2048 * kRate, 1e-6);  // 843.75 frames a block
    for (int b = 0; b < 60; ++b) {
        send(EngineCommand::deckInt(CommandKind::jogScratch, 1, -20));
        before = v.position;
        render();
    }
    EXPECT_NEAR(v.position - before, -843.75, 1e-6);
    touch(false);

    send(EngineCommand::deckInt(CommandKind::jogScratch, 1, 10));  // not touched: a bend
    EXPECT_DOUBLE_EQ(v.bend, 10 * 0.003);
    render();
    EXPECT_NEAR(v.bend, 0.03 * 0.85, 1e-12);
    send(EngineCommand::deckBool(CommandKind::vinyl, 1, false));
    touch(true);
    send(EngineCommand::deckInt(CommandKind::jogScratch, 1, 10));  // touched but not vinyl: a bend too
    EXPECT_NEAR(v.bend, 0.03 * 0.85 + 0.03, 1e-12);
    EXPECT_EQ(v.scratchTicks, 0);
    for (double bad : {0.0, -5.0, double(NAN), double(INFINITY)}) {
        send(EngineCommand::deckDouble(CommandKind::jogResolution, 1, bad));
        EXPECT_DOUBLE_EQ(v.secondsPerTick, 1.8 / 2048);
    }
}

// Hand on the platter with a 2 s brake: the deck slows to a stop in 2 s. Released after 1 s with
// a 1 s start time, it resumes from half speed and is back at full speed half a second later.
TEST_F(Jog, TouchBrakesAndReleaseResumesFromTheHandsSpeed) {
    v.attach(track.get());
    v.vinylBrakeSeconds = 2;
    v.vinylStartSeconds = 1;
    v.setPlaying(true);
    render(10, 480);
    EXPECT_DOUBLE_EQ(v.lastRate, 1);
    touch(true);
    EXPECT_TRUE(v.touchCoast);
    render(100, 480);  // one second
    EXPECT_NEAR(v.lastRate, 0.5, 1e-9);
    touch(false);
    EXPECT_NEAR(v.speedRamp, 0.5, 1e-9);
    render(1, 480);
    EXPECT_NEAR(v.lastRate, 0.51, 1e-9);
    render(49, 480);
    EXPECT_NEAR(v.lastRate, 1, 1e-9);
    // Held until it stops: two seconds of hand on the platter.
    touch(true);
    render(200, 480);
    EXPECT_EQ(v.lastRate, 0);
    EXPECT_FALSE(v.touchCoast);
    touch(false);
    EXPECT_EQ(v.speedRamp, 0);
}

TEST_F(Jog, JogSamplerBringsTheHeadBackToTheCue) {
    for (bool sampler : {true, false}) {
        v.attach(track.get());
        v.jogSampler = sampler;
        v.position = v.cuePoint = v.cueStandbyFrame = 24000;
        touch(true);
        EXPECT_EQ(v.cueStandbyFrame, sampler ? 24000 : -1);
        for (int b = 0; b < 10; ++b) {
            send(EngineCommand::deckInt(CommandKind::jogScratch, 1, 30));
            render();
        }
        EXPECT_GT(v.position, 26000);
        touch(false);
        if (sampler) {
            EXPECT_EQ(v.position, 24000);
            EXPECT_EQ(v.cueStandbyFrame, 24000);
        } else {
            EXPECT_GT(v.position, 26000);
        }
        EXPECT_EQ(v.jogSamplerFrame, -1);
    }
}

TEST_F(Jog, ScanPlaysFragmentsAndHaltsAtTheEnd) {
    v.attach(track.get());
    send(EngineCommand::deckInt(CommandKind::scan, 1, 1));
    EXPECT_TRUE(v.scanning);
    EXPECT_EQ(v.position, 121584);  // 2.533 s
    EXPECT_EQ(v.scanMarker, 121584 + 6384);
    render(26);  // plays the 0.133 s fragment at rate 1, then jumps at the next block
    EXPECT_GE(v.position, 2 * 121584 + 6384);
    EXPECT_LT(v.position, 2 * 121584 + 2 * 6384);
    // Scanning on runs into the end: the head stops at the last frame and the scan halts.
    render(2000);
    EXPECT_TRUE(v.scanHalted);
    EXPECT_EQ(v.position, double(v.frames - 1));
    EXPECT_EQ(v.lastRate, 0);
    // The millisecond search does nothing while a scan runs.
    send(EngineCommand::deckBool(CommandKind::msSearch, 1, true));
    EXPECT_EQ(v.position, double(v.frames - 1));
    send(EngineCommand::deckInt(CommandKind::scan, 1, -1));
    EXPECT_FALSE(v.scanHalted);
    EXPECT_EQ(v.position, double(v.frames - 1 - 134400));  // 2.8 s back
    send(EngineCommand::deckInt(CommandKind::scan, 1, 0));
    EXPECT_FALSE(v.scanning);
    EXPECT_EQ(v.scanMarker, -1);
    const double at = v.position;
    send(EngineCommand::deckBool(CommandKind::msSearch, 1, false));
    EXPECT_EQ(v.position, at + 320);
    send(EngineCommand::deckBool(CommandKind::msSearch, 1, true));
    send(EngineCommand::deckBool(CommandKind::msSearch, 1, true));
    EXPECT_EQ(v.position, at - 320);
}

// A bank of the 13 routines: routine k scratches backward then forward, and mutes a while.
std::unique_ptr<JogCutterBank> testBank() {
    std::vector<JogCutterTable> tables(size_t(JogCutter::tables));
    for (auto& t : tables) {
        t.scratchTimeMs = {0, 200, 400};
        t.scratchSpeed = {-2, 1.5f, 0};
        t.touchTimeMs = {0, 400};
        t.touchFlags = {true, false};
        t.muteTimeMs = {100, 300};
        t.muteFlags = {true, false};
    }
    return JogCutterBank::make(tables);
}

TEST_F(Jog, CutterRefusesAnEmptyDeck) {
    send(EngineCommand::deckBool(CommandKind::playPause, 1, true));
    v.setJogCutter(true);
    EXPECT_FALSE(v.cutter.on);
    EXPECT_EQ(v.refusal, DeckRefusal::jogCutterNoTrack);
    EXPECT_EQ(v.refusalSerial, 1);
    v.attach(track.get());
    v.dvs.engaged = true;
    v.setJogCutter(true);
    EXPECT_EQ(v.refusal, DeckRefusal::jogCutterDVS);
    v.dvs.engaged = false;
    v.setJogCutter(true);
    EXPECT_TRUE(v.cutter.on);
    EXPECT_EQ(v.refusalSerial, 2);
}

TEST_F(Jog, CutterMoveWaitsForTheMastersNextBar) {
    const auto bank = testBank();
    ASSERT_TRUE(bank);
    v.attach(track.get());
    v.cutter.bank = bank->view();
    v.setJogCutter(true);
    v.cutterMaster = {true, false, true, 5.5, 160};
    v.jogCutterMove(3);
    EXPECT_EQ(v.cutter.pending, 3);
    EXPECT_DOUBLE_EQ(v.cutter.pendingInverseBPM, 1.0 / 80);  // 160 halved at the 150 threshold
    for (double beat : {6.0, 7.99}) {
        v.cutterMaster.position = beat;
        v.jogCutterBlock(256);
        EXPECT_EQ(v.cutter.pending, 3) << beat;
    }
    v.cutterMaster.position = 8.0;
    v.jogCutterBlock(256);
    EXPECT_EQ(v.cutter.pending, -1);
    EXPECT_EQ(v.cutter.table, 3);
    EXPECT_TRUE(v.playing);  // the routine starts the deck
    EXPECT_TRUE(v.cutterScratch);
    EXPECT_EQ(v.cutterRate, -2);
    // Pressed exactly on a bar line it starts at once.
    v.jogCutterMove(4);
    v.jogCutterBlock(256);
    EXPECT_EQ(v.cutter.table, 4);
    // No master and no grid: 120 BPM.
    v.cutterMaster = {};
    v.jogCutterMove(5);
    EXPECT_DOUBLE_EQ(v.cutter.pendingInverseBPM, 1.0 / 120);
    // A move beyond the bank is ignored.
    v.jogCutterMove(13);
    EXPECT_EQ(v.cutter.pending, 5);
}

// A routine at 120 BPM runs in real milliseconds: scratch speeds and mutes come at their times,
// the mute ramp runs, and the run ends after the last event.
TEST_F(Jog, CutterRoutinePlaysItsEvents) {
    const auto bank = testBank();
    v.attach(track.get());
    v.position = 96000;
    v.cutter.bank = bank->view();
    v.setJogCutter(true);
    v.setPlaying(true);
    v.jogCutterMove(0);
    std::vector<double> rates;
    std::vector<bool> muted;
    std::vector<float> peaks;
    for (int b = 0; b < 120; ++b) {  // 0.64 s
        render(1, 256);
        rates.push_back(v.lastRate);
        muted.push_back(v.cutterMuted);
        peaks.push_back(test::peakOf(l, 0, 256));
    }
    const auto at = [](double ms) { return size_t(ms / 1000 * kRate / 256); };
    EXPECT_EQ(rates[at(50)], -2);
    EXPECT_EQ(rates[at(250)], 1.5);
    EXPECT_TRUE(muted[at(150)]);
    EXPECT_FALSE(muted[at(50)]);
    EXPECT_FALSE(muted[at(350)]);
    EXPECT_FALSE(v.cutter.scratchRunning);
    EXPECT_FALSE(v.cutter.muteRunning);
    // While muted the deck's output is silent, and it comes back after the 1 ms ramp.
    EXPECT_EQ(v.cutterAtt.length, 48);
    EXPECT_EQ(peaks[at(150)], 0);
    EXPECT_GT(peaks[at(350)], 0.05);
}

}  // namespace
}  // namespace deck_jog_test
}  // namespace sorvane
