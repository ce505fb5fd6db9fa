// The sampler unit on its own, driven as the engine drives it: the gain laws, quantised starts,
// key lock, the oscillator sounds, the sequencer's recording, playback and click, and the room
// for retired buffers when the graveyard ring is full.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/dsp/crateline_eq.h"
#include "audio/dsp/metronome.h"
#include "audio/engine/engine_settings.h"
#include "audio/sampler/performance_unit.h"
#include "engine_support.h"
#include "platform/realtime.h"

namespace sorvane {
namespace sampler_unit_test {
namespace {

using K = SamplerControlKind;

Ref<TrackBuffer> flat(float value, int64_t frames, double rate) {
    std::vector<float> x(size_t(frames), value);
    return TrackBuffer::copy("flat", "flat.wav", rate, x.data(), x.data(), frames);
}

// A unit with its own graveyard, rendered block by block under the render scope (so the
// allocation guard watches it), its bus and its click kept apart.
struct Unit {
    explicit Unit(double rate = 48000) : rate(rate), graveyard(256), unit(rate, 4096, &graveyard) {}
    double rate;
    SPSCQueue<RefCounted*> graveyard;
    PerformanceUnit unit;
    std::vector<float> bus, click;

    void apply(const EngineCommand& c) {
        realtime::RenderScope scope;
        (void)unit.apply(c);
    }
    void load(const Ref<TrackBuffer>& t, int slot, bool loop = false) {
        t->retain();
        apply(samplerLoadCommand(slot, t.get()));
        apply(samplerSlotCommand(K::slotMode, slot, loop));
    }
    void render(int frames, int block = 256) {
        const size_t size = static_cast<size_t>(block);
        std::vector<float> l(size), r(size), kl(size), kr(size);
        auto none = [](float*, float*, int) {};
        for (int done = 0; done < frames; done += block) {
            const int n = std::min(block, frames - done);
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(kl.begin(), kl.end(), 0.0f);
            {
                realtime::RenderScope scope;
                unit.render(n, l.data(), r.data(), nullptr, nullptr, 0, 0, none, none, kl.data(), kr.data());
            }
            bus.insert(bus.end(), l.begin(), l.begin() + n);
            click.insert(click.end(), kl.begin(), kl.begin() + n);
        }
    }
    void collect() {
        while (auto r = graveyard.pop()) (*r)->release();
    }
    ~Unit() { collect(); }
};

// Where a burst equal to `expected` starts, searched within two frames of `near`; the buffer's
// size when there is none.
size_t burstAt(const std::vector<float>& x, size_t near, const std::vector<float>& expected) {
    for (size_t at = near > 2 ? near - 2 : 0; at <= near + 2; ++at) {
        bool same = at + expected.size() <= x.size();
        for (size_t i = 0; same && i < expected.size(); ++i) same = x[at + i] == expected[i];
        if (same) return at;
    }
    return x.size();
}

TEST(SamplerLaws, TrimLawAndSlotGainKnownValues) {
    struct Trim {
        int k;
        float gain;
    };
    for (const Trim& c : {Trim{0, 0.0f}, Trim{9, 1.0f / 1024}, Trim{34, 1.0f / 30}, Trim{203, 19.0f / 30},
                          Trim{253, 1.0f}, Trim{255, 1.0f}})
        EXPECT_FLOAT_EQ(SamplerGain::trim(float(c.k) / 255), c.gain) << "k " << c.k;
    EXPECT_FLOAT_EQ(SamplerGain::trim(NAN), 0.0f);

    Unit u;
    struct Gain {
        double db;
        float linear;
    };
    for (const Gain& c : {Gain{-30, 0.063095726f}, Gain{-24, 0.063095726f}, Gain{0, 1.0f},
                          Gain{20, float(std::pow(10.0, 12.0 / 20))}}) {
        u.apply(samplerSlotCommand(K::slotGain, 3, false, c.db));
        EXPECT_FLOAT_EQ(u.unit.slot(3).gain, c.linear) << c.db << " dB";
    }
    u.apply(samplerSlotCommand(K::slotGain, 3, false, NAN));
    EXPECT_FLOAT_EQ(u.unit.slot(3).gain, float(std::pow(10.0, 12.0 / 20)));  // ignored
}

TEST(SamplerVoices, AQuantisedLoopWaitsForTheUnitsNextBoundaryAndAOneShotDoesNot) {
    struct Case {
        double quantum;
        bool loop;
        int64_t delay;  // −1: started at once
    };
    for (const Case& c : {Case{1, true, 11025}, Case{4, true, 33075}, Case{1, false, -1}, Case{0, true, -1}}) {
        Unit u(44100);
        u.load(flat(0.5f, 88200, 44100), 5, c.loop);
        u.unit.phase = 2.5;
        u.unit.bpmNow = 120;
        u.unit.loopQuantizeBeats = c.quantum;
        u.apply(samplerSlotCommand(K::play, 5));
        const auto& v = u.unit.voice(5);
        if (c.delay < 0) {
            EXPECT_EQ(v.slot, 5) << c.quantum;
            EXPECT_EQ(v.pending, -1);
        } else {
            EXPECT_EQ(v.pending, 5) << c.quantum;
            EXPECT_EQ(v.delay, c.delay) << c.quantum;
            EXPECT_EQ(v.slot, -1);
        }
    }
}

TEST(SamplerVoices, KeyLockKeepsThePitchOfASyncedLoop) {
    // A 440 Hz loop made at 100 BPM played at 150 BPM: varispeed raises it by half, key lock
    // keeps it where it is.
    for (const bool keyLock : {false, true}) {
        Unit u(48000);
        const auto tone = test::sineTrack(440, 2, 48000);
        tone->retain();
        u.apply(samplerLoadCommand(0, tone.get()));
        u.apply(samplerSlotCommand(K::slotMode, 0, true));
        u.apply(samplerSlotCommand(K::slotSync, 0, true));
        u.apply(samplerSlotCommand(K::slotBPM, 0, false, 100));
        u.apply(samplerSlotCommand(K::slotKeyLock, 0, keyLock));
        u.apply(samplerCommand(K::quantize, false));
        u.apply(samplerCommand(K::bpm, false, 150));
        u.apply(samplerCommand(K::gain, false, 1));
        u.apply(samplerSlotCommand(K::play, 0));
        u.render(24000);
        EXPECT_NEAR(test::frequencyOf(u.bus, 4000, 24000, 48000), keyLock ? 440.0 : 660.0, 3.0) << keyLock;
    }
}

TEST(SamplerOscillator, PitchCutOffAndLength) {
    struct Case {
        float parameter;
        double hz, cutoff;
    };
    for (const Case& c : {Case{0.5f, 440, 3000}, Case{1, 880, 12000}, Case{0, 220, 750}}) {
        EXPECT_DOUBLE_EQ(OscSampler::noiseCutoff(c.parameter, 48000), c.cutoff);
        Unit u;
        u.apply(samplerCommand(K::oscParameter, false, c.parameter));
        u.apply(samplerOscCommand(int(OscSound::sine), true));
        u.render(48000);
        EXPECT_NEAR(test::frequencyOf(u.bus, 0, 48000, 48000), c.hz, 0.5) << c.parameter;
    }
    EXPECT_DOUBLE_EQ(OscSampler::noiseCutoff(1, 22050), 0.45 * 22050);

    Unit u;
    u.apply(samplerOscCommand(int(OscSound::sine), true));
    u.apply(samplerOscCommand(4, true));  // no such sound
    u.render(int(5.7 * 48000) - 256);
    EXPECT_EQ(u.unit.osc().activeMask(), 2);
    u.render(512);
    EXPECT_EQ(u.unit.osc().activeMask(), 0);
    EXPECT_FALSE(u.unit.osc().anyOn());

    // Off: the bit clears at once, the sound fades over 96 frames.
    Unit v;
    v.apply(samplerOscCommand(int(OscSound::horn), true));
    v.render(1024);
    v.apply(samplerOscCommand(int(OscSound::horn), false));
    EXPECT_EQ(v.unit.osc().activeMask(), 0);
    v.bus.clear();
    v.render(256);
    EXPECT_GT(test::peakOf(v.bus, 0, 90), 0.0f);
    EXPECT_EQ(test::peakOf(v.bus, 100, 256), 0.0f);
}

TEST(SamplerSequencer, ClicksEveryBeatAccentingEachBar) {
    // A one-bar sequence at 120 BPM and 48000 Hz: 24000 frames a beat, the bar's first beat
    // at the higher pitch.
    Unit u;
    u.apply(samplerCommand(K::quantize, false));
    u.apply(samplerSeqLoadCommand(0, 4, 0));
    u.apply(samplerSeqLoadEventCommand(0, 0, 0));
    u.apply(samplerCommand(K::metronome, true));
    u.apply(samplerCommand(K::seqCall, false, 0));
    u.render(24000 * 9);

    for (int k = 0; k < 9; ++k) {
        MetronomeClick reference(48000);
        reference.samples = MetronomeSamples::Set();
        reference.level = 2;
        reference.trigger(k % 4 == 0);
        std::vector<float> expected(64);
        for (float& x : expected) x = reference.next();
        // Beat k starts within a frame of 24000 × k (the beat position sums block by block).
        const size_t at = burstAt(u.click, size_t(24000 * k), expected);
        EXPECT_LE(at > size_t(24000 * k) ? at - size_t(24000 * k) : size_t(24000 * k) - at, 1u) << "click " << k;
        if (k < 8) {
            EXPECT_EQ(test::peakOf(u.click, size_t(24000 * k + 2000), size_t(24000 * (k + 1) - 2)), 0.0f) << k;
        }
    }
}

TEST(SamplerSequencer, RecordingQuantisesHitsAndPlaysThemBackOnTheirFrames) {
    // Armed with quantise on: the take starts on the master beat nearest to the first hit.
    struct Start {
        double phase;
        double seqBeat, recorded;
    };
    for (const Start& c : {Start{7.9, -0.1, 0}, Start{7.8, -0.2, 3.75}}) {
        Unit u;
        u.load(flat(0.5f, 4800, 48000), 2);
        u.apply(samplerCommand(K::seqRec));
        u.unit.phase = c.phase;
        u.apply(samplerSlotCommand(K::play, 2));
        EXPECT_NEAR(u.unit.seqBeat(), c.seqBeat, 1e-9) << c.phase;
        ASSERT_EQ(u.unit.working().count, 1);
        EXPECT_DOUBLE_EQ(u.unit.working().beat(0), c.recorded) << c.phase;
        EXPECT_TRUE(u.unit.sequenceRecording());
    }

    // Without quantise a take records hits where they fall, and plays them back sample-exact in
    // the following passes (not again in the pass that recorded them).
    Unit u;
    u.load(flat(0.5f, 2400, 48000), 2);
    u.apply(samplerCommand(K::quantize, false));
    u.apply(samplerCommand(K::seqRec));
    u.apply(samplerSlotCommand(K::play, 2));  // beat 0
    u.render(36000);
    u.apply(samplerSlotCommand(K::play, 2));  // beat 1.5
    ASSERT_EQ(u.unit.working().count, 2);
    EXPECT_NEAR(u.unit.working().beat(1), 1.5, 1e-9);
    u.apply(samplerCommand(K::seqRec));  // recording ends, playback goes on
    EXPECT_FALSE(u.unit.sequenceRecording());
    EXPECT_TRUE(u.unit.sequencePlaying());
    u.bus.clear();
    u.render(96000 - 36000 + 96000);
    // Bus frame 0 is the take's frame 36000; the next pass starts at bus frame 60000.
    for (const size_t onset : {size_t(60000), size_t(60000 + 36000)}) {
        // Within a frame: the beat position sums block by block.
        EXPECT_EQ(u.bus[onset - 2], 0.0f) << onset;
        EXPECT_GT(u.bus[onset + 1], 0.0f) << onset;
    }
    EXPECT_EQ(test::peakOf(u.bus, 2500, 59999), 0.0f);  // nothing played twice in the first pass
}

TEST(SamplerSequencer, SaveCallDeleteAndTheEventsTheyReport) {
    Unit u;
    u.load(flat(0.5f, 2400, 48000), 17);
    u.apply(samplerCommand(K::quantize, false));
    u.apply(samplerCommand(K::seqSave));  // nothing recorded: nothing saved
    EXPECT_FALSE(u.unit.popEvent());
    u.apply(samplerCommand(K::seqLength, false, 3));  // not a length
    EXPECT_DOUBLE_EQ(u.unit.working().lengthBeats, 4);
    u.apply(samplerCommand(K::seqLength, false, 2));
    EXPECT_DOUBLE_EQ(u.unit.working().lengthBeats, 8);
    u.apply(samplerCommand(K::seqRec));
    u.apply(samplerSlotCommand(K::play, 17));
    EXPECT_DOUBLE_EQ(u.unit.working().lengthBeats, 8);
    EXPECT_EQ(u.unit.working().bank, 1);
    u.apply(samplerCommand(K::seqSelect, false, 3));
    u.apply(samplerCommand(K::seqSave));
    std::vector<SamplerEvent> events;
    while (auto e = u.unit.popEvent()) events.push_back(*e);
    EXPECT_EQ(events, (std::vector<SamplerEvent>{SamplerEvent::savedOne(3, 8, 1), SamplerEvent::eventOf(3, 0, 1)}));
    u.unit.publish();
    EXPECT_TRUE(u.unit.state().seqSaved[3]);
    EXPECT_EQ(u.unit.state().seqSource, 3);
    EXPECT_FALSE(u.unit.state().seqDirty);

    // A muted position stays stored (and exported) but does not fire.
    u.apply(samplerSlotCommand(K::seqMute, 1, true));
    u.apply(samplerCommand(K::seqCall, false, 3));  // a call clears the mutes
    u.unit.publish();
    EXPECT_EQ(u.unit.state().seqMuteMask, 0);
    EXPECT_EQ(u.unit.state().bank, 1);

    u.apply(samplerCommand(K::seqDelete, false, 3));
    ASSERT_EQ(u.unit.popEvent(), SamplerEvent::deletedOne(3));
    u.unit.publish();
    EXPECT_FALSE(u.unit.state().seqSaved[3]);
    EXPECT_EQ(u.unit.state().seqSource, -1);
}

TEST(SamplerRetirement, AFullGraveyardNeverMakesTheRenderThreadFreeOrLoseABuffer) {
    // 300 buffers through one slot without the main side collecting: the ring takes 255, the
    // rest wait in the overflow room and reach the ring as it drains.
    Unit u;
    std::vector<Ref<TrackBuffer>> buffers;
    for (int i = 0; i < 300; ++i) {
        buffers.push_back(flat(0.1f, 64, 48000));
        u.load(buffers.back(), 0);
    }
    u.apply(samplerSlotCommand(K::unload, 0));
    EXPECT_EQ(u.unit.overflowUsed(), 300 - 255);
    for (int round = 0; round < 3; ++round) {
        u.collect();
        u.render(64);
    }
    EXPECT_EQ(u.unit.overflowUsed(), 0);
    u.collect();
    for (const auto& b : buffers) EXPECT_EQ(b->retainCount(), 1);
}

}  // namespace
}  // namespace sampler_unit_test
}  // namespace sorvane
