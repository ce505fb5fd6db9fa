// The groove desk's arming, capture into a pressed slot and its refusals.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "control/desks/groove_desk.h"

namespace groove_desk_test {

using namespace sorvane;
using Event = GrooveDesk::Event;

struct Recorder {
    std::vector<Event> events;
    std::vector<GrooveDesk::CaptureRequest> captures;
    std::optional<std::optional<GrooveDesk::Refusal>> answer;  // none: captured
    bool busy = false;
    void attach(GrooveDesk& d) {
        d.setListener([this](const Event& e) { events.push_back(e); });
        d.setCapture(
            [this](const GrooveDesk::CaptureRequest& r) {
                captures.push_back(r);
                return answer;
            },
            [this](int, int) { return busy; });
    }
};

TEST(GrooveDesk, ArmingTogglesMovesAndEndsWhenTheCircuitIsSwitchedOff) {
    GrooveDesk d;
    EXPECT_FALSE(d.pressWhileArmed(1, 0));
    d.toggleArm(1);
    EXPECT_EQ(d.state().armedDeck, 1);
    d.toggleArm(1);
    EXPECT_FALSE(d.state().armedDeck);
    d.toggleArm(1);
    d.toggleArm(3);
    EXPECT_EQ(d.state().armedDeck, 3);
    d.toggleArm(5);  // outside the decks
    EXPECT_EQ(d.state().armedDeck, 3);
    d.setEnabled(false);
    EXPECT_FALSE(d.state().armedDeck);
    d.toggleArm(2);  // arming ignores the switch
    EXPECT_EQ(d.state().armedDeck, 2);
}

TEST(GrooveDesk, CaptureLengthsCycle) {
    GrooveDesk d;
    d.setLength(12);
    EXPECT_EQ(d.state().length, 4);
    d.setLength(16);
    EXPECT_EQ(d.state().length, 16);
    d.stepLength();
    EXPECT_EQ(d.state().length, 32);
    d.stepLength();
    EXPECT_EQ(d.state().length, 4);
}

TEST(GrooveDesk, APressWhileArmedCapturesFromTheArmedDeckIntoThePressedSlot) {
    GrooveDesk d;
    Recorder r;
    r.attach(d);
    d.setPreferences(true, GrooveDesk::Source::original);
    d.toggleArm(2);
    EXPECT_TRUE(d.pressWhileArmed(1, 3));
    d.waitForCaptures();
    ASSERT_EQ(r.captures.size(), 1u);
    EXPECT_EQ(r.captures[0].fromDeck, 2);
    EXPECT_EQ(r.captures[0].deck, 1);
    EXPECT_EQ(r.captures[0].slot, 3);
    EXPECT_TRUE(r.captures[0].loadLock);
    EXPECT_FALSE(d.state().armedDeck);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, Event::Kind::captured);
    EXPECT_EQ(r.events[0].fromDeck, 2);
    EXPECT_EQ(r.events[0].source, GrooveDesk::Source::original);
}

TEST(GrooveDesk, RefusalsLeaveTheDeskArmed) {
    GrooveDesk d;
    Recorder r;
    r.attach(d);
    d.toggleArm(1);
    // Out of range: taken, nothing done.
    EXPECT_TRUE(d.pressWhileArmed(1, 8));
    EXPECT_TRUE(d.pressWhileArmed(5, 0));
    EXPECT_TRUE(r.captures.empty());
    // A busy slot under the load lock.
    d.setPreferences(true, GrooveDesk::Source::drums);
    r.busy = true;
    EXPECT_TRUE(d.pressWhileArmed(1, 0));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, Event::Kind::refusedLock);
    EXPECT_TRUE(r.captures.empty());
    // The engine refuses: reported, still armed, a new press retries.
    d.setPreferences(false, GrooveDesk::Source::drums);
    r.answer = std::optional<GrooveDesk::Refusal>(GrooveDesk::Refusal::noGrid);
    EXPECT_TRUE(d.pressWhileArmed(1, 0));
    d.waitForCaptures();
    EXPECT_EQ(r.events.back().kind, Event::Kind::refusedCapture);
    EXPECT_EQ(r.events.back().refusal, GrooveDesk::Refusal::noGrid);
    EXPECT_EQ(d.state().armedDeck, 1);
    // Without a groove engine every capture is refused.
    GrooveDesk alone;
    alone.toggleArm(1);
    EXPECT_TRUE(alone.pressWhileArmed(1, 0));
    alone.waitForCaptures();
    EXPECT_EQ(alone.state().armedDeck, 1);
}

// A long capture runs on the desk's worker: the press returns at once, and a second press while
// the first still runs captures after it, into its own slot.
TEST(GrooveDesk, CapturesRunOneAfterAnotherOffThePressingThread) {
    GrooveDesk d;
    std::mutex gate;
    std::vector<int> slots;
    std::vector<std::thread::id> threads;
    std::unique_lock hold(gate);
    d.setCapture(
        [&](const GrooveDesk::CaptureRequest& r) {
            std::lock_guard g(gate);  // held by the test until both presses are in
            slots.push_back(r.slot);
            threads.push_back(std::this_thread::get_id());
            return std::optional<std::optional<GrooveDesk::Refusal>>(std::optional<GrooveDesk::Refusal>());
        },
        nullptr);
    d.toggleArm(1);
    EXPECT_TRUE(d.pressWhileArmed(1, 2));
    EXPECT_TRUE(d.pressWhileArmed(2, 5));
    hold.unlock();
    d.waitForCaptures();
    EXPECT_EQ(slots, (std::vector<int>{2, 5}));
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

}  // namespace groove_desk_test
