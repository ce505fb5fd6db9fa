// The whole road on a temporary home: generated tracks in the library folder, a load onto deck 1,
// its analysis, playback through the real engine on a test device, the refresh tick, quit and a
// restart that finds the deck and mixer settings again.
#include <gtest/gtest.h>

#include "model/model_harness.h"

namespace end_to_end_test {

using namespace sorvane;
using namespace sorvane::test;

TEST(AppModelEndToEnd, LoadAnalysePlayTickQuitAndRestart) {
    Harness h;
    AudioDeviceDescription speakers;
    speakers.key = speakers.name = "Speakers";
    speakers.outputChannels = 2;
    speakers.nominalRate = 44100;
    speakers.rateRanges = {{44100, 44100}};
    speakers.periodRange = std::make_pair(64, 2048);
    h.backend.addDevice(speakers);
    const auto first = h.addTrack("01 First.wav", 16, 120);
    h.addTrack("02 Second.wav", 8, 128);

    AppModel& m = h.start(/*realBackend=*/true);
    ASSERT_TRUE(m.audioRunning());
    h.drain();
    ASSERT_EQ(m.tracks().size(), 2u);
    EXPECT_EQ(m.tracks()[0].title(), "01 First");

    // Load deck 1: nothing is cached, so the analysis runs and arrives on the deck and the list.
    m.load(m.tracks()[0], 1);
    h.drain();
    const DeckDisplay& deck = m.decks()[0];
    ASSERT_TRUE(deck.track);
    EXPECT_EQ(deck.track->url, first);
    ASSERT_TRUE(deck.track->analysis);
    EXPECT_NEAR(*deck.track->analysis->bpm, 120, 0.5);
    EXPECT_TRUE(m.tracks()[0].analysis);
    EXPECT_EQ(m.analyzingCount(), 0);

    // Play, render, tick: the published record moves.
    m.engine().send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    ASSERT_TRUE(h.backend.pump(4410));
    m.refresh();
    ASSERT_TRUE(m.decks()[0].snapshot);
    EXPECT_TRUE(m.decks()[0].snapshot->playing);
    EXPECT_DOUBLE_EQ(m.decks()[0].snapshot->duration, 16);
    EXPECT_NEAR(m.decks()[0].snapshot->gridBPM, 120, 0.5);
    const double p1 = m.decks()[0].snapshot->position;
    int published = 0;
    QObject::connect(&m.feed(), &DeckFeed::decksChanged, [&] { ++published; });
    ASSERT_TRUE(h.backend.pump(4410));
    m.refresh();
    EXPECT_EQ(published, 1);
    const double p2 = m.decks()[0].snapshot->position;
    EXPECT_GT(p1, 0);
    EXPECT_NEAR(p2 - p1, 0.1, 0.02);
    EXPECT_GT(m.feed().masterPeak(), 0);

    // Deck and mixer settings change, then the application quits.
    m.setDeckLoadLock(true);
    m.setLoadStartAtCue(true);
    QuantizeSettings q = m.quantize();
    q.snapBeats = 0.5;
    m.setQuantize(q);
    MixerSettings mix = m.mixerSettings();
    mix.limiter = false;
    mix.crossfaderCurve = 0.25f;
    m.setMixerSettings(mix);
    m.setMasterLevel(0.8f);
    m.setHeadphones(0.3f, 0.9f);
    m.setCrossfaderAssign({1, -1, 0, 1});
    m.shutdown();
    EXPECT_FALSE(m.audioRunning());
    EXPECT_FALSE(h.backend.pump(256));

    // A restart on the same home restores them and hands them to the engine at start.
    h.model.reset();
    h.restart(/*realBackend=*/true);
    AppModel& again = *h.model;
    EXPECT_TRUE(again.deckLoadLock());
    EXPECT_TRUE(again.loadStartAtCue());
    EXPECT_DOUBLE_EQ(again.quantize().snapBeats, 0.5);
    EXPECT_FALSE(again.mixerSettings().limiter);
    EXPECT_FLOAT_EQ(again.mixerSettings().crossfaderCurve, 0.25f);
    EXPECT_FLOAT_EQ(again.masterLevel(), 0.8f);
    EXPECT_FLOAT_EQ(again.headphoneMix(), 0.3f);
    EXPECT_FLOAT_EQ(again.headphoneLevel(), 0.9f);
    EXPECT_EQ(again.crossfaderAssign(), (std::array<int, 4>{1, -1, 0, 1}));
    auto engine = again.engine().mixEngine();
    ASSERT_TRUE(h.backend.pump(256));  // the start commands are applied
    EXPECT_FALSE(engine->mixerForTesting().limiter);
    EXPECT_EQ(engine->crossfaderSide(4), 1);

    // The analysis is cached now: loading the same track again decodes it once, for the deck.
    h.drain();
    const int decodes = h.decodes[first];
    again.load(again.tracks()[0], 2);
    h.drain();
    EXPECT_EQ(h.decodes[first], decodes + 1);
    ASSERT_TRUE(again.decks()[1].track);
    EXPECT_TRUE(again.decks()[1].track->analysis);
}

}  // namespace end_to_end_test
