// The controller's road into the model: an undo of a deck load pressed on the controller puts the
// old track back, and the refresh tick brings the controller's pad mode, knobs and tempo slider to
// the screen without undoing a change made there.
#include <gtest/gtest.h>

#include <fstream>

#include "model/model_harness.h"

namespace sorvane {
namespace controller_reach_test {
namespace {

using namespace sorvane::test;

const char* kEndpoint = "KDC-REACH MIDI 1";

void writeProfile(Harness& h) {
    std::filesystem::create_directories(h.home.path() / "Mappings");
    std::ofstream(h.home.path() / "Mappings" / "reach.json") << R"({
      "source": "test", "name": "KDC-REACH", "match": ["KDC-REACH"],
      "inputs": [
        {"kind": "button", "control": "Undo", "action": "UndoTrackLoad", "status": 144, "data1": 40},
        {"kind": "button", "control": "Mode", "action": "BeatJump", "deck": 1, "status": 144, "data1": 41},
        {"kind": "knob7", "control": "ChannelFader", "deck": 1, "status": 176, "data1": 19},
        {"kind": "knob7", "control": "TempoSlider", "deck": 1, "status": 176, "data1": 0},
        {"kind": "knob7", "control": "Master", "action": "MasterLevel", "status": 176, "data1": 8}
      ],
      "outputs": []
    })";
}

}  // namespace

TEST(ControllerReach, AnUndoPressedOnTheControllerPutsTheOldTrackBack) {
    Harness h;
    writeProfile(h);
    const int32_t source = h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    const auto a = h.addTrack("a.wav");
    const auto b = h.addTrack("b.wav");
    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.controllerConnected());
    m.load(m.libraryTrack(a), 1);
    h.drain();
    m.refresh();
    m.load(m.libraryTrack(b), 1);
    h.drain();
    m.refresh();
    ASSERT_EQ(h.engine->loads.size(), 2u);
    h.midi.inject(source, {0x90, 40, 127});
    h.midi.inject(source, {0x90, 40, 0});
    h.drain();
    ASSERT_EQ(h.engine->loads.size(), 3u);
    EXPECT_EQ(h.engine->loads[2].deck, 1);
    EXPECT_EQ(h.engine->loads[2].url, a);
    // The restore is itself a change: a second undo brings the other track back.
    m.refresh();
    h.midi.inject(source, {0x90, 40, 127});
    h.drain();
    ASSERT_EQ(h.engine->loads.size(), 4u);
    EXPECT_EQ(h.engine->loads[3].url, b);
}

TEST(ControllerReach, TheRefreshTickShowsTheControllersPadModeKnobsAndTempo) {
    Harness h;
    writeProfile(h);
    const int32_t source = h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.controllerConnected());
    h.midi.inject(source, {0x90, 41, 127});  // BEAT JUMP pad mode on deck 1
    h.midi.inject(source, {0xB0, 19, 0});    // fader down
    h.midi.inject(source, {0xB0, 0, 127});   // tempo slider at +1
    h.drain();
    m.refresh();
    EXPECT_EQ(m.decks()[0].padMode, "BeatJump");
    EXPECT_EQ(m.decks()[0].mixer.at("ChannelFader"), 0.0f);
    EXPECT_DOUBLE_EQ(m.tempo(1), 1.0);
    // A change on the screen stays until the controller's knob moves again.
    m.setMixer("ChannelFader", 1, 0.7f);
    m.refresh();
    EXPECT_EQ(m.decks()[0].mixer.at("ChannelFader"), 0.7f);
    h.midi.inject(source, {0xB0, 19, 127});
    h.drain();
    m.refresh();
    EXPECT_EQ(m.decks()[0].mixer.at("ChannelFader"), 1.0f);

    // The master level knob reaches the model's mixer functions.
    const size_t mark = h.engine->sent.size();
    h.midi.inject(source, {0xB0, 8, 127});
    h.drain();
    EXPECT_EQ(m.masterLevel(), 1.0f);
    EXPECT_GE(h.engine->count(CommandKind::masterLevel, 0), 1u);
    EXPECT_GT(h.engine->sent.size(), mark);
}

}  // namespace controller_reach_test
}  // namespace sorvane
