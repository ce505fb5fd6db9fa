// The analysis queue's limits and which running jobs give way to a deck that waits.
#include <gtest/gtest.h>

#include <string>

#include "control/loading/analysis_queue.h"
#include "control/loading/load_tickets.h"

namespace sorvane {
namespace analysis_queue_test {
namespace {

using Queue = AnalysisQueue<std::string>;
using Lane = AnalysisLane;

TEST(AnalysisQueueLimit, ALimitOfZeroOrBelowActsAsOne) {
    for (int limit : {0, -3}) {
        Queue q;
        q.add("a", Lane::now);
        q.add("b", Lane::now);
        ASSERT_TRUE(q.next(false, limit));
        EXPECT_FALSE(q.next(false, limit)) << limit;
    }
}

TEST(AnalysisQueueStops, TheYoungestRunsGiveWayToTheDeckLane) {
    // Limit 4; runs started from now, background, background; two deck jobs waiting: one free slot,
    // an excess of one.
    auto running = [] {
        Queue q;
        q.add("now", Lane::now);
        q.add("bg1", Lane::background);
        q.add("bg2", Lane::background);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(q.next(false, 4));
        q.add("deck1", Lane::deck);
        q.add("deck2", Lane::deck);
        return q;
    };
    struct Case {
        bool deckPlaying;
        bool now, bg1, bg2;
    };
    const Case cases[] = {{false, false, false, true}, {true, true, true, true}};
    for (const Case& c : cases) {
        const Queue q = running();
        EXPECT_EQ(q.shouldStop("now", c.deckPlaying, 4), c.now) << c.deckPlaying;
        EXPECT_EQ(q.shouldStop("bg1", c.deckPlaying, 4), c.bg1) << c.deckPlaying;
        EXPECT_EQ(q.shouldStop("bg2", c.deckPlaying, 4), c.bg2) << c.deckPlaying;
    }
    // A job raised to the deck lane while it runs stops, and once restarted there never does.
    Queue q;
    q.add("x", Lane::now);
    ASSERT_TRUE(q.next(false, 2));
    EXPECT_FALSE(q.add("x", Lane::deck));
    EXPECT_TRUE(q.shouldStop("x", false, 2));
    q.requeueFront("x");
    ASSERT_EQ(q.next(false, 2)->second, Lane::deck);
    EXPECT_FALSE(q.shouldStop("x", true, 2));
}

TEST(LoadTicketsRange, DecksOutsideTheRangeGetNoTicket) {
    LoadTickets t;
    EXPECT_EQ(t.take(17), -1);
    EXPECT_EQ(t.take(0), -1);
    const int64_t first = t.take(16);
    EXPECT_TRUE(t.isCurrent(16, first));
    EXPECT_FALSE(t.isCurrent(16, first - 1));
    const int64_t second = t.take(16);
    EXPECT_FALSE(t.isCurrent(16, first));
    EXPECT_FALSE(t.ifCurrent(16, first, [] {}));
    EXPECT_TRUE(t.ifCurrent(16, second, [] {}));
}

}  // namespace
}  // namespace analysis_queue_test
}  // namespace sorvane
