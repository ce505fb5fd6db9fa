// Deck voice state, transport, hot cues and memory cues, and how the deck is published.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/deck/deck_snapshot.h"
#include "audio/deck/deck_voice.h"
#include "engine_support.h"

namespace sorvane {
namespace deck_transport_test {
namespace {

constexpr double kRate = 48000;

struct Deck {
    Ref<TrackBuffer> track = test::sineTrack(100, 10, kRate, 0.1f);
    DeckVoice v{kRate, EngineTuning()};
    Deck() { v.attach(track.get()); }
    void cmd(const EngineCommand& c) { v.apply(c, EngineTuning()); }
    void playPause() { cmd(EngineCommand::deckOnly(CommandKind::playPause, 1)); }
    void cue(bool down) { cmd(EngineCommand::deckBool(CommandKind::cue, 1, down)); }
    void hotCue(int slot, bool down) { cmd(EngineCommand::deckSlot(CommandKind::hotCue, 1, slot, down)); }
};

TEST(DeckVoice, FreshAndAttachedState) {
    DeckVoice v(kRate, EngineTuning());
    EXPECT_DOUBLE_EQ(v.tempoRate(), 1.0);
    EXPECT_TRUE(v.quantize);
    EXPECT_TRUE(v.vinyl);
    EXPECT_EQ(v.hotCueMask(), 0);
    EXPECT_EQ(v.detach(), nullptr);
    EXPECT_EQ(v.loadSerial, 0);
    Deck d;
    d.v.loopActive = true;
    d.v.slipping = true;
    d.v.hotCues[0] = 10;
    d.v.attach(d.track.get());
    EXPECT_EQ(d.v.loadSerial, 2);
    EXPECT_FALSE(d.v.loopActive);
    EXPECT_FALSE(d.v.slipping);
    EXPECT_DOUBLE_EQ(d.v.cueStandbyFrame, 0);
    EXPECT_EQ(d.v.hotCueMask(), 0);
    d.v.hotCues[0] = 1;
    d.v.hotCues[15] = 2;
    EXPECT_EQ(d.v.hotCueMask(), 0x8001);
    d.v.tempo = 0.5;
    d.v.tempoRange = 0.16;
    EXPECT_NEAR(d.v.soundingSemitones(), 12 * std::log2(1.08), 1e-12);
}

TEST(DeckVoice, ALoadResetsTheStemsToWhatIsHeard) {
    Deck d;
    d.v.stems.settings.fourStems = false;
    d.v.stems.settings.resetOnLoad = true;
    const float levels[4] = {1.0f, 0.5f, 2.0f, 1.5f};
    std::copy(std::begin(levels), std::end(levels), std::begin(d.v.stems.levels));
    d.v.stems.onMask = 0;
    d.v.stems.soloPart = 3;
    d.v.attach(d.track.get());
    EXPECT_EQ(d.v.stems.onMask, 15);
    EXPECT_EQ(d.v.stems.soloPart, -1);
    // With three stems the bass is heard at the instrumental part's level.
    const float heard[4] = {1.0f, 0.5f, 0.5f, 1.5f};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(d.v.stems.target[k], heard[k]) << k;
}

TEST(DeckVoice, PublishedGridWithoutAMap) {
    Deck d;
    d.cmd(EngineCommand::setGrid(1, 120, 0, 0.5));
    d.v.position = 60000;
    const auto g = d.v.publishedGrid();
    EXPECT_DOUBLE_EQ(g.localBeat, 1.0);
    EXPECT_DOUBLE_EQ(g.localDownbeat, 0.5);
}

TEST(DeckTransport, CueBackCuePreviewAndSetCue) {
    Deck d;
    d.playPause();
    d.v.position = 1000;
    d.cue(true);  // back cue
    EXPECT_FALSE(d.v.playing);
    EXPECT_DOUBLE_EQ(d.v.position, 0);
    d.cue(true);  // at the cue: preview while held
    EXPECT_TRUE(d.v.previewing);
    d.v.position = 500;
    d.cue(false);
    EXPECT_FALSE(d.v.previewing);
    EXPECT_DOUBLE_EQ(d.v.position, 0);
    // Set a new cue on the nearest beat: 120 BPM at 48 kHz is a beat every 24000 frames.
    d.cmd(EngineCommand::setGrid(1, 120, 0, 0));
    d.v.position = 24010;
    d.cue(true);
    EXPECT_DOUBLE_EQ(d.v.cuePoint, 24000);
    EXPECT_DOUBLE_EQ(d.v.position, 24000);
}

TEST(DeckTransport, StutterFaderStartSeekAndNudge) {
    Deck d;
    d.v.cuePoint = 1000;
    d.v.position = 5000;
    d.cmd(EngineCommand::deckBool(CommandKind::faderStart, 1, true));
    EXPECT_TRUE(d.v.playing);
    EXPECT_DOUBLE_EQ(d.v.position, 1000);
    EXPECT_EQ(d.v.playSerial, 1);
    d.v.position = 7000;
    d.cmd(EngineCommand::deckBool(CommandKind::faderStart, 1, false));
    EXPECT_FALSE(d.v.playing);
    EXPECT_DOUBLE_EQ(d.v.position, 1000);
    EXPECT_EQ(d.v.playSerial, 2);
    d.v.position = 9000;
    d.cmd(EngineCommand::deckOnly(CommandKind::stutter, 1));
    EXPECT_TRUE(d.v.playing);
    EXPECT_DOUBLE_EQ(d.v.position, 1000);
    d.cmd(EngineCommand::deckOnly(CommandKind::stutter, 1));  // already playing: no new serial
    EXPECT_EQ(d.v.playSerial, 3);
    d.cmd(EngineCommand::deckOnly(CommandKind::jumpToStart, 1));  // playing: the cue stays
    EXPECT_DOUBLE_EQ(d.v.position, 0);
    EXPECT_DOUBLE_EQ(d.v.cuePoint, 1000);
    // A seek is clamped to the track and cancels a deferred jump.
    d.v.pendingJumpAt = 500;
    d.cmd(EngineCommand::deckDouble(CommandKind::seek, 1, 1e9));
    EXPECT_DOUBLE_EQ(d.v.position, double(d.v.frames - 1));
    EXPECT_DOUBLE_EQ(d.v.pendingJumpAt, -1);
    EXPECT_EQ(d.v.seekSerial, 1);
    d.cmd(EngineCommand::deckDouble(CommandKind::seek, 1, NAN));
    EXPECT_EQ(d.v.seekSerial, 1);
    // A nudge carries an active loop along by the distance actually moved.
    d.v.position = 48000;
    d.v.loopActive = true;
    d.v.loopStart = 40000;
    d.v.loopEnd = 50000;
    d.cmd(EngineCommand::deckDouble(CommandKind::nudgeSeconds, 1, -0.5));
    EXPECT_DOUBLE_EQ(d.v.position, 24000);
    EXPECT_DOUBLE_EQ(d.v.loopStart, 16000);
    EXPECT_DOUBLE_EQ(d.v.loopEnd, 26000);
    d.cmd(EngineCommand::deckDouble(CommandKind::nudgeSeconds, 1, -1.0));  // stops at frame 0
    EXPECT_DOUBLE_EQ(d.v.position, 0);
    EXPECT_DOUBLE_EQ(d.v.loopEnd, 2000);
}

TEST(DeckTransport, BrakeAndSlipPause) {
    Deck d;
    d.v.vinylBrakeSeconds = 1.0;
    d.playPause();
    d.playPause();
    EXPECT_TRUE(d.v.braking);
    EXPECT_TRUE(d.v.playing);
    d.playPause();  // a second press cancels the brake
    EXPECT_FALSE(d.v.braking);
    EXPECT_TRUE(d.v.playing);
    Deck s;
    s.v.slip = true;
    s.playPause();
    s.v.position = 100;
    s.playPause();
    EXPECT_TRUE(s.v.slipPaused);
    EXPECT_TRUE(s.v.slipping);
    EXPECT_FALSE(s.v.playing);
    s.playPause();
    EXPECT_TRUE(s.v.playing);
    EXPECT_FALSE(s.v.slipPaused);
}

TEST(DeckTransport, HotCuesRecordGatePlayAndDelete) {
    Deck d;
    d.v.quantize = false;
    d.v.position = 1234;
    d.hotCue(2, true);  // empty slot: records, playback untouched
    EXPECT_DOUBLE_EQ(d.v.hotCues[2], 1234);
    EXPECT_FALSE(d.v.playing);
    d.v.gateCue = true;
    d.v.position = 0;
    d.hotCue(2, true);
    EXPECT_TRUE(d.v.previewing);
    d.v.position = 5000;
    d.hotCue(2, false);
    EXPECT_FALSE(d.v.previewing);
    EXPECT_DOUBLE_EQ(d.v.position, 1234);
    d.v.gateCue = false;
    d.hotCue(2, true);
    EXPECT_TRUE(d.v.playing);
    // A hot loop while stopped positions the deck in the loop and stays stopped.
    d.cmd(EngineCommand::deckSlotRange(CommandKind::placeHotLoop, 1, 4, 1.0, 2.0));
    d.playPause();
    d.hotCue(4, true);
    EXPECT_FALSE(d.v.playing);
    EXPECT_TRUE(d.v.loopActive);
    EXPECT_DOUBLE_EQ(d.v.position, kRate);
    EXPECT_EQ(d.v.lastOperatedHotCue, 4);
    d.cmd(EngineCommand::deckInt(CommandKind::deleteHotCue, 1, 4));
    EXPECT_EQ(d.v.lastOperatedHotCue, DeckVoice::kNoHotCue);
}

TEST(DeckTransport, PerformancePadLaunchesHotCuesWithoutTouchingPlayState) {
    auto launch = [](Deck& d, int slot, bool unlessGateCue) {
        EngineCommand c = EngineCommand::nested(CommandKind::perf, 1, uint8_t(DeckPerfKind::hotCueLaunch));
        c.p.nested.i0 = slot;
        c.p.nested.flag = unlessGateCue;
        d.cmd(c);
    };
    Deck d;
    d.cmd(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, 1, 1, 2.0));
    d.cmd(EngineCommand::deckSlotRange(CommandKind::placeHotLoop, 1, 5, 1.0, 3.0));
    launch(d, 1, false);
    EXPECT_DOUBLE_EQ(d.v.position, 2 * kRate);
    EXPECT_FALSE(d.v.playing);  // no change of play state
    EXPECT_EQ(d.v.lastOperatedHotCue, 1);
    launch(d, 5, false);
    EXPECT_TRUE(d.v.loopActive);
    EXPECT_DOUBLE_EQ(d.v.loopEnd, 3 * kRate);
    EXPECT_EQ(d.v.activeHotLoop, 5);
    d.v.gateCue = true;
    launch(d, 1, true);  // left to the gate cue
    EXPECT_DOUBLE_EQ(d.v.position, kRate);
    launch(d, 1, false);
    EXPECT_DOUBLE_EQ(d.v.position, 2 * kRate);
    launch(d, 9, false);  // an empty slot is ignored
    EXPECT_EQ(d.v.lastOperatedHotCue, 1);
}

TEST(DeckTransport, MemoryCueLimitsAndCalls) {
    Deck d;
    for (int i = 0; i < 10; ++i) {
        d.v.cuePoint = 1000.0 * (i + 1);
        d.cmd(EngineCommand::deckOnly(CommandKind::setMemoryCue, 1));
    }
    d.cmd(EngineCommand::deckOnly(CommandKind::setMemoryCue, 1));  // the same point again
    EXPECT_EQ(d.v.memoryCueCount(), 10);
    EXPECT_EQ(d.v.memoryRefusals, 0);
    d.v.cuePoint = 50000;
    d.cmd(EngineCommand::deckOnly(CommandKind::setMemoryCue, 1));
    EXPECT_EQ(d.v.memoryRefusals, 1);
    for (int i = 0; i < 7; ++i) d.cmd(EngineCommand::deckDouble(CommandKind::placeMemoryCue, 1, 2.0 + i));
    EXPECT_EQ(d.v.memoryCueCount(), 16);  // the 17th is dropped silently
    for (int i = 0; i + 1 < 16; ++i) EXPECT_LT(d.v.memoryCues[i], d.v.memoryCues[i + 1]);
    // Call forward, then DELETE MEMORY removes the called cue even when the head moved on.
    d.v.position = 1500;
    d.cmd(EngineCommand::deckInt(CommandKind::callMemoryCue, 1, 1));
    EXPECT_DOUBLE_EQ(d.v.position, 2000);
    EXPECT_EQ(d.v.memoryCallSerial, 1);
    d.v.position = 40000;
    d.cmd(EngineCommand::deckOnly(CommandKind::deleteMemoryCue, 1));
    EXPECT_EQ(d.v.memoryCueCount(), 15);
    EXPECT_DOUBLE_EQ(d.v.memoryCues[1], 3000);
    d.cmd(EngineCommand::deckDouble(CommandKind::removeMemoryCue, 1, 0.5));  // nothing within a frame
    EXPECT_EQ(d.v.memoryCueCount(), 15);
}

TEST(DeckTransport, ReverseReleaseRealignsToTheForwardPhase) {
    Deck d;
    d.cmd(EngineCommand::setGrid(1, 120, 0, 0));  // a beat every 24000 frames
    d.playPause();
    d.v.position = 4.55 * 24000;
    d.cmd(EngineCommand::deckBool(CommandKind::reverse, 1, true));
    EXPECT_DOUBLE_EQ(d.v.reverseGhost, 4.55 * 24000);
    d.v.position = 1.3 * 24000;  // played backwards for a while
    d.cmd(EngineCommand::deckBool(CommandKind::reverse, 1, false));
    EXPECT_NEAR(d.v.position, 1.55 * 24000, 1e-6);  // the ghost's phase, nearest to the head
    EXPECT_DOUBLE_EQ(d.v.reverseGhost, -1);
    EXPECT_FALSE(d.v.reverse);
}

TEST(DeckTransport, LoadCueOnlyOnAFreshDeck) {
    Deck d;
    d.cmd(EngineCommand::deckDouble(CommandKind::loadCue, 1, 1.0));
    EXPECT_DOUBLE_EQ(d.v.cuePoint, kRate);
    d.cmd(EngineCommand::deckDouble(CommandKind::loadCue, 1, 2.0));
    EXPECT_DOUBLE_EQ(d.v.cuePoint, kRate);
}

TEST(DeckSnapshot, EmptyAndPublishedValues) {
    const auto& e = DeckSnapshot::empty();
    EXPECT_TRUE(e.quantize);
    EXPECT_TRUE(e.vinyl);
    EXPECT_DOUBLE_EQ(e.tempoRange, 0.1);
    EXPECT_EQ(e.keyTonic, -1);
    EXPECT_EQ(e.stemOn, 15);
    EXPECT_EQ(e.lastOperatedCue, DeckVoice::kNoHotCue);
    EXPECT_EQ(e.autoBeatFraction, 65536u);
    EXPECT_EQ(e.hotCues[7], -1);
    EXPECT_EQ(DeckPublished().snapshot(kRate).hotCues, e.hotCues);  // before the first callback

    Deck d;
    d.v.memoryCues[0] = 10 * kRate;
    d.v.memoryCues[1] = 20 * kRate;
    d.v.memoryCues[3] = 30 * kRate;
    d.v.hotCues[3] = kRate;
    d.v.position = 101.9;
    d.v.cuePoint = 100;
    d.cmd(EngineCommand::setGrid(1, 128, 0, 0));
    d.v.tempo = 0.5;
    d.v.tempoRange = 0.1;
    DeckPublished p;
    p.publish(d.v, false);
    auto s = p.snapshot(kRate);
    EXPECT_EQ(s.memoryCues, (std::vector<double>{10, 20}));
    EXPECT_EQ(s.hotCueMask, 8);
    EXPECT_DOUBLE_EQ(s.hotCues[3], 1.0);
    EXPECT_EQ(s.hotCues[2], -1);
    EXPECT_TRUE(s.atCue);
    EXPECT_NEAR(s.bpm, 134.4, 1e-9);
    d.v.syncRate = 3;
    d.v.position = 102;
    p.publish(d.v, false);
    s = p.snapshot(kRate);
    EXPECT_FALSE(s.atCue);
    EXPECT_DOUBLE_EQ(s.bpm, 256);
    d.v.position = NAN;
    p.publish(d.v, false);
    EXPECT_EQ(p.snapshot(kRate).position, 0);
    d.v.position = double(d.v.frames - 2);
    p.publish(d.v, false);
    EXPECT_TRUE(p.snapshot(kRate).atEnd);
    d.v.position = double(d.v.frames - 2) - 0.1;
    p.publish(d.v, false);
    EXPECT_FALSE(p.snapshot(kRate).atEnd);
    d.v.playing = d.v.braking = true;
    p.publish(d.v, false);
    EXPECT_FALSE(p.snapshot(kRate).playing);
    EXPECT_FALSE(p.snapshot(kRate).plainPlayback);
}

}  // namespace
}  // namespace deck_transport_test
}  // namespace sorvane
