// The router end to end: a profile and a scripted MIDI stream give exact engine commands, light
// messages and application actions; the value rules of the message kinds, pads, lights and the
// functions performed by name, with known answers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "control/desks/grid_edit_desk.h"
#include "control/router/control_router.h"
#include "platform/json.h"

namespace sorvane {
namespace control_router_routes_test {
namespace {

using Bytes = std::vector<uint8_t>;
using Kind = ControlRouter::AppAction::Kind;

ControllerProfile fixture() {
    auto p = ControllerProfile::fromJson(parseJson(R"({
      "source": "test", "name": "KDC-FLX4", "match": ["KDC-FLX4"],
      "inputs": [
        {"kind": "button", "control": "PlayPause", "deck": 1, "status": 144, "data1": 11},
        {"kind": "button", "control": "Cue", "deck": 1, "status": 144, "data1": 12},
        {"kind": "button", "control": "Sync", "deck": 1, "status": 144, "data1": 88},
        {"kind": "button", "control": "Shift", "status": 146, "data1": 63},
        {"kind": "jogTouch", "control": "JogTouch", "deck": 1, "status": 176, "data1": 54},
        {"kind": "jogRotate", "control": "JogScratch", "deck": 1, "status": 176, "data1": 34},
        {"kind": "pad", "control": "PAD1", "action": "PAD1_HotCue", "deck": 1, "status": 151, "data1": 0},
        {"kind": "pad", "control": "PAD1S", "action": "PAD1_HotCue+Shift", "deck": 1, "status": 151, "data1": 8},
        {"kind": "pad", "control": "PAD4L", "action": "PAD4_BeatLoop", "deck": 1, "status": 151, "data1": 99},
        {"kind": "button", "control": "LoopHalf", "action": "LoopHalf", "deck": 1, "status": 144, "data1": 20},
        {"kind": "button", "control": "Auto", "action": "AutoLoop", "deck": 1, "status": 144, "data1": 21},
        {"kind": "button", "control": "Loop1_8", "action": "BeatLoop1_8", "deck": 1, "status": 144, "data1": 22},
        {"kind": "button", "control": "Mystery", "deck": 1, "status": 144, "data1": 23},
        {"kind": "knob7", "control": "ChannelFader", "deck": 1, "status": 176, "data1": 19},
        {"kind": "hiRes", "control": "TempoSlider", "deck": 1, "status": 176, "data1": 0},
        {"kind": "rotary", "control": "Browse", "action": "Browse", "status": 182, "data1": 64},
        {"kind": "button", "control": "Load", "deck": 1, "status": 150, "data1": 70}
      ],
      "outputs": [
        {"kind": "indicator", "control": "PlayPause", "deck": 1, "status": 144, "data1": 11},
        {"kind": "indicator", "control": "Cue", "deck": 1, "status": 144, "data1": 12},
        {"kind": "indicator", "control": "PAD1", "action": "PAD1_HotCue", "deck": 1, "status": 151, "data1": 0},
        {"kind": "indicator", "control": "Sync", "deck": 1, "status": 144, "data1": 88, "options": {"Light": "Held"}},
        {"kind": "indicator", "control": "ChannelLevel", "deck": 1, "status": 176, "data1": 2},
        {"kind": "indicator", "control": "Sync2", "deck": 1, "status": 144, "data1": 89, "options": {"LightOf": "Sync"}}
      ]
    })").value());
    EXPECT_TRUE(p.ok());
    return p.value();
}

// An engine command as a line of text, so a stream compares as one list.
std::string line(const EngineCommand& c) {
    std::ostringstream o;
    o << commandName(c.kind) << " " << c.deck();
    switch (c.kind) {
    case CommandKind::cue:
    case CommandKind::jogTouch: o << (c.p.deckBool.on ? " on" : " off"); break;
    case CommandKind::hotCue: o << " " << c.p.deckSlot.slot << (c.p.deckSlot.flag ? " down" : " up"); break;
    case CommandKind::deleteHotCue:
    case CommandKind::jogScratch:
    case CommandKind::keyShift: o << " " << c.p.deckInt.value; break;
    case CommandKind::beatLoop:
    case CommandKind::beatJump: o << " " << c.p.deckDouble.value; break;
    case CommandKind::fader:
    case CommandKind::gain:
    case CommandKind::tempo: o << " " << c.p.deckFloat.value; break;
    default: break;
    }
    return o.str();
}

struct Rig {
    std::vector<EngineCommand> sent;
    std::vector<ControlRouter::AppAction> actions;
    std::map<int, DeckSnapshot> decks;
    double clock = 0;
    ControlRouter router;
    explicit Rig(ControllerProfile p = fixture())
        : router(std::move(p),
                 RouterEngine{[this](const EngineCommand& c) {
                                  sent.push_back(c);
                                  return true;
                              },
                              [this](int d) { return decks[d]; }},
                 [this](ControlRouter::AppAction a) { actions.push_back(std::move(a)); }) {
        router.setClock([this] { return clock; });
    }
    void in(const Bytes& b) { router.handle(*MIDIEvent::make("KDC-FLX4", b)); }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& c : sent) out.push_back(line(c));
        sent.clear();
        return out;
    }
};

ControlBinding bound(const char* control, ControlKind kind, uint8_t status, uint8_t data1, int deck = 1) {
    ControlBinding b;
    b.control = control;
    b.kind = kind;
    b.status = status;
    b.data1 = data1;
    b.deck = deck;
    return b;
}

}  // namespace

TEST(ControlRouterRoutes, AScriptedStreamGivesTheExactCommandsLightsAndActions) {
    Rig r;
    r.decks[1].loaded = true;
    r.decks[1].duration = 200;
    r.decks[1].prePeak = 0.5f;
    // The first pass sends every light that has a value, lights that are off included.
    EXPECT_EQ(r.router.feedback(true), (std::vector<Bytes>{{0x90, 11, 127}, {0x90, 12, 127}, {0x97, 0, 0},
                                                           {0x90, 88, 0}, {0xB0, 2, 111}, {0x90, 89, 0}}));
    EXPECT_TRUE(r.router.feedback(true).empty());

    for (const Bytes& m : std::vector<Bytes>{
             {0x90, 11, 127}, {0x80, 11, 64},  // play; a note-off with a velocity is still a release
             {0x90, 12, 127}, {0x90, 12, 0},   // cue down, and velocity 0 releases it
             {0x97, 0, 127},  {0x87, 0, 0},    // hot cue 1 set
             {0x92, 63, 127}, {0x97, 8, 127}, {0x97, 8, 0}, {0x92, 63, 0},  // its shifted pad deletes it
             {0x97, 99, 127},                  // beat loop pad 4: an eighth of a beat
             {0x90, 22, 127},                  // the fixed 1/8 loop
             {0xB0, 54, 127}, {0xB0, 34, 0x43}, {0xB0, 34, 0x40}, {0xB0, 34, 0x3E}, {0xB0, 54, 0},  // a jog touch
             {0xB0, 19, 64},                   // fader at the centre
             {0xB0, 0, 96},                    // tempo high half: silent
             {0xB0, 32, 0},                    // low half completes it
             {0xB6, 64, 127},                  // browse one up
             {0x96, 70, 127},                  // load deck 1
             {0x90, 23, 127}, {0x90, 23, 127}, // an unhandled button, reported once
             {0x95, 1, 1}, {0x95, 1, 1},       // an unknown address, reported once
         })
        r.in(m);
    EXPECT_EQ(r.lines(), (std::vector<std::string>{
                             "playPause 1", "cue 1 on", "cue 1 off", "hotCue 1 0 down", "hotCue 1 0 up",
                             "deleteHotCue 1 0", "beatLoop 1 0.125", "beatLoop 1 0.125", "jogTouch 1 on",
                             "jogScratch 1 3", "jogScratch 1 0", "jogScratch 1 -2", "jogTouch 1 off",
                             "fader 1 0.500031", "tempo 1 0.500092"}));
    ASSERT_EQ(r.actions.size(), 5u);
    EXPECT_EQ(r.actions[0].kind, Kind::jogTouchEnded);
    EXPECT_EQ(r.actions[0].steps, 1);  // raw ticks turned while touched
    EXPECT_EQ(r.actions[1].kind, Kind::browse);
    EXPECT_EQ(r.actions[1].steps, -1);  // rotary 127 is one step back
    EXPECT_EQ(r.actions[2].kind, Kind::load);
    EXPECT_EQ(r.actions[2].deck, 1);
    EXPECT_EQ(r.actions[3].kind, Kind::unhandled);
    EXPECT_EQ(r.actions[3].name, "Mystery");
    EXPECT_EQ(r.actions[4].kind, Kind::unknownMessage);
    EXPECT_EQ(r.actions[4].bytes, (Bytes{0x95, 1, 1}));
    const auto activity = r.router.takeActivity();
    EXPECT_EQ(activity.messages, 26);
    EXPECT_EQ(activity.unknown, 2);
    EXPECT_EQ(activity.last, "Mystery deck 1");
    EXPECT_EQ(r.router.takeUsage()["PlayPause"], 1);  // the release is not a use

    // The deck plays with its hot cue; the sync button was pressed and released between passes:
    // its held light shows for exactly one pass, and its follower copies it.
    r.decks[1].playing = true;
    r.decks[1].hotCueMask = 1;
    r.in({0x90, 88, 127});
    r.in({0x90, 88, 0});
    EXPECT_EQ(r.router.feedback(true),
              (std::vector<Bytes>{{0x97, 0, 127}, {0x90, 88, 127}, {0x90, 89, 127}}));
    EXPECT_EQ(r.router.feedback(true), (std::vector<Bytes>{{0x90, 88, 0}, {0x90, 89, 0}}));
    EXPECT_EQ(r.lines(), std::vector<std::string>{"toggleSync 1"});
}

TEST(ControlRouterRoutes, MessageKindsReadTheirValuesByTheirRules) {
    // The 7-bit knob on the 14-bit scale.
    for (auto [in, wide] : std::vector<std::pair<int, int>>{{0, 0}, {63, 8064}, {64, 8192}, {65, 8322}, {127, 16383}})
        EXPECT_EQ(ControlRouter::knob7Wide(in), wide) << in;

    ControllerProfile p;
    p.inputs = {bound("ChannelFader", ControlKind::hiRes, 0xB0, 0x13),
                bound("ChannelFader", ControlKind::rotaryAsKnob, 0xB1, 0x14, 2),
                bound("Gain", ControlKind::rotaryAsKnob, 0xB2, 0x14, 3)};
    p.inputs[1].setOption("Value", "0");   // no range: reads as 127 steps
    p.inputs[2].setOption("Value", "-5");
    Rig r(p);
    r.in({0xB0, 0x13, 100});  // high half alone: nothing
    EXPECT_TRUE(r.sent.empty());
    r.in({0xB0, 0x33, 5});    // (100 << 7 | 5) / 16383
    r.in({0xB0, 0x33, 9});    // a second low half keeps the high half
    r.in({0xB1, 0x14, 1});    // from 63 one step up: 64 / 127
    r.in({0xB2, 0x14, 127});  // one step down: 62 / 127
    EXPECT_EQ(r.lines(), (std::vector<std::string>{"fader 1 0.781603", "fader 1 0.781847", "fader 2 0.503937",
                                                   "gain 3 0.488189"}));
    EXPECT_FLOAT_EQ(*r.router.controlValue("Gain", 3), 62.0f / 127);
}

TEST(ControlRouterRoutes, PadsAndDeckFunctionsByName) {
    Rig r(ControllerProfile{});
    struct Case {
        const char* function;
        std::optional<int> deck;
        std::vector<std::string> want;
    } cases[] = {
        {"PAD4_BeatLoop", 1, {"beatLoop 1 0.125"}},
        {"PAD17_BeatLoop", 1, {}},                   // out of the table: handled, nothing sent
        {"PAD2_KeyShift", 2, {"keyShift 2 5"}},      // left page
        {"Parameter1Right_KeyShift", 2, {}},
        {"PAD2_KeyShift", 2, {"keyShift 2 -3"}},     // right page
        {"PAD3_HotCue", std::nullopt, {}},           // a hot-cue pad without a deck sends nothing
        {"PAD5_HotCue+Shift", 1, {"deleteHotCue 1 4"}},
        {"4BeatLoop", 1, {"beatLoop 1 4"}},
        {"BeatLoopinf", 1, {}},                      // not a loop length: unhandled
        {"BeatLoopnan", 1, {}},
        {"BeatLoop0x10", 1, {}},
        {"BeatLoop0.5", 1, {"beatLoop 1 0.5"}},
        {"PlayPause", 2, {"playPause 2"}},
    };
    for (const auto& c : cases) {
        r.router.perform(c.function, c.deck, true);
        r.router.perform(c.function, c.deck, false);
        EXPECT_EQ(r.lines(), c.want) << c.function;
    }
    for (const char* name : {"BeatLoopinf", "BeatLoopnan", "BeatLoop0x10"})
        EXPECT_FALSE(ControlRouter::fixedBeatLoop(name)) << name;
    EXPECT_EQ(ControlRouter::fixedBeatLoop("BeatLoop1_8"), 0.125);
    EXPECT_TRUE(r.router.takeUsage().empty());  // functions by name count no use

    // LoopHalf without a loop halves the next automatic loop: AutoLoop then sets 2 beats.
    r.router.perform("LoopHalf", 1, true);
    r.router.perform("AutoLoop", 1, true);
    EXPECT_EQ(r.lines(), std::vector<std::string>{"beatLoop 1 2"});

    // Values by name: no number is ignored, others are kept within 0 to 1.
    r.router.performValue("ChannelFader", 1, NAN);
    r.router.performValue("ChannelFader", 1, 1.5f);
    EXPECT_EQ(r.lines(), std::vector<std::string>{"fader 1 1"});
    // A deck outside 1 to 4 makes a binding without one.
    r.router.performTicks("JogScratch", 7, 3);
    EXPECT_TRUE(r.lines().empty());

    // The memory cue call lock holds a playing deck.
    r.decks[1].loaded = r.decks[1].playing = true;
    r.router.perform("Parameter1Right_HotCue", 1, true);
    r.decks[1].playing = false;
    r.router.perform("Parameter1Right_HotCue", 1, true);
    EXPECT_EQ(r.lines(), std::vector<std::string>{"callMemoryCue 1"});
}

TEST(ControlRouterRoutes, ShiftBitsAndPadModes) {
    Rig r;
    r.in({0x92, 63, 127});  // a deck-less SHIFT on the third channel: bit 3
    EXPECT_TRUE(r.router.shiftHeld());
    EXPECT_TRUE(r.router.shiftHeld(3));
    EXPECT_FALSE(r.router.shiftHeld(1));
    r.router.releaseShift();
    EXPECT_FALSE(r.router.shiftHeld());
    for (const char* mode : {"User1", "User8", "Slicer", "KeyShift"}) {
        r.router.setPadMode(mode, 1);
        EXPECT_EQ(r.router.padMode(1), mode);
    }
    r.router.setPadMode("User9", 1);
    EXPECT_EQ(r.router.padMode(1), "KeyShift");
    EXPECT_EQ(r.router.pageState(1), "0,5,0,0,0,4,true");
}

TEST(ControlRouterRoutes, LightRulesWithKnownAnswers) {
    EXPECT_EQ(ControlRouter::levelMeter(0.5f), 111);
    EXPECT_EQ(ControlRouter::levelMeter(2.0f), 127);
    EXPECT_EQ(ControlRouter::levelMeter(NAN), 0);
    // A 450 ms blink: nine 50 ms steps, lit for the first four.
    int litSteps = 0;
    for (int step = 0; step < 9; ++step) litSteps += ControlRouter::blinkLit(450, step * 0.05 + 0.001);
    EXPECT_EQ(litSteps, 4);
    EXPECT_FALSE(ControlRouter::blinkLit(450, 4 * 0.05 + 0.001));
    ControlBinding b;
    for (auto [text, period] : std::vector<std::pair<const char*, int>>{{"450", 450}, {"x", 600}, {"0", 600}, {"-300", 600}}) {
        b.setOption("Blink", text);
        EXPECT_EQ(ControlRouter::blinkPeriodMs(b, 600), period) << text;
    }
    // A paused, loaded deck: play blinks at 1 Hz and cue at 2 Hz; at the end cue goes dark.
    DeckSnapshot s;
    s.loaded = true;
    EXPECT_EQ(ControlRouter::playCueLights(s, 0.0), std::make_pair(uint8_t(127), uint8_t(127)));
    EXPECT_EQ(ControlRouter::playCueLights(s, 0.3), std::make_pair(uint8_t(127), uint8_t(0)));
    EXPECT_EQ(ControlRouter::playCueLights(s, 0.6), std::make_pair(uint8_t(0), uint8_t(127)));
    s.atEnd = true;
    EXPECT_EQ(ControlRouter::playCueLights(s, 0.0).second, 0);
}

TEST(ControlRouterRoutes, ALightThatCouldNotBeSentIsSentAgain) {
    Rig r;
    auto first = r.router.feedback(true);
    ASSERT_FALSE(first.empty());
    r.router.lightNotSent(first[0]);
    EXPECT_EQ(r.router.feedback(true), std::vector<Bytes>{first[0]});
    EXPECT_TRUE(r.router.feedback(true).empty());
}

TEST(ControlRouterRoutes, TapTempoFromTheControllerCountsOnTheRoutersClock) {
    Rig r;
    DeskEngine e;
    e.snapshot = [&r](int d) { return r.decks[d]; };
    e.send = [](const EngineCommand&) { return true; };
    e.setBeatMap = [](const Ref<BeatMap>&, int) { return true; };
    auto desk = std::make_shared<GridEditDesk>(e);
    r.router.setGridDesk(desk);
    DeckSnapshot& s = r.decks[1];
    s.loaded = s.playing = true;
    s.duration = 300;
    s.rate = 1;
    s.gridBPM = 100;
    auto tap = [&](double at) {
        r.clock = at;
        s.position = 10 + at;
        r.router.perform("TapBpm", 1, true);
    };
    tap(0);
    tap(0.5);
    tap(1.0);
    ASSERT_FALSE(r.actions.empty());
    ASSERT_EQ(r.actions.back().kind, Kind::gridEdit);
    EXPECT_NEAR(r.actions.back().gridOutcome->edit->after.bpm, 120, 1e-9);
    // After a 2.5 s gap the run starts again: that tap alone makes no grid.
    const size_t before = r.actions.size();
    tap(3.5);
    EXPECT_EQ(r.actions.size(), before);
}

}  // namespace control_router_routes_test
}  // namespace sorvane
