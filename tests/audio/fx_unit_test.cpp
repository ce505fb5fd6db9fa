// The beat effect unit at 48 kHz: known answers of the beat, tail, delay, echo, roll, release,
// reverb and noise, the controls, and a table over the whole catalogue (finite output, exactly dry
// at level 0, audible at level 1, no click on switch-off). Processing runs inside a render scope,
// so any allocation or lock there aborts the test.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/fx/fx_unit.h"
#include "platform/realtime.h"
#include "support/synth.h"

namespace sorvane {
namespace fx_unit_test {
namespace {

constexpr double kRate = 48000;
constexpr int kBeat = 24000;  // 120 BPM, the tempo used without one
using E = BeatEffect;

struct Signal {
    std::vector<float> l, r;
    explicit Signal(size_t n = 0) : l(n), r(n) {}
    size_t size() const { return l.size(); }
};

// Runs the unit over the signal in place in blocks of `block` frames at tempo `bpm`.
void run(FxUnit& u, Signal& s, double bpm = 0, size_t from = 0, size_t to = SIZE_MAX, int block = 256) {
    to = std::min(to, s.size());
    realtime::RenderScope scope;
    for (size_t i = from; i < to; i += size_t(block)) {
        const int n = int(std::min(size_t(block), to - i));
        u.process(s.l.data() + i, s.r.data() + i, n, bpm);
    }
}

// Music-like material: a chord on the left, another on the right, clicks on every beat.
Signal music(double seconds) {
    auto left = test::chord({48, 55, 60, 64}, seconds, kRate, 0.25);
    auto right = test::chord({50, 57, 62, 65}, seconds, kRate, 0.25);
    test::ClickOptions c;
    c.rate = kRate;
    c.seconds = seconds;
    c.amplitude = 0.4;
    c.clickHz = 0;  // noise bursts: something above the chords
    const auto clicks = test::clickTrack(c);
    test::mixInto(left, clicks);
    test::mixInto(right, clicks, 0.7);
    Signal s;
    s.l = std::move(left);
    s.r = std::move(right);
    return s;
}

// A sine that fades in over 10 ms, so it holds no step of its own for the echoes to repeat.
Signal sineSignal(double hz, double seconds, float amplitude = 0.5f) {
    Signal s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) {
        const float a = amplitude * float(std::min(1.0, double(i) / 480));
        s.l[i] = a * float(std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
        s.r[i] = a * float(std::cos(2 * std::numbers::pi * hz * double(i) / kRate));
    }
    return s;
}

void select(FxUnit& u, E e) { u.apply(FxControl::select(int(e)), {}); }

TEST(FxUnit, WithoutATempoABeatIsTwentyFourThousandFramesAndTheDelayRepeatsOncePerBeat) {
    FxUnit u(kRate, 17);
    u.depth = 0.8f;
    u.on = true;
    Signal s(4 * kBeat);
    const size_t at = 30000;  // after the delay time has glided to a beat
    s.l[at] = s.r[at] = 1;
    run(u, s, 0);
    EXPECT_FLOAT_EQ(s.l[at], 1);
    EXPECT_NEAR(s.l[at + kBeat], 0.8, 1e-3);
    EXPECT_NEAR(s.r[at + kBeat], 0.8, 1e-3);
    // Only once: nothing between the repeats, nothing a beat later.
    float rest = 0;
    for (size_t i = at + 2; i < s.size(); ++i)
        if (i < at + kBeat - 1 || i > at + kBeat + 1) rest = std::max(rest, std::fabs(s.l[i]));
    EXPECT_LT(rest, 1e-4);
}

TEST(FxUnit, EchoFeedsBackFiftyFivePercent) {
    FxUnit u(kRate, 17);
    select(u, E::echo);
    u.depth = 1;
    u.on = true;
    Signal s(4 * kBeat);
    const size_t at = 30000;
    s.l[at] = 1;
    run(u, s, 0);
    EXPECT_NEAR(s.l[at + kBeat], 1, 1e-3);
    EXPECT_NEAR(s.l[at + 2 * kBeat], 0.55, 1e-3);
    EXPECT_NEAR(FxUnit::feedback(1, E::echo), 0.9f, 1e-6);
    EXPECT_NEAR(FxUnit::feedback(0.5f, E::pingPong), 0.6f, 1e-6);
    EXPECT_NEAR(FxUnit::feedback(0.25f, E::enigmaJet), 0.175f, 1e-6);
}

TEST(FxUnit, ATempoSetsTheBeatAndFreeTimeTheDelay) {
    FxUnit u(kRate, 17);
    u.depth = 1;
    u.on = true;
    u.timeMs = 250;  // a quarter second whatever the tempo
    Signal s(70000);
    s.l[50000] = 1;
    run(u, s, 93);
    EXPECT_NEAR(s.l[50000 + 12000], 1, 1e-3);
    FxUnit v(kRate, 17);
    v.depth = 1;
    v.on = true;
    v.tapBPM = 150;  // a tapped tempo wins over the block's
    Signal t(90000);
    t.l[60000] = 1;
    run(v, t, 90);
    EXPECT_NEAR(t.l[60000 + 19200], 1, 1e-3);
}

TEST(FxUnit, TheTailLastsTwelveSecondsAfterSwitchOff) {
    FxUnit u(kRate, 17);
    select(u, E::echo);
    u.on = true;
    Signal s(256);
    run(u, s);
    u.on = false;
    Signal quiet(size_t(12 * kRate) - 256);
    run(u, quiet);
    EXPECT_TRUE(u.isActive());
    Signal last(256);
    run(u, last);
    EXPECT_FALSE(u.isActive());
    EXPECT_EQ(u.tail, 0);
}

TEST(FxUnit, ARollOfHalfABeatCapturesTwelveThousandFramesThenRepeatsThem) {
    FxUnit u(kRate, 17);
    select(u, E::roll);
    u.apply(FxControl::beat(3), {});
    u.depth = 1;
    u.on = true;
    Signal in = music(1.5);
    Signal s = in;
    run(u, s);
    for (size_t i = 0; i < 12000; i += 97) ASSERT_EQ(s.l[i], in.l[i]) << i;
    for (size_t i = 0; i < 12000; i += 97) {
        ASSERT_EQ(s.l[12000 + i], in.l[i]) << i;
        ASSERT_EQ(s.r[24000 + i], in.r[i]) << i;
    }
    // The reverse roll plays the same half beat backwards from its last frame.
    FxUnit v(kRate, 17);
    select(v, E::revRoll);
    v.apply(FxControl::beat(3), {});
    v.depth = 1;
    v.on = true;
    Signal t = in;
    run(v, t);
    EXPECT_EQ(t.l[12000], in.l[11999]);
    EXPECT_EQ(t.l[12000 + 500], in.l[11999 - 500]);
}

TEST(FxUnit, AVinylBrakeReleaseOfThreeQuartersOfABeatLastsEighteenThousandFrames) {
    FxUnit u(kRate, 17);
    u.apply(FxControl::release(int(ReleaseEffect::vinylBrake)), {});
    u.apply(FxControl::releaseBeat(4), {});
    u.on = true;
    Signal warm(4096);
    run(u, warm);
    u.apply(FxControl::releaseHold(true), {});
    Signal s(30000);
    std::fill(s.l.begin(), s.l.end(), 0.5f);
    std::fill(s.r.begin(), s.r.end(), 0.5f);
    run(u, s);
    EXPECT_FALSE(u.on);  // the release switched the effect off
    EXPECT_TRUE(u.releaseActive);
    EXPECT_GT(s.l[17000], 0.05f);
    EXPECT_GT(s.l[17998], 0.0f);
    for (size_t i = 17999; i < s.size(); i += 101) ASSERT_EQ(s.l[i], 0.0f) << i;
    u.apply(FxControl::releaseHold(false), {});
    Signal after(256);
    std::fill(after.l.begin(), after.l.end(), 0.5f);
    run(u, after);
    EXPECT_FALSE(u.releaseActive);
    EXPECT_FLOAT_EQ(after.l[10], 0.5f);  // the beat effect stayed off: the input passes
}

TEST(FxUnit, TheReleaseBeatIndexClampsToZeroToTen) {
    FxUnit u(kRate, 17);
    u.apply(FxControl::releaseBeat(10), {});
    EXPECT_EQ(u.releaseBeatIndex, 10);
    u.apply(FxControl::releaseBeat(11), {});
    EXPECT_EQ(u.releaseBeatIndex, 10);
    u.apply(FxControl::releaseBeat(-3), {});
    EXPECT_EQ(u.releaseBeatIndex, 0);
}

TEST(FxUnit, AnEchoReleaseFadesTheMusicOverItsLengthAndEchoesOn) {
    FxUnit u(kRate, 17);
    u.apply(FxControl::release(int(ReleaseEffect::echo)), {});
    u.apply(FxControl::releaseBeat(5), {});
    u.apply(FxControl::releaseHold(true), {});  // works with the unit off
    EXPECT_TRUE(u.isActive());
    Signal s(4 * kBeat);
    std::fill(s.l.begin(), s.l.end(), 0.5f);
    run(u, s);
    EXPECT_NEAR(s.l[kBeat / 2], 0.25, 1e-3);              // half faded, no echo yet
    EXPECT_NEAR(s.l[18000 + 100], 0.5 * (1 - 18101.0 / kBeat) + 0.5, 2e-3);  // the first echo
    EXPECT_NEAR(s.l[kBeat + 100], 0.5, 2e-3);             // music gone, the echo of 0.5 remains
    EXPECT_NEAR(s.l[2 * 18000 + 100], 0.5 + 0.6 * 0.5, 2e-3);  // fed material plus its repeat
    EXPECT_GT(u.tail, 0);
}

TEST(FxUnit, BackSpinRunsBackwardsAtThreeTimesSpeedAfterAQuarter) {
    FxUnit u(kRate, 17);
    u.apply(FxControl::release(int(ReleaseEffect::backSpin)), {});
    u.apply(FxControl::releaseBeat(5), {});
    // A ramp: the output's slope tells the speed and direction of the read.
    Signal ramp(2 * kBeat);
    for (size_t i = 0; i < ramp.size(); ++i) ramp.l[i] = ramp.r[i] = float(i) * 1e-5f;
    run(u, ramp, 0, 0, kBeat);
    u.apply(FxControl::releaseHold(true), {});
    run(u, ramp, 0, kBeat);
    const size_t q = kBeat + kBeat / 4;
    const double slope = (ramp.l[q + 1] - ramp.l[q - 1]) / 2 / 1e-5;
    EXPECT_NEAR(slope, -3, 0.05);
}

TEST(FxUnit, SmallReverbLengthsAndFirstEcho) {
    const SmallReverb r48(48000);
    EXPECT_EQ(r48.combLength(0), 1214);
    EXPECT_EQ(r48.combLength(1), 1293);
    EXPECT_EQ(r48.combLength(2), 1389);
    EXPECT_EQ(r48.combLength(3), 1475);
    EXPECT_EQ(r48.allpassLength(0), 605);
    EXPECT_EQ(r48.allpassLength(1), 480);
    SmallReverb r(44100);
    EXPECT_EQ(r.combLength(0), 1116);
    float first = 0;
    for (int n = 0; n <= 1116; ++n) {
        const StereoSample y = r.step(n == 0 ? 1.0f : 0.0f, 0.84f, 0.75f);
        if (n < 1116) first = std::max(first, std::fabs(y.l));
        else {
            EXPECT_FLOAT_EQ(y.l, 0.25f);
            EXPECT_NEAR(y.r, 0.25f, 1e-12);
        }
    }
    EXPECT_LT(first, 1e-12);
}

TEST(FxUnit, NoiseGeneratorSequenceFromTheSeed) {
    uint32_t s = 0x2545F491u;
    EXPECT_FLOAT_EQ(xorshiftNoise(s), -0.2410671440884471f);
    EXPECT_EQ(s, 0xE124B63Au);
    EXPECT_FLOAT_EQ(xorshiftNoise(s), -0.909348885063082f);
    EXPECT_FLOAT_EQ(xorshiftNoise(s), 0.788137873634696f);
    // Two new units make the same noise.
    Signal a(4096), b(4096);
    FxUnit u(kRate, 4), v(kRate, 4);
    for (FxUnit* x : {&u, &v}) {
        select(*x, E::noiseLfo);
        x->depth = 1;
        x->on = true;
    }
    run(u, a);
    run(v, b);
    EXPECT_EQ(a.l, b.l);
    EXPECT_GT(*std::max_element(a.l.begin(), a.l.end()), 0.001f);
}

TEST(FxUnit, SelectRemembersBeatsAndRecallsSnapshots) {
    FxUnit u(kRate, 17);
    const FxControlContext single{};
    select(u, E::echo);
    EXPECT_EQ(u.beatIndex, 5);
    u.apply(FxControl::beat(3), single);
    select(u, E::filter);
    EXPECT_EQ(u.beatIndex, 7);  // its start index
    select(u, E::echo);
    EXPECT_EQ(u.beatIndex, 3);  // remembered
    // A saved snapshot comes back with the effect; without one both buttons go off.
    u.apply(FxControl::param(0, 0.8f), single);
    u.apply(FxControl::paramOn(1, true), single);
    u.apply(FxControl::snapshot(), single);
    u.apply(FxControl::snapshot(), single);
    EXPECT_EQ(u.snapshotSerial(), 2u);
    EXPECT_EQ(u.snapshotMask(), uint64_t(1) << int(E::echo));
    select(u, E::spiral);
    EXPECT_FALSE(u.paramOn[1]);
    u.apply(FxControl::param(0, 0.1f), single);
    select(u, E::echo);
    EXPECT_FLOAT_EQ(u.params[0], 0.8f);
    EXPECT_TRUE(u.paramOn[1]);
    EXPECT_EQ(u.lastSavedEffect(), E::echo);
    // Storing with `saved` false clears the bit; a non-finite knob is not stored.
    u.apply(FxControl::storeSnapshot(int(E::echo), 4, 0.2f, 0.3f, false, false, false), single);
    EXPECT_EQ(u.snapshotMask(), 0u);
    u.apply(FxControl::storeSnapshot(int(E::trans), 4, NAN, 0.3f, false, false, true), single);
    EXPECT_EQ(u.snapshotMask(), 0u);
    u.apply(FxControl::storeSnapshot(int(E::trans), 4, 2, 0.3f, false, false, true), single);
    EXPECT_EQ(u.snapshotOf(E::trans).beatIndex, 5);  // 3/4 snapped away
    EXPECT_FLOAT_EQ(u.snapshotOf(E::trans).p0, 1);
    // In multi mode a select recalls nothing.
    u.apply(FxControl::paramOn(0, true), single);
    u.apply(FxControl::select(int(E::reverb)), {4, true, 0});
    EXPECT_TRUE(u.paramOn[0]);
}

TEST(FxUnit, BeatAndTimeControls) {
    FxUnit u(kRate, 17);
    select(u, E::bpfEcho);
    u.apply(FxControl::beat(2), {});
    EXPECT_EQ(u.beatIndex, 5);  // no beats for the sweep echoes
    select(u, E::echo);
    u.apply(FxControl::timeStep(1), {4, false, 120});
    EXPECT_DOUBLE_EQ(u.timeMs, 501);  // from one beat at 120 BPM
    u.timeMs = 300;
    u.apply(FxControl::beat(6), {4, false, 120});  // up from 300 ms: the shortest value above it
    EXPECT_EQ(u.beatIndex, 4);                    // 3/4 beat = 375 ms
    EXPECT_EQ(u.timeMs, 0);
    u.timeMs = 300;
    u.apply(FxControl::beat(3), {4, false, 120});  // down: the longest below 300 ms
    EXPECT_EQ(u.beatIndex, 3);                    // 1/2 beat = 250 ms
    select(u, E::reverb);
    u.apply(FxControl::timeStep(1), {});
    EXPECT_EQ(u.timeMs, 0);  // no time mode
    u.apply(FxControl::tapBPM(310), {});
    EXPECT_EQ(u.tapBPM, 0);
    u.apply(FxControl::tapBPM(125), {});
    EXPECT_EQ(u.tapBPM, 125);
    u.apply(FxControl::target(5), {4, false, 0});
    EXPECT_EQ(u.target, 1);
    u.apply(FxControl::target(-1), {4, false, 0});
    EXPECT_EQ(u.target, -1);
    u.apply(FxControl::depth(NAN), {});
    EXPECT_FLOAT_EQ(u.depth, 0.5f);
    u.apply(FxControl::depth(3), {});
    EXPECT_FLOAT_EQ(u.depth, 1);
}

// ---- Over the whole catalogue ----

struct Runs {
    Signal dry, wet;
};

Runs render(E e, float depth, const Signal& in, bool slotParams = true) {
    FxUnit u(kRate, 17);
    u.slotParams = slotParams;
    select(u, e);
    u.depth = depth;
    u.on = true;
    Runs r{in, in};
    run(u, r.wet, 120);
    return r;
}

double rmsDiff(const Signal& a, const Signal& b) {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double dl = a.l[i] - b.l[i], dr = a.r[i] - b.r[i];
        s += dl * dl + dr * dr;
    }
    return std::sqrt(s / double(2 * a.size()));
}

class EveryEffect : public testing::TestWithParam<int> {};

TEST_P(EveryEffect, AudibleAtFullLevelAndExactlyDryAtZero) {
    const E e = E(GetParam());
    const Signal in = music(3);
    const Runs full = render(e, 1, in);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_TRUE(std::isfinite(full.wet.l[i]) && std::isfinite(full.wet.r[i]));
    // Audible: the difference stands above −40 dB of the music.
    EXPECT_GT(rmsDiff(full.wet, in), 0.01 * rmsDiff(in, Signal(in.size()))) << beatEffectName(e);
    for (bool slots : {true, false}) {
        const Runs none = render(e, 0, in, slots);
        EXPECT_EQ(none.wet.l, in.l) << beatEffectName(e);
        EXPECT_EQ(none.wet.r, in.r) << beatEffectName(e);
    }
}

TEST_P(EveryEffect, NonFiniteInputNeverLeavesTheUnit) {
    const E e = E(GetParam());
    Signal in = music(2);
    for (size_t i = 1000; i < in.size(); i += 7919) {
        in.l[i] = NAN;
        in.r[i + 1] = INFINITY;
        in.l[i + 2] = -INFINITY;
    }
    const Runs r = render(e, 1, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_TRUE(std::isfinite(r.wet.l[i]) && std::isfinite(r.wet.r[i])) << beatEffectName(e) << " " << i;
    // The effect is not poisoned: at the end it sounds as it does on clean input.
    const Runs clean = render(e, 1, music(2));
    float late = 0;
    for (size_t i = in.size() - 4800; i < in.size(); ++i)
        late = std::max(late, std::fabs(r.wet.l[i] - clean.wet.l[i]));
    EXPECT_LT(late, 0.2f) << beatEffectName(e);
}

TEST_P(EveryEffect, SwitchingOffReturnsToTheInputWithoutAStep) {
    const E e = E(GetParam());
    Signal s = sineSignal(110, 2);
    const Signal in = s;
    FxUnit u(kRate, 17);
    u.slotParams = true;
    select(u, e);
    u.depth = 1;
    u.on = true;
    const size_t off = size_t(1.55 * kRate);  // between beats
    run(u, s, 120, 0, off);
    u.on = false;
    run(u, s, 120, off);
    auto maxStep = [&](const Signal& x, size_t from, size_t to) {
        float m = 0;
        for (size_t i = from; i < to; ++i)
            m = std::max({m, std::fabs(x.l[i] - x.l[i - 1]), std::fabs(x.r[i] - x.r[i - 1])});
        return m;
    };
    const float before = maxStep(s, off - 9600, off);
    const float dryStep = maxStep(in, off - 9600, off);
    const float after = maxStep(s, off, off + 960);
    EXPECT_LE(after, 1.5f * std::max(before, dryStep) + 0.02f) << beatEffectName(e);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryEffect, testing::Range(0, kBeatEffectCount), [](const auto& info) {
    std::string name = beatEffectName(E(info.param));
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
});

TEST(FxUnit, OffStopsAtOnceEffectsWithinTheirFadeAndDelaysRingOn) {
    const Signal in = sineSignal(220, 2);
    for (E e : {E::filter, E::pitch, E::roll}) {
        FxUnit u(kRate, 17);
        select(u, e);
        u.depth = 1;
        u.on = true;
        Signal s = in;
        run(u, s, 120, 0, 48000);
        u.on = false;
        run(u, s, 120, 48000);
        const size_t done = 48000 + size_t(u.offFadeFrames());
        for (size_t i = done; i < done + 1000; ++i) ASSERT_EQ(s.l[i], in.l[i]) << beatEffectName(e);
    }
    FxUnit echo(kRate, 17);
    select(echo, E::echo);
    echo.depth = 1;
    echo.on = true;
    Signal s = in;
    run(echo, s, 120, 0, 48000);
    echo.on = false;
    run(echo, s, 120, 48000);
    EXPECT_GT(rmsDiff(s, in), 0.01);  // the echoes ring out over the dry signal
}

TEST(FxUnit, MemoryFollowsTheLongestDelay) {
    for (double rate : {44100.0, 48000.0}) {
        const FxUnit u(rate, 17);
        EXPECT_EQ(u.longestDelay(), int(17 * rate) - 4);
        // Main line, roll memory (17 s each) and history (20 s), stereo float, dominate.
        const double lines = (17 + 17 + 20) * rate * 8;
        EXPECT_GT(double(u.bytes()), lines);
        EXPECT_LT(double(u.bytes()), lines * 1.1);
    }
}

}  // namespace
}  // namespace fx_unit_test
}  // namespace sorvane
