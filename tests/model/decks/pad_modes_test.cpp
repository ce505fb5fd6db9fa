// Each performer pad mode through the screen's road: the model's pad press and release, the pad
// performer, the engine, and what the deck then sounds like. A slicer pad plays its slice, a
// censor section plays backwards, a user pad plays what its cell says, a keyboard key plays the
// chosen cue at its key.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/deck/deck_perf.h"
#include "audio/sampler/performance_unit.h"
#include "model/model_harness.h"

namespace sorvane {
namespace pad_modes_test {
namespace {

using namespace sorvane::test;

struct Deck {
    Harness h;
    AppModel* m = nullptr;
    double rate = 0;
    std::vector<float> l = std::vector<float>(256), r = std::vector<float>(256);
    std::vector<float> heard;
    Deck() {
        m = &h.start();
        h.drain();
        rate = engine().sampleRate();
        m->setGateCue(true);  // a paused deck sounds a hot cue only while it is held
        engine().send(EngineCommand::crossfader(0.5f));
        engine().send(EngineCommand::deckFloat(CommandKind::fader, 1, 1));
    }
    MixEngine& engine() { return *h.engine->mixEngine(); }
    // A 20 s track on deck 1 with a 120 BPM grid from 0 s; `sample(seconds)` gives its sound.
    template <typename F>
    void load(F sample) {
        const int64_t frames = int64_t(20 * rate);
        std::vector<float> x(static_cast<size_t>(frames));
        for (int64_t i = 0; i < frames; ++i) x[size_t(i)] = sample(double(i) / rate);
        ASSERT_TRUE(engine().load(TrackBuffer::copy("t", "t.wav", rate, x.data(), x.data(), frames), 1));
        engine().send(EngineCommand::setGrid(1, 120, 0, 0));
        render(0.05);
    }
    // Renders about `seconds` and keeps the left channel.
    void render(double seconds) {
        heard.clear();
        float* ch[2] = {l.data(), r.data()};
        for (int n = 0; n < int(seconds * rate / 256) + 1; ++n) {
            engine().render(256, ch, 2, nullptr);
            heard.insert(heard.end(), l.begin(), l.end());
        }
    }
    float loudest() const {
        float most = 0;
        for (size_t i = heard.size() / 4; i < heard.size(); ++i) most = std::max(most, std::fabs(heard[i]));
        return most;
    }
    void seek(double seconds) {
        engine().send(EngineCommand::deckDouble(CommandKind::seek, 1, seconds));
        render(0.01);
    }
    void tap(int index, bool shift = false) {
        m->pad(index, 1, true, shift);
        render(0.01);
        m->pad(index, 1, false, shift);
        render(0.01);
    }
    double position() { return engine().snapshot(1).position; }
};

TEST(PadModes, ASlicerPadPlaysItsSliceWhileHeld) {
    // Silent but for the fifth beat (2.0 ... 2.5 s): slice 5 of the first eight-beat range.
    Deck d;
    d.load([](double t) { return t >= 2.0 && t < 2.5 ? 0.5f : 0.0f; });
    for (const char* mode : {"Slicer", "SlicerLoop"}) {
        SCOPED_TRACE(mode);
        d.seek(0);
        d.m->setPadMode(mode, 1);
        d.render(0.05);
        ASSERT_TRUE(d.engine().performanceState(1).slicerOn);
        d.engine().send(EngineCommand::deckOnly(CommandKind::playPause, 1));
        d.render(0.2);
        EXPECT_LT(d.loudest(), 0.002f);
        EXPECT_EQ(d.m->pad(4, 1, true, false), "PAD5_" + std::string(mode));
        d.render(0.2);
        EXPECT_GT(d.loudest(), 0.02f);
        EXPECT_GE(d.position(), 2.0);
        EXPECT_LT(d.position(), 2.5);
        d.m->pad(4, 1, false, false);
        d.render(0.1);
        EXPECT_LT(d.loudest(), 0.002f);
        EXPECT_LT(d.position(), 2.0);
        d.engine().send(EngineCommand::deckOnly(CommandKind::playPause, 1));
        d.m->setPadMode("HotCue", 1);
        d.render(0.02);
        EXPECT_FALSE(d.engine().performanceState(1).slicerOn);
    }
}

TEST(PadModes, ACensorSectionPlaysBackwards) {
    // A rising ramp: forwards the sound rises, the reverse roll makes it fall.
    Deck d;
    d.load([](double t) { return float(t / 40); });
    d.m->setPadMode("ActiveCensor", 1);
    d.tap(0);  // effect: reverse roll
    d.seek(2.0);
    d.tap(4);  // IN
    d.seek(4.0);
    d.tap(5);  // OUT
    ASSERT_EQ(d.engine().performanceState(1).sections.size(), 1u);
    d.tap(7);  // censor on
    ASSERT_TRUE(d.engine().performanceState(1).censorOn);

    const auto slope = [&] {
        const size_t a = d.heard.size() / 2, b = a + 200;
        return d.heard[b] - d.heard[a];
    };
    d.seek(2.5);
    d.engine().send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    d.render(0.1);
    EXPECT_LT(slope(), 0.0f);
    d.engine().send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    d.tap(7);  // censor off: forwards again
    EXPECT_FALSE(d.engine().performanceState(1).censorOn);
    d.seek(2.5);
    d.engine().send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    d.render(0.1);
    EXPECT_GT(slope(), 0.0f);
}

TEST(PadModes, UserPadsPlayTheirCells) {
    // Layout 1: pads 1 to 4 hot cues 0 to 3, pads 5 to 8 sampler pads 1 to 4.
    Deck d;
    d.load([](double t) { return t >= 3.0 && t < 6.0 ? 0.5f : 0.0f; });
    d.engine().send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, 1, 0, 3.5));
    std::vector<float> x(size_t(d.rate * 4), 0.4f);
    SamplerSlotInfo loop;
    loop.mode = SamplerPlayMode::loop;
    ASSERT_EQ(d.engine().samplerLoad(TrackBuffer::copy("s", "s.wav", d.rate, x.data(), x.data(), int64_t(x.size())), 0, loop),
              SamplerSend::sent);
    d.engine().send(samplerCommand(SamplerControlKind::quantize, false));
    d.engine().send(samplerCommand(SamplerControlKind::gain, false, 1));
    d.m->setPadMode("User1", 1);
    d.render(0.05);
    ASSERT_GE(d.engine().snapshot(1).hotCues[0], 0);

    EXPECT_EQ(d.m->pad(0, 1, true, false), "PAD1_User");
    d.render(0.2);
    EXPECT_GT(d.loudest(), 0.02f);  // the deck plays from hot cue 0 while held
    EXPECT_GE(d.position(), 3.5);
    d.m->pad(0, 1, false, false);
    d.render(0.1);
    EXPECT_LT(d.loudest(), 0.002f);

    d.m->pad(4, 1, true, false);
    d.render(0.2);
    EXPECT_TRUE(d.engine().samplerState().isPlaying(0));
    EXPECT_GT(d.loudest(), 0.02f);
    d.m->pad(4, 1, false, false);

    // Layout 8 (jumps on the second page of cells is past pad 8): pads 1 to 8 are hot cues 0 to 7.
    d.m->setPadMode("User8", 1);
    EXPECT_EQ(d.m->pad(8, 1, true, false), "PAD9_User");  // pads beyond 8 do nothing
}

TEST(PadModes, AKeyboardKeyPlaysTheChosenCueAtItsKey) {
    Deck d;
    d.load([](double t) { return t >= 1.0 ? 0.5f : 0.0f; });
    d.m->setPadMode("Keyboard", 1);
    d.seek(1.5);
    d.tap(2);  // chooses hot cue 3, stored at the play position
    ASSERT_EQ(d.m->wave4().pads().keyboardCue(1), 2);
    EXPECT_NEAR(d.engine().snapshot(1).hotCues[2], 1.5, 0.01);
    d.seek(0);

    // Default scale, page 2: pad 2 is +5.
    d.m->pad(1, 1, true, false);
    d.render(0.2);
    EXPECT_EQ(d.engine().snapshot(1).keyShift, 5);
    EXPECT_GT(d.loudest(), 0.02f);
    d.m->pad(1, 1, false, false);
    d.render(0.1);
    EXPECT_LT(d.loudest(), 0.002f);

    // A shifted press gives the cue up (and deletes it).
    d.tap(0, true);
    EXPECT_FALSE(d.m->wave4().pads().keyboardCue(1));
    EXPECT_LT(d.engine().snapshot(1).hotCues[2], 0);
}

TEST(PadModes, SampleScratchPutsTheSlotOnTheDeckAndGivesTheTrackBack) {
    Deck d;
    d.load([](double) { return 0.0f; });
    std::vector<float> x(size_t(d.rate * 2), 0.3f);
    SamplerSlotInfo info;
    info.mode = SamplerPlayMode::oneShot;
    ASSERT_EQ(d.engine().samplerLoad(TrackBuffer::copy("s", "s.wav", d.rate, x.data(), x.data(), int64_t(x.size())), 0, info),
              SamplerSend::sent);
    d.render(0.02);
    d.m->setPadMode("SampleScratch", 1);
    EXPECT_EQ(d.m->pad(0, 1, true, false), "PAD1_SampleScratch");
    d.m->pad(0, 1, false, false);
    d.render(0.3);
    EXPECT_GT(d.loudest(), 0.02f);  // the deck now plays the sample
    EXPECT_NEAR(d.engine().snapshot(1).duration, 2.0, 0.01);
}

}  // namespace
}  // namespace pad_modes_test
}  // namespace sorvane
