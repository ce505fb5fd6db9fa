// The microphone channel's settings: restored to the engine at start, the TALKOVER rows the
// controller unit shares, and the low-latency lock a connected controller may hold.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "audio/input/mic_channel.h"
#include "control/router/mic_low_latency.h"
#include "model/model_harness.h"

namespace microphone_unit_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

std::vector<std::string> micCommands(const RecordingEngine& e, size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < e.sent.size(); ++i) {
        const EngineCommand& c = e.sent[i];
        if (c.kind != CommandKind::extras || c.p.nested.sub != uint8_t(ExtrasKind::mic)) continue;
        const MicControl m = MicControl::from(c);
        using K = MicControlKind;
        switch (m.kind) {
        case K::on: out.push_back(std::string("on ") + (m.flag ? "1" : "0")); break;
        case K::fxOn: out.push_back(std::string("fxOn ") + (m.flag ? "1" : "0")); break;
        case K::talkover: out.push_back(std::string("talkover ") + (m.flag ? "1" : "0")); break;
        case K::feedbackReducer: out.push_back(std::string("reducer ") + (m.flag ? "1" : "0")); break;
        case K::feedbackType: out.push_back("reducerType " + std::to_string(m.value)); break;
        case K::fxLevel: out.push_back("fxLevel " + std::to_string(m.level)); break;
        case K::talkoverMode: out.push_back("talkoverMode " + std::to_string(m.value)); break;
        case K::talkoverLevel: out.push_back("talkoverLevel " + std::to_string(int(m.dB))); break;
        default: break;  // the unit's limiter and booth rows are not looked at here
        }
    }
    return out;
}

// A controller of a model with a low-latency microphone mode (the FLX4 kind: mode 3).
void connectFlx4(Harness& h) {
    std::filesystem::create_directories(h.home.path() / "Mappings");
    std::ofstream(h.home.path() / "Mappings" / "flx4.json")
        << R"({"source": "test", "name": "Halvorn DJ KDC-FLX4", "match": ["KDC-FLX4"], "inputs": [], "outputs": []})";
    h.midi.addSource("KDC-FLX4 MIDI 1");
    h.midi.addDestination("KDC-FLX4 MIDI 1");
}

TEST(MicLowLatencyModes, LockedOnlyForTheModelsThatHaveOne) {
    struct Case {
        bool setting, connected;
        const char* device;
        std::optional<int> mode;
    } cases[] = {
        {true, true, "Halvorn DJ KDC-FLX4", 3}, {true, true, "kdc-800 ", 2},       {true, true, "HALVORN KDC-RR", std::nullopt},
        {true, true, "KDC-RB", std::nullopt},    {true, true, "Other", std::nullopt}, {false, true, "KDC-FLX4", std::nullopt},
        {true, false, "KDC-FLX4", std::nullopt}, {true, true, "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MicLowLatency::lockedMode(c.setting, c.connected, c.device), c.mode) << c.device;
}

TEST(MicrophoneSettings, SavedSettingsReachTheEngineAtStartAndDamagedOnesFallBack) {
    Harness h;
    h.defaults().set("missingFeatures", DefaultsDictionary{{"talkover", true},
                                                           {"talkoverMode", int64_t(1)},
                                                           {"talkoverLevel", -60.0},
                                                           {"reducerType", int64_t(7)},
                                                           {"fxLevel", "loud"},
                                                           {"recInfo", true}});
    AppModel& m = h.start();
    EXPECT_EQ(m.missing().talkoverMode(), TalkoverMode::normal);
    EXPECT_EQ(m.missing().talkoverLevelDB(), -40);
    const auto sent = micCommands(*h.engine);
    const std::vector<std::string> tail{"fxLevel 0.500000", "talkover 1", "talkoverMode 1", "talkoverLevel -40",
                                        "reducer 0",        "reducerType 0"};
    ASSERT_GE(sent.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(sent.end() - long(tail.size()), sent.end()), tail);
    // A change keeps the entries this model does not hold.
    m.missing().setTalkoverLevelDB(-12);
    const auto stored = h.defaults().dictionaryValue("missingFeatures");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*dictionaryEntry<double>(*stored, "talkoverLevel"), -12);
    EXPECT_TRUE(*dictionaryEntry<bool>(*stored, "recInfo"));
}

TEST(MicrophoneSettings, TalkoverRowsReportedByTheUnitGoToTheMicrophone) {
    Harness h;
    AppModel& m = h.start();
    const ControllerUnitSettings before = m.controllerUnit();
    size_t mark = h.engine->sent.size();
    m.unitReportedSetting("TalkoverLevelSetting", 2);
    EXPECT_EQ(m.missing().talkoverLevelDB(), -12);
    EXPECT_EQ(micCommands(*h.engine, mark).front(), "talkoverLevel -12");
    m.unitReportedSetting("TalkoverModeSetting", 2);
    EXPECT_EQ(m.missing().talkoverMode(), TalkoverMode::normal);
    // A level outside 1 to 4 is ignored; the unit's own settings never change for these rows.
    mark = h.engine->sent.size();
    m.unitReportedSetting("TalkoverLevelSetting", 0);
    EXPECT_EQ(m.missing().talkoverLevelDB(), -12);
    EXPECT_TRUE(micCommands(*h.engine, mark).empty());
    EXPECT_EQ(m.controllerUnit(), before);
    // Handed to the unit with the other settings: mode 2 (normal), level index 2.
    const ControllerUnitSettings filled = m.controllerUnit().filled(m.mixerSettings(), m.smartFaderFader(),
                                                                    m.missing().talkoverPair());
    EXPECT_EQ(filled.talkoverMode, 2);
    EXPECT_EQ(filled.talkoverLevel, 2);
}

TEST(MicrophoneSettings, LowLatencyLockFollowsTheSettingAndTheController) {
    Harness h;
    connectFlx4(h);
    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.controllerConnected());
    EXPECT_FALSE(m.missing().micLowLatencyMode());
    m.missing().setMicFxOn(true);
    m.missing().setTalkover(true);
    size_t mark = h.engine->sent.size();
    ControllerUnitSettings unit = m.controllerUnit();
    unit.micLowLatency = true;
    m.setControllerUnit(unit);
    EXPECT_EQ(m.missing().micLowLatencyMode(), 3);
    EXPECT_FALSE(m.missing().micFxOn());
    EXPECT_EQ(micCommands(*h.engine, mark),
              (std::vector<std::string>{"fxOn 0", "talkover 0", "reducer 0", "on 0"}));
    // While locked, TALKOVER is kept but sent off.
    mark = h.engine->sent.size();
    m.missing().setTalkover(true);
    EXPECT_EQ(micCommands(*h.engine, mark), std::vector<std::string>{"talkover 0"});
    // Leaving the lock brings the effect back and sends the channel again.
    mark = h.engine->sent.size();
    unit.micLowLatency = false;
    m.setControllerUnit(unit);
    EXPECT_FALSE(m.missing().micLowLatencyMode());
    EXPECT_TRUE(m.missing().micFxOn());
    EXPECT_EQ(micCommands(*h.engine, mark), (std::vector<std::string>{"fxOn 1", "fxLevel 0.500000", "talkover 1",
                                                                      "reducer 0", "reducerType 0", "on 0"}));
}

}  // namespace
}  // namespace microphone_unit_test
