// Merge effects: the preset vocabulary and its laws, the synthesised hits and slot voices, and a
// unit's build, release, drop and return on a steady tone at 120 BPM and 48 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "audio/fx/merge_fx.h"
#include "platform/realtime.h"

namespace sorvane {
namespace merge_fx_test {
namespace {

constexpr double kRate = 48000;
using T = MergeFxType;

TEST(MergeVocabulary, PresetsResolveThroughTheirTypeDefaults) {
    MergeFxPreset p;
    p.typeRaw = 7;
    p.buildRaw = p.sampleRaw = p.releaseRaw = p.dropRaw = p.buildSlotRaw = p.dropSlotRaw = 200;
    EXPECT_EQ(p.build(), MergeBuildFx::brakeDownEcho);
    EXPECT_EQ(p.sample(), MergeBuildSample::none);
    EXPECT_EQ(p.release(), MergeReleaseFx::vinylBrakeEcho);
    EXPECT_EQ(p.drop(), MergeDropSample::rewind);
    EXPECT_EQ(p.buildSlot(), std::nullopt);
    EXPECT_EQ(p.dropSlot(), std::nullopt);
    p.typeRaw = 99;
    EXPECT_EQ(p.type(), T::snareRiser);
    EXPECT_EQ(p.build(), MergeBuildFx::filterEcho);
    EXPECT_EQ(p.sample(), MergeBuildSample::repeatSnare9);
    EXPECT_EQ(p.release(), MergeReleaseFx::impactSnare);
    EXPECT_EQ(p.drop(), MergeDropSample::none);
    p.setBuildSlot(64);
    EXPECT_EQ(p.buildSlotRaw, 255);
    p.setBuildSlot(63);
    EXPECT_EQ(p.buildSlot(), 63);

    const MergeFxSettings s;
    EXPECT_EQ(&s.preset(0), &s.slot0);
    EXPECT_EQ(&s.preset(4), &s.slot0);
    EXPECT_EQ(&s.preset(-1), &s.slot0);
    EXPECT_EQ(s.slot3, MergeFxPreset::defaultPreset(T::echoDrop));
    EXPECT_EQ(MergeFx::oneShot(MergeReleaseFx::crashCymbal), MergeSound::crash);
    EXPECT_EQ(MergeFx::oneShot(MergeReleaseFx::shortBoom), MergeSound::shortBoom);
    EXPECT_EQ(MergeFx::sound(MergeDropSample::rewind), MergeSound::rewind);
    EXPECT_EQ(MergeFx::sound(MergeDropSample::sampler), std::nullopt);
    EXPECT_EQ(MergeFx::dropOrder().size(), 6u);
    EXPECT_STREQ(MergeFx::name(MergeDropSample::needleScratchNoise), "NEEDLE SCRATCH NOISE");
}

TEST(MergeVocabulary, SampleVolumeLawAndReleaseTiming) {
    struct Case {
        float knob;
        int step;
        double dB;
    };
    const Case cases[] = {{0.5f, 512, 0}, {0.4995f, 511, 0}, {1, 1023, 12}, {0, 0, -12}, {NAN, 512, 0}, {7, 1023, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(MergeFxSampleVolume::step(c.knob), c.step) << c.knob;
        EXPECT_NEAR(MergeFxSampleVolume::decibels(c.knob), c.dB, 1e-9) << c.knob;
    }
    EXPECT_FLOAT_EQ(MergeFxSampleVolume::level(0.5f), 0.5f);
    EXPECT_NEAR(MergeFxSampleVolume::level(1), 0.5 * std::pow(10.0, 12.0 / 20), 1e-5);
    EXPECT_NEAR(MergeFxSampleVolume::level(0), 0.1256f, 1e-3);

    EXPECT_EQ(MergeFxRelease::dropSeconds(MergeReleaseFx::echoOut, 0.5), 1.0);
    EXPECT_EQ(MergeFxRelease::dropSeconds(MergeReleaseFx::echoOut, 0), 1.0);
    EXPECT_EQ(MergeFxRelease::dropSeconds(MergeReleaseFx::reverbOut, NAN), 1.0);
    EXPECT_EQ(MergeFxRelease::dropSeconds(MergeReleaseFx::snare, 0.5), 0.72);
    EXPECT_EQ(MergeFxRelease::oneShotDropSeconds(MergeDropSample::noiseDownLifter2), 3.6);
    EXPECT_EQ(MergeFxRelease::oneShotDropSeconds(MergeDropSample::horn), std::nullopt);
}

std::vector<float> play(HitVoice& v, size_t n) {
    std::vector<float> x(n);
    for (float& s : x) s = v.next();
    return x;
}

TEST(MergeHits, LengthsPitchAndNoise) {
    HitVoice crash(kRate, 1);
    crash.start(MergeSound::crash, 1, 1);
    for (int i = 0; i < 143999; ++i) crash.next();
    EXPECT_TRUE(crash.active());
    crash.next();
    EXPECT_FALSE(crash.active());
    EXPECT_EQ(crash.next(), 0);

    HitVoice v(kRate, 7);
    v.start(MergeSound::clap, 1, 10);
    EXPECT_EQ(v.pitch(), 4);
    v.start(MergeSound::clap, 1, NAN);
    EXPECT_EQ(v.pitch(), 1);
    v.start(MergeSound::snare9, NAN, 1);
    for (float s : play(v, 1000)) ASSERT_EQ(s, 0);

    HitVoice a(kRate, 3), b(kRate, 3);
    a.start(MergeSound::boomDown1, 1, 1);
    b.start(MergeSound::boomDown1, 1, 2);
    EXPECT_EQ(play(a, 20000), play(b, 20000));

    HitVoice horn(kRate, 3);
    horn.start(MergeSound::horn, 1, 1);
    const auto h = play(horn, size_t(0.6 * kRate));
    float gap = 0, blast = 0;
    for (size_t i = size_t(0.18 * kRate) + 1; i < size_t(0.25 * kRate); ++i) gap = std::max(gap, std::fabs(h[i]));
    for (size_t i = size_t(0.43 * kRate) + 1; i < size_t(0.5 * kRate); ++i) gap = std::max(gap, std::fabs(h[i]));
    for (size_t i = 0; i < size_t(0.18 * kRate); ++i) blast = std::max(blast, std::fabs(h[i]));
    EXPECT_EQ(gap, 0);
    EXPECT_GT(blast, 0.05f);

    HitVoice one(kRate, 11), two(kRate, 12);
    one.start(MergeSound::cymbal, 1, 1);
    two.start(MergeSound::cymbal, 1, 1);
    EXPECT_NE(play(one, 500), play(two, 500));
    // The noise sequence carries on across starts.
    HitVoice again(kRate, 11);
    again.start(MergeSound::cymbal, 1, 1);
    const auto first = play(again, 500);
    again.start(MergeSound::cymbal, 1, 1);
    EXPECT_NE(play(again, 500), first);
}

struct FakeSlots : SlotSounds {
    std::map<int, std::vector<float>> sounds;
    std::map<int, int> identity;
    mutable std::map<const void*, int> held;  // holds per sound identity
    std::optional<SlotSound> slotSound(int slot) const override {
        auto it = sounds.find(slot);
        if (it == sounds.end() || it->second.size() < 4) return std::nullopt;
        SlotSound s;
        s.identity = reinterpret_cast<const void*>(intptr_t(identity.at(slot)));
        s.left = s.right = it->second.data();
        s.frames = int64_t(it->second.size());
        s.gain = 1;
        return s;
    }
    void hold(const SlotSound& s) const override { ++held[s.identity]; }
    void letGo(const SlotSound& s) const override { --held[s.identity]; }
    int holds(int id) const {
        auto it = held.find(reinterpret_cast<const void*>(intptr_t(id)));
        return it == held.end() ? 0 : it->second;
    }
};

TEST(MergeSlots, FadesReplacementAndHoldsWhatItPlays) {
    FakeSlots slots;
    slots.sounds[1] = std::vector<float>(1000, 1.0f);
    slots.sounds[2] = std::vector<float>(1000, 0.5f);
    slots.identity[1] = 1;
    slots.identity[2] = 2;
    SlotVoice v;
    v.start(1, slots.slotSound(1), 1, 1, &slots);
    EXPECT_EQ(slots.holds(1), 1);
    std::vector<float> l(100, 0), r(100, 0);
    v.render(l.data(), r.data(), 100, nullptr, 1);
    EXPECT_NEAR(l[0], 1.0f / 32, 1e-6);  // a 32-frame fade-in
    EXPECT_NEAR(l[40], 1.0f, 1e-6);
    v.start(2, slots.slotSound(2), 1, 1, &slots);
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    v.render(l.data(), r.data(), 100, nullptr, 1);
    // The old sound fades out over 96 frames while the new one fades in, then is let go.
    EXPECT_NEAR(l[0], 1.0f + 0.5f / 32, 1e-5);
    EXPECT_NEAR(l[95], 1.0f / 96 * 1 + 0.5f, 1e-4);
    EXPECT_NEAR(l[99], 0.5f, 1e-5);
    EXPECT_EQ(slots.holds(1), 0);
    EXPECT_EQ(slots.holds(2), 1);

    // A slot reloaded meanwhile does not cut the voice: it plays on from the sound it holds.
    slots.identity[2] = 3;
    slots.sounds[2] = std::vector<float>(1000, -1.0f);
    std::fill(l.begin(), l.end(), 0.0f);
    v.render(l.data(), r.data(), 100, nullptr, 1);
    EXPECT_NEAR(l[0], 0.5f, 1e-5);
    EXPECT_TRUE(v.sounding());
    v.drop();
    EXPECT_FALSE(v.sounding());
    EXPECT_EQ(slots.holds(2), 0);
    slots.sounds[2] = std::vector<float>(1000, 0.5f);

    // A start beyond the end plays from frames − 2 and stops when it passes the last frame.
    SlotSound late = *slots.slotSound(1);
    late.start = 5000;
    v.start(1, late, 1, 1, &slots);
    std::fill(l.begin(), l.end(), 0.0f);
    v.render(l.data(), r.data(), 10, nullptr, 1);
    EXPECT_NE(l[0], 0);
    EXPECT_EQ(l[1], 0);
    EXPECT_FALSE(v.sounding());
    EXPECT_EQ(slots.holds(1), 0);
    // No sampler: nothing plays.
    v.start(1, slots.slotSound(1), 1, 1, nullptr);
    v.render(l.data(), r.data(), 10, nullptr, 1);
    EXPECT_FALSE(v.sounding());
}

// Runs a unit over a steady tone at 120 BPM in 256-frame blocks; the level is 1.
struct Bench {
    MergeFxUnit unit{kRate, 1, 4096};
    std::vector<float> level = std::vector<float>(256, 1.0f);
    std::vector<float> outL;
    bool stopped = false;
    int64_t stopFrame = -1;
    int64_t frame = 0;
    bool stopAfter = false;
    float tone = 0.3f;
    double bpm = 120;
    void run(int64_t frames) {
        std::vector<float> l(256), r(256);
        outL.reserve(outL.size() + size_t(frames) + 256);
        for (int64_t done = 0; done < frames; done += 256) {
            for (int i = 0; i < 256; ++i) l[size_t(i)] = r[size_t(i)] = tone * float(std::sin(0.05 * double(frame + i)));
            bool s;
            {
                realtime::RenderScope scope;
                s = unit.process(l.data(), r.data(), 256, level.data(), bpm, stopAfter, 0.5f, nullptr);
            }
            if (s && !stopped) {
                stopped = true;
                stopFrame = frame;
            }
            outL.insert(outL.end(), l.begin(), l.end());
            frame += 256;
        }
    }
};

MergeFxPreset preset(MergeBuildFx b, MergeBuildSample s, MergeReleaseFx r, MergeDropSample d) {
    return MergeFxPreset::make(T::filterDrop, b, s, r, d);
}

TEST(MergeUnit, EchoOutFadesTheDeckOverABeatAndDropsAfterTwo) {
    Bench b;
    b.stopAfter = true;
    b.unit.start(preset(MergeBuildFx::echo, MergeBuildSample::none, MergeReleaseFx::echoOut, MergeDropSample::horn), 0);
    b.run(2048);
    b.unit.stopWithRelease();
    EXPECT_EQ(b.unit.phase, MergeFxUnit::Phase::release);
    EXPECT_FLOAT_EQ(b.unit.knob, 0.5f);
    const int64_t at = b.frame;
    b.run(47872);  // just before 48000 frames of release
    EXPECT_TRUE(b.unit.dropPending);
    b.run(256);
    EXPECT_FALSE(b.unit.dropPending);  // the drop fired 48000 frames after the switch-off
    EXPECT_TRUE(b.unit.dropVoice().active());
    EXPECT_EQ(b.unit.releaseFrames, 48128);
    // One beat (24000 frames) after the switch-off only the echo is left: the tone is gone,
    // so the output no longer follows it.
    double follow = 0, energy = 0;
    for (int64_t i = at + 30000; i < at + 40000; ++i) {
        const double x = 0.3 * std::sin(0.05 * double(i));
        follow += b.outL[size_t(i)] * x;
        energy += x * x;
    }
    EXPECT_LT(std::fabs(follow) / energy, 0.2);
    b.tone = 0;
    b.run(int64_t(20 * kRate));
    EXPECT_EQ(b.unit.phase, MergeFxUnit::Phase::idle);
    EXPECT_TRUE(b.stopped);
    // It ended once the output had stayed below −75 dB for a quarter second.
    float tail = 0;
    for (int64_t i = b.stopFrame + 256 - 11776; i < b.stopFrame + 256; ++i)
        tail = std::max(tail, std::fabs(b.outL[size_t(i)]));
    EXPECT_LE(tail, MergeFxRelease::endLevel);
    EXPECT_FLOAT_EQ(b.unit.dryGain, 1);  // stopped: no fade-in
}

TEST(MergeUnit, ReleaseWithoutStopReturnsTheDeckAndRaisesReturning) {
    Bench b;
    b.unit.start(preset(MergeBuildFx::echo, MergeBuildSample::none, MergeReleaseFx::none, MergeDropSample::none), 0);
    b.run(1024);
    b.unit.stopWithRelease();
    b.tone = 0;
    for (int k = 0; k < 400 && b.unit.phase != MergeFxUnit::Phase::idle; ++k) b.run(256);
    EXPECT_EQ(b.unit.phase, MergeFxUnit::Phase::idle);
    EXPECT_FALSE(b.stopped);
    EXPECT_LT(b.unit.dryGain, 1);
    EXPECT_TRUE(b.unit.state().returning);  // the deck's sound is fading back in
    b.tone = 0.3f;
    b.run(1024);  // 20 ms are 960 frames
    EXPECT_FLOAT_EQ(b.unit.dryGain, 1);
    EXPECT_FALSE(b.unit.state().returning);
}

// A deck that feeds samples that are not finite never falls quiet: the cap ends the release.
TEST(MergeUnit, ReleaseThatNeverSettlesEndsAfterSixtySeconds) {
    Bench b;
    b.stopAfter = true;
    b.unit.start(preset(MergeBuildFx::roll, MergeBuildSample::none, MergeReleaseFx::none, MergeDropSample::none), 0);
    b.run(1024);
    b.unit.stopWithRelease();
    b.tone = NAN;
    b.run(int64_t(59.9 * kRate));
    EXPECT_EQ(b.unit.phase, MergeFxUnit::Phase::release);
    b.run(int64_t(0.2 * kRate));
    EXPECT_EQ(b.unit.phase, MergeFxUnit::Phase::idle);
    EXPECT_TRUE(b.stopped);
}

TEST(MergeUnit, HotCueDuringReleaseCancelsDropAndStop) {
    Bench b;
    b.stopAfter = true;
    b.unit.start(preset(MergeBuildFx::echo, MergeBuildSample::none, MergeReleaseFx::echoOut, MergeDropSample::horn), 0);
    b.run(1024);
    b.unit.hotCue();  // during a build: nothing changes
    EXPECT_EQ(b.unit.phase, MergeFxUnit::Phase::build);
    b.unit.stopWithRelease();
    b.run(4096);
    b.unit.hotCue();
    EXPECT_EQ(b.unit.phase, MergeFxUnit::Phase::idle);
    EXPECT_FALSE(b.unit.dropPending);
    EXPECT_TRUE(b.unit.relA().isActive());  // the echo rings on
    b.run(int64_t(10 * kRate));
    EXPECT_FALSE(b.stopped);
    EXPECT_FALSE(b.unit.dropVoice().active());
}

TEST(MergeUnit, RepeatSnaresFollowTheBeatAndTheKnob) {
    // Knob at the centre: one snare per beat, at 0.25 × 0.7 × the sample level. At 60 BPM the
    // snares (0.35 s) fall silent between beats.
    Bench b;
    b.tone = 0;
    b.bpm = 60;
    b.unit.start(preset(MergeBuildFx::echo, MergeBuildSample::repeatSnare9, MergeReleaseFx::none, MergeDropSample::none),
                 12.5);
    EXPECT_DOUBLE_EQ(b.unit.beatPos, 0.5);
    b.run(256);
    EXPECT_TRUE(b.unit.hit(0).active());  // the first hit fires at once
    b.run(int64_t(3 * kRate) - 256);
    auto onsets = [](const std::vector<float>& x, size_t from) {
        std::vector<size_t> at;
        size_t quiet = 100000;
        for (size_t i = from; i < x.size(); ++i) {
            if (std::fabs(x[i]) > 0.005f && quiet > 2000) at.push_back(i);
            quiet = std::fabs(x[i]) > 0.005f ? 0 : quiet + 1;
        }
        return at;
    };
    const auto hits = onsets(b.outL, 0);
    ASSERT_GE(hits.size(), 3u);
    // At once, half a beat in (the deck's next beat), then a beat later.
    EXPECT_NEAR(double(hits[0]), 0, 64);
    EXPECT_NEAR(double(hits[1]), 24000, 64);
    EXPECT_NEAR(double(hits[2]), 72000, 64);

    // Fully turned: eight per beat, an octave up for the rising snare.
    Bench up;
    up.tone = 0;
    up.unit.start(preset(MergeBuildFx::echo, MergeBuildSample::repeatUpSnare9, MergeReleaseFx::none,
                         MergeDropSample::none),
                  0);
    up.unit.knob = 1;
    up.run(int64_t(kRate));
    EXPECT_FLOAT_EQ(up.unit.amount, 1);
    EXPECT_DOUBLE_EQ(up.unit.hit(0).pitch(), 2);
}

TEST(MergeUnit, CancelStartAndNonFiniteInput) {
    Bench b;
    b.unit.start(preset(MergeBuildFx::brakeDownEcho, MergeBuildSample::mobiusDownSaw, MergeReleaseFx::vinylBrakeEcho,
                        MergeDropSample::rewind),
                 std::nullopt);
    b.unit.knob = 0;
    b.run(4096);
    EXPECT_TRUE(b.unit.fxB().on);
    b.unit.start(MergeFxPreset::defaultPreset(T::snareRiser), 0);  // a second start changes nothing
    EXPECT_EQ(b.unit.preset.build(), MergeBuildFx::brakeDownEcho);
    b.unit.stopWithRelease();
    b.run(512);
    b.unit.cancel();
    EXPECT_EQ(b.unit.phase, MergeFxUnit::Phase::idle);
    EXPECT_FALSE(b.unit.relA().isActive());
    EXPECT_TRUE(b.unit.state().returning);
    b.run(1024);
    EXPECT_FALSE(b.unit.isActive());

    MergeFxUnit u(kRate, 2, 4096);
    u.start(preset(MergeBuildFx::jetEcho, MergeBuildSample::noise, MergeReleaseFx::reverbOut, MergeDropSample::none), 0);
    u.knob = 0.1f;
    std::vector<float> l(256, NAN), r(256, INFINITY), level(256, NAN);
    for (int k = 0; k < 8; ++k) u.process(l.data(), r.data(), 256, level.data(), NAN, false, NAN, nullptr);
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(std::isfinite(l[size_t(i)]));
        ASSERT_TRUE(std::isfinite(r[size_t(i)]));
    }
}

TEST(MergeBankPresets, SetPresetStoresResolvedBytes) {
    MergeFxBank bank(kRate, 4096);
    EXPECT_EQ(bank.presets[1], MergeFxPreset::defaultPreset(T::spaceRiser));
    EXPECT_EQ(bank.unit(2).deck, 2);
    MergeFxPreset p = MergeFxPreset::defaultPreset(T::zipDrop);
    p.buildRaw = 77;
    p.dropSlotRaw = 9;
    bank.setPreset(p, 2);
    EXPECT_EQ(bank.presets[2].buildRaw, uint8_t(MergeBuildFx::zipDown));
    EXPECT_EQ(bank.presets[2].dropSlotRaw, 9);
    p.typeRaw = 8;
    bank.setPreset(p, 3);
    bank.setPreset(MergeFxPreset::defaultPreset(T::jetRiser), 4);
    EXPECT_EQ(bank.presets[3], MergeFxPreset::defaultPreset(T::echoDrop));
}

}  // namespace
}  // namespace merge_fx_test
}  // namespace sorvane
