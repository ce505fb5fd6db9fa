#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "control/router/control_router.h"
#include "control/router/controller_profile.h"
#include "control/router/controller_unit_settings.h"
#include "control/router/model_traits.h"
#include "control/router/profile_library.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "support/synth.h"

using namespace sorvane;

namespace control_router_test {
namespace {

ControllerProfile profile() {
    auto p = ControllerProfile::fromJson(parseJson(R"({
      "source": "test", "name": "KDC-FLX", "match": ["KDC-FLX"], "jogTicksPerRevolution": 1024,
      "inputs": [
        {"kind": "button", "control": "PlayPause", "deck": 1, "status": 144, "data1": 11},
        {"kind": "button", "control": "Cue", "deck": 1, "status": 144, "data1": 12},
        {"kind": "button", "control": "Shift", "status": 144, "data1": 63},
        {"kind": "button", "control": "PAD1", "deck": 1, "status": 151, "data1": 0},
        {"kind": "button", "control": "PAD4", "deck": 1, "status": 151, "data1": 3},
        {"control": "ChannelFader", "kind": "knob7", "deck": 2, "status": 177, "data1": 19},
        {"control": "EQLow", "kind": "knob7", "deck": 1, "status": 176, "data1": 15},
        {"control": "TempoSlider", "kind": "knob7", "deck": 1, "status": 176, "data1": 0},
        {"control": "Crossfader", "kind": "knob7", "status": 182, "data1": 31},
        {"control": "BrowseRotary", "kind": "rotary", "status": 182, "data1": 64},
        {"kind": "button", "control": "Load", "deck": 2, "status": 150, "data1": 71},
        {"control": "DeckMove", "kind": "button", "options": {"App": ""}, "deck": 1, "status": 144, "data1": 90},
        {"control": "MasterAttLevelSetting", "kind": "value", "status": 191, "data1": 1},
        {"control": "FailSafeState", "kind": "value", "status": 191, "data1": 2},
        {"kind": "button", "control": "Mystery", "deck": 1, "status": 144, "data1": 99}
      ],
      "outputs": [{"kind": "value", "control": "PlayPause", "deck": 1, "status": 144, "data1": 11, "options": {"Priority": "3"}}]
    })").value());
    EXPECT_TRUE(p.ok());
    return p.value();
}

struct Rig {
    std::vector<EngineCommand> sent;
    std::vector<ControlRouter::AppAction> actions;
    DeckSnapshot deck1;
    ControlRouter router{profile(),
                         RouterEngine{[this](const EngineCommand& c) {
                                          sent.push_back(c);
                                          return true;
                                      },
                                      [this](int d) { return d == 1 ? deck1 : DeckSnapshot{}; }},
                         [this](ControlRouter::AppAction a) { actions.push_back(std::move(a)); }};
    void press(std::vector<uint8_t> bytes) { router.handle(*MIDIEvent::make("KDC-FLX MIDI 1", bytes)); }
};

}  // namespace

TEST(ControlRouter, TurnsControlsIntoEngineCommandsAtOnce) {
    Rig r;
    r.press({0x90, 11, 127});
    r.press({0x90, 11, 0});      // release of play: nothing
    r.press({0x90, 12, 127});
    r.press({0x80, 12, 0});      // note-off counts as the release of cue
    r.press({0xB1, 19, 127});    // deck 2 channel fader up
    r.press({0xB0, 15, 0});      // deck 1 low EQ down
    r.press({0xB6, 31, 127});    // crossfader right
    r.press({0xB0, 0, 127});     // tempo slider at the top: +1
    ASSERT_EQ(r.sent.size(), 7u);
    EXPECT_EQ(r.sent[0].kind, CommandKind::playPause);
    EXPECT_EQ(r.sent[1].kind, CommandKind::cue);
    EXPECT_TRUE(r.sent[1].p.deckBool.on);
    EXPECT_FALSE(r.sent[2].p.deckBool.on);
    EXPECT_EQ(r.sent[3].kind, CommandKind::fader);
    EXPECT_EQ(r.sent[3].deck(), 2);
    EXPECT_FLOAT_EQ(r.sent[3].p.deckFloat.value, 1.0f);
    EXPECT_EQ(r.sent[4].kind, CommandKind::eq);
    EXPECT_EQ(r.sent[5].kind, CommandKind::crossfader);
    EXPECT_FLOAT_EQ(r.sent[6].p.deckFloat.value, 1.0f);
    EXPECT_TRUE(r.actions.empty());
    EXPECT_FLOAT_EQ(*r.router.controlValue("ChannelFader", 2), 1.0f);
    EXPECT_FALSE(r.router.controlValue("ChannelFader", 1));
}

TEST(ControlRouter, PadsFollowTheDecksPadModeAndShift) {
    Rig r;
    r.press({0x97, 3, 127});
    r.press({0x97, 3, 0});
    r.press({0x90, 63, 127});  // shift held
    r.press({0x97, 3, 127});
    r.press({0x97, 3, 0});
    r.press({0x90, 63, 0});
    r.router.setPadMode("BeatJump", 1);
    r.press({0x97, 3, 127});
    r.router.setPadMode("BeatLoop", 1);
    r.press({0x97, 0, 127});
    r.router.setPadMode("NotAMode", 1);  // ignored: stays in beat loop
    EXPECT_EQ(r.router.padMode(1), "BeatLoop");
    ASSERT_EQ(r.sent.size(), 5u);
    EXPECT_EQ(r.sent[0].kind, CommandKind::hotCue);
    EXPECT_EQ(r.sent[0].p.deckSlot.slot, 3);
    EXPECT_TRUE(r.sent[0].p.deckSlot.flag);
    EXPECT_FALSE(r.sent[1].p.deckSlot.flag);
    EXPECT_EQ(r.sent[2].kind, CommandKind::deleteHotCue);
    EXPECT_EQ(r.sent[3].kind, CommandKind::beatJump);
    EXPECT_DOUBLE_EQ(r.sent[3].p.deckDouble.value, 2);  // pad 4: +2 beats
    EXPECT_EQ(r.sent[4].kind, CommandKind::beatLoop);
    EXPECT_DOUBLE_EQ(r.sent[4].p.deckDouble.value, 0.25);
}

TEST(ControlRouter, HandsApplicationActionsOverAndKeepsTheFailSafeMark) {
    Rig r;
    r.press({0xB6, 64, 0x7F});  // one step up
    r.press({0xB6, 64, 0x02});  // two down
    r.press({0x96, 71, 127});
    r.press({0x90, 90, 127});
    r.press({0xBF, 1, 2});
    r.press({0x90, 99, 127});
    r.press({0x95, 5, 5});  // no binding
    r.press({0xBF, 2, 1});  // fail-safe reported
    using K = ControlRouter::AppAction::Kind;
    ASSERT_EQ(r.actions.size(), 7u);
    EXPECT_EQ(r.actions[0].kind, K::browse);
    EXPECT_EQ(r.actions[0].steps, -1);
    EXPECT_EQ(r.actions[1].steps, 2);
    EXPECT_EQ(r.actions[2].kind, K::load);
    EXPECT_EQ(r.actions[2].deck, 2);
    EXPECT_EQ(r.actions[3].kind, K::appCommand);
    EXPECT_EQ(r.actions[3].name, "DeckMove");
    EXPECT_TRUE(r.actions[3].down);
    EXPECT_EQ(r.actions[4].kind, K::unitReported);
    EXPECT_EQ(r.actions[4].value, 2);
    EXPECT_EQ(r.actions[5].kind, K::unhandled);
    EXPECT_EQ(r.actions[6].kind, K::unknownMessage);
    EXPECT_TRUE(r.router.takeFailSafe());
    EXPECT_FALSE(r.router.takeFailSafe());
}

TEST(ControlRouter, ActionsAreDeliveredOutsideTheRoutersLock) {
    // A callback that calls back into the router must not deadlock.
    std::vector<std::string> modes;
    std::shared_ptr<ControlRouter> router;
    router = std::make_shared<ControlRouter>(
        profile(), RouterEngine{[](const EngineCommand&) { return true; }, [](int) { return DeckSnapshot{}; }},
        [&](ControlRouter::AppAction) { modes.push_back(router->padMode(1)); });
    router->handle(*MIDIEvent::make("KDC-FLX MIDI 1", std::vector<uint8_t>{0x96, 71, 127}));
    EXPECT_EQ(modes, std::vector<std::string>{"HotCue"});
}

TEST(ControlRouter, FeedbackSendsChangedLightsAndAllAgainAfterForgetting) {
    Rig r;
    EXPECT_EQ(r.router.feedback(true), (std::vector<std::vector<uint8_t>>{{0x90, 11, 0}}));
    EXPECT_TRUE(r.router.feedback(true).empty());
    r.deck1.loaded = r.deck1.playing = true;
    EXPECT_EQ(r.router.feedback(true), (std::vector<std::vector<uint8_t>>{{0x90, 11, 127}}));
    r.router.forgetLights();
    EXPECT_EQ(r.router.feedback(false).size(), 1u);
    EXPECT_EQ(MidiOutPacer::priorities(r.router.profile()).at(0x900B), 3);
}

TEST(ControlRouter, SwitchingToAnOutsideMixerCentresTheMasterColourOnce) {
    Rig r;
    r.router.setMixerInternalMode(false);
    r.router.setMixerInternalMode(false);
    ASSERT_EQ(r.sent.size(), 1u);
    const EngineCommand want = EngineCommand::masterColor(0.5f);
    EXPECT_EQ(std::memcmp(&r.sent[0], &want, sizeof want), 0);
}

TEST(ControllerProfile, ABadBindingRefusesTheWholeProfile) {
    EXPECT_FALSE(ControllerProfile::fromJson(parseJson(R"({"name": "X"})").value()).ok());
    const char* shape = R"({"name": "Pad", "source": "s", "match": ["Pad"], "outputs": [], "inputs": [%s]})";
    auto with = [&](const std::string& binding) {
        std::string text = shape;
        text.replace(text.find("%s"), 2, binding);
        return ControllerProfile::fromJson(parseJson(text).value());
    };
    EXPECT_TRUE(with(R"({"kind": "button", "control": "D", "status": 128, "data1": 4, "deck": 9})").ok());
    for (const char* bad : {R"({"kind": "Button", "control": "A", "status": 144, "data1": 1})",
                            R"({"kind": "button", "control": "A", "status": 256, "data1": 1})",
                            R"({"kind": "button", "control": "A", "status": 144})",
                            R"({"kind": "button", "control": "A", "status": 144, "data1": 1, "options": {"x": 1}})"})
        EXPECT_FALSE(with(bad).ok()) << bad;
}

TEST(ControllerProfile, TheLibraryReadsJsonFilesInNameOrderAndSkipsBrokenOnes) {
    test::TempDir dir;
    auto write = [&](const std::string& name, const std::string& body) {
        std::ofstream(dir.path() / name) << body;
    };
    const std::string rest = R"("source": "s", "inputs": [], "outputs": [])";
    write("b.json", R"({"name": "Second", "match": ["DDX"], )" + rest + "}");
    write("a.json", R"({"name": "First", "match": ["DDX"], )" + rest + "}");
    write("c.json", "{ not json");
    write("d.txt", R"({"name": "Text", "match": ["TXT"], )" + rest + "}");
    std::filesystem::create_directory(dir.path() / "e.json");  // not a regular file
    ProfileLibrary lib(dir.path(), dir.path() / "none");
    EXPECT_EQ(lib.bundledProfiles().size(), 2u);
    ASSERT_TRUE(lib.profile("DDX MIDI 1"));
    EXPECT_EQ(lib.profile("DDX MIDI 1")->name, "First");
    EXPECT_FALSE(lib.profile("TXT"));
    auto same = sameUnit(lib.bundledProfiles(), "DDX MIDI 1");
    EXPECT_TRUE(same("DDX MIDI 2"));
    EXPECT_FALSE(same("Other"));
    EXPECT_TRUE(ProfileLibrary(dir.path() / "missing", dir.path() / "none").bundledProfiles().empty());
}

TEST(ModelTraits, KeysDropTheMakerThePortAndPunctuation) {
    const std::pair<const char*, const char*> cases[] = {
        {"Halvorn KDC-RZX MIDI", "KDCRZX"},    {"KDC-RR", "KDCRR"},
        {"", ""},                              {"halvorn dj kdc-400", "KDC400"},
        {"HALVORN DJ HALVORN KDC-SX", "KDCSX"}, {"KDC-SX2 MIDI", "KDCSX2"},
        {"X 2IN2OUT MIDI", "X2IN2OUT"},        {"KDC_RX 2IN2OUT", "KDC_RX"},
        {"KXP-XZ (1)", "KXPXZ_1"},             {"KDC-WeGA4", "KDCWEGA4"},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(ModelTraits::key(name), key) << name;
}

TEST(ControllerUnitSettings, SanitisesReportsRowsAndBuildsTheMicrophoneCommands) {
    ControllerUnitSettings s;
    s.backSpinLength = 9;
    s.demoMode = 0;
    s.talkoverLevel = 7;
    const auto clean = s.sanitized();
    EXPECT_EQ(clean.backSpinLength, 3);  // clamped
    EXPECT_EQ(clean.demoMode, 4);        // back to its default
    EXPECT_EQ(clean.talkoverLevel, 3);

    ControllerUnitSettings t;
    EXPECT_TRUE(ControllerUnitSettings::applyUnitReport("MicPeakLimiterSetting", 0, t));
    EXPECT_FALSE(t.micPeakLimiter);
    EXPECT_FALSE(ControllerUnitSettings::applyUnitReport("Nonsense", 1, t));
    EXPECT_EQ(ControllerUnitSettings::reportRows().size(), 19u);

    t.micPeakLimiter = true;
    t.micPeakLimiterMaster = false;
    t.micPeakLimiterBooth = false;
    t.boothMonoStereo = 1;
    const auto single = t.engineCommands(true, true);
    ASSERT_EQ(single.size(), 5u);
    EXPECT_TRUE(single[2].p.nested.flag);  // both limiters follow micPeakLimiter
    EXPECT_TRUE(single[3].p.nested.flag);
    EXPECT_TRUE(single[4].p.nested.flag);  // booth mono
    EXPECT_EQ(single[4].p.nested.i0, 1);   // booth limiter follows the master
    const auto both = t.engineCommands(false, false);
    EXPECT_FALSE(both[2].p.nested.flag);
    EXPECT_FALSE(both[3].p.nested.flag);
}

}  // namespace control_router_test
