// The sampler as tempo master and as follower: its own tempo and beat phase lead synced decks,
// and a deck made master takes the lead back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "audio/sampler/performance_unit.h"
#include "engine_support.h"

namespace sampler_sync_test {
namespace {

using namespace sorvane;
constexpr double kRate = 48000;

struct SamplerSync : ::testing::Test {
    static inline Ref<TrackBuffer> track;
    static void SetUpTestSuite() { track = test::sineTrack(220, 60, kRate, 0.2f); }
    static void TearDownTestSuite() { track = nullptr; }

    MixEngine engine{kRate, 4};
    std::vector<float> l = std::vector<float>(256), r = std::vector<float>(256);
    const DeckVoice& deck(int d) const { return engine.voiceForTesting(d); }
    const PerformanceUnit& sampler() const { return engine.samplerForTesting(); }
    void render(int blocks = 1) {
        float* ch[2] = {l.data(), r.data()};
        for (int i = 0; i < blocks; ++i) engine.render(256, ch, 2, nullptr);
    }
    void gridded(int d, double bpm, double firstBeat = 0) {
        engine.load(track, d);
        engine.send(EngineCommand::setGrid(d, bpm, firstBeat, firstBeat));
    }
    void play(int d) { engine.send(EngineCommand::deckOnly(CommandKind::playPause, d)); }
    void sync(int d) { engine.send(EngineCommand::deckBool(CommandKind::setSync, d, true)); }
    void samplerMaster(double bpm) {
        engine.send(samplerCommand(SamplerControlKind::bpm, false, bpm));
        engine.send(samplerCommand(SamplerControlKind::master, true));
    }
    // The deck's beat phase against the sampler's, in beats (−0.5 … 0.5).
    double phaseError(int d) const {
        const double e = deck(d).beatPhase() - sampler().phase;
        return e - std::round(e);
    }
};

TEST_F(SamplerSync, PhaseRunsFreeAtItsOwnTempo) {
    render(10);
    EXPECT_DOUBLE_EQ(sampler().bpmNow, 120);
    EXPECT_NEAR(sampler().phase, 2560 * 2.0 / kRate, 1e-12);
    // Tempos are clamped to 20 … 300; a non-finite one is ignored.
    for (auto [asked, kept] : {std::pair{500.0, 300.0}, {5.0, 20.0}, {std::numeric_limits<double>::quiet_NaN(), 20.0},
                              {128.0, 128.0}}) {
        engine.send(samplerCommand(SamplerControlKind::bpm, false, asked));
        render();
        EXPECT_DOUBLE_EQ(sampler().ownBPM, kept) << asked;
    }
}

TEST_F(SamplerSync, SyncedDeckFollowsTheSamplerAsMaster) {
    gridded(1, 100);
    gridded(2, 124, 0.25);
    engine.send(EngineCommand::deckDouble(CommandKind::seek, 2, 7.77));
    sync(2);
    play(1);  // a running unsynced deck would be master otherwise
    samplerMaster(128);
    render(10);
    play(2);
    render();
    ASSERT_TRUE(deck(2).syncRate);
    EXPECT_NEAR(*deck(2).syncRate, 128.0 / 124.0, 1e-9);
    EXPECT_FALSE(deck(1).isMaster);
    EXPECT_FALSE(deck(2).isMaster);
    EXPECT_TRUE(deck(2).beatSynced);
    // After the start the deck's beats land on the sampler's within one frame, and stay there.
    EXPECT_LT(std::fabs(phaseError(2)) * deck(2).beatLength(), 1.0);
    render(400);
    EXPECT_LT(std::fabs(phaseError(2)) * deck(2).beatLength(), 1.0);
    EXPECT_FALSE(deck(1).syncRate);  // unsynced decks keep their own tempo
}

TEST_F(SamplerSync, MasterChoiceMovesBetweenSamplerAndDecks) {
    gridded(1, 128);
    gridded(2, 124);
    sync(2);
    engine.send(EngineCommand::deckOnly(CommandKind::setMaster, 1));
    render();
    EXPECT_TRUE(deck(1).isMaster);
    // The sampler taking the lead drops the explicitly chosen deck.
    samplerMaster(90);
    render();
    EXPECT_TRUE(sampler().syncMaster);
    EXPECT_FALSE(deck(1).isMaster);
    ASSERT_TRUE(deck(2).syncRate);
    EXPECT_NEAR(*deck(2).syncRate, 90.0 / 124.0, 1e-9);
    // A deck made master ends the sampler's lead.
    engine.send(EngineCommand::deckOnly(CommandKind::setMaster, 1));
    render();
    EXPECT_FALSE(sampler().syncMaster);
    EXPECT_TRUE(deck(1).isMaster);
    EXPECT_NEAR(*deck(2).syncRate, 128.0 / 124.0, 1e-9);
}

TEST_F(SamplerSync, FollowingSamplerTakesTheMastersTempoAndPhase) {
    gridded(1, 128, 0.1);
    play(1);
    engine.send(samplerCommand(SamplerControlKind::bpmSync, true));
    render(20);
    EXPECT_NEAR(sampler().bpmNow, 128, 1e-9);
    const double e = sampler().phase - deck(1).beatPhase();
    EXPECT_NEAR(e - std::round(e), 0, 1e-9);
}

}  // namespace
}  // namespace sampler_sync_test
