// The live input ring between two clocks: priming, skipping back, resampling, overruns and
// underruns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/input/live_ring.h"

namespace sorvane {
namespace live_ring_test {
namespace {

// Writes `frames` frames of a ramp continuing from `next` (both channels), in writes of
// `chunk` frames (0: one write). The reader's threshold counts the last write.
void writeRamp(LiveRing& ring, int frames, float& next, int chunk = 0) {
    for (int done = 0; done < frames;) {
        const int n = chunk > 0 ? std::min(chunk, frames - done) : frames;
        std::vector<float> x(static_cast<size_t>(n));
        for (auto& v : x) v = next++;
        const float* ch[2] = {x.data(), x.data()};
        ring.write(ch, n);
        done += n;
    }
}

struct Out {
    std::vector<float> l, r;
    explicit Out(int n) : l(size_t(n)), r(size_t(n)) {}
    float* ch[2];
    float* const* ptrs() {
        ch[0] = l.data();
        ch[1] = r.data();
        return ch;
    }
};

TEST(LiveRing, ConstructionClampsCapacityPrimeAndLatency) {
    struct Case {
        int channels, capacity, prime, latency;
        int wantChannels, wantCapacity, wantPrime, wantLatency;
    };
    const Case cases[] = {
        {1, 100, 100, 5000, 1, 1024, 100, 512},
        {1, 100, 5, 5000, 1, 1024, 16, 512},
        {0, 4096, 300, 100, 1, 4096, 300, 600},
        {7, 192000, 288, 2400, 2, 192000, 288, 2400},
    };
    for (const auto& c : cases) {
        LiveRing ring(c.channels, c.capacity, c.prime, c.latency);
        EXPECT_EQ(ring.channels(), c.wantChannels);
        EXPECT_EQ(ring.capacity(), c.wantCapacity);
        EXPECT_EQ(ring.prime(), c.wantPrime);
        EXPECT_EQ(ring.maxLatency(), c.wantLatency);
    }
}

TEST(LiveRing, MicrophoneRingPrimesAt514FramesAfter256FrameWrites) {
    // Threshold: the last write (256) + the frames a 256-frame read needs (256) + 2.
    for (const auto& [buffered, produced] : std::vector<std::pair<int, int>>{{513, 0}, {514, 256}}) {
        LiveRing ring(2, 192000, 288, 2400);
        float next = 0;
        writeRamp(ring, buffered - 256, next);
        writeRamp(ring, 256, next);
        Out out(256);
        EXPECT_EQ(ring.read(out.ptrs(), 256), produced) << buffered;
        EXPECT_EQ(out.l[255], produced ? 255.0f : 0.0f);
    }
}

TEST(LiveRing, ReadsNothingUntilPrimedThenRuns) {
    for (const auto& [buffered, produced] : std::vector<std::pair<int, int>>{{300, 0}, {600, 256}}) {
        LiveRing ring(2, 192000, 288, 2400);
        float next = 0;
        writeRamp(ring, buffered, next, 100);
        Out out(256);
        std::fill(out.l.begin(), out.l.end(), 7.0f);
        EXPECT_EQ(ring.read(out.ptrs(), 256), produced) << buffered;
        EXPECT_EQ(out.l[100], produced ? 100.0f : 0.0f);
    }
}

TEST(LiveRing, TooMuchBufferedSkipsBackToTheThreshold) {
    LiveRing mic(2, 192000, 288, 2400);
    float n = 0;
    writeRamp(mic, 6000 - 256, n);
    writeRamp(mic, 256, n);
    ASSERT_EQ(mic.fill(), 6000);
    Out out(256);
    ASSERT_EQ(mic.read(out.ptrs(), 256), 256);
    // 514 behind the writer before reading: the first frame read is 6000 - 514.
    EXPECT_EQ(out.l[0], float(6000 - 514));
    EXPECT_EQ(out.r[255], float(6000 - 514 + 255));
    EXPECT_EQ(mic.fill(), 514 - 256);
}

TEST(LiveRing, RatioResamplesWithLinearInterpolation) {
    LiveRing half(1, 4096, 16, 2048);
    half.setRatio(0.5);
    float next = 0;
    writeRamp(half, 600, next, 100);
    Out out(200);
    ASSERT_EQ(half.read(out.ptrs(), 200), 200);
    for (int i = 0; i < 200; ++i) EXPECT_FLOAT_EQ(out.l[size_t(i)], 0.5f * float(i)) << i;

    LiveRing twice(1, 4096, 16, 2048);
    twice.setRatio(2);
    next = 0;
    writeRamp(twice, 900, next, 100);
    ASSERT_EQ(twice.read(out.ptrs(), 200), 200);
    for (int i = 0; i < 200; ++i) EXPECT_FLOAT_EQ(out.l[size_t(i)], 2.0f * float(i)) << i;
}

TEST(LiveRing, RatioOutsideItsRangeStoresOne) {
    LiveRing ring(2, 4096, 64, 512);
    for (double r : {0.05, 20.0, std::nan(""), -1.0, double(INFINITY)}) {
        ring.setRatio(0.7);
        ring.setRatio(r);
        EXPECT_EQ(ring.ratio(), 1.0) << r;
    }
    ring.setRatio(0.0501);
    EXPECT_EQ(ring.ratio(), 0.0501);
}

TEST(LiveRing, AWriteWithoutRoomIsDroppedWhole) {
    LiveRing ring(1, 1024, 16, 512);
    float next = 0;
    writeRamp(ring, 800, next);
    writeRamp(ring, 300, next);
    EXPECT_EQ(ring.overruns(), 1);
    EXPECT_EQ(ring.fill(), 800);
    writeRamp(ring, 224, next);  // exactly the room left
    EXPECT_EQ(ring.overruns(), 1);
    EXPECT_EQ(ring.fill(), 1024);
}

TEST(LiveRing, RunningDryFillsSilenceCountsAnUnderrunAndPrimesAgain) {
    LiveRing ring(2, 1024, 16, 512);
    float next = 0;
    writeRamp(ring, 200, next, 20);
    Out out(150);
    ASSERT_EQ(ring.read(out.ptrs(), 80), 80);
    // 120 left: each interpolation step needs two written frames, so the read stops one short.
    std::fill(out.l.begin(), out.l.end(), 9.0f);
    const int got = ring.read(out.ptrs(), 150);
    EXPECT_EQ(got, 119);
    EXPECT_EQ(out.l[118], 198.0f);  // never beyond the last written frame
    for (int i = got; i < 150; ++i) EXPECT_EQ(out.l[size_t(i)], 0.0f);
    EXPECT_EQ(ring.underruns(), 1);
    writeRamp(ring, 10, next);
    EXPECT_EQ(ring.read(out.ptrs(), 80), 0);  // priming again
}

TEST(LiveRing, WrapsAroundWithoutReadingStaleSlots) {
    // Writer and reader of different block sizes for many capacities' worth of frames: every
    // output frame is the next input frame (ratio 1), never a stale or unwritten slot.
    LiveRing ring(1, 1024, 16, 900);
    float next = 0;
    float expect = -1;
    Out out(128);
    for (int round = 0; round < 400; ++round) {
        writeRamp(ring, 37 + round % 50, next);
        const int got = ring.read(out.ptrs(), 50 + round % 60);
        for (int i = 0; i < got; ++i) {
            if (expect >= 0) {
                EXPECT_GE(out.l[size_t(i)], expect);
            }
            EXPECT_LT(out.l[size_t(i)], next);
            expect = out.l[size_t(i)] + 1;
        }
    }
    EXPECT_GT(ring.framesRead(), 10000);
}

TEST(LiveRing, RestartDropsWhatIsBufferedAndPrimesAgain) {
    LiveRing ring(2, 4096, 64, 2048);
    float next = 0;
    writeRamp(ring, 600, next, 100);
    Out out(128);
    ASSERT_EQ(ring.read(out.ptrs(), 128), 128);
    ring.restart();
    EXPECT_EQ(ring.read(out.ptrs(), 128), 0);
    EXPECT_EQ(out.l[0], 0.0f);
    EXPECT_EQ(ring.fill(), 0);
}

TEST(LiveRing, NonFiniteSamplesBecomeZero) {
    LiveRing ring(1, 1024, 16, 512);
    std::vector<float> x(64, NAN);
    x[1] = INFINITY;
    for (int o = 0; o < 64; o += 16) ring.write(x.data() + o, 16);
    Out out(32);
    ASSERT_EQ(ring.read(out.ptrs(), 32), 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out.l[size_t(i)], 0.0f);
}

TEST(LiveRing, TwoThreadsOnTheirOwnClocksPassFramesInOrder) {
    // A writer and a reader in blocks of different sizes on two threads: whatever the reader
    // produces is the writer's ramp in order, with jumps forward only (skips), never back.
    LiveRing ring(1, 4096, 64, 1024);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        float next = 0;
        std::vector<float> x(96);
        while (!done.load()) {
            if (ring.fill() > 3000) {
                std::this_thread::yield();
                continue;
            }
            for (auto& v : x) v = next++;
            ring.write(x.data(), 96);
        }
    });
    std::vector<float> out(128);
    float* ch[1] = {out.data()};
    float last = -1;
    int64_t produced = 0;
    int backwards = 0;
    while (produced < 200000) {
        const int got = ring.read(ch, 128);
        for (int i = 0; i < got; ++i) {
            if (out[size_t(i)] <= last) ++backwards;
            last = out[size_t(i)];
        }
        produced += got;
        if (got == 0) std::this_thread::yield();
    }
    done.store(true);
    writer.join();
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(ring.framesRead(), produced);
}

}  // namespace
}  // namespace live_ring_test
}  // namespace sorvane
