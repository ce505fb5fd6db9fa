#include <gtest/gtest.h>

#include "model/model_harness.h"

using namespace sorvane;
using namespace sorvane::test;

namespace perf_demo_test {
namespace {

// Moves the clock a second at a time so every timer runs in its turn, draining the loads.
void run(Harness& h, int seconds) {
    for (int i = 0; i < seconds; ++i) {
        h.clock.advance(1);
        h.drain();
    }
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

}  // namespace

TEST(PerfDemo, TheDeckCountReadsOnlyASignAndDigits) {
    EXPECT_EQ(AppModel::perfDemoDecks("2"), 2);
    EXPECT_EQ(AppModel::perfDemoDecks("+2"), 2);
    EXPECT_EQ(AppModel::perfDemoDecks("-3"), -3);
    EXPECT_EQ(AppModel::perfDemoDecks("99999999999999"), 1000000000);
    for (const char* bad : {"", "two", "2x", " 2", "+", "-"}) EXPECT_FALSE(AppModel::perfDemoDecks(bad)) << bad;
}

TEST(PerfDemo, RunsASetToItsEndOnTheNullDeviceWithoutAWindow) {
    Harness h;
    h.addTrack("a.wav");
    h.addTrack("b.wav");
    h.addTrack("c.wav");
    h.environment = {{"SV_PERF_DEMO", "2"}, {"SV_PERF_SET", "100"}};
    AppModel& m = h.start();
    EXPECT_FALSE(m.audioRunning());  // no device: the null device renders
    EXPECT_EQ(h.engine->count(CommandKind::masterLevel, 0), 2u);  // the start settings, then silence
    h.drain();
    run(h, 1);
    // The outside grid index tells it has been read (none here), then the demo reports.
    ASSERT_GE(h.printed.size(), 2u);
    EXPECT_EQ(h.printed[0], "perf: crateline grids read (0)");
    EXPECT_EQ(h.printed[1], "perf demo: 2 decks playing, layout twoHorizontal, panels FX false MIXER true REC false "
                            "SAMPLER false, window 0\u00d70");
    // Decks 1 and 2 took the first two tracks and were started once loaded.
    ASSERT_EQ(h.engine->loads.size(), 2u);
    EXPECT_EQ(h.engine->loads[1].url.filename(), "b.wav");
    EXPECT_EQ(h.engine->count(CommandKind::playPause, 1), 1u);
    EXPECT_EQ(h.engine->count(CommandKind::playPause, 2), 1u);

    run(h, 200);
    EXPECT_EQ(starting(h.printed, "perf set:"),
              (std::vector<std::string>{"perf set: 90 s, load 1 on deck 1", "perf set: 180 s, load 2 on deck 2",
                                        "perf set: done, 2 loads"}));
    EXPECT_EQ(h.quits, 1);
    // The set's first load is the track after those the demo loaded itself; the next wraps round.
    ASSERT_EQ(h.engine->loads.size(), 4u);
    EXPECT_EQ(h.engine->loads[2].url.filename(), "c.wav");
    EXPECT_EQ(h.engine->loads[3].url.filename(), "a.wav");
    // The change report every 3 s, names in order.
    const auto reports = starting(h.printed, "changes in 3 s:");
    ASSERT_GE(reports.size(), 60u);
    EXPECT_NE(reports[0].find("feed "), std::string::npos);
    // The stored master level was never touched.
    EXPECT_FLOAT_EQ(m.masterLevel(), 0.5f);
}

TEST(PerfDemo, ASetOfZeroSecondsEndsAtOnceAndANonNumberNeverQuits) {
    Harness h;
    h.addTrack("a.wav");
    h.environment = {{"SV_PERF_DEMO", "9"}, {"SV_PERF_SET", "0"}};
    h.start();
    h.drain();
    run(h, 1);
    EXPECT_EQ(starting(h.printed, "perf demo: 4 decks").size(), 1u);
    EXPECT_EQ(starting(h.printed, "perf set:"), std::vector<std::string>{"perf set: done, 0 loads"});
    EXPECT_EQ(h.quits, 1);

    Harness g;
    g.addTrack("a.wav");
    g.environment = {{"SV_PERF_DEMO", "0"}, {"SV_PERF_SET", "soon"}};
    g.start();
    g.drain();
    run(g, 200);
    EXPECT_EQ(starting(g.printed, "perf demo: 1 decks").size(), 1u);
    EXPECT_TRUE(starting(g.printed, "perf set:").empty());
    EXPECT_EQ(g.quits, 0);
    EXPECT_EQ(g.engine->count(CommandKind::headphoneMix, 0), 2u);  // silenced all the same
}

TEST(PerfDemo, AnEmptyLibraryWaitsTenSecondsThenLoadsNothing) {
    Harness h;
    h.environment = {{"SV_PERF_DEMO", "2"}};
    h.start();
    h.drain();
    auto quarters = [&](int n) {
        for (int i = 0; i < n; ++i) {
            h.clock.advance(0.25);
            h.drain();
        }
    };
    quarters(36);  // 9 s
    EXPECT_TRUE(starting(h.printed, "perf demo:").empty());
    quarters(8);
    EXPECT_EQ(starting(h.printed, "perf demo:").size(), 1u);
    EXPECT_TRUE(h.engine->loads.empty());
    const auto reports = starting(h.printed, "changes in 3 s:");
    ASSERT_FALSE(reports.empty());
}

TEST(PerfDemo, NothingStartsWithoutTheVariable) {
    Harness h;
    h.addTrack("a.wav");
    h.start();
    h.drain();
    run(h, 5);
    EXPECT_TRUE(h.printed.empty());
}

}  // namespace perf_demo_test
