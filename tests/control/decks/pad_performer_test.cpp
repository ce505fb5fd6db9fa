// The pad performer against a recording engine: each mode's pads and the sampler buttons give
// the commands and requests they should, the held BPM button and tap tempo keep their pace, and
// the keyboard keys hold and let go of the chosen cue as a player's fingers would.
#include <gtest/gtest.h>

#include <vector>

#include "audio/deck/deck_perf.h"
#include "audio/sampler/performance_unit.h"
#include "control/decks/pad_performer.h"

namespace sorvane {
namespace pad_performer_test {
namespace {

using SK = SamplerControlKind;
using Req = PadPerformer::Request;

struct Rig {
    std::vector<EngineCommand> sent;
    std::vector<Req> requests;
    std::vector<std::string> appFunctions;
    DeckSnapshot deck;
    SamplerState sampler;
    std::array<SamplerSlotInfo, 64> slots{};
    DeckPerformanceState perf;
    double now = 100;
    bool scratchAccepted = true;
    PadPerformer p{PadEngine{}};

    Rig() {
        deck.loaded = true;
        PadEngine e;
        e.send = [this](const EngineCommand& c) {
            sent.push_back(c);
            return true;
        };
        e.snapshot = [this](int) { return deck; };
        e.samplerState = [this] { return sampler; };
        e.samplerSlot = [this](int s) { return s >= 0 && s < 64 ? slots[size_t(s)] : SamplerSlotInfo{}; };
        e.performanceState = [this](int) { return perf; };
        e.sampleScratch = [this](int, int) { return scratchAccepted; };
        e.now = [this] { return now; };
        p.setEngine(std::move(e));
        p.setRequestHandler([this](const Req& r) { requests.push_back(r); });
        p.setAppFunctionHandler([this](const std::string& n, int, bool down) { appFunctions.push_back(n + (down ? "+" : "-")); });
    }
    std::vector<EngineCommand> take() { return std::exchange(sent, {}); }
    void press(const std::string& name, int d = 1) {
        p.handle(name, d, true);
        p.handle(name, d, false);
    }
};

bool isSampler(const EngineCommand& c, SK k) { return c.kind == CommandKind::sampler && c.p.nested.sub == uint8_t(k); }
bool isPerf(const EngineCommand& c, DeckPerfKind k) { return c.kind == CommandKind::perf && c.p.nested.sub == uint8_t(k); }

TEST(PadPerformer, NamesAndSlots) {
    struct Case {
        const char* name;
        bool handled;
    };
    const Case cases[] = {{"PAD1_Sampler", true},        {"PAD16_Sampler+Shift", true}, {"PAD17_Sampler", false},
                          {"PAD0_Sampler", false},       {"PADx_Sampler", false},       {"PAD_Sampler", false},
                          {"PAD3_Slicer+Shift", true},   {"PAD2_Bank", true},           {"SamplerCue", true},
                          {"Parameter2Left_SequenceCall", true}, {"PlayPause", false}};
    Rig r;
    for (const Case& c : cases) EXPECT_EQ(r.p.handle(c.name, 1, true), c.handled) << c.name;

    struct Slot {
        int deck, pad, bank, slot;
    };
    for (const Slot s : {Slot{2, 1, 2, 40}, Slot{1, 9, 0, 8}, Slot{2, 9, 0, 8}, Slot{1, 1, 0, 0}, Slot{4, 8, 3, 63}}) {
        r.sampler.bank = s.bank;
        EXPECT_EQ(r.p.samplerSlot(s.pad, s.deck), s.slot) << s.deck << " " << s.pad;
    }
    EXPECT_FALSE(r.p.samplerSlot(17, 1));
}

TEST(PadPerformer, SamplerPadsPlayLoadAndCapture) {
    Rig r;
    r.slots[3].loaded = true;
    r.press("PAD4_Sampler");
    auto c = r.take();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(isSampler(c[0], SK::play));
    EXPECT_EQ(c[0].p.nested.i1, 3);
    EXPECT_TRUE(isSampler(c[1], SK::release));

    // A loaded, stopped slot stays under the load lock; without it the press asks for a load.
    r.press("PAD4_Sampler+Shift");
    EXPECT_TRUE(r.take().empty());
    EXPECT_TRUE(r.requests.empty());
    r.p.setSamplerLoadLock(false);
    r.press("PAD4_Sampler+Shift");
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0], (Req{Req::Kind::loadSampler, 0, 3}));

    // An empty slot's pad captures the deck's loop into it, unless that is switched off.
    r.requests.clear();
    r.press("PAD5_Sampler", 2);
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0], (Req{Req::Kind::loopCaptureIntoSlot, 2, 12}));
    r.p.setLoopCaptureIfEmptySlot(false);
    r.press("PAD5_Sampler", 2);
    EXPECT_EQ(r.requests.size(), 1u);

    // Bank steps stop at the ends.
    r.sampler.bank = 3;
    r.press("Parameter1Right_Sampler");
    EXPECT_TRUE(r.take().empty());
    r.press("Parameter1Left_Sampler");
    c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(isSampler(c[0], SK::bank));
    EXPECT_EQ(c[0].p.nested.i0, 2);
}

TEST(PadPerformer, AHeldParameterButtonTurnsPadsIntoMutesWhileASequencePlays) {
    Rig r;
    r.slots[0].loaded = true;
    r.sampler.seqPlaying = true;
    r.p.handle("Parameter1Left_Sampler", 1, true);
    r.press("PAD1_Sampler");
    auto c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(isSampler(c[0], SK::slotMute));
    EXPECT_TRUE(c[0].p.nested.flag);
    r.p.handle("Parameter1Left_Sampler", 1, false);
    r.press("PAD1_Sampler");
    c = r.take();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(isSampler(c[0], SK::play));

    r.p.handle("Parameter1Right_Sampler", 1, true);
    r.press("PAD3_Sampler");
    c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(isSampler(c[0], SK::seqErase));
    EXPECT_EQ(c[0].p.nested.i1, 2);
}

TEST(PadPerformer, HeldBpmButtonRepeatsAtItsPace) {
    Rig r;
    r.sampler.bpm = 120;
    r.p.handle("SamplerBpmUp", 1, true);
    auto c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].p.nested.d0, 120.01, 1e-9);
    r.p.tickHeld(r.now + 0.4);
    EXPECT_TRUE(r.take().empty());
    r.p.tickHeld(r.now + 0.5);
    c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].p.nested.d0, 120.02, 1e-9);

    // Ten seconds late: 64 steps at once, the next one a tenth of a second on.
    const double late = r.now + 10.5;
    r.p.tickHeld(late);
    const auto repeat = r.p.bpmRepeat();
    ASSERT_TRUE(repeat);
    EXPECT_NEAR(repeat->next, late + 0.1, 1e-9);
    // From 120.02: 8 fine steps to 120.10, 10 more to the next tenth 120.20, 19 tenths to
    // 122.10, 9 tenths to the whole 123.00, then 18 steps of 0.2.
    EXPECT_NEAR(repeat->value, 126.6, 1e-6);
    EXPECT_EQ(r.take().size(), 1u);

    // The release of the other direction leaves the repeat; its own ends it.
    r.p.handle("SamplerBpmDown", 1, false);
    EXPECT_TRUE(r.p.bpmRepeat());
    r.p.handle("SamplerBpmUp", 1, false);
    EXPECT_FALSE(r.p.bpmRepeat());

    // A sampler following another tempo cannot be edited.
    r.sampler.bpmSync = true;
    r.p.handle("SamplerBpmUp", 1, true);
    EXPECT_TRUE(r.take().empty());
}

TEST(PadPerformer, BpmRepeatPhasesGiveKnownValues) {
    Rig r;
    r.sampler.bpm = 120;
    r.p.handle("SamplerBpmUp", 1, true);
    r.take();
    double t = r.now + 0.5;
    std::vector<double> values;
    for (int i = 0; i < 40; ++i, t += 0.1) {
        r.p.tickHeld(t);
        const auto c = r.take();
        ASSERT_EQ(c.size(), 1u);
        values.push_back(c[0].p.nested.d0);
    }
    struct Known {
        size_t tick;
        double bpm;
    };
    // Ten hundredths with the press, hundredths on to the next tenth, tenths to the next whole.
    for (const Known k : {Known{0, 120.02}, Known{8, 120.10}, Known{9, 120.11}, Known{18, 120.20}, Known{19, 120.30},
                          Known{37, 122.10}, Known{38, 122.20}, Known{39, 122.30}})
        EXPECT_NEAR(values[k.tick], k.bpm, 1e-9) << k.tick;
}

TEST(PadPerformer, TapTempo) {
    Rig r;
    for (int i = 0; i < 3; ++i) {
        r.press("SamplerTapBpm");
        r.now += 0.5;
    }
    EXPECT_TRUE(r.take().empty());
    r.press("SamplerTapBpm");
    auto c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].p.nested.d0, 120, 1e-9);
    r.now += 2.5;  // a pause starts a new series
    r.press("SamplerTapBpm");
    EXPECT_TRUE(r.take().empty());
}

TEST(PadPerformer, SlicerCensorAndSequencePads) {
    Rig r;
    r.p.handle("PAD3_Slicer", 1, true);
    r.p.handle("PAD3_Slicer", 1, false);
    r.p.handle("PAD9_Slicer", 1, true);
    r.p.handle("PAD3_Slicer+Shift", 1, true);
    r.p.handle("PAD6_SlicerLoop+Shift", 1, true);
    auto c = r.take();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_TRUE(isPerf(c[0], DeckPerfKind::slicerPad));
    EXPECT_EQ(c[0].p.nested.i0, 2);
    EXPECT_TRUE(c[0].p.nested.flag);
    EXPECT_FALSE(c[1].p.nested.flag);
    EXPECT_TRUE(isPerf(c[2], DeckPerfKind::slicerShift));
    EXPECT_EQ(c[2].p.nested.i0, 1);

    struct CensorCase {
        int pad;
        DeckPerfKind kind;
        int i0;
    };
    for (const CensorCase cc : {CensorCase{1, DeckPerfKind::censorEffect, 0}, CensorCase{4, DeckPerfKind::censorEffect, 3},
                                CensorCase{5, DeckPerfKind::censorIn, 0}, CensorCase{6, DeckPerfKind::censorOut, 0},
                                CensorCase{7, DeckPerfKind::censorClear, 0}}) {
        r.press("PAD" + std::to_string(cc.pad) + "_ActiveCensor");
        c = r.take();
        ASSERT_EQ(c.size(), 1u) << cc.pad;
        EXPECT_TRUE(isPerf(c[0], cc.kind)) << cc.pad;
        EXPECT_EQ(c[0].p.nested.i0, cc.i0);
    }
    r.perf.censorOn = true;
    r.press("PAD8_ActiveCensor");
    c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(isPerf(c[0], DeckPerfKind::censorOn));
    EXPECT_FALSE(c[0].p.nested.flag);  // toggles off

    r.press("PAD2_SequenceCall");
    r.press("PAD9_SequenceCall");
    r.press("PAD1_SequenceCall+Shift");
    c = r.take();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(isSampler(c[0], SK::seqCall));
    EXPECT_EQ(c[0].p.nested.i0, 1);
    EXPECT_TRUE(isSampler(c[1], SK::seqStop));
}

TEST(PadPerformer, SampleScratchHoldsTheCueOfAGateSlot) {
    Rig r;
    r.slots[2].loaded = true;
    r.slots[2].gate = true;
    r.deck.position = 12.5;
    r.p.handle("PAD3_SampleScratch", 1, true);
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0], (Req{Req::Kind::sampleScratch, 1, 2, 12.5}));
    auto c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].kind, CommandKind::cue);
    EXPECT_TRUE(c[0].p.deckBool.on);
    r.p.handle("PAD3_SampleScratch", 1, false);
    c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_FALSE(c[0].p.deckBool.on);
    r.press("PAD3_SampleScratch+Shift");
    EXPECT_EQ(r.requests.back(), (Req{Req::Kind::sampleScratchUnload, 1}));
    // The engine refusing the sample: no request follows.
    r.scratchAccepted = false;
    r.requests.clear();
    r.press("PAD3_SampleScratch");
    EXPECT_TRUE(r.requests.empty());
}

TEST(PadPerformer, UserPadsPerformTheirCells) {
    Rig r;
    using F = PadFunction;
    using K = PadFunction::Kind;
    r.p.setLayouts({PadLayout({F(K::beatLoop, 0), F(K::beatJump, 600), F(K::beatJump, -4), F(K::keySync, 0),
                               F::padFxCombination(2), F(K::padFx, 5), F(K::transport, 4), F(K::transport, 10)})});
    r.p.setUserLayout(0, 1);
    r.p.setPadFxBank({PadFxPreset{}});  // no backspin in this bank
    for (int n = 1; n <= 2; ++n) r.press("PAD" + std::to_string(n) + "_User");
    EXPECT_TRUE(r.take().empty());  // a loop of 0 beats and a jump of 600 are out of range
    r.press("PAD3_User");
    auto c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].kind, CommandKind::beatJump);
    EXPECT_EQ(c[0].p.deckDouble.value, -4);
    r.deck.keySync = true;
    r.press("PAD4_User");
    c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_FALSE(c[0].p.deckBool.on);
    // Combination 2 (backspin) is not in the bank: nothing. A plain pad FX slot plays.
    r.press("PAD5_User");
    EXPECT_TRUE(r.take().empty());
    r.press("PAD6_User");
    c = r.take();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].kind, CommandKind::padFx);
    EXPECT_EQ(c[0].p.deckSlot.slot, 5);
    // Transport cells: an application function both ways; a bend only while playing.
    r.press("PAD7_User");
    EXPECT_EQ(r.appFunctions, (std::vector<std::string>{"TempoDecMedium+", "TempoDecMedium-"}));
    r.press("PAD8_User");
    c = r.take();
    ASSERT_EQ(c.size(), 1u);  // not playing: only the release's bend of 0
    r.press("PAD1_User+Shift");
    EXPECT_TRUE(r.take().empty());

    // Layouts: three stored, then the first five defaults; the page offsets the cells.
    r.p.setLayouts({PadLayout(), PadLayout(), PadLayout()});
    const auto l = r.p.layouts();
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[3], PadLayout::defaults()[0]);
    EXPECT_EQ(l[7], PadLayout::defaults()[4]);
    r.p.setLayouts({});
    r.p.setUserLayout(7, 1);  // layout 8: hot cues 0...7, jumps after
    r.p.setUserPage(1, 1);
    r.press("PAD1_User");
    c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].kind, CommandKind::beatJump);
    EXPECT_EQ(c[0].p.deckDouble.value, -1);
}

TEST(PadPerformer, ModeChangesEndWhatTheOldModeHeld) {
    Rig r;
    r.p.modeChanged(1, "Slicer", "SlicerLoop");
    auto c = r.take();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].kind, CommandKind::padFxEnd);
    EXPECT_TRUE(isPerf(c[1], DeckPerfKind::slicer));
    EXPECT_TRUE(c[1].p.nested.flag);
    EXPECT_EQ(c[1].p.nested.i0, 1);
    r.p.modeChanged(1, "SlicerLoop", "HotCue");
    c = r.take();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_FALSE(c[1].p.nested.flag);
    r.p.modeChanged(1, "HotCue", "HotCue");
    EXPECT_TRUE(r.take().empty());

    r.p.setPadFxPreset(32, PadFxPreset{});
    EXPECT_TRUE(r.take().empty());
    r.p.setPadFxBank({});
    r.p.setPadFxPreset(3, PadFxPreset{});
    EXPECT_EQ(r.p.padFxBank().size(), 32u);
    EXPECT_EQ(r.take().size(), 1u);
}

TEST(PadPerformer, LightsFollowTheSamplerAndTheSlicer) {
    Rig r;
    r.slots[0].loaded = true;
    r.slots[1].loaded = true;
    r.sampler.playingSlot[1] = 1;
    EXPECT_EQ(r.p.led("PAD1_Sampler", 1, false), 127);
    EXPECT_EQ(r.p.led("PAD2_Sampler", 1, true), 127);
    EXPECT_EQ(r.p.led("PAD2_Sampler", 1, false), 0);
    EXPECT_EQ(r.p.led("PAD3_Sampler+Shift", 1, true), 0);
    EXPECT_EQ(r.p.led("PAD1_Slicer", 1, true), 0);
    r.perf.slicerOn = true;
    r.perf.slicerSection = 2;
    EXPECT_EQ(r.p.led("PAD3_Slicer", 1, true), 127);
    r.perf.slicerHeld = 4;
    EXPECT_EQ(r.p.led("PAD3_Slicer", 1, true), 0);
    EXPECT_EQ(r.p.led("PAD5_Slicer", 1, true), 127);
    EXPECT_EQ(r.p.led("PAD1_User", 1, true), std::nullopt);
    r.sampler.seqArmed = true;
    EXPECT_EQ(r.p.led("SequencerRec", 1, true), 127);
    EXPECT_EQ(r.p.led("SequencerRec", 1, false), 0);
}

TEST(PadPerformer, KeyboardKeysHoldTheChosenCue) {
    Rig r;
    r.deck.hotCues.fill(-1);
    r.deck.hotLoopEnds.fill(-1);
    // Choosing: an empty slot is stored at the play position and chosen.
    r.press("PAD3_Keyboard");
    auto c = r.take();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].kind, CommandKind::hotCue);
    EXPECT_EQ(r.p.keyboardCue(1), 2);
    r.deck.hotCues[2] = 4.0;
    EXPECT_EQ(r.p.led("PAD1_Keyboard+Shift", 1, false), 23);
    r.deck.hotLoopEnds[2] = 6.0;
    EXPECT_EQ(r.p.led("PAD1_Keyboard+Shift", 1, false), 36);

    // Pad A, then B before A is let go: A's cue is released before B's; A's release is then idle.
    r.p.handle("PAD1_Keyboard", 1, true);
    r.take();
    r.p.handle("PAD2_Keyboard", 1, true);
    c = r.take();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].kind, CommandKind::hotCue);
    EXPECT_FALSE(c[0].p.deckSlot.flag);
    EXPECT_EQ(c[1].kind, CommandKind::keyShift);
    EXPECT_EQ(c[1].p.deckInt.value, 5);  // scale 0, page 2, pad 2
    EXPECT_TRUE(c[2].p.deckSlot.flag);
    r.p.handle("PAD1_Keyboard", 1, false);
    EXPECT_TRUE(r.take().empty());
    r.p.handle("PAD2_Keyboard", 1, false);
    EXPECT_EQ(r.take().size(), 1u);

    // A shifted press deletes the chosen cue and returns to choosing.
    r.press("PAD1_Keyboard+Shift");
    c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].kind, CommandKind::deleteHotCue);
    EXPECT_FALSE(r.p.keyboardCue(1));
    EXPECT_EQ(r.p.led("PAD1_Keyboard+Shift", 1, false), 63);
}

TEST(PadPerformer, KeyboardScreenKeyCommandsAndPianoPlay) {
    Rig r;
    r.p.chooseKeyboardCue(1, 0);
    // Straight scale page 5: key sync (toggling), then the semitone steps within ±12.
    r.p.setKeyboardScale(1);
    r.deck.keySync = true;
    r.p.keyboardScreen(0, 5, 1, true);
    auto c = r.take();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].kind, CommandKind::keySync);
    EXPECT_FALSE(c[0].p.deckBool.on);
    struct Step {
        int index, keyShift;
        bool sends;
    };
    for (int index = 1; index <= 2; ++index)
        for (const Step s : {Step{index, 12, false}, Step{index, -12, false}, Step{index, 0, true}}) {
            const auto e = KeyboardScreen::entry(5, s.index, 1);
            ASSERT_TRUE(e);
            if (e->kind != KeyboardScreen::Entry::Kind::semitoneUp && e->kind != KeyboardScreen::Entry::Kind::semitoneDown)
                continue;
            r.deck.keyShift = s.keyShift;
            r.p.keyboardScreen(s.index, 5, 1, true);
            const bool up = e->kind == KeyboardScreen::Entry::Kind::semitoneUp;
            const bool sends = s.sends || (up ? s.keyShift <= 11 : s.keyShift >= -11);
            EXPECT_EQ(r.take().size(), sends ? 1u : 0u) << s.index << " " << s.keyShift;
        }

    // Piano play: +13 is no key; releasing a key other than the last one keeps the cue held.
    r.p.setPianoPlay(2, true);
    r.p.chooseKeyboardCue(2, 1);
    r.p.pianoPlayKey(13, true);
    EXPECT_TRUE(r.take().empty());
    r.p.pianoPlayKey(3, true);
    EXPECT_EQ(r.take().size(), 2u);
    r.deck.keyShift = 3;
    r.p.pianoPlayKey(5, false);
    EXPECT_TRUE(r.take().empty());
    r.p.pianoPlayKey(3, false);
    EXPECT_EQ(r.take().size(), 1u);
}

}  // namespace
}  // namespace pad_performer_test
}  // namespace sorvane
