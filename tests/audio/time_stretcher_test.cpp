#include "audio/dsp/time_stretcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/realtime.h"
#include "support/measure.h"
#include "support/synth.h"

namespace sorvane {
namespace time_stretcher_test {
namespace {

constexpr double kRate = 48000;

struct Drive {
    std::vector<float> left, right;  // output
};

// Drives the stretcher the way a deck does: one frame at a time, the play position advancing by
// `rate` frames per output frame, inside a render scope (no allocation allowed).
Drive run(TimeStretcher& s, const std::vector<float>& l, const std::vector<float>& r, double start, double rate,
          double pitch, size_t outFrames) {
    Drive d;
    d.left.resize(outFrames);
    d.right.resize(outFrames);
    double pos = start;
    realtime::RenderScope scope;
    for (size_t i = 0; i < outFrames; ++i) {
        auto f = s.next(l.data(), r.data(), int64_t(l.size()), pos, pitch, false);
        d.left[i] = f.left;
        d.right[i] = f.right;
        pos += rate;
    }
    return d;
}

TEST(TimeStretcher, ConstantInputStaysConstantWhateverOffsetsTheSearchPicks) {
    std::vector<float> l(48000, 0.25f), r(48000, -0.5f);
    for (double rate : {1.0, 1.08, 0.7}) {
        TimeStretcher s;
        auto d = run(s, l, r, 1000, rate, 1.0, 20000);
        for (size_t i = 0; i < d.left.size(); ++i) {
            ASSERT_NEAR(d.left[i], 0.25f, 1e-5) << "rate " << rate << " frame " << i;
            ASSERT_NEAR(d.right[i], -0.5f, 1e-5) << "rate " << rate << " frame " << i;
        }
    }
}

// Key lock keeps the pitch while the tempo moves; key shift moves it by the semitone ratio.
TEST(TimeStretcher, SineKeepsOrShiftsItsPitchAndLevel) {
    const auto sine = test::sine(440, 4.0, kRate, 0.5);
    const double inRms = test::rms(sine.data() + 1000, 48000);
    struct Case {
        double rate;
        int semitones;
        double hz;
    } cases[] = {{1.08, 0, 440}, {0.92, 0, 440}, {1.0, 12, 880}, {1.0, 7, 659.26}, {1.0, -12, 220}, {1.08, 7, 659.26}};
    for (const auto& c : cases) {
        TimeStretcher s;
        const double pitch = std::pow(2.0, c.semitones / 12.0);
        auto d = run(s, sine, sine, 2000, c.rate, pitch, 96000);
        const float* x = d.left.data() + 2048;
        const size_t n = d.left.size() - 2048;
        EXPECT_NEAR(test::zeroCrossingHz(x, n, kRate), c.hz, 1.0) << c.rate << " " << c.semitones;
        EXPECT_NEAR(test::decibels(test::rms(x, n) / inRms), 0.0, 1.0) << c.rate << " " << c.semitones;
    }
}

TEST(TimeStretcher, AJumpOfMoreThanEightFramesRestartsTheGrains) {
    std::vector<float> l = test::whiteNoise(1.0, kRate), r = l;
    for (double jump : {8.0, 9.0}) {
        TimeStretcher s;
        double pos = 5000;
        for (int i = 0; i < 100; ++i) s.next(l.data(), r.data(), int64_t(l.size()), pos++, 1.0, false);
        ASSERT_EQ(s.readIndex(), 100);
        const uint64_t resets = TimeStretcher::resets.load();
        s.next(l.data(), r.data(), int64_t(l.size()), pos - 1 + jump, 1.0, false);
        if (jump > 8) {
            EXPECT_EQ(s.readIndex(), 1);  // a fresh hop was made for this frame
            EXPECT_EQ(s.previousStart(), int64_t(pos - 1 + jump));
            EXPECT_EQ(TimeStretcher::resets.load(), resets + 1);
        } else {
            EXPECT_EQ(s.readIndex(), 101);
        }
    }
}

TEST(TimeStretcher, NaturalContinuationLiesOneSourceHopOnAtEachPitch) {
    // On noise the only strong match of the continuation is itself, so with the play position a
    // few frames off the search must land exactly on previousStart + hop.
    const auto noise = test::whiteNoise(1.0, kRate, 0.5, 7);
    struct Case {
        double pitch;
        int64_t hop, span;
    } cases[] = {{0.5, 256, 515}, {1.0, 512, 1027}, {2.0, 1024, 2051}};
    for (const auto& c : cases) {
        EXPECT_EQ(TimeStretcher::span(c.pitch), c.span);
        TimeStretcher s;
        s.setPitch(c.pitch);
        s.produce(noise.data(), noise.data(), int64_t(noise.size()), 10000);
        EXPECT_EQ(s.previousStart(), 10000);
        s.produce(noise.data(), noise.data(), int64_t(noise.size()), 10000 + c.hop + 40);
        EXPECT_EQ(s.previousStart(), 10000 + c.hop) << c.pitch;
    }
}

TEST(TimeStretcher, PositionsAreClampedToTheAllowedGrainStarts) {
    std::vector<float> l = test::whiteNoise(0.2, kRate), r = l;
    const int64_t frames = int64_t(l.size());
    const int64_t last = frames - TimeStretcher::span(1.0) - 1;
    TimeStretcher s;
    s.produce(l.data(), r.data(), frames, -50);
    EXPECT_EQ(s.previousStart(), 1);
    s.reset();
    s.produce(l.data(), r.data(), frames, frames + 1000);
    EXPECT_EQ(s.previousStart(), last);

    // No score is a number: the target stays chosen.
    std::vector<float> nan(l.size(), std::numeric_limits<float>::quiet_NaN());
    TimeStretcher t;
    t.produce(nan.data(), nan.data(), frames, 3000);
    t.produce(nan.data(), nan.data(), frames, 3600);
    EXPECT_EQ(t.previousStart(), 3600);
}

TEST(TimeStretcher, TooShortOrMissingTrackGivesSilence) {
    std::vector<float> l(1028, 1.0f);  // span at pitch 1 is 1027: needs 1029
    TimeStretcher s;
    auto f = s.next(l.data(), l.data(), int64_t(l.size()), 10, 1.0, false);
    EXPECT_EQ(f.left, 0.0f);
    f = s.next(nullptr, nullptr, 0, 11, 1.0, false);
    EXPECT_EQ(f.right, 0.0f);
}

// Stems: three stereo 16-bit stems over the track with a ready bit per chunk.
struct StemFixture {
    static constexpr int64_t chunk = 4096;
    std::vector<int16_t> vocal, other;
    std::vector<std::atomic<uint64_t>> bits;
    StemSource source;
    StemFixture(int64_t frames, int readyChunks) : vocal(size_t(frames), 1000), other(size_t(frames), 0), bits(2) {
        uint64_t word = 0;
        for (int c = 0; c < readyChunks; ++c) word |= uint64_t(1) << c;
        bits[0].store(word);
        source.vL = source.vR = vocal.data();
        source.dL = source.dR = source.bL = source.bR = other.data();
        source.bits = bits.data();
        source.wordCount = 1;
        source.chunkFrames = chunk;
        source.chunkCount = (frames + chunk - 1) / chunk;
        source.limit = frames;
        source.lastStored = frames - 1;
        source.cO = 0;
        source.cV = 0.001f;  // the vocal alone at 1.0
    }
};

TEST(TimeStretcher, GrainsComeFromTheStemMixOnlyWhereEveryChunkIsReady) {
    std::vector<float> track(40000, 0.5f);
    StemFixture stems(int64_t(track.size()), 3);  // frames 0 ... 12287 ready
    StemSource fx = stems.source;
    fx.cV = 0.00025f;  // the send mix: the vocal at 0.25
    struct Case {
        double position;
        float main, send;
    } cases[] = {
        {4000, 1.0f, 0.25f},   // wholly inside ready chunks
        {30000, 0.5f, 0.5f},   // unready: the track itself
    };
    for (const auto& c : cases) {
        TimeStretcher s;
        TimeStretcher::Frame f;
        for (int i = 0; i < 300; ++i)
            f = s.next(track.data(), track.data(), int64_t(track.size()), c.position + i, 1.0, true, &stems.source, &fx);
        EXPECT_NEAR(f.left, c.main, 1e-4) << c.position;
        EXPECT_NEAR(s.fxSample().right, c.send, 1e-4) << c.position;
    }
    // A grain that reaches into chunk 3 (from 12288) is read from the track.
    TimeStretcher s;
    auto f = s.next(track.data(), track.data(), int64_t(track.size()), 11800, 1.0, false, &stems.source);
    EXPECT_NEAR(f.left, 0.5f, 1e-4);
}

TEST(TimeStretcher, SwitchingTheSplitOnStartsTheSendFromSilence) {
    std::vector<float> l(48000, 0.5f);
    TimeStretcher s;
    double pos = 1000;
    for (int i = 0; i < 100; ++i) s.next(l.data(), l.data(), int64_t(l.size()), pos++, 1.0, false);
    for (int i = 100; i < 512; ++i) {
        s.next(l.data(), l.data(), int64_t(l.size()), pos++, 1.0, true);
        ASSERT_EQ(s.fxSample().left, 0.0f) << i;
    }
    // Next hop: only the new grain's rising half reaches the send.
    std::vector<float> send;
    for (int i = 0; i < 512; ++i) {
        auto f = s.next(l.data(), l.data(), int64_t(l.size()), pos++, 1.0, true);
        ASSERT_NEAR(f.left, 0.5f, 1e-5);
        send.push_back(s.fxSample().left);
    }
    EXPECT_EQ(send[0], 0.0f);
    EXPECT_NEAR(send[256], 0.25f, 1e-5);
    EXPECT_GT(send[511], 0.49f);
    // And from then on the send is whole.
    auto f = s.next(l.data(), l.data(), int64_t(l.size()), pos++, 1.0, true);
    EXPECT_NEAR(f.left, 0.5f, 1e-5);
    EXPECT_NEAR(s.fxSample().left, 0.5f, 1e-5);
}

}  // namespace
}  // namespace time_stretcher_test
}  // namespace sorvane
