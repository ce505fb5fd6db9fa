#include <gtest/gtest.h>

#include "library/store/history_recorder.h"

namespace sorvane {
namespace history_recorder_test {
namespace {

// Drives one deck at 1 tick per second (the recorder caps each tick at one second anyway).
struct Deck {
    HistoryRecorder recorder;
    double now = 1000;
    int64_t serial = 1;
    std::optional<std::string> track = std::string("/m/a.mp3");
    int counted = 0;
    // Plays for `seconds` ticks; returns the tick (1-based) that counted, or 0.
    int play(int seconds, bool restartFirst = false, bool memoryAt = false) {
        int hit = 0;
        for (int i = 1; i <= seconds; ++i) {
            now += 1;
            const bool restart = restartFirst && i == 1;
            if (recorder.update(1, track, serial, true, restart, memoryAt && i == 1, now)) {
                ++counted;
                if (hit == 0) hit = i;
            }
        }
        return hit;
    }
    void pause() {
        now += 1;
        recorder.update(1, track, serial, false, false, false, now);
    }
};

TEST(HistoryRecorder, ThresholdFromSetting) {
    EXPECT_EQ(HistoryRecorder(std::optional<int64_t>(0)).seconds, 60);
    EXPECT_EQ(HistoryRecorder(std::optional<int64_t>(61)).seconds, 60);
    EXPECT_EQ(HistoryRecorder(std::nullopt).seconds, 60);
    EXPECT_EQ(HistoryRecorder(std::optional<int64_t>(1)).seconds, 1);
    EXPECT_TRUE(HistoryRecorder::restarts(false, true));
    EXPECT_FALSE(HistoryRecorder::restarts(true, false));
}

TEST(HistoryRecorder, ContinuousPlayCountsOnceOnTheTickReachingTheThreshold) {
    Deck d;
    // The first playing tick only starts the clock; 60 more reach 60 seconds.
    EXPECT_EQ(d.play(61), 61);
    EXPECT_EQ(d.play(200), 0);
    EXPECT_EQ(d.counted, 1);
    // A new load of the same file counts again after another full threshold.
    d.serial = 2;
    EXPECT_EQ(d.play(61), 61);
    EXPECT_EQ(d.counted, 2);
}

TEST(HistoryRecorder, PausesResetTheCount) {
    Deck d;
    EXPECT_EQ(d.play(60), 0);  // 59 seconds counted
    d.pause();
    EXPECT_EQ(d.play(60), 0);
    EXPECT_EQ(d.counted, 0);
}

TEST(HistoryRecorder, MemoryCueSuspendsUntilPlayStateChanges) {
    Deck d;
    d.play(31);
    EXPECT_EQ(d.play(120, false, true), 0);  // memory cue at 30 s: counting suspended
    d.pause();
    EXPECT_EQ(d.play(61), 61);
}

TEST(HistoryRecorder, ScanRestartsAndLongTicksAddOneSecond) {
    Deck d;
    d.play(40);
    EXPECT_EQ(d.play(61, true), 61);  // the restart tick counts nothing, then 60 more

    HistoryRecorder r(std::optional<int64_t>(3));
    EXPECT_FALSE(r.update(2, "/x", 1, true, false, false, 0));
    EXPECT_FALSE(r.update(2, "/x", 1, true, false, false, 5));   // +1, not +5
    EXPECT_FALSE(r.update(2, "/x", 1, true, false, false, 4));   // backwards: +0
    EXPECT_FALSE(r.update(2, "/x", 1, true, false, false, 5));   // +1
    EXPECT_EQ(r.update(2, "/x", 1, true, false, false, 6), "/x");  // +1 = 3
    // An empty deck never counts.
    HistoryRecorder e(std::optional<int64_t>(1));
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(e.update(3, std::nullopt, 0, true, false, false, i));
}

}  // namespace
}  // namespace history_recorder_test
}  // namespace sorvane
