// MIX POINT LINK: editing pairs and points, the LINK button, the automatic start that lands the
// MIX IN point on the MIX OUT point, silence, cancelling and track changes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/deck/deck_voice.h"
#include "audio/deck/mix_point_link.h"
#include "audio/engine/engine_command.h"
#include "audio/engine/mix_engine.h"
#include "engine_support.h"
#include "platform/strings.h"

namespace sorvane {
namespace mix_point_link_test {
namespace {

using K = MixPointControl::Kind;
using Refusal = MixPointLinkState::Refusal;
using Phase = MixPointLinkPair::Phase;

constexpr double kRate = 8000;

// Two or more bare deck voices with silent tracks, driven directly.
struct Decks {
    EngineTuning tuning;
    std::vector<std::unique_ptr<DeckVoice>> voices;
    std::vector<DeckVoice*> ptrs;
    std::vector<Ref<TrackBuffer>> tracks;
    MixPointLinkUnit unit;

    explicit Decks(int count = 2, double seconds = 90) : unit(count, kRate) {
        for (int d = 0; d < count; ++d) {
            voices.push_back(std::make_unique<DeckVoice>(kRate, tuning));
            ptrs.push_back(voices.back().get());
            std::vector<float> x(size_t(seconds * kRate), 0.0f);
            tracks.push_back(TrackBuffer::copy("t", "t.wav", kRate, x.data(), x.data(), int64_t(x.size())));
            tracks.back()->retain();
            voices.back()->attach(tracks.back().get());
        }
    }
    ~Decks() {
        for (auto& v : voices)
            if (const TrackBuffer* t = v->detach()) t->release();
    }
    DeckVoice& deck(int d) { return *voices[size_t(d - 1)]; }
    void send(MixPointControl c) { unit.apply(c, ptrs.data(), tuning); }
    void point(int d, double s) { send(MixPointControl::of(K::point, d, false, s)); }
    void link(int d) { send(MixPointControl::of(K::link, d)); }
    // Deck 1 playing at `outAt` seconds, MIX OUT 60 s; deck 2 stopped, MIX IN 16 s; armed.
    void armStandardPair(double outAt = 30) {
        deck(1).playing = true;
        deck(1).position = outAt * kRate;
        point(1, 60);
        point(2, 16);
        link(1);  // moves deck 2's CUE point to 16 s
        link(1);  // arms
    }
    std::optional<int> process() { return unit.process(ptrs.data(), tuning); }
};

TEST(MixPointLink, EditingBuildsAPairWithModeSwitching) {
    Decks k;
    k.deck(1).playing = true;
    k.point(1, 60);
    EXPECT_EQ(k.unit.s.outDeck, 1);
    EXPECT_TRUE(k.unit.s.mixInMode);  // autoSwitch
    k.point(2, 16);
    EXPECT_EQ(k.unit.s.inDeck, 2);
    EXPECT_FALSE(k.unit.s.mixInMode);
    const auto p = k.unit.s.link(1);
    EXPECT_EQ(p.inDeck, 2);
    EXPECT_EQ(p.outPoint, 60);
    EXPECT_EQ(p.inPoint, 16);
    EXPECT_TRUE(p.hasPoints());
    EXPECT_EQ(k.unit.s.point(1), 60);
    EXPECT_EQ(k.unit.s.point(2), 16);
    EXPECT_EQ(k.unit.s.point(7), -1);
    EXPECT_EQ(k.unit.s.link(9), MixPointLinkPair{});
    EXPECT_EQ(k.unit.s.linkOutDeck(0), 1);
    EXPECT_EQ(k.unit.s.linkOutDeck(2), 1);
    // Points are clamped into the track.
    k.point(1, -5);
    EXPECT_EQ(k.unit.s.link(1).outPoint, 0);
    k.point(1, 1e6);
    EXPECT_DOUBLE_EQ(k.unit.s.link(1).outPoint, (90 * kRate - 1) / kRate);
}

TEST(MixPointLink, RefusalsCountAndSayWhy) {
    Decks k(3);
    k.send(MixPointControl::settings(false, true, false));
    k.point(1, 10);
    EXPECT_EQ(k.unit.s.refusal, Refusal::disabled);
    EXPECT_EQ(k.unit.s.refusalSerial, 1);
    k.send(MixPointControl::of(K::bpmSyncAutoChange, 0, true));  // still applies
    EXPECT_TRUE(k.unit.s.bpmSyncAutoChange);
    k.send(MixPointControl::settings(true, true, false));

    k.send(MixPointControl::of(K::selectDeck, 1));  // MIX OUT mode, deck 1 stopped
    EXPECT_EQ(k.unit.s.refusal, Refusal::outNotPlaying);
    k.deck(1).playing = true;
    k.send(MixPointControl::of(K::selectDeck, 1));
    EXPECT_EQ(k.unit.s.refusal, Refusal::none);
    k.send(MixPointControl::of(K::mode, 0, true));
    k.send(MixPointControl::of(K::selectDeck, 1));
    EXPECT_EQ(k.unit.s.refusal, Refusal::sameDeck);
    k.deck(3).playing = true;
    k.send(MixPointControl::of(K::selectDeck, 3));
    EXPECT_EQ(k.unit.s.refusal, Refusal::inNotStopped);
    k.send(MixPointControl::of(K::selectDeck, 9));
    EXPECT_EQ(k.unit.s.refusal, Refusal::empty);
    k.point(2, std::nan(""));
    EXPECT_EQ(k.unit.s.refusal, Refusal::empty);
    k.link(3);
    EXPECT_EQ(k.unit.s.refusal, Refusal::noPoints);
    EXPECT_EQ(k.unit.s.refusalSerial, 7);  // a successful selection counts nothing
    EXPECT_STREQ(mixPointRefusalKey(Refusal::inNotStopped), "mpl.refusal.inNotStopped");
    EXPECT_EQ(mixPointRefusalKey(Refusal::none), nullptr);
    for (auto r : {Refusal::disabled, Refusal::empty, Refusal::outNotPlaying, Refusal::inNotStopped, Refusal::sameDeck,
                   Refusal::noPoints})
        EXPECT_TRUE(hasString(mixPointRefusalKey(r))) << mixPointRefusalKey(r);
}

TEST(MixPointLink, AnInPointSetFirstWaitsForTheOutDeck) {
    Decks k;
    k.send(MixPointControl::of(K::mode, 0, true));
    k.point(2, 12);
    EXPECT_EQ(k.unit.s.pendingInPoint, 12);
    EXPECT_EQ(k.unit.s.point(2), 12);
    k.deck(1).playing = true;
    k.send(MixPointControl::of(K::selectDeck, 1));
    EXPECT_EQ(k.unit.s.pendingInPoint, -1);
    EXPECT_EQ(k.unit.s.link(1).inDeck, 2);
    EXPECT_EQ(k.unit.s.link(1).inPoint, 12);
    // A silence end after the MIX IN point is cut to it; moving MIX IN before it clears it.
    k.send(MixPointControl::of(K::silentEnd, 0, false, 20));
    EXPECT_EQ(k.unit.s.link(1).silentEnd, 12);
    k.send(MixPointControl::of(K::silentEnd, 0, false, 8));
    k.point(2, 6);
    EXPECT_EQ(k.unit.s.link(1).silentEnd, -1);
}

TEST(MixPointLink, StepMovesToNeighbouringCuesAndWraps) {
    Decks k;
    k.deck(1).playing = true;
    for (double& h : k.deck(1).hotCues) h = -1;
    for (double& m : k.deck(1).memoryCues) m = -1;
    k.deck(1).hotCues[3] = 20 * kRate;
    k.deck(1).hotCues[0] = 40 * kRate;
    k.deck(1).memoryCues[0] = 30 * kRate;
    k.send(MixPointControl::of(K::step, 1, false));  // backward with no point: the last cue
    EXPECT_EQ(k.unit.s.link(1).outPoint, 40);
    k.send(MixPointControl::of(K::mode, 0, false));
    k.send(MixPointControl::of(K::step, 1, true));  // forward from the last wraps to the first
    EXPECT_EQ(k.unit.s.link(1).outPoint, 20);
    k.send(MixPointControl::of(K::mode, 0, false));
    k.send(MixPointControl::of(K::step, 1, true));
    EXPECT_EQ(k.unit.s.link(1).outPoint, 30);
}

TEST(MixPointLink, FirstLinkPressMovesTheCueUnlessItIsAtTheMixInPointWithinAMillisecond) {
    for (const auto& [cue, armsAtOnce] : std::vector<std::pair<double, bool>>{{10.0004, true}, {10.002, false}}) {
        Decks k;
        k.deck(1).playing = true;
        k.point(1, 60);
        k.point(2, 10);
        k.deck(2).cuePoint = cue * kRate;
        k.link(1);
        EXPECT_EQ(k.unit.s.link(1).isAuto, armsAtOnce) << cue;
        EXPECT_TRUE(k.unit.s.link(1).prepared);
        if (!armsAtOnce) {
            EXPECT_DOUBLE_EQ(k.deck(2).cuePoint, 10 * kRate);
            k.link(1);
            EXPECT_TRUE(k.unit.s.link(1).isAuto);
        }
        EXPECT_EQ(k.unit.s.link(1).phase, Phase::waiting);
    }
}

TEST(MixPointLink, SyncedInDeckAtOneAndAHalfStartsTenPointSixSevenSecondsBefore) {
    Decks k;
    k.armStandardPair(40);
    k.deck(2).synced = true;
    k.deck(2).syncRate = 1.5;
    const double lead = 16.0 / 1.5;  // 10.67 s of OUT deck time
    k.deck(1).position = (60 - lead) * kRate - 2;
    k.process();
    EXPECT_FALSE(k.deck(2).playing);
    EXPECT_EQ(k.unit.s.link(1).phase, Phase::waiting);
    k.deck(1).position = (60 - lead) * kRate + 1;
    k.process();
    EXPECT_TRUE(k.deck(2).playing);
    EXPECT_EQ(k.unit.s.link(1).phase, Phase::playing);
    // MIX IN arrives with MIX OUT: 16 s - 1.5 x (time left on the OUT deck).
    EXPECT_NEAR(k.deck(2).position, 1.5, 1e-6);
    EXPECT_NEAR(k.unit.s.link(1).startOut, 60 - lead, 1e-3);
    EXPECT_EQ(k.unit.s.startedMask, 0b10);
}

TEST(MixPointLink, PausedReversedOrJumpingOutDeckHoldsTheStart) {
    Decks k;
    k.armStandardPair(50);
    k.deck(1).playing = false;
    k.process();
    EXPECT_FALSE(k.deck(2).playing);
    k.deck(1).playing = true;
    k.deck(1).reverse = true;
    k.process();
    EXPECT_FALSE(k.deck(2).playing);
    k.deck(1).reverse = false;
    k.process();  // at 50 s the start (6 s into the IN deck) is due and the OUT deck has not jumped
    EXPECT_TRUE(k.deck(2).playing);

    Decks j;
    j.armStandardPair(43.9);
    j.process();
    EXPECT_FALSE(j.deck(2).playing);
    j.deck(1).position = 45 * kRate;  // more than 0.1 s forward in one block
    j.process();
    EXPECT_FALSE(j.deck(2).playing);
    EXPECT_EQ(j.unit.s.link(1).phase, Phase::playing);
    j.deck(1).position = 60 * kRate;
    j.process();
    EXPECT_EQ(j.unit.s.link(1).phase, Phase::done);
    EXPECT_FALSE(j.unit.s.link(1).isAuto);
}

TEST(MixPointLink, SilentLeadInStartsMutedAndFadesInAtTheSilenceEnd) {
    Decks k;
    k.armStandardPair(44 + 2 - 1.0 / kRate);
    k.send(MixPointControl::of(K::silent, 2, true));
    k.send(MixPointControl::of(K::silentEnd, 0, false, 8));
    k.process();
    ASSERT_TRUE(k.deck(2).playing);
    EXPECT_NEAR(k.deck(2).position / kRate, 2.0, 1e-3);
    std::vector<float> l(256, 1.0f), r(256, 1.0f);
    k.unit.prepareSilence(1, k.deck(2).position);
    k.unit.applySilence(1, l.data(), r.data(), 256, nullptr, nullptr);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(l[255], 0.0f);
    // The first block at 8 s fades in, reaching 1 on its last frame.
    std::fill(l.begin(), l.end(), 1.0f);
    k.unit.prepareSilence(1, 8 * kRate);
    k.unit.applySilence(1, l.data(), r.data(), 256, nullptr, nullptr);
    EXPECT_NEAR(l[0], 1.0f / 256, 1e-6f);
    EXPECT_EQ(l[255], 1.0f);
    std::fill(l.begin(), l.end(), 1.0f);
    k.unit.prepareSilence(1, 9 * kRate);
    k.unit.applySilence(1, l.data(), r.data(), 256, nullptr, nullptr);
    EXPECT_EQ(l[0], 1.0f);
}

TEST(MixPointLink, HandsOnTheDecksCancelTheLink) {
    Decks k;
    k.armStandardPair(30);
    // Starting the waiting IN deck by hand: cancelled with `play`.
    auto before = MixPointLinkUnit::DeckBefore::of(k.deck(2));
    const auto play = EngineCommand::deckOnly(CommandKind::playPause, 2);
    k.deck(2).apply(play, k.tuning);
    k.unit.commandApplied(play, 1, before, k.ptrs.data());
    EXPECT_FALSE(k.unit.s.link(1).isAuto);
    EXPECT_EQ(k.unit.s.lastCancel, MixPointLinkState::CancelEvent::play);
    EXPECT_EQ(k.unit.s.cancels, 1);
    EXPECT_EQ(k.unit.s.link(1).outPoint, 60);  // a soft cancel keeps the points

    // Pausing a deck the link started: `pause`.
    Decks p;
    p.armStandardPair(44.5);
    p.process();
    ASSERT_TRUE(p.deck(2).playing);
    before = MixPointLinkUnit::DeckBefore::of(p.deck(2));
    p.deck(2).apply(play, p.tuning);
    p.unit.commandApplied(play, 1, before, p.ptrs.data());
    EXPECT_EQ(p.unit.s.lastCancel, MixPointLinkState::CancelEvent::pause);
    EXPECT_EQ(p.unit.s.startedMask, 0);

    // setSyncRate on any deck disarms every armed pair; cancelAll clears the points too.
    Decks s;
    s.armStandardPair(30);
    const auto rate = EngineCommand::deckDouble(CommandKind::setSyncRate, 1, 1.0);
    s.unit.commandApplied(rate, 0, MixPointLinkUnit::DeckBefore::of(s.deck(1)), s.ptrs.data());
    EXPECT_EQ(s.unit.s.lastCancel, MixPointLinkState::CancelEvent::syncRate);
    EXPECT_FALSE(s.unit.s.link(1).isAuto);
    s.send(MixPointControl::of(K::cancelAll));
    EXPECT_EQ(s.unit.s.lastCancel, MixPointLinkState::CancelEvent::all);
    EXPECT_EQ(s.unit.s.link(1).outPoint, -1);
    EXPECT_EQ(s.unit.s.link(1).inDeck, 2);
}

TEST(MixPointLink, ANewTrackOnTheInDeckDropsItFromThePair) {
    Decks k;
    k.armStandardPair(30);
    k.unit.trackChanged(2);
    const auto p = k.unit.s.link(1);
    EXPECT_EQ(p.outPoint, 60);
    EXPECT_EQ(p.inDeck, 0);
    EXPECT_EQ(p.inPoint, -1);
    EXPECT_FALSE(p.isAuto);
    EXPECT_EQ(k.unit.s.inDeck, 0);
}

// ---- In the engine ---------------------------------------------------------------------------

TEST(MixPointLinkOnEngine, InDeckStartsWhenTheOutDeckReaches44Seconds) {
    MixEngine engine(kRate, 2);
    engine.load(test::sineTrack(100, 70, kRate, 0.1f), 1);
    engine.load(test::sineTrack(150, 70, kRate, 0.1f), 2);
    engine.send(EngineCommand::deckDouble(CommandKind::seek, 1, 43.0));
    engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    for (auto c : {MixPointControl::of(K::point, 1, false, 60), MixPointControl::of(K::point, 2, false, 16),
                   MixPointControl::of(K::link, 1), MixPointControl::of(K::link, 1)})
        engine.send(c.command());
    std::vector<float> l(256), r(256);
    float* ch[2] = {l.data(), r.data()};
    double startedAtOut = -1;
    for (int block = 0; block < 8000 / 256 * 3; ++block) {
        const double outBefore = engine.voiceForTesting(1).position;
        const bool wasPlaying = engine.voiceForTesting(2).playing;
        engine.render(256, ch, 2, nullptr);
        if (!wasPlaying && engine.voiceForTesting(2).playing) {
            startedAtOut = outBefore / kRate;
            // It starts in the first block that begins at or after 44.0 s.
            EXPECT_GE(outBefore, 44 * kRate);
            EXPECT_LT(outBefore, 44 * kRate + 256);
        }
        if (startedAtOut >= 0) {
            // From then on the IN deck runs exactly 44 s behind: 16 s at 60 s.
            const auto& in = engine.voiceForTesting(2);
            const auto& out = engine.voiceForTesting(1);
            EXPECT_NEAR(in.position, out.position - 44 * kRate, 1e-6);
        }
    }
    ASSERT_GE(startedAtOut, 44.0);
    const auto state = engine.mixPointLinkState();
    EXPECT_EQ(state.link(1).phase, Phase::playing);
    EXPECT_NEAR(state.link(1).startOut - state.link(1).startIn, 44.0, 1e-9);
    EXPECT_EQ(state.startedMask, 0b10);
    engine.collectGarbage();
}

}  // namespace
}  // namespace mix_point_link_test
}  // namespace sorvane
