// A scripted controller stream through the desks every router shares (grid edits, tap tempo,
// beat-jump ranges, groove capture) down to the exact engine commands, and a saved MIDI-learn
// mapping taking over the router while the found profile keeps the status line.
#include <gtest/gtest.h>

#include <fstream>

#include "control/router/midi_learn.h"
#include "model/model_harness.h"

using namespace sorvane;
using namespace sorvane::test;

namespace controller_desks_test {
namespace {

const char* kEndpoint = "KDC-FLX MIDI 1";

void writeProfile(Harness& h) {
    std::filesystem::create_directories(h.home.path() / "Mappings");
    std::ofstream(h.home.path() / "Mappings" / "flx.json") << R"({
      "source": "test", "name": "KDC-FLX", "match": ["KDC-FLX"], "jogTicksPerRevolution": 1024,
      "inputs": [
        {"kind": "button", "control": "PlayPause", "deck": 1, "status": 144, "data1": 11},
        {"kind": "button", "control": "JumpForward", "deck": 1, "status": 144, "data1": 20},
        {"kind": "button", "control": "JumpReverse", "deck": 1, "status": 144, "data1": 21},
        {"kind": "button", "control": "GridSlideRight", "deck": 1, "status": 144, "data1": 22},
        {"kind": "button", "control": "GridAdjustHalf", "deck": 1, "status": 144, "data1": 23},
        {"kind": "button", "control": "TapBpm", "deck": 1, "status": 144, "data1": 24},
        {"kind": "button", "control": "DrumSwapCapture", "deck": 1, "status": 144, "data1": 25},
        {"kind": "button", "control": "DrumSwap2", "deck": 1, "status": 144, "data1": 26},
        {"kind": "button", "control": "GridSlideRight", "deck": 2, "status": 145, "data1": 22},
        {"kind": "button", "control": "TapBpm", "deck": 2, "status": 145, "data1": 24}
      ],
      "outputs": []
    })";
}

DeckSnapshot playing(double position) {
    DeckSnapshot s;
    s.loaded = true;
    s.playing = true;
    s.position = position;
    s.duration = 200;
    s.rate = 1;
    s.gridBPM = 120;
    s.gridFirstBeat = 0;
    s.gridFirstDownbeat = 0;
    return s;
}

std::string str(const std::optional<QString>& s) { return s ? s->toStdString() : std::string("<none>"); }

}  // namespace

TEST(ControllerDesks, AScriptedStreamGoesThroughTheSharedDesksIntoExactEngineCommands) {
    Harness h;
    writeProfile(h);
    const int32_t source = h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    AppModel& m = h.start();
    h.drain();
    m.setNotice(std::nullopt);  // the start's word on the missing sound card
    ASSERT_TRUE(m.controllerConnected());
    ASSERT_EQ(m.router()->gridDesk(), m.gridDesk());
    ASSERT_EQ(m.router()->searchRange(), m.searchRange());
    ASSERT_EQ(m.router()->groove(), m.grooveDesk());
    h.engine->snapshots[1] = playing(10);
    auto press = [&](uint8_t status, uint8_t data1) {
        h.midi.inject(source, {status, data1, 127});
        h.midi.inject(source, {status, data1, 0});
    };
    auto since = [&](size_t mark) { return std::vector<EngineCommand>(h.engine->sent.begin() + long(mark), h.engine->sent.end()); };

    // Search buttons: a 5 ms nudge without a range, then beat jumps of the deck's range.
    size_t mark = h.engine->sent.size();
    press(0x90, 20);
    m.searchRange()->setAll(4);
    press(0x90, 20);
    m.searchRange()->set(8, 1);
    press(0x90, 21);
    auto got = since(mark);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, CommandKind::nudgeSeconds);
    EXPECT_DOUBLE_EQ(got[0].p.deckDouble.value, 0.005);
    EXPECT_EQ(got[1].kind, CommandKind::beatJump);
    EXPECT_DOUBLE_EQ(got[1].p.deckDouble.value, 4);
    EXPECT_EQ(got[2].kind, CommandKind::beatJump);
    EXPECT_DOUBLE_EQ(got[2].p.deckDouble.value, -8);

    // Grid edits: the new grid goes to the engine at once; the outcome reaches the model queued.
    mark = h.engine->sent.size();
    press(0x90, 22);
    press(0x90, 23);
    got = since(mark);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, CommandKind::setGrid);
    EXPECT_DOUBLE_EQ(got[0].p.grid.bpm, 120);
    EXPECT_DOUBLE_EQ(got[0].p.grid.firstBeat, 0.001);
    EXPECT_EQ(got[1].kind, CommandKind::setGrid);
    EXPECT_DOUBLE_EQ(got[1].p.grid.bpm, 60);
    h.events();
    EXPECT_FALSE(m.notice());

    // Tap tempo on the model's clock while the deck plays: two taps 0.4 s apart make 150 BPM.
    mark = h.engine->sent.size();
    h.midi.inject(source, {0x90, 24, 127});
    h.clock.advance(0.4);
    h.engine->snapshots[1] = playing(10.4);
    h.midi.inject(source, {0x90, 24, 127});
    got = since(mark);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, CommandKind::setGrid);
    EXPECT_NEAR(got[0].p.grid.bpm, 150, 1e-9);

    // A tap on a standing deck and an edit of a locked track are refused, and the model says so.
    DeckSnapshot standing = playing(3);
    standing.playing = false;
    h.engine->snapshots[2] = standing;
    press(0x91, 24);
    h.events();
    EXPECT_EQ(str(m.notice()), L("gridEdit.tapPaused"));
    m.gridDesk()->set({GridEditRange::wholeTrack, true, std::nullopt}, 2);
    mark = h.engine->sent.size();
    press(0x91, 22);
    h.events();
    EXPECT_EQ(str(m.notice()), L("gridEdit.locked"));
    EXPECT_TRUE(since(mark).empty());

    // Groove: capture armed on deck 1, the next swap pad captures into its slot.
    std::vector<GrooveDesk::CaptureRequest> captures;
    m.grooveDesk()->setCapture(
        [&](const GrooveDesk::CaptureRequest& r) {
            captures.push_back(r);
            return std::optional<std::optional<GrooveDesk::Refusal>>();
        },
        nullptr);
    press(0x90, 25);
    EXPECT_EQ(m.grooveDesk()->state().armedDeck, 1);
    press(0x90, 26);
    m.grooveDesk()->waitForCaptures();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].fromDeck, 1);
    EXPECT_EQ(captures[0].slot, 1);
    EXPECT_FALSE(m.grooveDesk()->state().armedDeck);
    // With the circuit off the capture button does nothing.
    m.grooveDesk()->setEnabled(false);
    press(0x90, 25);
    EXPECT_FALSE(m.grooveDesk()->state().armedDeck);

    // A new profile from MIDI learn keeps the same desks.
    m.applyControllerProfile(m.router()->profile());
    EXPECT_EQ(m.router()->gridDesk(), m.gridDesk());
    EXPECT_EQ(m.router()->groove(), m.grooveDesk());
}

TEST(ControllerDesks, TheRefreshTickHandsEachDeckItsTrackLockAndAnUnloadForgetsItsTaps) {
    Harness h;
    const auto track = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    m.gridDesk()->set({GridEditRange::wholeTrack, true, std::nullopt}, 1);
    m.refresh();
    EXPECT_FALSE(m.gridDesk()->settings(1).locked);  // no track: nothing is locked
    m.load(trackAt(track), 1);
    h.drain();
    h.engine->snapshots[1] = playing(10);
    EXPECT_FALSE(m.gridDesk()->tap(1, 5, true));
    m.unload(1);
    // The run was forgotten: the next tap starts a new one.
    EXPECT_FALSE(m.gridDesk()->tap(1, 5.4, true));
}

TEST(ControllerDesks, ASavedMappingDrivesTheRouterWhileTheFoundProfileNamesTheController) {
    Harness h;
    writeProfile(h);
    const int32_t source = h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    // The user's mapping moves play to another note and keeps only that.
    ControllerProfile found;
    found.name = "KDC-FLX";
    MidiLearnRow row;
    row.id = MidiLearnRow::newID();
    row.function = row.control = "PlayPause";
    row.deck = 1;
    row.midiIn = 0x9040;
    ASSERT_TRUE(MidiLearnStore::save(MidiLearnMapping{"KDC-FLX", {row}, found}));

    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.controllerConnected());
    EXPECT_EQ(m.controllerStatus().toStdString(), L("status.controller.connected", {std::string("KDC-FLX")}));
    EXPECT_EQ(h.engine->count(CommandKind::jogResolution, 1), 1u);
    ASSERT_EQ(m.router()->profile().inputs.size(), 1u);
    const size_t mark = h.engine->sent.size();
    h.midi.inject(source, {0x90, 11, 127});  // the found profile's note: no longer bound
    EXPECT_EQ(h.engine->sent.size(), mark);
    h.midi.inject(source, {0x90, 0x40, 127});
    ASSERT_EQ(h.engine->sent.size(), mark + 1);
    EXPECT_EQ(h.engine->sent.back().kind, CommandKind::playPause);
}

TEST(ControllerDesks, AnUnreadableMappingLeavesTheFoundProfile) {
    Harness h;
    writeProfile(h);
    h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    std::filesystem::create_directories(MidiLearnStore::directory());
    std::ofstream(MidiLearnStore::url("KDC-FLX"), std::ios::binary) << "PlayPause,\xff,Button\n";
    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.router());
    EXPECT_EQ(m.router()->profile().inputs.size(), 10u);
}

}  // namespace controller_desks_test
