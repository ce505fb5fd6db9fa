// The deck's groove player: the knob law, when a pressed loop comes in (at once on a late
// press, else on the next beat), one loop per deck or per position, what stops every loop,
// loads, locks and unloads, the deck's drum stem while a loop plays, and the engine's road:
// a loop loaded and pressed through commands sounds in the deck's channel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "audio/deck/deck_units.h"
#include "audio/engine/mix_engine.h"
#include "audio/sampler/groove_unit.h"
#include "engine_support.h"

namespace sorvane {
namespace groove_unit_test {
namespace {

constexpr double rate = 48000;

// A 4-beat loop at 120 BPM and 48 kHz holding one level throughout.
Ref<DrumLoop> level(float value, std::string title = "level") {
    return DrumLoop::build(std::move(title), std::nullopt, rate, std::vector<float>(96000, value),
                           std::vector<float>(96000, value), {0, 24000, 48000, 72000, 96000});
}

struct Player {
    GrooveUnit unit{rate};
    DeckStems stems{rate};
    GrooveDeckView view;
    explicit Player(double bpm = 120, double beat = 0) {
        view.valid = true;
        view.moving = true;
        view.loadSerial = 1;
        view.beat = beat;
        view.increment = bpm / 60 / rate;
    }
    void load(int slot, const Ref<DrumLoop>& loop, bool lock = false) {
        loop->retain();
        unit.apply(GrooveControl::load(slot, loop.get(), lock));
    }
    // Renders in blocks of 256 as the deck does, the deck's beat moving with its increment.
    std::vector<float> run(int frames) {
        std::vector<float> out;
        for (int done = 0; done < frames; done += 256) {
            const int n = std::min(256, frames - done);
            const bool on = unit.prepare(view, stems);
            for (int i = 0; i < n; ++i) out.push_back(on ? unit.next().left : 0.0f);
            view.beat += view.increment * n;
            unit.publish();
        }
        return out;
    }
    GrooveSlotState slot(int i) const { return unit.state().slotStates[size_t(i)]; }
};

int firstSound(const std::vector<float>& x) {
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0) return int(i);
    return -1;
}

TEST(GrooveUnit, KnobLaw) {
    EXPECT_NEAR(GrooveGain::linear(0.5f, 0.5f), 1.0f, 1e-6);
    EXPECT_NEAR(GrooveGain::db(1), 9, 1e-9);
    EXPECT_NEAR(GrooveGain::linear(1, 0.5f), 2.8183829f, 1e-5);
    EXPECT_NEAR(GrooveGain::db(0), -71, 1e-9);
    EXPECT_NEAR(GrooveGain::db(std::numeric_limits<float>::quiet_NaN()), 0, 1e-9);
    EXPECT_NEAR(GrooveGain::db(10.0f / 254), -48.5, 1e-4);  // a point of the curve
}

TEST(GrooveUnit, APressComesInOnTheBeatOrAtOnceWhenLate) {
    struct Case {
        double bpm, after;  // seconds after a beat
        bool late;
    };
    // Late within 0.15 s of the beat, at most half a beat.
    const std::vector<Case> cases = {{124, 0.05, true}, {124, 0.3, false}, {240, 0.11, true}, {240, 0.13, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        SCOPED_TRACE(c.after);
        Player p(c.bpm, 10 + c.after * c.bpm / 60);
        p.load(0, level(0.5f));
        p.unit.apply(GrooveControl::pressSlot(0));
        const auto out = p.run(48000);
        const double framesPerBeat = 60 / c.bpm * rate;
        const int expected = c.late ? 0 : int(std::ceil((1 - c.after * c.bpm / 60) * framesPerBeat - 0.5));
        EXPECT_NEAR(firstSound(out), expected, 1);
        if (c.late) {
            EXPECT_LT(out[0], 0.5f * 0.05f);  // fades in rather than clicking
        }
        EXPECT_TRUE(p.slot(0).playing);
    }
}

TEST(GrooveUnit, APressOnAStoppedDeckStartsFromTheLoopsStartWhenTheDeckDoes) {
    Player p(120, 5.37);
    p.view.moving = false;
    p.view.increment = 0;
    p.load(0, level(0.5f));
    p.unit.apply(GrooveControl::pressSlot(0));
    EXPECT_EQ(firstSound(p.run(1024)), -1);
    EXPECT_TRUE(p.slot(0).waiting);
    p.view.moving = true;
    p.view.increment = 120.0 / 60 / rate;
    const auto out = p.run(256);
    EXPECT_EQ(firstSound(out), 0);
    EXPECT_NEAR(p.slot(0).phase, 255 * p.view.increment, 1e-9);
}

TEST(GrooveUnit, OneLoopPerDeckOrOnePerPosition) {
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        Player p;
        p.unit.apply(GrooveControl::mode(multi));
        for (int s : {0, 2, 6}) p.load(s, level(0.25f));
        p.unit.apply(GrooveControl::pressSlot(0));
        p.unit.apply(GrooveControl::pressSlot(6));
        p.run(24000 + 512);
        EXPECT_TRUE(p.slot(0).playing);  // the first to start takes the deck in single mode
        EXPECT_EQ(p.slot(6).playing, multi);
        p.unit.apply(GrooveControl::pressSlot(2));
        p.run(24000);
        EXPECT_TRUE(p.slot(2).playing);
        EXPECT_EQ(p.slot(0).playing, multi);  // multi: a different position keeps playing
        EXPECT_FALSE(p.slot(6).playing);      // the same position in the other bank stops
    }
}

TEST(GrooveUnit, WhatStopsEveryLoop) {
    struct Case {
        const char* what;
        bool slip;
        void (*change)(Player&);
        bool stops;
    };
    const std::vector<Case> cases = {
        {"deck stops", false, [](Player& p) { p.view.moving = false; }, true},
        {"reverse", false, [](Player& p) { p.view.reverse = true; }, true},
        {"a loop starts", false, [](Player& p) { p.view.loopActive = true; }, true},
        {"a search", false, [](Player& p) { p.unit.searched = true; }, true},
        {"grid gone", false, [](Player& p) { p.view.valid = false; p.view.beat = NAN; }, true},
        {"slip: reverse", true, [](Player& p) { p.view.reverse = true; }, false},
        {"slip: a loop starts", true, [](Player& p) { p.view.loopActive = true; }, false},
        {"slip: a search", true, [](Player& p) { p.unit.searched = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player p;
        p.view.slip = c.slip;
        p.load(1, level(0.5f));
        p.unit.apply(GrooveControl::pressSlot(1));
        p.run(1024);
        ASSERT_TRUE(p.slot(1).playing);
        c.change(p);
        p.run(512);
        EXPECT_EQ(!p.slot(1).on(), c.stops);
        EXPECT_EQ(p.slot(1).loopID != 0, true);  // stopping keeps the loop
    }
}

TEST(GrooveUnit, AJumpByWholeBeatsKeepsThePhaseAndANewTrackCutsAtOnce) {
    Player p;
    p.load(0, level(0.5f));
    p.unit.apply(GrooveControl::pressSlot(0));
    p.run(24000 + 1000);
    const double before = p.slot(0).phase;
    p.view.beat += 4;
    p.run(256);
    EXPECT_NEAR(p.slot(0).phase, std::fmod(before + 256 * p.view.increment, 4.0), 1e-6);

    p.view.loadSerial = 2;
    const auto out = p.run(256);
    EXPECT_EQ(firstSound(out), -1);
    EXPECT_FALSE(p.slot(0).on());
    EXPECT_NE(p.slot(0).loopID, 0u);
}

TEST(GrooveUnit, ControlsOutOfRangeChangeNothing) {
    Player p;
    p.load(0, level(0.5f));
    p.run(256);
    const GrooveState before = p.unit.state();
    p.unit.apply(GrooveControl::bank(2));
    p.unit.apply(GrooveControl::press(4));
    p.unit.apply(GrooveControl::slotGain(8, 0.5f));
    p.unit.apply(GrooveControl::slotGain(0, std::numeric_limits<float>::infinity()));
    p.unit.apply(GrooveControl::pressSlot(3));  // empty
    p.run(256);
    EXPECT_EQ(p.unit.state(), before);
    EXPECT_EQ(GrooveState().visible(4), std::nullopt);
    EXPECT_EQ(GrooveState().visible(0)->gain, 0.5f);
}

TEST(GrooveUnit, LockedLoadsUnloadsAndTheRetiredLoops) {
    Player p;
    auto first = level(0.5f), second = level(0.5f), third = level(0.5f);
    p.load(0, first);
    p.unit.apply(GrooveControl::pressSlot(0));
    p.run(512);
    p.load(0, second, true);  // refused: the slot plays
    p.run(256);
    EXPECT_EQ(p.slot(0).loopID, first->id());
    p.unit.collect();
    EXPECT_EQ(second->retainCount(), 1);  // handed back and released on the main side

    p.unit.apply(GrooveControl::stop(0));
    p.run(256);
    EXPECT_FALSE(p.slot(0).on());
    p.load(0, third, true);  // idle and loaded: replaced
    p.run(256);
    EXPECT_EQ(p.slot(0).loopID, third->id());
    p.unit.collect();
    EXPECT_EQ(first->retainCount(), 1);

    // Unloading a playing slot fades it out before the slot empties.
    p.unit.apply(GrooveControl::pressSlot(0));
    p.run(24000);
    ASSERT_TRUE(p.slot(0).playing);
    p.unit.apply(GrooveControl::unload(0, false));
    const auto out = p.run(256);
    EXPECT_GT(std::fabs(out[10]), 0.0f);
    EXPECT_EQ(out[100], 0.0f);
    EXPECT_EQ(p.slot(0).loopID, 0u);
    p.unit.collect();
    EXPECT_EQ(third->retainCount(), 1);
}

TEST(GrooveUnit, ALoopTakesTheDrumStemsPlaceInSingleMode) {
    Player p;
    p.load(0, level(0.5f));
    p.unit.apply(GrooveControl::pressSlot(0));
    p.run(256);
    EXPECT_EQ(p.stems.onMask & 8, 0);
    EXPECT_TRUE(p.unit.state().drumsManaged);
    p.unit.apply(GrooveControl::stop(0));
    p.run(512);
    EXPECT_EQ(p.stems.onMask & 8, 8);
    EXPECT_FALSE(p.unit.state().drumsManaged);

    // Switched on by the user while a loop plays: left alone until every loop has stopped.
    p.unit.apply(GrooveControl::pressSlot(0));
    p.run(256);
    p.stems.apply(DeckStems::Control::setOn, 3, true, 0);
    p.run(256);
    EXPECT_EQ(p.stems.onMask & 8, 8);
    EXPECT_FALSE(p.unit.state().drumsManaged);

    Player multi;
    multi.unit.apply(GrooveControl::mode(true));
    multi.load(0, level(0.5f));
    multi.unit.apply(GrooveControl::pressSlot(0));
    multi.run(256);
    EXPECT_EQ(multi.stems.onMask & 8, 8);
}

TEST(GrooveUnit, ThroughTheEngineALoadedLoopSoundsInTheDecksChannel) {
    MixEngine engine(rate, 4);
    std::vector<float> l(256), r(256);
    float* ch[2] = {l.data(), r.data()};
    auto render = [&](int frames) {
        float peak = 0;
        for (int done = 0; done < frames; done += 256) {
            engine.render(256, ch, 2, nullptr);
            for (float v : l) peak = std::max(peak, std::fabs(v));
        }
        engine.collectGarbage();
        return peak;
    };
    std::vector<float> silence(size_t(rate * 20));
    ASSERT_TRUE(engine.load(TrackBuffer::copy("quiet", "quiet.wav", rate, silence.data(), silence.data(),
                                              int64_t(silence.size())), 1));
    engine.send(EngineCommand::setGrid(1, 120, 0, 0));
    render(512);
    auto loop = level(0.25f);
    ASSERT_TRUE(engine.loadDrumLoop(loop, 1, 0, false));
    render(256);
    EXPECT_EQ(engine.grooveState(1).slotStates[0].loopID, loop->id());
    EXPECT_EQ(engine.grooveState(0), GrooveState());
    EXPECT_EQ(engine.grooveState(5), GrooveState());

    engine.send(EngineCommand::deckOnly(CommandKind::playPause, 1));
    ASSERT_TRUE(engine.sendGroove(1, GrooveControl::pressSlot(0)));
    EXPECT_GT(render(24000 * 2), 0.05f);
    EXPECT_TRUE(engine.grooveState(1).slotStates[0].playing);
    engine.sendGroove(1, GrooveControl::stop(0));
    render(1024);
    EXPECT_EQ(render(1024), 0.0f);

    // Loads beyond what the unit could hand back are refused until the engine has caught up,
    // and every loop the render side retired is released here.
    int sent = 0;
    for (int i = 0; i < 80; ++i) sent += engine.loadDrumLoop(level(0.1f), 1, 1, false) ? 1 : 0;
    EXPECT_LT(sent, 80);
    EXPECT_GT(sent, 0);
    render(256);
    render(256);
    EXPECT_TRUE(engine.loadDrumLoop(level(0.1f), 1, 1, false));
    render(256);
    EXPECT_EQ(loop->retainCount(), 2);  // ours and slot 0's
}

}  // namespace
}  // namespace groove_unit_test
}  // namespace sorvane
