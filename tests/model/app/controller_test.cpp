#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "model/app/app17_model.h"
#include "model/model_harness.h"

using namespace sorvane;
using namespace sorvane::test;

namespace controller_test {
namespace {

const char* kEndpoint = "KDC-FLX MIDI 1";

// A controller profile in the model's profile folder.
void writeProfile(Harness& h, bool handshake = true) {
    std::filesystem::create_directories(h.home.path() / "Mappings");
    std::ofstream(h.home.path() / "Mappings" / "flx.json") << R"({
      "source": "test", "name": "KDC-FLX", "match": ["KDC-FLX"], "jogTicksPerRevolution": 1024,)"
                                                          << (handshake ? R"(
      "handshake": {"connect": [240, 1, 247], "versionRequest": [240, 0, 64, 5, 0, 0, 4, 5, 0, 112, 1, 247],
                    "keepAliveIntervalMs": 200},)"
                                                                        : "")
                                                          << R"(
      "inputs": [
        {"kind": "button", "control": "PlayPause", "deck": 1, "status": 144, "data1": 11},
        {"kind": "button", "control": "Cue", "deck": 1, "status": 144, "data1": 12},
        {"kind": "button", "control": "Shift", "status": 144, "data1": 63},
        {"kind": "button", "control": "PAD1", "deck": 1, "status": 151, "data1": 0},
        {"kind": "button", "control": "PAD2", "deck": 1, "status": 151, "data1": 1},
        {"control": "ChannelFader", "kind": "knob7", "deck": 1, "status": 176, "data1": 19},
        {"control": "EQHigh", "kind": "knob7", "deck": 1, "status": 176, "data1": 7},
        {"control": "BrowseRotary", "kind": "rotary", "status": 182, "data1": 64},
        {"kind": "button", "control": "Load", "deck": 1, "status": 150, "data1": 70},
        {"control": "JogScratch", "kind": "jogRotate", "deck": 1, "status": 176, "data1": 33},
        {"control": "master mono stereo", "kind": "value", "status": 191, "data1": 3},
        {"control": "deck select", "kind": "value", "deck": 3, "status": 191, "data1": 4},
        {"control": "FailSafeState", "kind": "value", "status": 191, "data1": 2}
      ],
      "outputs": [{"kind": "button", "control": "PlayPause", "deck": 1, "status": 144, "data1": 11}]
    })";
}

// Runs the watchdog once, its device and MIDI calls on the probe executor included.
void watch(Harness& h) {
    h.model->watchdog();
    h.drain();
}

// Devices can be unplugged and plugged in again.
class PluggableBackend : public TestAudioBackend {
public:
    std::vector<AudioDeviceDescription> outputDevices() override {
        auto all = TestAudioBackend::outputDevices();
        all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& d) { return unplugged.count(d.name) > 0; }),
                  all.end());
        return all;
    }
    std::set<std::string> unplugged;
};

std::string str(const std::optional<QString>& s) { return s ? s->toStdString() : std::string("<none>"); }

}  // namespace

TEST(ControllerStream, DrivesLoadPlayPadsAndMixerIntoExactEngineCommands) {
    Harness h;
    writeProfile(h, false);
    const int32_t source = h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    const auto first = h.addTrack("a.wav");
    h.addTrack("b.wav");
    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.controllerConnected());
    EXPECT_EQ(m.controllerStatus().toStdString(), L("status.controller.connected", {std::string("KDC-FLX")}));
    EXPECT_FALSE(m.mixerShown());  // the first controller of a run hides the mixer panel
    ASSERT_EQ(h.engine->count(CommandKind::jogResolution, 3), 1u);
    ASSERT_EQ(m.tracks().size(), 2u);
    m.setSelection(std::nullopt);  // the scan selected the first track

    // Browse to the first track and load it onto deck 1: application actions, on the main thread.
    h.midi.inject(source, {0xB6, 64, 1});
    EXPECT_FALSE(m.selection());  // queued, not yet carried out
    h.events();
    ASSERT_TRUE(m.selection());
    EXPECT_EQ(*m.selection(), first);
    h.midi.inject(source, {0x96, 70, 127});
    h.drain();
    ASSERT_EQ(h.engine->loads.size(), 1u);
    EXPECT_EQ(h.engine->loads[0].deck, 1);
    EXPECT_EQ(h.engine->loads[0].url, first);

    // Deck, pad and mixer controls: engine commands at once, on the MIDI thread.
    const size_t mark = h.engine->sent.size();
    const std::vector<std::vector<uint8_t>> stream = {
        {0x90, 11, 127}, {0x90, 11, 0},                  // play
        {0x97, 0, 127},  {0x87, 0, 0},                   // hot cue A set / released
        {0x90, 63, 127}, {0x97, 1, 127}, {0x97, 1, 0},   // shift + pad B: delete hot cue B
        {0x90, 63, 0},   {0xB0, 19, 0},  {0xB0, 7, 127}, // fader down, high EQ up
        {0x90, 12, 127}, {0x90, 12, 0},                  // cue pressed and released
        {0xB0, 33, 0x43},                                // the jog turned three ticks forward
    };
    for (const auto& bytes : stream) h.midi.inject(source, bytes);
    std::vector<EngineCommand> got(h.engine->sent.begin() + long(mark), h.engine->sent.end());
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[0].kind, CommandKind::playPause);
    EXPECT_EQ(got[1].kind, CommandKind::hotCue);
    EXPECT_EQ(got[1].p.deckSlot.slot, 0);
    EXPECT_TRUE(got[1].p.deckSlot.flag);
    EXPECT_EQ(got[2].kind, CommandKind::hotCue);
    EXPECT_FALSE(got[2].p.deckSlot.flag);
    EXPECT_EQ(got[3].kind, CommandKind::deleteHotCue);
    EXPECT_EQ(got[3].p.deckInt.value, 1);
    EXPECT_EQ(got[4].kind, CommandKind::fader);
    EXPECT_FLOAT_EQ(got[4].p.deckFloat.value, 0);
    EXPECT_EQ(got[5].kind, CommandKind::eq);
    EXPECT_EQ(got[6].kind, CommandKind::cue);
    EXPECT_TRUE(got[6].p.deckBool.on);
    EXPECT_EQ(got[7].kind, CommandKind::cue);
    EXPECT_FALSE(got[7].p.deckBool.on);
    EXPECT_EQ(got[8].kind, CommandKind::jogScratch);
    EXPECT_EQ(got[8].p.deckInt.value, 3);
    for (const auto& c : got) EXPECT_EQ(c.deck(), 1);

    // A unit report reaches the mixer settings; a hidden deck select says so.
    h.midi.inject(source, {0xBF, 3, 0});
    h.midi.inject(source, {0xBF, 4, 127});
    h.events();
    EXPECT_TRUE(m.mixerSettings().mono);
    EXPECT_EQ(str(m.notice()), L("layout.deckHidden", {int64_t(3)}));

    // The lights follow the engine at the refresh tick.
    DeckSnapshot playing;
    playing.loaded = true;
    playing.playing = true;
    h.engine->snapshots[1] = playing;
    h.midi.clearSent();
    m.refresh();
    // The paced sender's thread sends; wait for it without sleeping. A count of turns can run out on a
    // loaded machine before that thread gets its turn: the bound is time, far past any schedule.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (h.midi.sent(kEndpoint).empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_FALSE(h.midi.sent(kEndpoint).empty());
    EXPECT_EQ(h.midi.sent(kEndpoint).back(), (std::vector<uint8_t>{0x90, 11, 127}));
}

TEST(ControllerConnection, FirstSourceWithAProfileWinsAndDestinationsAreNeverChosen) {
    Harness h;
    writeProfile(h);
    h.midi.addDestination("KDC-FLX Out");
    h.midi.addSource("Keys");
    h.midi.addSource("KDC-FLX MIDI 2");
    h.midi.addSource("KDC-FLX MIDI 1");
    auto found = AppModel::findController(h.midi, ProfileLibrary(h.home.path() / "Mappings", h.home.path() / "none"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "KDC-FLX MIDI 2");
    MemoryMidiBackend empty;
    EXPECT_FALSE(AppModel::findController(empty, ProfileLibrary(h.home.path() / "Mappings", h.home.path() / "none")));
}

TEST(ControllerConnection, TheHandshakeStartsTheSessionAndAFirmwareReplyNamesTheVersion) {
    Harness h;
    writeProfile(h);
    const int32_t source = h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    AppModel& m = h.start();
    ASSERT_TRUE(m.session());
    const std::vector<uint8_t> request = {0xF0, 0, 64, 5, 0, 0, 4, 5, 0, 0x70, 1, 0xF7};
    EXPECT_EQ(h.midi.sent(kEndpoint), (std::vector<std::vector<uint8_t>>{{0xF0, 1, 0xF7}, request}));
    // A reply: the request's first ten bytes and 0x42, the version in the last four before the
    // end byte.
    const std::vector<uint8_t> reply = {0xF0, 0, 64, 5, 0, 0, 4, 5, 0, 0x70, 0x42, 1, 2, 3, 4, 5, '1', '.', 0x01, '0', 0xF7};
    h.midi.inject(source, reply);
    h.events();
    EXPECT_EQ(m.controllerStatus().toStdString(),
              L("status.controller.firmware", {std::string("KDC-FLX"), std::string("1.0")}));
    // A short reply is ignored.
    m.controllerReplied({0xF0, 0x70, 0xF7});
    EXPECT_EQ(m.controllerStatus().toStdString(),
              L("status.controller.firmware", {std::string("KDC-FLX"), std::string("1.0")}));

    // A new profile (MIDI learn) replaces the router alone; input goes to the new one.
    MIDIHub* hub = m.hub();
    ControllerProfile learnt;
    learnt.name = "KDC-FLX learnt";
    learnt.inputs.push_back(ControlBinding{"Sync", ControlKind::button, 1, 0x90, 0x20, {}, {}});
    m.applyControllerProfile(learnt);
    EXPECT_EQ(m.router()->profile().name, "KDC-FLX learnt");
    EXPECT_EQ(m.hub(), hub);
    h.midi.inject(source, {0x90, 0x20, 127});
    EXPECT_EQ(h.engine->sent.back().kind, CommandKind::toggleSync);
}

TEST(ControllerConnection, AKnownModelIsGreetedAndTunedFromTheTraitsTable) {
    Harness h;
    std::filesystem::create_directories(h.home.path() / "Mappings");
    std::ofstream(h.home.path() / "Mappings" / "KDC-FLX4.json")
        << R"({"name": "KDC-FLX4", "match": ["KDC-FLX4"], "source": "test", "inputs": [], "outputs": []})";
    h.midi.addSource("HALVORN DJ KDC-FLX4 MIDI 1");
    h.midi.addDestination("HALVORN DJ KDC-FLX4 MIDI 1");
    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.controllerConnected());
    ASSERT_TRUE(m.session());
    EXPECT_TRUE(m.session()->isRunning());  // the model's keep-alive
    auto longForm = [](uint8_t c, uint8_t v) {
        return std::vector<uint8_t>{0xF0, 0, 0x40, 5, 0, 0, 4, 5, 0, c, v, 0xF7};
    };
    const auto sent = h.midi.sent("HALVORN DJ KDC-FLX4 MIDI 1");
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::vector<std::vector<uint8_t>>(sent.begin(), sent.begin() + 3),
              (std::vector<std::vector<uint8_t>>{longForm(3, 1), longForm(0x70, 1), longForm(0x51, 0)}));
    std::optional<double> jog;
    for (const auto& c : h.engine->sent)
        if (c.kind == CommandKind::jogResolution && c.deck() == 1) jog = c.p.deckDouble.value;
    EXPECT_EQ(jog, 720);
}

TEST(ControllerConnection, WithoutAnyMidiServerNothingConnectsAndNothingIsAsked) {
    Harness h;
    writeProfile(h);
    h.midi.setServerUp(false);
    AppModel& m = h.start();
    EXPECT_FALSE(m.controllerConnected());
    EXPECT_EQ(m.controllerStatus().toStdString(), L("status.controller.none"));
    EXPECT_TRUE(h.prompter.asked().empty());
    m.applyControllerProfile(ControllerProfile{});  // before any connection: nothing
    EXPECT_FALSE(m.router());
}

TEST(Watchdog, SearchesOffTheMainThreadOneSearchAtATimeAndConnectsWhatItFinds) {
    Harness h;
    writeProfile(h);
    AppModel& m = h.start();
    h.drain();
    ASSERT_FALSE(m.controllerConnected());
    h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);

    const int clients = h.midi.clientsCreated();
    m.watchdog();
    EXPECT_TRUE(m.lookingForController());
    EXPECT_EQ(h.probes.pending(), 1u);
    m.watchdog();  // a run while the probe is out starts nothing more
    EXPECT_EQ(h.probes.pending(), 1u);
    EXPECT_FALSE(m.controllerConnected());  // the main thread waited on no device
    EXPECT_EQ(h.midi.clientsCreated(), clients);
    h.probes.runOne();  // the probe makes the MIDI client and connects the sources
    EXPECT_GT(h.midi.clientsCreated(), clients);
    EXPECT_FALSE(m.controllerConnected());
    h.drain();
    EXPECT_FALSE(m.lookingForController());
    EXPECT_TRUE(m.controllerConnected());
    EXPECT_EQ(m.endpoint(), std::optional<std::string>(kEndpoint));
}

TEST(Watchdog, MarksTheControllerLostWithItsFailSafeAndReconnectsTheSameSet) {
    Harness h;
    writeProfile(h);
    int32_t source = h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    AppModel& m = h.start();
    h.drain();
    ASSERT_TRUE(m.controllerConnected());
    ControlRouter* router = m.router();
    MIDIHub* hub = m.hub();

    h.midi.inject(source, {0xBF, 2, 1});  // the unit reports its fail-safe state, then vanishes
    h.midi.removeEndpoint(source);
    watch(h);
    EXPECT_FALSE(m.controllerConnected());
    EXPECT_EQ(m.controllerStatus().toStdString(), L("status.controller.failSafe"));
    EXPECT_EQ(str(m.notice()), L("notice.controller.failSafe"));
    watch(h);  // still gone: no change
    EXPECT_EQ(m.controllerStatus().toStdString(), L("status.controller.failSafe"));

    h.midi.clearSent();
    source = h.midi.addSource(kEndpoint);
    watch(h);
    EXPECT_TRUE(m.controllerConnected());
    EXPECT_EQ(m.controllerStatus().toStdString(), L("status.controller.connected", {std::string("KDC-FLX")}));
    EXPECT_EQ(m.router(), router);
    EXPECT_EQ(m.hub(), hub);
    // The session ran its handshake again, and input flows again.
    const auto sent = h.midi.sent(kEndpoint);
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::vector<uint8_t>{0xF0, 1, 0xF7}), sent.end());
    const size_t before = h.engine->sent.size();
    h.midi.inject(source, {0x90, 11, 127});
    EXPECT_EQ(h.engine->sent.size(), before + 1);
}

TEST(Watchdog, TellsAboutInputFromOtherSources) {
    Harness h;
    writeProfile(h);
    h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    const int32_t keys = h.midi.addSource("Keys");
    AppModel& m = h.start();
    h.drain();
    h.midi.inject(keys, {0x90, 60, 100});
    watch(h);
    EXPECT_EQ(str(m.notice()), L("notice.controller.otherSource", {std::string("Keys"), std::string("KDC-FLX")}));
}

TEST(Watchdog, OneFailedMidiProbeDoesNotEndMidiAndALostServerIsProbedAgainSlowly) {
    Harness h;
    writeProfile(h);
    AppModel& m = h.start();
    h.drain();
    h.midi.setServerUp(false);
    watch(h);
    watch(h);
    EXPECT_FALSE(m.midiServerLost());  // two failures in a row are not enough
    h.midi.setServerUp(true);
    watch(h);
    h.midi.setServerUp(false);
    watch(h);
    watch(h);
    EXPECT_FALSE(m.midiServerLost());  // the count started again after a good probe
    watch(h);
    ASSERT_TRUE(m.midiServerLost());
    EXPECT_EQ(m.controllerStatus().toStdString(), L("status.controller.midiServerLost"));
    EXPECT_EQ(str(m.notice()), L("notice.midiServerLost"));

    // The server comes back with a controller: not at once, but at the next slow probe.
    h.midi.setServerUp(true);
    h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    watch(h);
    EXPECT_TRUE(m.midiServerLost());
    h.clock.advance(31);
    watch(h);
    EXPECT_FALSE(m.midiServerLost());
    watch(h);
    EXPECT_TRUE(m.controllerConnected());
}

TEST(Watchdog, AMachineThatNeverHadMidiGetsNoNotice) {
    Harness h;
    h.midi.setServerUp(false);
    AppModel& m = h.start();
    h.drain();
    m.setNotice(std::nullopt);  // the start's word on the missing sound card
    for (int i = 0; i < 3; ++i) watch(h);
    EXPECT_TRUE(m.midiServerLost());
    EXPECT_FALSE(m.notice());
}

TEST(Watchdog, FallsBackToTheDefaultDeviceAndReturnsToTheChosenOne) {
    Harness h;
    PluggableBackend backend;
    AudioDeviceDescription builtIn, party;
    builtIn.key = builtIn.name = "Built-in";
    party.key = party.name = "Party Box";
    for (auto* d : {&builtIn, &party}) {
        d->outputChannels = 2;
        d->nominalRate = 44100;
        d->rateRanges = {{44100, 44100}};
        d->periodRange = std::make_pair(64, 2048);
    }
    backend.addDevice(builtIn);
    backend.addDevice(party);
    h.defaults().set("audioOutput", "Party Box");
    AppModel::Seams s;
    s.backend = &backend;
    s.nullBackend = &h.null;
    s.clock = &h.clock;
    s.loadPool = &h.loads;
    s.analysisPool = &h.analyses;
    s.probePool = &h.probes;
    s.midi = &h.midi;
    s.startTimers = false;
    AppModel m(s);
    ASSERT_EQ(m.currentOutput()->name, "Party Box");
    auto run = [&] {
        m.watchdog();
        h.drain();
    };

    backend.unplugged.insert("Party Box");
    run();
    EXPECT_EQ(m.currentOutput()->name, "Built-in");
    EXPECT_EQ(str(m.notice()), L("notice.audio.fallback", {std::string("Party Box"), std::string("Built-in")}));
    EXPECT_EQ(m.audioDevices().size(), 1u);

    backend.unplugged.clear();
    run();
    EXPECT_EQ(m.currentOutput()->name, "Party Box");
    EXPECT_FALSE(m.notice());
    EXPECT_EQ(m.audioDevices().size(), 2u);
}

TEST(Watchdog, TheControllersOwnAudioDeviceIsTheOutputWhenNoneIsChosen) {
    Harness h;
    writeProfile(h);
    h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    PluggableBackend backend;
    AudioDeviceDescription builtIn, flx;
    builtIn.key = builtIn.name = "Built-in";
    flx.key = flx.name = "KDC-FLX";  // the controller's own audio interface
    for (auto* d : {&builtIn, &flx}) {
        d->outputChannels = 2;
        d->nominalRate = 44100;
        d->rateRanges = {{44100, 44100}};
        d->periodRange = std::make_pair(64, 2048);
    }
    flx.outputChannels = 4;
    backend.addDevice(builtIn);
    backend.addDevice(flx);
    AppModel::Seams s;
    s.backend = &backend;
    s.nullBackend = &h.null;
    s.clock = &h.clock;
    s.loadPool = &h.loads;
    s.analysisPool = &h.analyses;
    s.probePool = &h.probes;
    s.midi = &h.midi;
    s.profileDirectory = h.home.path() / "Mappings";
    s.startTimers = false;
    {
        AppModel m(s);
        ASSERT_TRUE(m.controllerConnected());
        ASSERT_TRUE(m.currentOutput());
        EXPECT_EQ(m.currentOutput()->name, "KDC-FLX");
        auto run = [&] {
            m.watchdog();
            h.drain();
        };
        // Unplugged, the output falls back to the system's default; back, it returns to the
        // controller's device.
        backend.unplugged.insert("KDC-FLX");
        run();
        EXPECT_EQ(m.currentOutput()->name, "Built-in");
        backend.unplugged.clear();
        run();
        EXPECT_EQ(m.currentOutput()->name, "KDC-FLX");
        EXPECT_FALSE(m.notice());
    }
    // A saved choice wins over the controller.
    h.defaults().set("audioOutput", "Built-in");
    AppModel chosen(s);
    EXPECT_EQ(chosen.currentOutput()->name, "Built-in");
}

TEST(ControllerActions, BrowseZoomAndTheTreeFocus) {
    Harness h;
    h.addTrack("a.wav");
    h.addTrack("b.wav");
    AppModel& m = h.start();
    h.drain();
    m.browse(1);
    m.browse(5);  // clamped to the last row
    EXPECT_EQ(m.selection()->filename(), "b.wav");
    std::vector<int> moves;
    QObject::connect(&m, &AppModel::treeMove, [&](int s) { moves.push_back(s); });
    m.setBrowserFocus(AppModel::BrowserFocus::tree);
    m.browse(1);
    EXPECT_EQ(moves, std::vector<int>{1});
    EXPECT_EQ(m.selection()->filename(), "b.wav");

    m.setDeckZoom({1, 5, 6, 0});
    m.zoom(2);
    EXPECT_EQ(m.deckZoom(), (std::array<int, 4>{0, 3, 4, 0}));
    m.setDeckZoom({5, 6, 4, 2});
    m.zoom(-3);
    EXPECT_EQ(m.deckZoom(), (std::array<int, 4>{6, 6, 6, 5}));
    h.modes.setMode(AppMode::exportMode);
    m.setExportWaveRatio(3);
    m.zoom(5);
    EXPECT_EQ(m.exportWaveRatio(), 1);
    m.zoom(-30);
    EXPECT_EQ(m.exportWaveRatio(), 20);
}

TEST(ControllerActions, ALoadOfALocationOutsideTheLibraryDoesNothingAndADoublePressDoubles) {
    Harness h;
    writeProfile(h);
    const int32_t source = h.midi.addSource(kEndpoint);
    h.midi.addDestination(kEndpoint);
    const auto a = h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    m.setNotice(std::nullopt);  // the start's word on the missing sound card
    m.setSelection(h.musicFolder() / "elsewhere.wav");
    h.midi.inject(source, {0x96, 70, 127});
    h.drain();
    EXPECT_TRUE(h.engine->loads.empty());
    EXPECT_FALSE(m.notice());

    // Deck 2 plays the track; a double press of deck 1's load button makes deck 1 its double.
    m.load(trackAt(a), 2);
    h.drain();
    DeckSnapshot master;
    master.loaded = true;
    master.isMaster = true;
    h.engine->snapshots[2] = master;
    m.setAutoInstantDoubles(true);
    h.midi.inject(source, {0x96, 70, 127});
    h.events();
    h.clock.advance(0.2);
    h.midi.inject(source, {0x96, 70, 127});
    h.drain();
    EXPECT_EQ(h.engine->count(CommandKind::copyDeck, 1), 1u);
}

TEST(ControllerUnit, StoredFormReadsEntryByEntryAndSavesThirtyEntries) {
    Harness h;
    h.defaults().set("controllerUnitSettings",
                     DefaultsDictionary{{"levelMeterMaster", false}, {"cutLag", "12"}, {"slipBlinkMode", 3},
                                        {"backSpin", 3}, {"demoMode", 9}});
    AppModel& m = h.start();
    EXPECT_FALSE(m.controllerUnit().levelMeterChannel);
    EXPECT_EQ(m.controllerUnit().cutLag, 7);         // a text: the default stays
    EXPECT_EQ(m.controllerUnit().slipBlinkMode, 1);  // only 1 or 2 are taken
    EXPECT_EQ(m.controllerUnit().backSpinLength, 3);
    EXPECT_EQ(m.controllerUnit().demoMode, 4);  // out of range: the default
    m.saveControllerUnit();
    const auto saved = *h.defaults().dictionaryValue("controllerUnitSettings");
    EXPECT_EQ(saved.size(), 30u);
    EXPECT_EQ(saved.at("backSpinLength"), DefaultsValue(int64_t(3)));  // read from the earlier key
    for (const char* owned : {"crossfaderReverse", "smartFaderFader", "talkoverMode", "talkoverLevel",
                              "crossfaderCurveStep", "levelMeterMaster"})
        EXPECT_EQ(saved.count(owned), 0u) << owned;
}

TEST(ControllerUnit, ReportsChangeTheirOwnersAndAnUnchangedRowSavesNothing) {
    Harness h;
    AppModel& m = h.start();
    const ControllerUnitSettings before = m.controllerUnit();
    m.unitReportedSetting("CrossFaderCurveSetting", 16);  // the default step: nothing changes
    m.unitReportedSetting("CrossFaderCurveSetting", 8);
    EXPECT_FLOAT_EQ(m.mixerSettings().crossfaderCurve, 0.25f);
    EXPECT_EQ(m.controllerUnit(), before);

    h.defaults().remove("controllerUnitSettings");
    m.unitReportedSetting("MasterAttLevelSetting", 1);  // already 1
    EXPECT_FALSE(h.defaults().dictionaryValue("controllerUnitSettings"));
    const size_t sent = h.engine->sent.size();
    m.unitReportedSetting("MasterAttLevelSetting", 2);
    EXPECT_EQ(m.controllerUnit().masterAttLevel, 2);
    EXPECT_TRUE(h.defaults().dictionaryValue("controllerUnitSettings"));
    EXPECT_EQ(h.engine->sent.size(), sent + 5);  // the unit's engine commands again
}

TEST(ControllerUnit, AnRrUnitHasOneMicrophoneLimiterAndItsBoothFollowsTheMaster) {
    Harness h;
    std::filesystem::create_directories(h.home.path() / "Mappings");
    std::ofstream(h.home.path() / "Mappings" / "rr.json") << R"({"source": "test", "name": "Halvorn KDC-RR", "match": ["KDC-RR"], "inputs": [], "outputs": []})";
    h.midi.addSource("KDC-RR MIDI 1");
    ControllerUnitSettings u;
    u.micPeakLimiter = true;
    u.micPeakLimiterMaster = false;
    u.micPeakLimiterBooth = false;
    AppModel& m = h.start();
    ASSERT_TRUE(m.controllerConnected());
    const size_t mark = h.engine->sent.size();
    m.setControllerUnit(u);
    std::vector<EngineCommand> got(h.engine->sent.begin() + long(mark), h.engine->sent.end());
    ASSERT_EQ(got.size(), 5u);
    EXPECT_TRUE(got[2].p.nested.flag);
    EXPECT_TRUE(got[3].p.nested.flag);
    EXPECT_EQ(got[4].p.nested.i0, 1);
}

}  // namespace controller_test
