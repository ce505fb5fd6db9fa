// Controller commands for the features beside the decks (microphone, MIX POINT LINK, timecode,
// stem doubles, usage counts), the PC MASTER OUT switch and the keyboard's lighting functions.
#include <gtest/gtest.h>

#include "audio/input/mic_channel.h"
#include "audio/output/pc_master_output.h"
#include "control/keyboard/keyboard_shortcut_table.h"
#include "lighting/lighting_keyboard.h"
#include "model/app/ui_text.h"
#include "model/model_harness.h"
#include "platform/atomic_file.h"

namespace feature_commands_test {

using namespace sorvane;
using namespace sorvane::test;

namespace {
using Kind = ControlRouter::AppAction::Kind;

ControlRouter::AppAction command(const std::string& name, std::optional<int> deck, bool down, float value = 0) {
    ControlRouter::AppAction a;
    a.kind = Kind::appCommand;
    a.name = name;
    a.deck = deck;
    a.down = down;
    a.floatValue = value;
    return a;
}

ControlRouter::AppAction unit(const std::string& name, int value) {
    ControlRouter::AppAction a;
    a.kind = Kind::unitReported;
    a.name = name;
    a.value = value;
    return a;
}

std::vector<bool> micSwitches(const RecordingEngine& e) {
    std::vector<bool> out;
    for (const auto& c : e.sent)
        if (c.kind == CommandKind::extras && c.p.nested.sub == uint8_t(ExtrasKind::mic)) {
            const MicControl m = MicControl::from(c);
            if (m.kind == MicControlKind::on) out.push_back(m.flag);
        }
    return out;
}

std::vector<bool> pcMasterSwitches(const RecordingEngine& e) {
    std::vector<bool> out;
    for (const auto& c : e.sent)
        if (c.kind == CommandKind::extras && c.p.nested.sub == uint8_t(ExtrasKind::pcMasterOut))
            out.push_back(c.p.nested.flag);
    return out;
}

AudioDeviceDescription device(const std::string& name, AudioDeviceKind kind, int outputs, int inputs = 0) {
    AudioDeviceDescription d;
    d.key = "hw:" + name;
    d.id = uint32_t(std::hash<std::string>{}(d.key));
    d.name = name;
    d.outputChannels = outputs;
    d.inputChannels = inputs;
    d.nominalRate = 48000;
    d.rateRanges = {{44100, 48000}};
    d.periodRange = std::pair{64, 4096};
    d.kind = kind;
    return d;
}

}  // namespace


TEST(FeatureCommands, MixPointLinkPanelTogglesOnPressOnlyAndIsKept) {
    Harness h;
    AppModel& m = h.start();
    EXPECT_FALSE(m.mixPointLink().shown());
    m.handle(command("MixPointLinkPanel", std::nullopt, true));
    EXPECT_TRUE(m.mixPointLink().shown());
    m.handle(command("MixPointLinkPanel", 1, false));  // the release changes nothing
    EXPECT_TRUE(m.mixPointLink().shown());
    h.restart();
    EXPECT_TRUE(h.model->mixPointLink().shown());
    h.model->handle(command("MixPointLinkPanel", 2, true));
    EXPECT_FALSE(h.model->mixPointLink().shown());
}

TEST(FeatureCommands, TimecodeModesStepAndFollowTheSwitch) {
    Harness h;
    AppModel& m = h.start();
    auto mode = [&](int deck) { return m.dvs().modes()[size_t(deck - 1)]; };
    // ABS → REL → INT → ABS, whether or not timecode control is on.
    const DVSMode cycle[] = {DVSMode::absolute, DVSMode::relative, DVSMode::internalMode, DVSMode::absolute};
    for (DVSMode want : cycle) {
        m.handle(command("DvsAbsRelInt", 2, true));
        EXPECT_EQ(mode(2), want);
    }
    m.dvs().setMode(3, DVSMode::through);
    m.handle(command("DvsAbsRelInt", 3, true));
    EXPECT_EQ(mode(3), DVSMode::absolute);

    // The direct modes and the INT toggle need timecode control on.
    m.handle(command("DvsRelative", 1, true));
    m.handle(command("DvsToggleInternal", 2, true));
    EXPECT_EQ(mode(1), DVSMode::internalMode);
    EXPECT_EQ(mode(2), DVSMode::absolute);
    m.dvs().setEnabled(true);
    m.handle(command("DvsThrough", 1, true));
    EXPECT_EQ(mode(1), DVSMode::through);
    m.handle(command("DvsToggleInternal", 1, true));  // THR → INT → the last REL or ABS
    EXPECT_EQ(mode(1), DVSMode::internalMode);
    m.handle(command("DvsToggleInternal", 1, true));
    EXPECT_EQ(mode(1), DVSMode::relative);
    m.handle(command("DvsToggleInternal", 2, true));  // ABS is remembered
    m.handle(command("DvsToggleInternal", 2, true));
    EXPECT_EQ(mode(2), DVSMode::absolute);
    m.handle(command("DvsAbsolute", 9, true));  // a deck outside 1 ... 4 is ignored

    // THR is never stored: a restart brings the last other mode back.
    h.restart();
    const DVSModel::Modes restored = h.model->dvs().modes();
    EXPECT_TRUE(h.model->dvs().enabled());
    EXPECT_EQ(restored[0], DVSMode::relative);
    EXPECT_EQ(restored[1], DVSMode::absolute);
    EXPECT_EQ(restored[2], DVSMode::absolute);
}

TEST(FeatureCommands, UnreadableTimecodeSettingsKeepEveryDefault) {
    Harness h;
    const std::string text = R"({"enabled": true, "deviceName": "X", "pairs": [1, 3], "modes": [2, 7],
        "hardware": 0, "rpm45": false, "leadInSongHead": false, "calibrations": []})";
    h.defaults().set("dvs", DefaultsData(text.begin(), text.end()));
    AppModel& m = h.start();
    EXPECT_FALSE(m.dvs().enabled());
    EXPECT_EQ(m.dvs().modes()[1], DVSMode::internalMode);
}

TEST(FeatureCommands, PressesAreCountedByCommandName) {
    Harness h;
    AppModel& m = h.start();
    m.handle(command("MixPointLinkPanel", std::nullopt, true));
    m.handle(command("MixPointLinkPanel", std::nullopt, false));
    m.handle(command("Dvs Abs/Rel", 1, true));
    EXPECT_EQ(m.usage().counters().at("cmd.MixPointLinkPanel"), 1);
    EXPECT_EQ(m.usage().counters().at("cmd.Dvs_Abs_Rel"), 1);

    Harness off;
    off.environment["SV_PERF_DEMO"] = "";
    off.start().handle(command("MixPointLinkPanel", std::nullopt, true));
    EXPECT_TRUE(off.model->usage().counters().empty());
}

TEST(FeatureCommands, PartInstantDoubleCopiesTheOtherSideOnlyWithStemsOn) {
    Harness h;
    const auto a = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(a), 1);
    h.drain();
    ASSERT_EQ(h.engine->loads.size(), 1u);

    m.handle(command("VocalPartInstDoubles", 2, true));
    h.drain();
    EXPECT_EQ(h.engine->loads.size(), 1u);  // stems off: nothing

    m.setStemsEnabled(true);
    m.handle(command("DrumsPartInstDoubles", 2, true));
    h.drain();
    ASSERT_EQ(h.engine->loads.size(), 2u);
    EXPECT_EQ(h.engine->loads[1].deck, 2);
    EXPECT_EQ(h.engine->loads[1].url, a);
    EXPECT_EQ(h.engine->count(CommandKind::copyDeck, 1) + h.engine->count(CommandKind::copyDeck, 2), 1u);

    // Deck 1's source is the other side's shown deck, deck 2.
    m.handle(command("BassPartInstDoubles", 1, true));
    h.drain();
    EXPECT_EQ(h.engine->loads.size(), 3u);
    EXPECT_EQ(h.engine->loads[2].deck, 1);
}

TEST(FeatureCommands, InstantDoublesFromTheShownOtherSide) {
    Harness h;
    const auto a = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    m.load(trackAt(a), 2);
    h.drain();
    m.handle(command("InstDoubles.Shown", 1, true));
    h.drain();
    ASSERT_EQ(h.engine->loads.size(), 2u);
    EXPECT_EQ(h.engine->loads[1].deck, 1);
    m.handle(command("InstDoubles.Shown", 2, true));  // its source, deck 1, is the double itself
    h.drain();
    EXPECT_EQ(h.engine->loads.size(), 3u);
    EXPECT_EQ(h.engine->loads[2].deck, 2);
}

TEST(FeatureMicrophone, ControllerButtonOpensTheChosenInputOrAsksForOne) {
    Harness h;
    h.backend.addDevice(device("USB Mic", AudioDeviceKind::other, 0, 2));
    AppModel& m = h.start();
    MissingFeaturesModel& mic = m.missing();

    m.handle(unit("Mic.On", 0));  // a release does nothing
    EXPECT_FALSE(mic.micOn());

    // Nothing chosen yet: the panel opens and asks, and the switch stays off.
    m.handle(unit("Mic.On", 127));
    EXPECT_FALSE(mic.micOn());
    EXPECT_TRUE(mic.micNeedsDevice());
    EXPECT_TRUE(mic.micPanelShown());
    EXPECT_EQ(mic.micMessage(), ui("mic.message.choose"));

    mic.setMicDeviceName("USB Mic");
    EXPECT_FALSE(mic.micNeedsDevice());
    EXPECT_TRUE(mic.micMessage().isEmpty());
    const size_t mark = micSwitches(*h.engine).size();
    m.handle(unit("Mic.On", 127));
    EXPECT_TRUE(mic.micOn());
    EXPECT_TRUE(mic.micOpen());
    m.handle(unit("Mic.On", 127));  // already on: nothing more
    m.handle(unit("Mic.Off", 127));
    EXPECT_FALSE(mic.micOpen());
    const auto switches = micSwitches(*h.engine);
    EXPECT_EQ(std::vector<bool>(switches.begin() + long(mark), switches.end()), (std::vector<bool>{true, false}));

    // The switch is saved and opens the device again at the next start.
    m.handle(unit("Mic.On", 127));
    h.restart();
    EXPECT_TRUE(h.model->missing().micOpen());
}

TEST(FeatureMicrophone, AnUnpluggedInputShowsItsNameAndStaysOff) {
    Harness h;
    h.backend.addDevice(device("USB Mic", AudioDeviceKind::other, 0, 2));
    h.defaults().set("missingFeatures", DefaultsDictionary{{"micDevice", std::string("Gone Mic")}, {"micOn", true}});
    AppModel& m = h.start();
    EXPECT_FALSE(m.missing().micOn());
    EXPECT_EQ(m.missing().micMessage(), ui("mic.message.deviceGone", {std::string("Gone Mic")}));
    const auto stored = h.defaults().dictionaryValue("missingFeatures");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*dictionaryEntry<bool>(*stored, "micOn"), false);
}

TEST(FeaturePcMasterOut, FollowsTheUnitsChoiceTheModeAndTheRouting) {
    Harness h;
    h.backend.addDevice(device("Built-in Audio", AudioDeviceKind::builtIn, 2));
    h.backend.addDevice(device("Halvorn DJ KDC-FLX4", AudioDeviceKind::other, 4));
    h.defaults().set("audioOutput", "Halvorn DJ KDC-FLX4");
    AppModel& m = h.start();
    MissingFeaturesModel& pc = m.missing();
    // A unit seen for the first time plays by default and keeps that choice.
    EXPECT_TRUE(pc.pcMasterAvailable());
    EXPECT_TRUE(pc.pcMasterOut());
    EXPECT_TRUE(pc.pcMasterPlaying());
    const auto saved = h.defaults().dictionaryValue("pcSpeakerSelected");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->count(PcMasterOutRules::key(*PcMasterOutRules::unitIndex("KDC-FLX4"))), 1u);

    // Leaving PERFORMANCE stops it; coming back starts it again.
    h.modes.setMode(AppMode::exportMode);
    h.events();
    EXPECT_FALSE(pc.pcMasterPlaying());
    h.modes.setMode(AppMode::performance);
    h.events();
    EXPECT_TRUE(pc.pcMasterPlaying());

    pc.setPcMasterOut(false);
    EXPECT_FALSE(pc.pcMasterPlaying());
    EXPECT_EQ(pcMasterSwitches(*h.engine), (std::vector<bool>{true, false, true, false}));
    h.restart();
    EXPECT_FALSE(h.model->missing().pcMasterOut());  // the unit's own choice comes back

    // The built-in device itself offers nothing.
    h.model->selectOutput(AudioDeviceInfo{device("Built-in Audio", AudioDeviceKind::builtIn, 2).id, "Built-in Audio", 2, 48000});
    EXPECT_FALSE(h.model->missing().pcMasterAvailable());
    EXPECT_FALSE(h.model->missing().pcMasterPlaying());
}

TEST(FeaturePcMasterOut, EarlierSingleSwitchIsTheFirstChoiceOfANewUnit) {
    Harness h;
    h.backend.addDevice(device("Built-in Audio", AudioDeviceKind::builtIn, 2));
    h.backend.addDevice(device("KDC-RR", AudioDeviceKind::other, 4));
    h.defaults().set("audioOutput", "KDC-RR");
    h.defaults().set("missingFeatures", DefaultsDictionary{{"pcMaster", false}});
    AppModel& m = h.start();
    EXPECT_FALSE(m.missing().pcMasterOut());
    EXPECT_FALSE(m.missing().pcMasterPlaying());
    EXPECT_EQ(h.defaults().boolValue("pcMasterBefore21S"), false);
}

TEST(KeyboardLighting, ChangesOnKeyDownInPerformanceAndSavesTheSetup) {
    Harness h;
    AppModel& m = h.start();
    const auto file = m.lighting().setupFile();
    EXPECT_FALSE(m.keyboardLighting21BG("PlayPause", true));  // not a lighting function

    struct Case {
        AppMode mode;
        bool down;
    } unchanged[] = {{AppMode::exportMode, true}, {AppMode::lighting, true}, {AppMode::edit, true},
                     {AppMode::performance, false}};
    for (const auto& c : unchanged) {
        h.modes.setMode(c.mode);
        EXPECT_TRUE(m.keyboardLighting21BG("LightingRed", c.down));
        EXPECT_FALSE(m.lighting().lightingSettings().colourChoice);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    h.modes.setMode(AppMode::performance);
    EXPECT_TRUE(m.keyboardLighting21BG("LightingAutoBank", true));  // no bank to clear: nothing written
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(m.keyboardLighting21BG("LightingRed", true));
    EXPECT_EQ(m.lighting().lightingSettings().colourChoice, LightingColour::red);
    ASSERT_TRUE(std::filesystem::exists(file));

    // The setup file holds what the keys set, for the next run.
    h.restart();
    EXPECT_EQ(h.model->lighting().lightingSettings().colour, (RGB{1, 0, 0}));
}

TEST(LightingKeyboard, FunctionNamesMapToTheirCommands) {
    EXPECT_EQ(KeyboardShortcutTable::r21bgCommand("LightingHigh"), 0xCA00);
    EXPECT_EQ(KeyboardShortcutTable::r21bgCommand("LightingBlackOut"), 0xCA12);
    EXPECT_EQ(KeyboardShortcutTable::r21bgCommand("LightingUserColor"), 0xCA26);
    EXPECT_EQ(KeyboardShortcutTable::r21bgCommand("LightingDMXDirectControl4"), 0xCA27);
    EXPECT_EQ(KeyboardShortcutTable::r21bgCommand("LightingAutoBank"), 0xCA30);
    EXPECT_FALSE(KeyboardShortcutTable::r21bgCommand("Lighting"));
    // Every function's command is one the lighting takes.
    for (auto name : KeyboardShortcutTable::lightingFunctions) {
        LightingSettings s;
        EXPECT_TRUE(LightingKeyboard::perform(*KeyboardShortcutTable::r21bgCommand(name), s)) << name;
    }
}

}  // namespace feature_commands_test
