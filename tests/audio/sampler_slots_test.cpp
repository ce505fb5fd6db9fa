// The sampler's slots and voices through the engine: known levels in the master, quantised loop
// starts, gates, the registers the main side reads, and buffers shared by reference counting (a
// slot replaced while it plays keeps its old buffer alive until the voice lets go, and the
// buffer is released off the render thread).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/dsp/crateline_eq.h"
#include "audio/engine/engine_settings.h"
#include "audio/engine/mix_engine.h"
#include "engine_support.h"
#include "support/synth.h"

namespace sampler_slots_test {
namespace {

using namespace sorvane;
using K = SamplerControlKind;

Ref<TrackBuffer> constant(float value, int64_t frames, double rate) {
    std::vector<float> x(size_t(frames), value);
    return TrackBuffer::copy("dc", "dc.wav", rate, x.data(), x.data(), frames);
}

Ref<TrackBuffer> tone(double hz, double seconds, double rate, double amplitude) {
    const auto x = test::sine(hz, seconds, rate, amplitude);
    return TrackBuffer::copy("tone", "tone.wav", rate, x.data(), x.data(), int64_t(x.size()));
}

struct NotABuffer final : RefCounted {};

struct Rig {
    explicit Rig(double rate = 48000, bool performanceFx = false) : rate(rate), engine(rate, 4, EngineTuning(), performanceFx) {}
    double rate;
    MixEngine engine;
    std::vector<float> outL, outR, cueL, cueR;
    // Renders `frames` in blocks of at most 256, keeping the master (and the headphones with
    // four channels).
    void render(int frames, int channels = 2) {
        std::vector<float> b[4];
        for (auto& x : b) x.assign(256, 0.0f);
        float* ch[4] = {b[0].data(), b[1].data(), b[2].data(), b[3].data()};
        for (int done = 0; done < frames; done += 256) {
            const int n = std::min(256, frames - done);
            engine.render(n, ch, channels, nullptr);
            outL.insert(outL.end(), b[0].begin(), b[0].begin() + n);
            outR.insert(outR.end(), b[1].begin(), b[1].begin() + n);
            if (channels >= 4) {
                cueL.insert(cueL.end(), b[2].begin(), b[2].begin() + n);
                cueR.insert(cueR.end(), b[3].begin(), b[3].begin() + n);
            }
        }
    }
    void send(const EngineCommand& c) { ASSERT_TRUE(engine.send(c)); }
    void loadLoop(const Ref<TrackBuffer>& t, int slot, float gainDB = 0) {
        SamplerSlotInfo info;
        info.mode = SamplerPlayMode::loop;
        info.gainDB = gainDB;
        engine.samplerLoad(t, slot, info);
    }
    void play(int slot) { send(samplerSlotCommand(K::play, slot)); }
};

// A 1 kHz sine of amplitude 0.5 looped in a slot reaches the master at 0.5 × slot gain × the
// gain knob's trim law × the volume fader's law.
TEST(SamplerLevels, ASineThroughASlotReachesTheMasterAtTheLawsLevel) {
    struct Case {
        float knob, volume, slotDB;
        double expected;
    };
    const Case cases[] = {
        {1, 1, 0, 0.5},
        {1, 1, -12, 0.5 * std::pow(10.0, -12 / 20.0)},
        {1, 1, -40, 0.5 * 0.063095726},  // the slot gain never goes below −24 dB
        {0.5f, 1, 0, 0.5 * samplerTrim(0.5f)},
        {1, 0.5f, 0, 0.5 * SamplerGain::volume(0.5f)},
        {1, 0, 0, 0},
        {0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "knob " << c.knob << " volume " << c.volume << " dB " << c.slotDB);
        Rig rig;
        rig.loadLoop(tone(1000, 1, rig.rate, 0.5), 5, c.slotDB);
        rig.send(samplerCommand(K::gain, false, c.knob));
        rig.send(samplerCommand(K::volume, false, c.volume));
        rig.send(samplerCommand(K::quantize, false));
        rig.play(5);
        rig.render(int(rig.rate / 2));  // the gain has long settled after half a second
        const size_t n = rig.outL.size();
        EXPECT_NEAR(test::peakOf(rig.outL, n - 4800, n), c.expected, 0.002);
        if (c.expected > 0) {
            EXPECT_NEAR(test::frequencyOf(rig.outL, n - 4800, n, rig.rate), 1000, 1);
        }
    }
}

TEST(SamplerLevels, HeadphoneCueFollowsTheGainKnobButNotTheVolumeFader) {
    Rig rig;
    rig.loadLoop(constant(0.25f, 4800, rig.rate), 0);
    rig.send(samplerCommand(K::gain, false, 1));
    rig.send(samplerCommand(K::volume, false, 0));
    rig.send(samplerCommand(K::cue, true));
    rig.play(0);
    rig.render(9600, 4);
    const size_t n = rig.outL.size();
    EXPECT_NEAR(test::peakOf(rig.outL, n - 256, n), 0, 1e-4);
    EXPECT_GT(test::peakOf(rig.cueL, n - 256, n), 0.2f);
}

TEST(SamplerVoices, ALoopStartsOnTheNextBeatWhenQuantised) {
    // 120 BPM at 44.1 kHz: phase 2.5 beats after 55125 frames; the next beat is 11025 frames on.
    Rig rig(44100);
    rig.loadLoop(constant(0.5f, 4410, 44100), 2);
    rig.send(samplerCommand(K::gain, false, 1));
    rig.render(55125);
    EXPECT_NEAR(rig.engine.samplerForTesting().phase, 2.5, 1e-9);
    rig.outL.clear();
    rig.play(2);
    rig.render(20000);
    size_t first = 0;
    while (first < rig.outL.size() && rig.outL[first] == 0) ++first;
    EXPECT_NEAR(double(first), 11025, 1);
    // A one-shot starts at once.
    Rig now(44100);
    now.engine.samplerLoad(constant(0.5f, 4410, 44100), 3);
    now.render(55125);
    now.outL.clear();
    now.play(3);
    now.render(256);
    EXPECT_NE(now.outL[0], 0);
}

TEST(SamplerVoices, GateReleaseStopsOnlyGateSlotsAndOneShotsEnd) {
    Rig rig;
    SamplerSlotInfo gate;
    gate.mode = SamplerPlayMode::loop;
    gate.gate = true;
    rig.engine.samplerLoad(constant(0.5f, 4800, rig.rate), 1, gate);
    rig.loadLoop(constant(0.5f, 4800, rig.rate), 2);
    rig.send(samplerCommand(K::quantize, false));
    rig.play(1);
    rig.play(2);
    rig.render(1024);
    EXPECT_TRUE(rig.engine.samplerState().isPlaying(1));
    rig.send(samplerSlotCommand(K::release, 1));
    rig.send(samplerSlotCommand(K::release, 2));
    rig.render(256);
    EXPECT_FALSE(rig.engine.samplerState().isPlaying(1));
    EXPECT_TRUE(rig.engine.samplerState().isPlaying(2));
    // A one-shot of 1000 frames ends by itself; the same position in another bank cuts a voice.
    rig.engine.samplerLoad(constant(0.5f, 1000, rig.rate), 3);
    rig.play(3);
    rig.play(18);  // empty: nothing starts, slot 2 plays on
    rig.render(2048);
    EXPECT_FALSE(rig.engine.samplerState().isPlaying(3));
    EXPECT_TRUE(rig.engine.samplerState().isPlaying(2));
    rig.loadLoop(constant(0.5f, 4800, rig.rate), 18);
    rig.play(18);
    rig.render(256);
    EXPECT_TRUE(rig.engine.samplerState().isPlaying(18));
    EXPECT_FALSE(rig.engine.samplerState().isPlaying(2));
}

TEST(SamplerRegisters, LoadDescribesTheSlotAndIgnoresSlotsOutOfRange) {
    Rig rig;
    const auto t = constant(0.1f, 24000, rig.rate);
    rig.engine.samplerLoad(t, 7);
    const SamplerSlotInfo info = rig.engine.samplerSlot(7);
    EXPECT_TRUE(info.loaded);
    EXPECT_EQ(info.title, "dc");
    EXPECT_DOUBLE_EQ(info.duration, 0.5);
    EXPECT_EQ(rig.engine.samplerTrack(7).get(), t.get());
    SamplerSlotInfo titled;
    titled.title = "Horn";
    rig.engine.samplerLoad(t, 8, titled);
    EXPECT_EQ(rig.engine.samplerSlot(8).title, "Horn");
    rig.engine.samplerLoad(t, 64);
    EXPECT_FALSE(rig.engine.samplerSlot(64).loaded);
    EXPECT_FALSE(rig.engine.samplerSlot(-1).loaded);
    rig.engine.samplerUnload(7);
    EXPECT_FALSE(rig.engine.samplerSlot(7).loaded);
    EXPECT_FALSE(rig.engine.samplerTrack(7));
    // A load command that carries anything but a buffer is refused at the door.
    auto other = makeRef<NotABuffer>();
    other->retain();
    EXPECT_FALSE(rig.engine.send(samplerLoadCommand(0, reinterpret_cast<const TrackBuffer*>(other.get()))));
    EXPECT_EQ(other->retainCount(), 1);
    rig.render(256);
}

TEST(SamplerSharing, AReplacedSlotFallsSilentAndGivesItsOldBufferBack) {
    Rig rig;
    auto old = constant(0.5f, 48000, rig.rate);
    rig.loadLoop(old, 4);
    rig.send(samplerCommand(K::gain, false, 1));
    rig.send(samplerCommand(K::quantize, false));
    rig.play(4);
    rig.render(512);
    rig.engine.collectGarbage();
    EXPECT_EQ(old->retainCount(), 4);  // this test, the register, the slot, the voice

    // Replaced while it plays: no tail keeps reading the old sound, so it stops at once, and
    // the slot's and the voice's references come back through the graveyard, released only on
    // this side.
    rig.engine.samplerLoad(constant(-0.25f, 48000, rig.rate), 4);
    rig.engine.collectGarbage();
    EXPECT_EQ(old->retainCount(), 3);
    rig.outL.clear();
    rig.render(256);
    EXPECT_FLOAT_EQ(rig.outL[0], 0.0f);
    EXPECT_FLOAT_EQ(rig.outL[255], 0.0f);
    EXPECT_FALSE(rig.engine.samplerState().isPlaying(4));
    EXPECT_EQ(old->retainCount(), 3);  // let go on the render thread, released only here:
    rig.engine.collectGarbage();
    EXPECT_EQ(old->retainCount(), 1);
}

TEST(SamplerSharing, TheLastReferenceIsNeverDroppedOnTheRenderThread) {
    // The allocation guard aborts on any free inside the render scope: a buffer whose last
    // holder is a fading voice goes back through the graveyard.
    Rig rig;
    {
        auto only = constant(0.5f, 48000, rig.rate);
        rig.loadLoop(only, 9);
    }
    rig.send(samplerCommand(K::quantize, false));
    rig.play(9);
    rig.render(256);
    rig.engine.samplerUnload(9);
    rig.engine.collectGarbage();  // the register's reference: the slot and the voice still hold
    rig.render(1024);
    EXPECT_FALSE(rig.engine.samplerState().isPlaying(9));
    rig.engine.collectGarbage();
}

}  // namespace
}  // namespace sampler_slots_test
