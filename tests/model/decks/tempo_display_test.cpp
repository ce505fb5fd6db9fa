// A controller with a tempo display (the KDC-RZX) is sent the master tempo once a second, and
// only when the tempo it shows would change.
#include <gtest/gtest.h>

#include <fstream>

#include "model/model_harness.h"

namespace tempo_display_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

const char* kEndpoint = "KDC-RZX MIDI 1";

std::vector<std::vector<uint8_t>> tempoMessages(Harness& h) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& m : h.midi.sent(kEndpoint))
        if (m.size() == 17 && m[0] == 0xF0 && m[9] == 0x20) out.push_back(m);
    return out;
}

TEST(TempoDisplay, MasterTempoGoesToTheDisplayOnChangeOnly) {
    Harness h;
    std::filesystem::create_directories(h.home.path() / "Mappings");
    std::ofstream(h.home.path() / "Mappings" / "rzx.json")
        << R"({"source": "test", "name": "Halvorn KDC-RZX", "match": ["KDC-RZX"], "inputs": [], "outputs": []})";
    h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.controllerConnected());
    DeckSnapshot master;
    master.loaded = true;
    master.isMaster = true;
    master.bpm = 128;
    h.engine->snapshots[2] = master;
    for (int i = 0; i < 29; ++i) m.refresh();
    EXPECT_TRUE(tempoMessages(h).empty());
    m.refresh();
    const auto sent = tempoMessages(h);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(sent[0].begin() + 10, sent[0].end() - 1), (std::vector<uint8_t>{0, 0, 3, 2, 0, 0}));
    for (int i = 0; i < 30; ++i) m.refresh();
    EXPECT_EQ(tempoMessages(h).size(), 1u);
    h.engine->snapshots[2].bpm = 126.5;
    for (int i = 0; i < 30; ++i) m.refresh();
    EXPECT_EQ(tempoMessages(h).size(), 2u);
}

TEST(TempoDisplay, OtherControllersAreSentNoTempo) {
    Harness h;
    std::filesystem::create_directories(h.home.path() / "Mappings");
    std::ofstream(h.home.path() / "Mappings" / "rz.json")
        << R"({"source": "test", "name": "Halvorn KDC-RZ", "match": ["KDC-RZ"], "inputs": [], "outputs": []})";
    h.midi.addSource("KDC-RZ MIDI 1");
    h.midi.addDestination("KDC-RZ MIDI 1");
    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.controllerConnected());
    DeckSnapshot master;
    master.loaded = true;
    master.isMaster = true;
    master.bpm = 128;
    h.engine->snapshots[1] = master;
    for (int i = 0; i < 60; ++i) m.refresh();
    for (const auto& msg : h.midi.sent("KDC-RZ MIDI 1")) EXPECT_FALSE(msg.size() == 17 && msg[0] == 0xF0);
}

}  // namespace
}  // namespace tempo_display_test
