#include "audio/deck/deck_render_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/deck/deck_loops.h"
#include "audio/deck/track_buffer.h"
#include "platform/realtime.h"
#include "support/measure.h"
#include "support/synth.h"

namespace sorvane {
namespace deck_render_path_test {
namespace {

constexpr double kRate = 48000;

Ref<TrackBuffer> monoTrack(const std::vector<float>& x) {
    return TrackBuffer::copy("t", "t.wav", kRate, x.data(), x.data(), int64_t(x.size()));
}

struct RenderDeck : ::testing::Test {
    static inline Ref<TrackBuffer> sine, quiet;
    static void SetUpTestSuite() {
        sine = monoTrack(test::sine(440, 6.0, kRate, 0.5));
        quiet = monoTrack(std::vector<float>(size_t(6 * kRate), 0.0f));
    }
    static void TearDownTestSuite() { sine = quiet = nullptr; }

    DeckVoice v{kRate, EngineTuning{}};
    std::vector<float> left, right, click;
    void TearDown() override { v.detach(); }

    // Renders n frames in blocks as the engine does, inside a render scope (no allocation).
    void render(int64_t n, bool clickBuffer = false, int block = 256) {
        left.assign(size_t(n), 0.0f);
        right.assign(size_t(n), 0.0f);
        click.assign(size_t(n), 0.0f);
        realtime::RenderScope scope;
        for (int64_t at = 0; at < n; at += block) {
            const int k = int(std::min<int64_t>(block, n - at));
            v.render(k, left.data() + at, right.data() + at, clickBuffer ? click.data() + at : nullptr, nullptr,
                     nullptr, 0);
        }
    }
    void start(const Ref<TrackBuffer>& t, double position) {
        v.attach(t.get());
        v.position = position;
        v.setPlaying(true);
    }
};

// A 440 Hz sine played at 1.08 with key lock stays at 440 Hz while the play head runs 1.08 times
// as far; key shifts move the pitch by their ratio; the level stays where plain playback has it.
TEST_F(RenderDeck, KeyLockKeepsThePitchAndKeyShiftMovesIt) {
    start(sine, 24000);
    render(48000);
    const double plainRms = test::rms(left.data() + 4096, left.size() - 4096);

    struct Case {
        double tempo;  // slider at a range of 0.1: rate 1 + tempo / 10
        int shift;
        bool lock;
        double hz;
    } cases[] = {{0.8, 0, true, 440},      {0.8, 0, false, 475.2}, {0, 12, false, 880},    {0, 7, false, 659.26},
                 {0, -12, false, 220},     {0.8, 7, true, 659.26}, {-0.8, -12, true, 220}};
    for (const auto& c : cases) {
        start(sine, 24000);
        v.tempo = c.tempo;
        v.keyShift = c.shift;
        v.keyLock = c.lock;
        const int64_t n = 96000;
        render(n);
        const double rate = 1 + c.tempo * 0.1;
        EXPECT_EQ(v.stretching, c.lock || c.shift != 0);
        EXPECT_NEAR(v.position, 24000 + rate * n, 1e-3);
        const float* x = left.data() + 4096;
        const size_t m = left.size() - 4096;
        EXPECT_NEAR(test::zeroCrossingHz(x, m, kRate), c.hz, 1.0) << c.tempo << " " << c.shift << " " << c.lock;
        EXPECT_NEAR(test::decibels(test::rms(x, m) / plainRms), 0.0, 1.0) << c.tempo << " " << c.shift;
    }
}

TEST_F(RenderDeck, BackwardsPlayIsReadDirectlyAtTheChangedPitch) {
    start(sine, 5 * kRate);
    v.tempo = 0.8;
    v.keyLock = true;
    v.reverse = true;
    render(48000);
    EXPECT_FALSE(v.stretching);
    EXPECT_NEAR(test::zeroCrossingHz(left.data() + 4096, left.size() - 4096, kRate), 475.2, 1.0);
    EXPECT_NEAR(v.position, 5 * kRate - 1.08 * 48000, 1e-3);
}

TEST_F(RenderDeck, StretcherIsUsedOnlyWhereItCanWork) {
    auto shortTrack = monoTrack(std::vector<float>(4104, 0.1f));
    auto longEnough = monoTrack(std::vector<float>(4105, 0.1f));
    v.attach(sine.get());
    v.keyLock = true;
    EXPECT_TRUE(DeckRenderPath::stretchWanted(v, 1.0));
    EXPECT_FALSE(DeckRenderPath::stretchWanted(v, 0.0));
    EXPECT_FALSE(DeckRenderPath::stretchWanted(v, -1.0));
    v.jogTouched = true;  // scratching in vinyl mode
    EXPECT_FALSE(DeckRenderPath::stretchWanted(v, 1.0));
    v.vinyl = false;
    EXPECT_TRUE(DeckRenderPath::stretchWanted(v, 1.0));
    v.speedRamp = 0.5;
    EXPECT_FALSE(DeckRenderPath::stretchWanted(v, 1.0));
    v.speedRamp = 1;
    v.braking = true;
    EXPECT_FALSE(DeckRenderPath::stretchWanted(v, 1.0));
    v.braking = false;
    v.cutterScratch = true;
    EXPECT_FALSE(DeckRenderPath::stretchWanted(v, 1.0));
    v.cutterScratch = false;
    v.keyLock = false;
    EXPECT_FALSE(DeckRenderPath::stretchWanted(v, 1.0));
    v.attach(shortTrack.get());  // a new track clears the key shift
    v.keyShift = 12;
    EXPECT_FALSE(DeckRenderPath::stretchWanted(v, 1.0));
    v.attach(longEnough.get());
    v.keyShift = 12;
    EXPECT_TRUE(DeckRenderPath::stretchWanted(v, 1.0));
    v.detach();
}

// Clicks start on the frame whose step crosses a beat; the bar's first beat is accented.
TEST_F(RenderDeck, MetronomeClicksFallOnTheBeats) {
    for (auto& item : v.metronome.samples.items) item = {};  // the synthesised clicks
    start(quiet, 0);
    v.gridBPM = 120;
    v.gridFirstBeat = 0;
    v.gridFirstDownbeat = 0;
    v.metronome.level = 1;
    render(int64_t(2.2 * kRate));
    auto firstSound = [&](size_t from) {
        for (size_t i = from; i < left.size(); ++i)
            if (left[i] != 0) return i;
        return left.size();
    };
    // The step from frame 23999 to 24000 crosses beat 1: the click starts with sin(0) there.
    EXPECT_EQ(firstSound(0), 24000u);
    EXPECT_EQ(firstSound(24000 + 1440), 48000u);
    EXPECT_NE(left[23999 + 1439], 0.0f);  // the click's last sample
    EXPECT_EQ(left[23999 + 1440], 0.0f);
    EXPECT_NEAR(test::zeroCrossingHz(left.data() + 23999, 1440, kRate), 1000, 20);
    // Beat 4 (frame 96000) opens a bar: the accent.
    EXPECT_EQ(firstSound(72000 + 1440), 96000u);
    EXPECT_NEAR(test::zeroCrossingHz(left.data() + 95999, 1440, kRate), 1600, 30);
    EXPECT_EQ(left, right);

    // With a click buffer the clicks go there, not into the deck's output.
    start(quiet, 0);
    v.gridBPM = 120;
    render(30000, true);
    EXPECT_EQ(firstSound(0), left.size());
    EXPECT_NE(click[24000], 0.0f);
}

TEST_F(RenderDeck, ColourKnobFiltersOutsideItsDeadZone) {
    struct Case {
        double knob, cutoff;
    } cases[] = {{0.5, 0}, {0.51, 0}, {0.0, 150}, {1.0, 9000}, {0.75, 30 * std::pow(300.0, 0.23 / 0.48)}};
    for (const auto& c : cases) EXPECT_NEAR(DeckRenderPath::colorCutoff(c.knob, kRate), c.cutoff, 1e-6) << c.knob;
    // Never above 0.45 × the rate.
    EXPECT_LT(DeckRenderPath::colorCutoff(0.47, kRate), 21600);
    EXPECT_NEAR(DeckRenderPath::colorCutoff(0.47, 32000), 14400, 1e-9);
    EXPECT_NEAR(DeckRenderPath::colorCutoff(1.0, 16000), 7200, 1e-9);

    // A 440 Hz tone is cut by the high-pass at the right end and kept by the centre.
    for (double knob : {0.51, 1.0}) {
        start(sine, 24000);
        v.cfxKnob = knob;
        render(24000);
        const double level = test::rms(left.data() + 12000, 12000);
        EXPECT_EQ(v.cfxMode, knob > 0.52 ? 2 : 0);
        if (knob > 0.52)
            EXPECT_LT(test::decibels(level / 0.3535), -40) << knob;
        else
            EXPECT_NEAR(test::decibels(level / 0.3535), 0, 1.0);
    }
}

// The tempo, key and level commands only set what the render path reads.
TEST_F(RenderDeck, TempoKeyAndLevelCommandsKeepTheirRanges) {
    const EngineTuning tuning;
    auto send = [&](const EngineCommand& c) { v.apply(c, tuning); };
    v.attach(sine.get());
    send(EngineCommand::deckFloat(CommandKind::tempoRange, 1, 0.16f));
    send(EngineCommand::deckFloat(CommandKind::tempo, 1, 1.0f));
    EXPECT_DOUBLE_EQ(v.tempoRate(), 1.16);
    send(EngineCommand::deckFloat(CommandKind::tempo, 1, NAN));
    EXPECT_DOUBLE_EQ(v.tempoRate(), 1.16);
    send(EngineCommand::deckFloat(CommandKind::tempoRangeKeepingPosition, 1, 0.10003f));  // snaps to 0.1
    EXPECT_DOUBLE_EQ(v.tempoRange, 0.1);
    send(EngineCommand::deckFloat(CommandKind::tempoRangeKeepingPosition, 1, 1.5f));
    EXPECT_DOUBLE_EQ(v.tempoRange, 1.0);
    v.syncRate = 2.5;
    EXPECT_DOUBLE_EQ(v.tempoRate(), 2.0);
    v.syncRate.reset();

    send(EngineCommand::deckInt(CommandKind::keyShift, 1, 15));
    EXPECT_EQ(v.keyShift, 12);
    send(EngineCommand::deckInt(CommandKind::semitone, 1, -30));
    EXPECT_EQ(v.keyShift, -12);
    send(EngineCommand::deckOnly(CommandKind::keyReset, 1));
    EXPECT_EQ(v.keyShift, 0);

    auto metronome = EngineCommand::nested(CommandKind::deckAnalysis, 1, uint8_t(DeckAnalysisKind::metronome));
    metronome.p.nested.i0 = 7;
    send(metronome);
    EXPECT_EQ(v.metronome.level, 3);
    send(EngineCommand::deckFloat(CommandKind::colorFX, 1, 1.7f));
    EXPECT_EQ(v.cfxKnob, 1.0);
}

TEST_F(RenderDeck, DeferredReloopHappensInsideTheBlockOnTheBeat) {
    start(quiet, 10.3 * 24000);
    v.gridBPM = 120;
    v.quantizeSettings.immediate = false;
    v.loopStart = 48000;
    v.loopEnd = 96000;
    DeckLoops::apply(v, EngineCommand::deckOnly(CommandKind::reloopExit, 1));
    render(24000);  // beat 11 (frame 264000) is 16800 frames ahead
    EXPECT_EQ(v.jumpSerial, 1u);
    EXPECT_TRUE(v.loopActive);
    EXPECT_DOUBLE_EQ(v.position, 48000 + (24000 - 16800));
}

}  // namespace
}  // namespace deck_render_path_test
}  // namespace sorvane
