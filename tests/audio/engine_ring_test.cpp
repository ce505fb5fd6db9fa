// The command ring, the retirement rings, and commands applied by the engine itself.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "audio/deck/stem_set.h"
#include "audio/engine/spsc_queue.h"
#include "engine_support.h"

namespace sorvane {
namespace engine_ring_test {
namespace {

constexpr double kRate = 48000;

struct Buses {
    std::vector<float> storage = std::vector<float>(6 * 512);
    float* ch[6];
    Buses() {
        for (int c = 0; c < 6; ++c) ch[c] = storage.data() + c * 512;
    }
};

void renderOnce(MixEngine& e, int frames = 256) {
    Buses b;
    e.render(frames, b.ch, 2, nullptr);
}

TEST(CommandRing, HoldsCapacityMinusOneInOrder) {
    SPSCQueue<int> q(4096);
    for (int i = 0; i < 4095; ++i) ASSERT_TRUE(q.push(i));
    EXPECT_FALSE(q.push(4095));
    for (int i = 0; i < 4095; ++i) ASSERT_EQ(*q.pop(), i);
    EXPECT_FALSE(q.pop());
    EXPECT_TRUE(q.push(1));  // wraps
}

TEST(CommandRing, CommandsAreFixedPlainValues) {
    EXPECT_EQ(sizeof(EngineCommand), 48u);
    EXPECT_EQ(EngineCommand::copyDeck(2, 3).deck(), 3);
    EXPECT_EQ(EngineCommand::crossfader(0.3f).deck(), 0);
    EXPECT_EQ(EngineCommand::deckOnly(CommandKind::playPause, 2).deck(), 2);
    EXPECT_STREQ(commandName(CommandKind::stemFx), "stemFx");
    EXPECT_EQ(int(CommandKind::stemFx), kEngineCommandCases - 1);
}

TEST(CommandRing, FullRingDropsAndReleasesTheTrack) {
    MixEngine engine(kRate, 4);
    for (int i = 0; i < 4095; ++i) ASSERT_TRUE(engine.send(EngineCommand::deckFloat(CommandKind::tempo, 1, 0)));
    auto track = test::sineTrack(440, 0.1, kRate);
    EXPECT_FALSE(engine.load(track, 1));
    EXPECT_EQ(track->retainCount(), 1);
    track->retain();  // the reference a dropped command carries
    EXPECT_FALSE(engine.send(EngineCommand::load(1, track.get())));
    EXPECT_EQ(track->retainCount(), 1);
}

TEST(CommandRing, RetirementRingKeeps255BetweenCollections) {
    MixEngine engine(kRate, 4);
    auto track = test::sineTrack(440, 0.1, kRate);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 100; ++i) engine.load(track, 9);  // no such deck: retired at once
        renderOnce(engine);
    }
    EXPECT_EQ(track->retainCount(), 301);
    engine.collectGarbage();
    EXPECT_EQ(track->retainCount(), 301 - 255);  // the rest stay alive for the run
    engine.collectGarbage();
    EXPECT_EQ(track->retainCount(), 46);
    while (track->retainCount() > 1) track->release();  // what the run would have kept
}

TEST(CommandRing, ProducersOnManyThreadsArriveWholeAndOnce) {
    MixEngine engine(kRate, 4);
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        Buses b;
        while (!done.load()) engine.render(64, b.ch, 2, nullptr);
        engine.render(64, b.ch, 2, nullptr);
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < 900; ++i) engine.send(EngineCommand::deckDouble(CommandKind::seek, t + 1, 0.25));
        });
    for (auto& p : producers) p.join();
    done.store(true);
    consumer.join();
    for (int d = 1; d <= 4; ++d) EXPECT_EQ(engine.snapshot(d).seekSerial, 900) << d;
}

TEST(CommandRing, RenderWithoutAMasterPairStillAdvances) {
    MixEngine engine(kRate, 4);
    engine.load(test::sineTrack(440, 1, kRate), 1);
    engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    engine.render(480, nullptr, 0, nullptr);
    EXPECT_NEAR(engine.snapshot(1).position, 0.01, 1e-9);
}

TEST(CommandRing, SnapshotsReadWhileTheRenderThreadPublishes) {
    MixEngine engine(kRate, 4);
    engine.load(test::sineTrack(440, 10, kRate), 1);
    std::atomic<bool> done{false};
    std::thread render([&] {
        Buses b;
        for (int i = 0; i < 400; ++i) {
            // Memory cues come and go while the reader looks.
            engine.send(EngineCommand::deckDouble(CommandKind::placeMemoryCue, 1, 1 + (i % 7)));
            if (i % 5 == 4) engine.send(EngineCommand::deckOnly(CommandKind::clearCues, 1));
            engine.render(64, b.ch, 2, nullptr);
        }
        done.store(true);
    });
    // Checks are collected and asserted after the join, so a failure never leaves the render
    // thread running.
    int reads = 0, torn = 0;
    while (!done.load() || reads < 10) {
        const auto s = engine.snapshot(1);
        bool ok = s.memoryCues.size() == s.memoryLoopEnds.size();
        for (size_t i = 1; ok && i < s.memoryCues.size(); ++i) ok = s.memoryCues[i - 1] < s.memoryCues[i];
        if (!ok) ++torn;
        ++reads;
    }
    render.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

TEST(CommandRing, RenderSplitsIntoBlocksOf4096) {
    MixEngine engine(kRate, 4);
    Buses b;
    std::vector<float> big(2 * 10000);
    float* ch[2] = {big.data(), big.data() + 10000};
    engine.render(10000, ch, 2, nullptr);
    EXPECT_EQ(engine.blocksRendered(), 3);
    EXPECT_EQ(engine.lastBlockFrames(), 1808);
}

TEST(CommandApplication, ClampsAndRanges) {
    MixEngine engine(kRate, 4);
    QuantizeSettings q;
    q.snapBeats = -1;
    q.hotCueBeats = NAN;
    q.loopBeats = 8;
    engine.send(EngineCommand::quantizeSettings(q));
    engine.send(EngineCommand::crossfaderAssign(2, 5));
    MixerSettings m;
    m.channelFaderCurve = 3;
    m.outputLevelDB = -30;
    m.crossfaderCurve = NAN;
    engine.send(EngineCommand::mixerSettings(m));
    renderOnce(engine);
    const auto& qs = engine.voiceForTesting(1).quantizeSettings;
    EXPECT_DOUBLE_EQ(qs.snapBeats, 1.0);
    EXPECT_DOUBLE_EQ(qs.hotCueBeats, 0.25);
    EXPECT_DOUBLE_EQ(qs.loopBeats, 4.0);
    EXPECT_EQ(engine.crossfaderSide(2), 1);
    EXPECT_EQ(engine.crossfaderSide(1), -1);
    EXPECT_EQ(engine.crossfaderSide(3), 0);
    EXPECT_EQ(engine.crossfaderSide(5), 0);
    EXPECT_EQ(engine.mixerForTesting().channelFaderCurve, 2);
    EXPECT_FLOAT_EQ(engine.mixerForTesting().outputLevelDB, -21);
    EXPECT_FLOAT_EQ(engine.mixerForTesting().crossfaderCurve, 0.5f);
}

TEST(CommandApplication, BeatMapsOnlyOnLoadedDecks) {
    MixEngine engine(kRate, 4);
    auto map = BeatMap::constant(120, 0, 0, 30);
    ASSERT_TRUE(map);
    engine.setBeatMap(map, 2);  // no track on deck 2: retired at once
    renderOnce(engine);
    EXPECT_FALSE(engine.beatMap(2));
    engine.collectGarbage();
    EXPECT_EQ(map->retainCount(), 1);  // the engine keeps no strong hold on a sent map

    engine.load(test::sineTrack(440, 20, kRate), 2);
    engine.setBeatMap(map, 2);
    renderOnce(engine);
    EXPECT_EQ(engine.beatMap(2).get(), map.get());
    EXPECT_DOUBLE_EQ(engine.snapshot(2).gridBPM, 120);
    engine.send(EngineCommand::deckOnly(CommandKind::unload, 2));
    renderOnce(engine);
    EXPECT_FALSE(engine.beatMap(2));
    engine.collectGarbage();
    // Released everywhere: a later look-up with its identifier finds nothing.
    const uint64_t id = map->id();
    map = nullptr;
    EXPECT_FALSE(BeatMap::alive(id));
}

TEST(CommandApplication, KeyResetNeedsMasterTempoAndCopyDeck) {
    MixEngine engine(kRate, 4);
    engine.load(test::sineTrack(440, 5, kRate), 1);
    engine.load(test::sineTrack(440, 5, kRate), 2);
    engine.send(EngineCommand::deckFloat(CommandKind::tempo, 1, 0.5f));
    engine.send(EngineCommand::deckOnly(CommandKind::keyReset, 1));
    engine.send(EngineCommand::copyDeck(1, 1));
    renderOnce(engine);
    auto s = engine.snapshot(1);
    EXPECT_EQ(s.refusal, DeckRefusal::keyResetNeedsMasterTempo);
    EXPECT_EQ(s.refusalSerial, 1);
    EXPECT_EQ(s.doubleSerial, 0);
    EXPECT_STREQ(refusalNoticeKey(s.refusal), "deck.refused.keyReset");
    engine.send(EngineCommand::deckDouble(CommandKind::seek, 1, 2.0));
    engine.send(EngineCommand::copyDeck(1, 2));
    renderOnce(engine);
    s = engine.snapshot(2);
    EXPECT_EQ(s.doubleSerial, 1);
    EXPECT_TRUE(s.playing);
    EXPECT_DOUBLE_EQ(s.tempoPosition, 0.5);
    EXPECT_NEAR(s.position, 2.0 + 256 * 1.05 / kRate, 2 / kRate);
}

TEST(RecordTap, WholeCallsOrNothing) {
    MixEngine engine(kRate, 4);
    EXPECT_EQ(engine.recordTap().capacityFrames(), 960000);
    RecordTap tap(1000);
    std::vector<float> l(600, 0.5f), r(600, -0.5f), out(2 * 1000);
    tap.write(l.data(), r.data(), 600);  // not armed
    EXPECT_EQ(tap.available(), 0);
    tap.armed = true;
    tap.write(l.data(), r.data(), 600);
    tap.write(l.data(), r.data(), 600);  // only 400 free: dropped whole
    EXPECT_EQ(tap.available(), 600);
    EXPECT_EQ(tap.droppedFrames.load(), 600);
    EXPECT_EQ(tap.read(out.data(), 1000), 600);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
    tap.write(l.data(), r.data(), 600);  // wraps around the end
    EXPECT_EQ(tap.read(out.data(), 1000), 600);
    EXPECT_EQ(out[2 * 599 + 1], -0.5f);
}

TEST(CommandApplication, KeyResetRefusesOnlyWhenTheTempoMovesThePitch) {
    // Range 0.1: 0.5 cents of pitch lie at a slider position of about 0.00289.
    struct Case {
        float tempo;
        bool keyLock;
        int shift;
        bool refused;
        int shiftAfter;
    } cases[] = {
        {0.0f, false, 0, false, 0},     {0.0028f, false, 0, false, 0}, {0.003f, false, 0, true, 0},
        {-0.003f, false, 0, true, 0},   {0.5f, true, 3, false, 0},     {0.5f, false, 3, false, 0},
        {-1.0f, false, 0, true, 0},
    };
    for (const auto& k : cases) {
        MixEngine engine(kRate, 4);
        engine.load(test::sineTrack(440, 1, kRate), 1);
        engine.send(EngineCommand::deckFloat(CommandKind::tempo, 1, k.tempo));
        engine.send(EngineCommand::deckBool(CommandKind::keyLock, 1, k.keyLock));
        engine.send(EngineCommand::deckInt(CommandKind::keyShift, 1, k.shift));
        engine.send(EngineCommand::deckBool(CommandKind::keySync, 1, true));
        engine.send(EngineCommand::deckOnly(CommandKind::keyReset, 1));
        engine.send(EngineCommand::deckOnly(CommandKind::keyReset, 2));  // no track: nothing
        renderOnce(engine);
        const auto s = engine.snapshot(1);
        EXPECT_EQ(s.refusalSerial, k.refused ? 1 : 0) << k.tempo << " " << k.keyLock << " " << k.shift;
        EXPECT_EQ(s.keyShift, k.shiftAfter) << k.tempo << " " << k.keyLock << " " << k.shift;
        // A reset that happened also ends key sync on every deck.
        EXPECT_EQ(engine.snapshot(3).keySync, !(k.keyLock || k.shift != 0)) << k.tempo;
        EXPECT_EQ(engine.snapshot(2).refusalSerial, 0);
    }
}

TEST(CommandApplication, DeckWideExtras) {
    MixEngine engine(kRate, 4);
    engine.send(EngineCommand::vinylSpeedAdjust(20, NAN));
    engine.send(EngineCommand::vinylSpeedSteps(1, 100, 255));  // decks 2 and 4
    engine.send(EngineCommand::jogSampler(false));
    engine.send(EngineCommand::autoGain(3, -30));
    engine.send(EngineCommand::stemSettings(false, true, false));
    renderOnce(engine);
    EXPECT_DOUBLE_EQ(engine.voiceForTesting(1).vinylBrakeSeconds, 10);
    EXPECT_DOUBLE_EQ(engine.voiceForTesting(1).vinylStartSeconds, 0);
    EXPECT_DOUBLE_EQ(engine.voiceForTesting(2).vinylBrakeSeconds, 0.18);
    EXPECT_DOUBLE_EQ(engine.voiceForTesting(4).vinylStartSeconds, 5.54);
    EXPECT_FALSE(engine.voiceForTesting(3).jogSampler);
    EXPECT_NEAR(engine.voiceForTesting(3).autoGainLinear, std::pow(10.0, -24 / 20.0), 1e-6);
    EXPECT_EQ(engine.stemSettings(), (StemSettings{false, true, false}));
}

TEST(CommandApplication, ColourAndSmartEffectStatesArePublished) {
    MixEngine engine(kRate, 4);
    engine.send(EngineCommand::globalBool(CommandKind::smartCFX, true));
    engine.send(EngineCommand::globalInt(CommandKind::smartCFXPreset, 5));
    engine.send(EngineCommand::globalInt(CommandKind::smartCFXPreset, 9));  // not a preset
    engine.send(EngineCommand::globalInt(CommandKind::colorFXType, 3));
    engine.send(EngineCommand::globalFloat(CommandKind::colorFXParam, 2));
    renderOnce(engine);
    EXPECT_EQ(engine.smartCFXState(), (MixEngine::SmartCFXState{true, 5}));
    const auto c = engine.colorFXState();
    EXPECT_EQ(c.singleType, ColorEffect::noise);
    EXPECT_FLOAT_EQ(c.param, 1);
    EXPECT_EQ(c.channelOnMask, 255);
}

TEST(CommandApplication, ReferencesAreCheckedBeforeTheRenderThreadUsesThem) {
    MixEngine engine(kRate, 4);
    auto track = test::sineTrack(440, 20, kRate);
    auto map = BeatMap::constant(120, 0, 0, 20);
    engine.load(track, 1);
    engine.setBeatMap(map, 1);
    renderOnce(engine);
    ASSERT_EQ(engine.beatMap(1).get(), map.get());

    // A null map sent through the public path detaches the deck's map.
    EXPECT_TRUE(engine.send(EngineCommand::setBeatMap(1, nullptr)));
    renderOnce(engine);
    EXPECT_FALSE(engine.voiceForTesting(1).mapObject);
    EXPECT_FALSE(engine.voiceForTesting(1).map);
    engine.collectGarbage();
    EXPECT_EQ(map->retainCount(), 1);
    engine.setBeatMap(map, 1);
    EXPECT_TRUE(engine.setBeatMap(nullptr, 1));
    renderOnce(engine);
    EXPECT_FALSE(engine.beatMap(1));
    EXPECT_FALSE(engine.voiceForTesting(1).mapObject);
    EXPECT_TRUE(engine.send(EngineCommand::setBeatMap(3, nullptr)));  // nothing to detach
    renderOnce(engine);
    engine.collectGarbage();

    // A load without a track, and objects of the wrong kind, never reach the render thread;
    // what they carry is released.
    EXPECT_FALSE(engine.send(EngineCommand::load(1, nullptr)));
    map->retain();
    EXPECT_FALSE(engine.send(EngineCommand::load(2, map.get())));
    EXPECT_EQ(map->retainCount(), 1);
    track->retain();
    EXPECT_FALSE(engine.send(EngineCommand::setBeatMap(1, track.get())));
    EXPECT_EQ(track->retainCount(), 3);  // the test's, deck 1's and the register of deck loads
    EngineCommand forged = EngineCommand::extras(ExtrasKind::jogCutterBank);
    std::vector<unsigned char> notABank(64, 0xFF);
    forged.p.nested.object = reinterpret_cast<RefCounted*>(notABank.data());
    EXPECT_FALSE(engine.send(forged));
    // A stem load without a set leaves the deck without stems.
    EXPECT_TRUE(engine.send(EngineCommand::nested(CommandKind::stems, 1, uint8_t(StemControlKind::load))));
    renderOnce(engine);
    EXPECT_EQ(engine.voiceForTesting(1).track, track.get());
    EXPECT_FALSE(engine.voiceForTesting(2).track);
    EXPECT_FALSE(engine.voiceForTesting(1).cutter.bank);
    EXPECT_FALSE(engine.snapshot(1).stemsLoaded);
}

TEST(CommandApplication, PerformanceLoopCommandsReachTheDeck) {
    MixEngine engine(kRate, 2);
    engine.load(test::sineTrack(440, 20, kRate), 1);
    engine.send(EngineCommand::setGrid(1, 120, 0, 0));
    engine.send(EngineCommand::deckBool(CommandKind::setQuantize, 1, false));
    engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    renderOnce(engine);
    const auto& v = engine.voiceForTesting(1);
    ASSERT_TRUE(v.playing);

    // setLoop: a loop over 1 s ... 2 s; the play head, outside it, jumps to its start.
    engine.send(EngineCommand::perfRange(1, uint8_t(DeckPerfKind::setLoop), 1.0, 2.0));
    renderOnce(engine);
    EXPECT_TRUE(v.loopActive);
    EXPECT_EQ(v.loopStart, kRate);
    EXPECT_EQ(v.loopEnd, 2 * kRate);
    EXPECT_NEAR(v.position, kRate + 256, 2);
    for (int i = 0; i < 400; ++i) renderOnce(engine);  // 2.1 s: wrapped at least once
    EXPECT_GE(v.position, kRate);
    EXPECT_LT(v.position, 2 * kRate);
    EXPECT_GT(v.position, kRate + 512);

    // loopReTrigger: back to the loop's start at once (quantize off).
    engine.send(EngineCommand::perf(1, uint8_t(DeckPerfKind::loopReTrigger)));
    renderOnce(engine);
    EXPECT_NEAR(v.position, kRate + 256, 2);

    // A range shorter than one frame, or not finite, changes nothing.
    engine.send(EngineCommand::perfRange(1, uint8_t(DeckPerfKind::setLoop), 5.0, 5.00001));
    engine.send(EngineCommand::perfRange(1, uint8_t(DeckPerfKind::setLoop), NAN, 9.0));
    renderOnce(engine);
    EXPECT_EQ(v.loopStart, kRate);
    EXPECT_EQ(v.loopEnd, 2 * kRate);
}

TEST(CommandApplication, JogCutterTablesMustBeThirteenAndReachTheDecks) {
    MixEngine engine(kRate, 4);
    EXPECT_FALSE(engine.installJogCutterTables(std::vector<JogCutterTable>(12)));
    for (int i = 0; i < 4095; ++i) engine.send(EngineCommand::deckFloat(CommandKind::tempo, 1, 0));
    // A full ring drops the bank's command: the caller hears so.
    EXPECT_FALSE(engine.installJogCutterTables(std::vector<JogCutterTable>(13)));
    renderOnce(engine);
    EXPECT_FALSE(engine.voiceForTesting(2).cutter.bank);
    EXPECT_TRUE(engine.installJogCutterTables(std::vector<JogCutterTable>(13)));
    renderOnce(engine);
    EXPECT_TRUE(engine.voiceForTesting(2).cutter.bank);
}

}  // namespace
}  // namespace engine_ring_test
}  // namespace sorvane

namespace sorvane {
namespace engine_ring_test {
namespace {

TEST(CommandRing, StemSetsAndPreviewTracksComeBackForRelease) {
    MixEngine engine(kRate, 4);
    auto deckTrack = test::sineTrack(440, 1, kRate);
    auto stems = Ref<RefCounted>(makeRef<StemSet>(deckTrack));
    auto preview = test::sineTrack(440, 0.1, kRate);
    engine.loadStems(stems, 1);  // deck 1 has no track: retired
    engine.preview(preview, 0);  // the pre-listen voice holds it while it plays
    renderOnce(engine);
    EXPECT_EQ(stems->retainCount(), 2);
    EXPECT_EQ(preview->retainCount(), 2);
    engine.collectGarbage();
    EXPECT_EQ(stems->retainCount(), 1);
    EXPECT_EQ(preview->retainCount(), 2);
    // Played to its end, it comes back for release.
    for (int i = 0; i < 40; ++i) renderOnce(engine);
    engine.collectGarbage();
    EXPECT_EQ(preview->retainCount(), 1);
    engine.load(deckTrack, 1);
    engine.loadStems(stems, 1);
    renderOnce(engine);
    EXPECT_TRUE(engine.snapshot(1).stemsLoaded);
    engine.unloadStems(1);
    renderOnce(engine);
    EXPECT_FALSE(engine.snapshot(1).stemsLoaded);
    engine.collectGarbage();
    EXPECT_EQ(stems->retainCount(), 1);
}

}  // namespace
}  // namespace engine_ring_test
}  // namespace sorvane

namespace sorvane {
namespace engine_ring_test {
namespace {

// Every command case, with a plain payload, on a playing deck: nothing allocates, locks or
// crashes on the render thread (the guard of this binary watches), and the deck keeps playing
// sound that stays finite.
TEST(CommandApplication, EveryCaseIsSafeOnTheRenderThread) {
    MixEngine engine(kRate, 4);
    engine.load(test::sineTrack(440, 5, kRate), 1);
    engine.setBeatMap(BeatMap::constant(120, 0, 0, 5), 1);
    engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    Buses b;
    engine.render(256, b.ch, 6, nullptr);
    struct Payload {
        int deck, i;
        float f;
        double d;
    };
    // Values whose bytes leave every flag of every case's layout a valid bool.
    const Payload payloads[] = {
        {1, 1, 0.75f, 1.0}, {1, 0x01010101, NAN, INFINITY}, {257, 0x0101, -1, -4.0}, {1, 0, 0, double(NAN)}};
    for (const Payload& p : payloads) {
        for (int k = 0; k < kEngineCommandCases; ++k) {
            const auto kind = CommandKind(k);
            EngineCommand c = EngineCommand::nested(kind, p.deck, 1);
            c.p.nested.i0 = p.i;
            c.p.nested.i1 = p.i;
            c.p.nested.f0 = p.f;
            c.p.nested.d0 = p.d;
            // The cases that carry an object get none.
            if (kind == CommandKind::load || kind == CommandKind::setBeatMap) c.p.deckRef.object = nullptr;
            engine.send(c);
            engine.render(256, b.ch, 6, nullptr);
            for (int ch = 0; ch < 6; ++ch)
                for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(b.ch[ch][i])) << commandName(kind);
        }
    }
    engine.collectGarbage();
}

}  // namespace
}  // namespace engine_ring_test
}  // namespace sorvane
