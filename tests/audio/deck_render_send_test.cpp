// The deck render path's stems, effect-send split, timecode drive, held bend and censor sections,
// each rendered end to end through DeckVoice::render inside a render scope (no allocation).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "audio/deck/deck_voice.h"
#include "audio/engine/mix_engine.h"
#include "audio/deck/stem_set.h"
#include "audio/deck/track_buffer.h"
#include "platform/realtime.h"
#include "support/measure.h"
#include "support/synth.h"

namespace sorvane {
namespace deck_render_send_test {
namespace {

constexpr double kRate = 48000;
constexpr double kSeconds = 3.0;

Ref<TrackBuffer> monoTrack(const std::vector<float>& x) {
    return TrackBuffer::copy("t", "t.wav", kRate, x.data(), x.data(), int64_t(x.size()));
}

// A track of a 440 Hz "vocal" and a 1500 Hz "drum" part with their separated stems.
struct StemDeck : ::testing::Test {
    std::vector<float> vocal = test::sine(440, kSeconds, kRate, 0.3);
    std::vector<float> drums = test::sine(1500, kSeconds, kRate, 0.2);
    std::vector<float> mix;
    Ref<TrackBuffer> track;
    Ref<StemSet> set;
    DeckVoice v{kRate, EngineTuning{}};
    std::vector<float> left, right, fxL, fxR;
    int splitBlocks = 0;

    void SetUp() override {
        mix.resize(vocal.size());
        for (size_t i = 0; i < mix.size(); ++i) mix[i] = vocal[i] + drums[i];
        track = monoTrack(mix);
        set = makeRef<StemSet>(track);
        set->write(StemKind::vocal, 0, vocal.data(), vocal.data(), int64_t(vocal.size()));
        set->write(StemKind::drums, 0, drums.data(), drums.data(), int64_t(drums.size()));
        v.attach(track.get());
        v.attachStems(set.get());
    }
    void TearDown() override {
        v.detachStems();
        v.detach();
    }
    void readyAll() {
        for (int64_t c = 0; c < set->chunkCount(); ++c) set->markReady(c);
    }
    void render(int64_t n, int fxMask, bool send = true, int block = 256) {
        left.assign(size_t(n), 0.0f);
        right.assign(size_t(n), 0.0f);
        fxL.assign(size_t(n), 0.0f);
        fxR.assign(size_t(n), 0.0f);
        splitBlocks = 0;
        realtime::RenderScope scope;
        for (int64_t at = 0; at < n; at += block) {
            const int k = int(std::min<int64_t>(block, n - at));
            splitBlocks += v.render(k, left.data() + at, right.data() + at, nullptr, send ? fxL.data() + at : nullptr,
                                    send ? fxR.data() + at : nullptr, fxMask);
        }
    }
    void play(double from) {
        v.position = from;
        v.setPlaying(true);
    }
    // Largest difference between out[i] and x[from + i] over the settled part of a render.
    static float deviation(const std::vector<float>& out, const std::vector<float>& x, size_t from, size_t skip) {
        float d = 0;
        for (size_t i = skip; i < out.size(); ++i) d = std::max(d, std::fabs(out[i] - x[from + i]));
        return d;
    }
};

TEST(StemSetStore, QuantisesReadsBackAndCountsReadyChunks) {
    auto t = monoTrack(std::vector<float>(size_t(2.5 * kRate), 0.0f));
    auto ref = makeRef<StemSet>(t);
    StemSet& s = *ref;
    EXPECT_EQ(s.chunkFrames(), 48000);
    EXPECT_EQ(s.chunkCount(), 3);
    const float scale = 1.0f / 32767.0f;
    const struct {
        float in;
        int stored;
    } cases[] = {{0.5f, 16384}, {-0.5f, -16384}, {2.0f, 32767}, {-2.0f, -32767},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0}};
    int64_t at = 10;
    for (const auto& c : cases) {
        s.write(StemKind::bass, at, &c.in, &c.in, 1);
        EXPECT_EQ(s.plane(StemKind::bass, true)[at], c.stored) << c.in;
        EXPECT_FLOAT_EQ(s.sample(StemKind::bass, at, false), float(c.stored) * scale);
        ++at;
    }
    EXPECT_EQ(s.sample(StemKind::bass, -1, false), 0.0f);
    EXPECT_EQ(s.sample(StemKind::bass, s.frames(), false), 0.0f);
    s.markReady(1);
    s.markReady(1);
    s.markReady(7);
    EXPECT_EQ(s.readyCount(), 1);
    EXPECT_TRUE(s.chunkReady(1));
    EXPECT_FALSE(s.chunkReady(0));
    s.markReady(0);
    s.markReady(2);
    EXPECT_TRUE(s.complete());
}

TEST(StemControls, PressSoloAndLevelsGiveTheHeardTargets) {
    using C = DeckStems::Control;
    const struct {
        bool fourStems, solo;
        C control;
        int part;
        float value;
        float target[4];
    } cases[] = {
        {true, false, C::press, stemVocal, 0, {0, 1, 1, 1}},
        {true, false, C::press, 7, 0, {1, 1, 1, 1}},
        {true, true, C::press, stemDrums, 0, {0, 0, 0, 1}},
        {true, false, C::level, stemBass, 5, {1, 1, 2, 1}},
        {true, false, C::level, stemBass, NAN, {1, 1, 1, 1}},
        {false, false, C::setOn, stemInst, 0, {1, 0, 0, 1}},   // the bass goes with the instrumental part
        {false, false, C::setOn, stemBass, 0, {1, 1, 1, 1}},   // no bass of its own with three stems
        {false, true, C::press, stemInst, 0, {0, 1, 1, 0}},
        {false, false, C::level, stemInst, 0.5f, {1, 0.5f, 0.5f, 1}},
    };
    for (const auto& c : cases) {
        DeckStems s(48000);
        s.settings.fourStems = c.fourStems;
        s.settings.solo = c.solo;
        s.apply(c.control, c.part, false, c.value);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(s.target[k], c.target[k]) << int(c.control) << " part " << c.part << " lane " << k;
    }
    DeckStems s(48000);
    s.settings.solo = true;
    s.apply(C::press, stemVocal, false, 0);
    s.apply(C::press, stemVocal, false, 0);  // pressing the soloed part again ends the solo
    EXPECT_EQ(s.soloPart, -1);
    s.apply(C::level, stemDrums, false, 0);
    s.apply(C::reset, 0, false, 0);
    EXPECT_FLOAT_EQ(s.target[stemDrums], 1);
}

TEST_F(StemDeck, SplitMaskFollowsTheStemMode) {
    const struct {
        bool fourStems;
        int mask, split;
    } cases[] = {{true, 0, 0}, {true, 15, 0}, {true, 1, 1}, {true, 7, 7}, {true, 0x19, 9},
                 {false, 2, 6}, {false, 4, 0}, {false, 10, 14}, {false, 11, 0}, {false, 1, 1}};
    for (const auto& c : cases) {
        v.stems.settings.fourStems = c.fourStems;
        EXPECT_EQ(v.stems.fxSplitMask(c.mask), c.split) << c.fourStems << " " << c.mask;
    }
    v.detachStems();
    EXPECT_EQ(v.stems.fxSplitMask(1), 0);
    // Any object that is not a stem set made for this track is held without mixing.
    v.attachStems(track.get());
    EXPECT_EQ(v.stems.set, static_cast<RefCounted*>(track.get()));
    EXPECT_FALSE(v.stems.sourceAttached());
    EXPECT_EQ(v.stems.fxSplitMask(1), 0);
}

// The vocal goes to the send and the output keeps dry plus send; with the colour knob at full
// left only the send part is filtered, so the vocal leaves the output while the drums stay.
TEST_F(StemDeck, ChosenStemsGoToTheEffectSend) {
    readyAll();
    play(1000);
    render(9600, 1);
    EXPECT_EQ(splitBlocks, 9600 / 256 + 1);
    EXPECT_TRUE(v.fxSplitting);
    EXPECT_LT(deviation(fxL, vocal, 1000, 2000), 2e-3f);
    EXPECT_LT(deviation(fxR, vocal, 1000, 2000), 2e-3f);
    EXPECT_LT(deviation(left, mix, 1000, 2000), 2e-3f);

    v.cfxKnob = 0;  // low-pass at 150 Hz on the send part
    play(1000);
    render(24000, 1);
    const size_t from = 12000, n = 12000;
    EXPECT_LT(test::rms(fxL.data() + from, n), 0.04);  // 440 Hz at about -18 dB
    EXPECT_NEAR(test::zeroCrossingHz(left.data() + from, n, kRate), 1500, 2);
    EXPECT_NEAR(test::rms(left.data() + from, n), 0.2 / std::sqrt(2.0), 0.01);

    // Without the send buffers, or with every part chosen, nothing is split.
    play(1000);
    render(2048, 1, false);
    EXPECT_EQ(splitBlocks, 0);
    EXPECT_FALSE(v.fxSplitting);
    render(2048, 15);
    EXPECT_EQ(splitBlocks, 0);
}

// With the colour effect off the split leaves the main output as it is, through the channel EQ
// or the isolator with knobs moved: the send path keeps filter states of its own.
TEST_F(StemDeck, SplitKeepsTheMainOutputThroughEqAndIsolator) {
    readyAll();
    for (bool isolator : {false, true}) {
        std::vector<float> plain;
        for (int mask : {0, 1}) {
            DeckVoice d(kRate, EngineTuning{});
            d.attach(track.get());
            d.attachStems(set.get());
            d.isolator = isolator;
            d.eqKnob[0] = 0.2;
            d.eqKnob[2] = 0.9;
            d.position = 1000;
            d.setPlaying(true);
            std::vector<float> l(8192), r(8192), fl(8192), fr(8192);
            {
                realtime::RenderScope scope;
                for (int at = 0; at < 8192; at += 256)
                    d.render(256, l.data() + at, r.data() + at, nullptr, fl.data() + at, fr.data() + at, mask);
            }
            d.detachStems();
            if (mask == 0) {
                plain = l;
                continue;
            }
            float dev = 0;
            for (size_t i = 0; i < l.size(); ++i) dev = std::max(dev, std::fabs(l[i] - plain[i]));
            EXPECT_LT(dev, 1e-4f) << isolator;
            EXPECT_GT(test::rms(fl.data() + 4096, 4096), 0.05) << isolator;
        }
    }
}

TEST_F(StemDeck, KeyLockedSendCarriesTheChosenStemAtItsPitch) {
    readyAll();
    v.keyLock = true;
    v.tempo = 0.8;  // rate 1.08
    play(10000);
    render(48000, 1);
    ASSERT_TRUE(v.stretching);
    EXPECT_GT(splitBlocks, 0);
    const size_t from = 8192, n = 48000 - 8192;
    EXPECT_NEAR(test::zeroCrossingHz(fxL.data() + from, n, kRate), 440, 1.0);
    EXPECT_NEAR(test::rms(fxL.data() + from, n), 0.3 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(test::rms(left.data() + from, n), test::rms(mix.data() + 10000, n), 0.03);
}

// A muted part is left out of the output where its chunk is ready and heard where it is not.
TEST_F(StemDeck, MutedStemIsMixedOutOnlyWhereItsChunkIsReady) {
    set->markReady(0);
    v.stems.apply(DeckStems::Control::setOn, stemVocal, false, 0);
    EXPECT_TRUE(v.stems.wantsMixing());
    play(36000);
    render(24000, 0);
    EXPECT_TRUE(v.stems.live);
    // 36000 + 2000 ... 48000: drums only; from 48000 on (chunk 1 not ready) the whole track.
    float before = 0, after = 0;
    for (size_t i = 2000; i < 12000; ++i) before = std::max(before, std::fabs(left[i] - drums[36000 + i]));
    for (size_t i = 12004; i < 24000; ++i) after = std::max(after, std::fabs(left[i] - mix[36000 + i]));
    EXPECT_LT(before, 2e-3f);
    EXPECT_LT(after, 2e-3f);

    v.stems.apply(DeckStems::Control::reset, 0, false, 0);
    render(4096, 0);
    EXPECT_FALSE(v.stems.wantsMixing());
    EXPECT_FALSE(v.stems.live);
}

// Through the engine: a stem set for another track is not attached; stem controls mute a part.
TEST_F(StemDeck, EngineAttachesStemsOfTheDecksTrackAndTakesStemControls) {
    set->markReady(0);
    MixEngine engine(kRate, 2);
    auto other = monoTrack(mix);
    engine.load(track, 1);
    engine.load(other, 2);
    engine.loadStems(Ref<RefCounted>::retain(set.get()), 2);
    engine.loadStems(Ref<RefCounted>::retain(set.get()), 1);
    std::vector<float> l(512), r(512);
    float* ch[2] = {l.data(), r.data()};
    engine.render(512, ch, 2, nullptr);
    EXPECT_TRUE(engine.snapshot(1).stemsLoaded);
    EXPECT_FALSE(engine.snapshot(2).stemsLoaded);
    EXPECT_NEAR(engine.snapshot(1).stemsReady, 1.0 / 3, 1e-12);
    EXPECT_EQ(engine.snapshot(2).stemsReady, 0);
    readyAll();

    EngineCommand mute = EngineCommand::nested(CommandKind::stems, 1, uint8_t(StemControlKind::setOn));
    mute.p.nested.i0 = stemDrums;
    mute.p.nested.flag = false;
    engine.send(mute);
    engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    std::vector<float> out;
    for (int b = 0; b < 40; ++b) {
        engine.render(512, ch, 2, nullptr);
        out.insert(out.end(), l.begin(), l.end());
    }
    EXPECT_NEAR(test::zeroCrossingHz(out.data() + 8192, out.size() - 8192, kRate), 440, 1.0);
    engine.unloadStems(1);
    engine.render(512, ch, 2, nullptr);
    engine.collectGarbage();
}

// ---- Timecode, held bend, censor ------------------------------------------------------------

struct DriveDeck : ::testing::Test {
    static inline Ref<TrackBuffer> dc;
    static void SetUpTestSuite() { dc = monoTrack(std::vector<float>(size_t(6 * kRate), 0.5f)); }
    static void TearDownTestSuite() { dc = nullptr; }
    DeckVoice v{kRate, EngineTuning{}};
    std::vector<float> left, right;
    void SetUp() override { v.attach(dc.get()); }
    void TearDown() override { v.detach(); }
    void block(int n, float* fxL = nullptr, float* fxR = nullptr, int fxMask = 0, bool* split = nullptr) {
        left.assign(size_t(n), 0.0f);
        right.assign(size_t(n), 0.0f);
        realtime::RenderScope scope;
        const bool s = v.render(n, left.data(), right.data(), nullptr, fxL, fxR, fxMask);
        if (split) *split = s;
    }
};

TEST_F(DriveDeck, TimecodeDrivesThePlayHead) {
    v.position = 1000;
    v.dvs.engaged = true;
    v.dvs.moving = true;
    v.dvs.blockRate = 1.5;
    const int64_t serial = v.playSerial;
    block(256);
    EXPECT_TRUE(v.playing);
    EXPECT_EQ(v.playSerial, serial + 1);
    EXPECT_DOUBLE_EQ(v.position, 1000 + 1.5 * 256);

    // Per-frame rates replace the block rate, each kept in −8 ... 8, 0 when not finite.
    double rates[4] = {2, 100, std::numeric_limits<double>::quiet_NaN(), -3};
    v.dvs.rates = rates;
    v.position = 5000;
    block(4);
    EXPECT_DOUBLE_EQ(v.position, 5000 + 2 + 8 + 0 - 3);
    // Rates of 0 frame by frame still count as moving, so the deck does not fade out.
    double still[4] = {0, 0, 0, 0};
    v.dvs.rates = still;
    block(4);
    EXPECT_GT(v.motion, 0.5f);
    v.dvs.rates = nullptr;

    // A seek is taken once; holding internal playback keeps the deck's own play state.
    v.dvs.seekFrame = 1e12;
    v.dvs.blockRate = 0;
    block(16);
    EXPECT_DOUBLE_EQ(v.position, double(v.frames - 1));
    EXPECT_EQ(v.dvs.seekFrame, -1);
    v.position = 100;
    v.dvs.holdInternal = true;
    v.dvs.moving = false;
    v.dvs.blockRate = 1;
    block(64);
    EXPECT_TRUE(v.playing);
    EXPECT_DOUBLE_EQ(v.position, 164);
    v.setPlaying(false);
    block(64);
    EXPECT_DOUBLE_EQ(v.position, 164);
}

TEST_F(DriveDeck, HeldBendOffsetsTheRate) {
    const struct {
        double in, held;
    } cases[] = {{0.1, 0.1}, {1, 0.42}, {-1, -0.42}, {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases) {
        EngineCommand cmd = EngineCommand::nested(CommandKind::perf, 1, uint8_t(DeckPerfKind::bendDiff));
        cmd.p.nested.d0 = c.in;
        v.apply(cmd, EngineTuning{});
        EXPECT_DOUBLE_EQ(v.bendDiff, c.held) << c.in;
    }
    EngineCommand cmd = EngineCommand::nested(CommandKind::perf, 1, uint8_t(DeckPerfKind::bendDiff));
    cmd.p.nested.d0 = 0.1;
    v.apply(cmd, EngineTuning{});
    v.position = 0;
    v.setPlaying(true);
    block(1000);
    EXPECT_NEAR(v.position, 1100, 1e-9);
}

// An echo section on a steady signal: the output crossfades from the dry level into the echo
// sum over 128 frames after the IN and back over the 128 frames before the OUT.
TEST_F(DriveDeck, CensorSectionCrossfadesOver128Frames) {
    const double in = 200000, out = 240000;
    ASSERT_TRUE(v.perf.censor.add(in, out, 2 /* echo */, 0));
    EngineCommand on = EngineCommand::nested(CommandKind::perf, 1, uint8_t(DeckPerfKind::censorOn));
    on.p.nested.flag = true;
    v.apply(on, EngineTuning{});
    v.position = in - 4096;
    v.setPlaying(true);
    std::vector<float> all;
    for (int b = 0; b < 200; ++b) {
        block(256);
        all.insert(all.end(), left.begin(), left.end());
    }
    const double dry = all[4000];
    // Echo step 12000 frames; taps 0.8 × 0.6^k over k = 0 ... 7, all reading the steady signal.
    const double wet = dry * 0.8 * (1 - std::pow(0.6, 8)) / 0.4;
    auto at = [&](double frame) { return double(all[size_t(frame - (in - 4096))]); };
    EXPECT_NEAR(at(in), dry, 1e-4);
    EXPECT_NEAR(at(in + 32), dry + (wet - dry) * 0.25, 1e-3);
    EXPECT_NEAR(at(in + 64), dry + (wet - dry) * 0.5, 1e-3);
    EXPECT_NEAR(at(in + 128), wet, 1e-3);
    EXPECT_NEAR(at(in + 5000), wet, 1e-3);
    EXPECT_NEAR(at(in + 12000 + 10), wet * 0.6, 1e-3);  // second echo step
    EXPECT_NEAR(at(out - 64), dry + (wet * std::pow(0.6, 3) - dry) * 0.5, 1e-3);
    EXPECT_NEAR(at(out + 10), dry, 1e-4);
    EXPECT_FALSE(v.perf.live);

    // Censor off: the section plays through untouched.
    on.p.nested.flag = false;
    v.apply(on, EngineTuning{});
    v.position = in;
    block(256);
    EXPECT_NEAR(left[200], dry, 1e-4);
}

}  // namespace
}  // namespace deck_render_send_test
}  // namespace sorvane

namespace sorvane {
namespace deck_render_send_test {
namespace {

TEST(DeckPerfState, SlipIsRefusedWhileTheSlicerIsOn) {
    DeckVoice v(kRate, EngineTuning{});
    v.perf.slicerOn = true;
    v.apply(EngineCommand::deckBool(CommandKind::slip, 1, true), EngineTuning{});
    EXPECT_FALSE(v.slip);
    EXPECT_EQ(v.refusal, DeckRefusal::slipWhileSlicer);
    v.perf.slicerOn = false;
    v.apply(EngineCommand::deckBool(CommandKind::slip, 1, true), EngineTuning{});
    EXPECT_TRUE(v.slip);
}

}  // namespace
}  // namespace deck_render_send_test
}  // namespace sorvane
