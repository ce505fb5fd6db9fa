// Controller profiles: their JSON form, the model traits that complete them, the mapping-file
// import, the library that matches them to endpoints, output pacing priorities and jog scaling.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "control/router/control_router.h"
#include "control/router/controller_profile.h"
#include "control/router/jog_tick_scaler.h"
#include "control/router/mapping_import.h"
#include "control/router/model_traits.h"
#include "control/router/profile_library.h"
#include "control/router/unit_setting_rows.h"
#include "midi/midi_out_paced_sender.h"
#include "platform/json.h"
#include "support/synth.h"

namespace sorvane {
namespace controller_profile_test {
namespace {

using Bytes = std::vector<uint8_t>;

ControllerProfile parsed(const std::string& text) {
    auto p = ControllerProfile::fromJson(parseJson(text).value());
    EXPECT_TRUE(p.ok()) << text;
    return p ? p.value() : ControllerProfile{};
}

ControlBinding binding(const char* control, ControlKind kind, uint8_t status, uint8_t data1,
                       std::optional<int64_t> deck = std::nullopt) {
    ControlBinding b;
    b.control = control;
    b.kind = kind;
    b.status = status;
    b.data1 = data1;
    b.deck = deck;
    return b;
}

struct Folder {
    test::TempDir dir;
    std::filesystem::path write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir.path() / name).parent_path());
        std::ofstream(dir.path() / name, std::ios::binary) << text;
        return dir.path() / name;
    }
};

constexpr const char* kHeader =
    "#name,function,type,input,deck1,deck2,deck3,deck4,output,deck1,deck2,deck3,deck4,option,comment\n";

}  // namespace

TEST(ControllerProfileJson, WritesOnlyWhatIsPresentAndReadsItBack) {
    const ControllerProfile bare = parsed(R"({"name": "N", "match": ["N"], "source": "s", "inputs": [],
        "outputs": [{"control": "L", "kind": "indicator", "status": 144, "data1": 1}]})");
    const std::string text = bare.encoded();
    for (const char* absent : {"unsupported", "jogTicksPerRevolution", "handshake", "brand", "parameters", "options",
                               "action", "deck"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_EQ(parsed(text), bare);

    ControllerProfile full = bare;
    full.unsupported = std::vector<std::string>{"Jog"};
    full.jogTicksPerRevolution = 720;
    full.handshake = ControllerHandshake{};
    full.handshake->dump = Bytes{0xF0, 3, 0xF7};
    full.brand = "Halvorn";
    full.parameters = std::map<std::string, int64_t>{{"MidiOutInterval", 4}};
    full.inputs.push_back(binding("PlayPause", ControlKind::button, 0x90, 0x0B, 1));
    full.inputs.back().options = ControlBinding::Options{};  // an empty map differs from none
    full.inputs.back().action = "PlayPause";
    EXPECT_EQ(parsed(full.encoded()), full);
    EXPECT_NE(parsed(full.encoded()).inputs[0], binding("PlayPause", ControlKind::button, 0x90, 0x0B, 1));

    // "source" is required.
    EXPECT_FALSE(ControllerProfile::fromJson(parseJson(R"({"name": "N", "match": [], "inputs": [], "outputs": []})").value()));
    EXPECT_EQ(controlKindNamed("jogIndicator"), ControlKind::jogIndicator);
    EXPECT_FALSE(controlKindNamed("Button"));
}

TEST(ModelTraits, TheTableCompletesWhatAProfileLeavesOpen) {
    EXPECT_EQ(ModelTraits::table().size(), 55u);
    EXPECT_EQ(ModelTraits::aliases().size(), 5u);
    // The long form carries the model's identity bytes.
    const ModelTraits* flx4 = ModelTraits::forProfile("HALVORN DJ KDC-FLX4");
    ASSERT_TRUE(flx4 && flx4->handshake);
    EXPECT_EQ(flx4->jogTicksPerRevolution, 720);
    EXPECT_EQ(flx4->handshake->keepAlive, (Bytes{0xF0, 0, 0x40, 5, 0, 0, 4, 5, 0, 0x50, 2, 0xF7}));
    EXPECT_EQ(flx4->handshake->keepAliveIntervalMs, 200);
    EXPECT_EQ(ModelTraits::forProfile("KMX-S11")->handshake->keepAlive, (Bytes{0xF0, 0, 0x40, 5, 0x50, 1, 0xF7}));
    // Through an alias, one step.
    const ModelTraits* wega = ModelTraits::forProfile("KDC-WeGA");
    ASSERT_TRUE(wega);
    EXPECT_EQ(wega->jogTicksPerRevolution, 450);
    EXPECT_EQ(wega->handshake->dump, (Bytes{0xF0, 0, 0x20, 0x7F, 3, 1, 0xF7}));
    EXPECT_EQ(ModelTraits::forProfile("KDC-FLX6"), ModelTraits::forProfile("KDC-XMID"));
    EXPECT_FALSE(ModelTraits::forProfile("KDC-SB3")->handshake);
    ASSERT_TRUE(ModelTraits::forProfile("KXP-AERO")->handshake);
    EXPECT_EQ(*ModelTraits::forProfile("KXP-AERO")->handshake, ControllerHandshake{});
    EXPECT_FALSE(ModelTraits::forProfile(""));

    ControllerProfile own;
    own.name = "KDC-FLX4";
    own.jogTicksPerRevolution = 1024;
    const ControllerProfile done = own.withModelTraits();
    EXPECT_EQ(done.jogTicksPerRevolution, 1024);  // the profile's own value wins
    EXPECT_EQ(done.handshake, flx4->handshake);
    own.name = "Unknown";
    EXPECT_EQ(own.withModelTraits(), own);
}

TEST(MidiOutPacer, IntervalsAndPrioritiesFromTheProfile) {
    const std::pair<std::optional<int64_t>, int64_t> intervals[] = {
        {4, 4}, {0, 1}, {17, 1}, {256, 1}, {std::nullopt, 1}, {260, 4}};
    for (const auto& [parameter, ms] : intervals) EXPECT_EQ(MidiOutPacer::intervalMs(parameter), ms);

    ControllerProfile p;
    auto out = [&](ControlKind kind, uint8_t data1, const char* priority) {
        p.outputs.push_back(binding("L", kind, 0x90, data1));
        p.outputs.back().setOption("Priority", priority);
    };
    out(ControlKind::indicator, 1, "5");
    out(ControlKind::value, 2, " +5 ");
    out(ControlKind::value, 3, "5x");
    out(ControlKind::value, 4, "1000");  // would stop the output: held below the end marker
    out(ControlKind::value, 4, "7");
    out(ControlKind::value, 0x24, "3");
    const auto map = MidiOutPacer::priorities(p);
    EXPECT_EQ(map.at(0x9001), 0);
    EXPECT_EQ(map.at(0x9002), 5);
    EXPECT_EQ(map.at(0x9003), 0);
    EXPECT_EQ(map.at(0x9004), MidiOutQueue::endPriority - 1);
    EXPECT_EQ(MidiOutPacer::priority({0x80, 0x24, 0}, map), 3);  // note-off takes the note-on's
    EXPECT_EQ(MidiOutPacer::priority({0xF0, 0x24, 0xF7}, map), 0);
}

TEST(MappingImport, FileNameSourceDecksOffsetsAndOptions) {
    Folder f;
    const auto file = f.write("KDC-FLX4.midi.csv",
                              std::string(kHeader) +
                                  "PlayPause,,Button,900B,0,1,2,3,900B,0,1,2,3,,\n"
                                  "Wide,,Button,9E01,3,16,300,-1,,,,,,,\n"
                                  "Global,,Button,9002,,,,,9002,,,,,,\n"
                                  "CFX1On,CFX1On,Button,9010,,,,,,,,,,,Echo CFX On/Off\n"
                                  "CFX2On,CFX2On,Button,9011,,,,,,,,,,Effect=Space,CFX Pitch On/Off\n"
                                  "Quiet,,Button,9050,,,,,,,,,,,no function ASSIGNED\n"
                                  "Platter,,Jog,B001,,,,,,,,,,,\n"
                                  "Wheel,,Jog,B002,,,,,,,,,,,\n"
                                  "Ring,,Spin,B003,,,,,,,,,,,\n");
    auto imported = CratelineMappingImporter::importProfile(file);
    ASSERT_TRUE(imported);
    const ControllerProfile& p = imported.value();
    EXPECT_EQ(p.name, "KDC-FLX4");
    EXPECT_EQ(p.match, std::vector<std::string>{"KDC-FLX4"});
    EXPECT_EQ(p.source, "crateline MidiMappings/KDC-FLX4.midi.csv");
    EXPECT_EQ(p.unsupported, (std::vector<std::string>{"Jog", "Spin"}));
    EXPECT_EQ(p.jogTicksPerRevolution, 720);  // completed from the model traits
    ASSERT_TRUE(p.handshake);
    ASSERT_GE(p.inputs.size(), 10u);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(p.inputs[size_t(d)].status, 0x90 + d);
        EXPECT_EQ(p.inputs[size_t(d)].data1, 0x0B);
        EXPECT_EQ(p.inputs[size_t(d)].deck, d + 1);
        EXPECT_EQ(p.inputs[size_t(d)].action, "PlayPause");
        EXPECT_EQ(p.outputs[size_t(d)].status, 0x90 + d);
    }
    // Offset 3 on channel 15 wraps; 16 keeps the channel; 300 and -1 are no offsets: those decks
    // have no binding, and the line does not turn global.
    EXPECT_EQ(p.inputs[4].status, 0x91);
    EXPECT_EQ(p.inputs[5].status, 0x9E);
    EXPECT_EQ(p.inputs[6].control, "Global");
    EXPECT_FALSE(p.inputs[6].deck);
    EXPECT_FALSE(p.inputs[6].options);
    EXPECT_EQ(*p.inputs[7].option("Effect"), "Echo");
    EXPECT_EQ(*p.inputs[8].option("Effect"), "Space");  // the option cell's own value stays
    EXPECT_TRUE(p.inputs[9].has("HardwareOnly"));
    EXPECT_EQ(p.inputs.size(), 10u);

    // A name line renames; CR LF reads like LF.
    const auto renamed = f.write("x.midi.csv", "@file,1,KDC-400,,,\r\nA,,Button,9001,,,,,,,,,,\r\n");
    EXPECT_EQ(CratelineMappingImporter::importProfile(renamed)->name, "KDC-400");
    EXPECT_EQ(CratelineMappingImporter::importProfile(renamed)->match, std::vector<std::string>{"KDC-400"});
}

TEST(ProfileLibrary, ScoresWholeWordsIgnoringCaseAndPrefersTheLongestPattern) {
    struct Case {
        const char* pattern;
        const char* name;
        std::optional<size_t> score;
    } cases[] = {
        {"KDC-FLX4", "KDC-FLX4 MIDI 1", 8}, {"KDC-FLX4", "KDC-FLX40", std::nullopt},
        {"flx4", "Halvorn KDC-FLX4", 4},    {"   ", "KDC", std::nullopt},
        {"FLX", "FLXA FLX B", 3},            {" FLX ", "x_FLX", 3},
        {"FLX", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProfileLibrary::matchScore(c.pattern, c.name), c.score) << c.pattern << "|" << c.name;
    EXPECT_EQ(ProfileLibrary::bestIndex({{"FLX4"}, {"KDC-FLX4"}, {"KDC-FLX4"}}, "KDC-FLX4"), 1u);
    EXPECT_FALSE(ProfileLibrary::bestIndex({{"RZX"}}, "KDC-FLX4"));
}

TEST(ProfileLibrary, ShippedProfilesAreCompletedFromTheMappingFileAndCached) {
    Folder shipped, outside;
    shipped.write("KDC-FLX4.json", R"({"name": "KDC-FLX4", "match": ["KDC-FLX4"], "source": "shipped",
        "inputs": [{"control": "Play", "kind": "button", "status": 144, "data1": 11}],
        "outputs": [{"control": "Play", "kind": "button", "status": 144, "data1": 11},
                    {"control": "Vu", "kind": "value", "status": 176, "data1": 2, "options": {"Priority": "1"}}]})");
    shipped.write("broken.json", "{");
    outside.write("KDC-FLX4.midi.csv", std::string(kHeader) +
                                           "Play,,Button,800B,,,,,900B,,,,,Priority=4,\n"   // note-off: present
                                           "Sync,,Button,9020,,,,,9020,,,,,,\n"             // missing: added
                                           "Vu,,Value,,,,,,B002,,,,,Priority=9,\n"
                                           "Speed,,Parameter,,,,,,,,,,,Value=3,\n");
    outside.write("KDC-RZ.midi.csv", std::string(kHeader) + "Play,,Button,9001,,,,,,,,,,,\n");
    ProfileLibrary lib(shipped.dir.path(), outside.dir.path());
    auto p = lib.profile("KDC-FLX4 MIDI 1");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->source, "shipped");
    EXPECT_EQ(p->jogTicksPerRevolution, 720);                                 // traits
    EXPECT_EQ(p->parameters, (std::map<std::string, int64_t>{{"Speed", 3}}));  // the file's parameters
    ASSERT_EQ(p->inputs.size(), 2u);
    EXPECT_EQ(p->inputs[1].control, "Sync");
    ASSERT_EQ(p->outputs.size(), 3u);
    EXPECT_EQ(*p->outputs[0].option("Priority"), "4");  // taken where the shipped output had none
    EXPECT_EQ(*p->outputs[1].option("Priority"), "1");  // its own kept
    EXPECT_EQ(p->outputs[2].control, "Sync");
    EXPECT_EQ(ProfileLibrary::missingAddresses(lib.cratelineProfiles()[0].profile, *p), std::vector<uint16_t>{});

    // Without a shipped profile the mapping file serves alone, completed at its import.
    auto rz = lib.profile("KDC-RZ");
    ASSERT_TRUE(rz);
    EXPECT_EQ(rz->source, "crateline MidiMappings/KDC-RZ.midi.csv");
    EXPECT_EQ(rz->jogTicksPerRevolution, 3240);

    // Parsed once while nothing changes; a new file is seen at the next call.
    const int64_t parses = lib.parses();
    (void)lib.profile("KDC-FLX4 MIDI 1");
    EXPECT_EQ(ProfileLibrary(shipped.dir.path(), outside.dir.path()).parses(), parses);
    shipped.write("KDC-RZ.json", R"({"name": "Own RZ", "match": ["KDC-RZ"], "source": "s", "inputs": [], "outputs": []})");
    EXPECT_EQ(lib.profile("KDC-RZ")->name, "Own RZ");
    EXPECT_GT(lib.parses(), parses);
    // A file that cannot be read is left as it is.
    std::ifstream broken(shipped.dir.path() / "broken.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(broken), {}), "{");

    // The ports of one unit: the profile that best matches each is the endpoint's own.
    auto same = sameUnit(lib.bundledProfiles(), "KDC-FLX4 MIDI 1");
    EXPECT_TRUE(same("KDC-FLX4 MIDI 2"));
    EXPECT_FALSE(same("KDC-RZ"));
    EXPECT_FALSE(sameUnit(lib.bundledProfiles(), "Keys")("Keys 2"));
}

TEST(JogTickScaler, CarriesLeftoversPerDeckAndKindAt45) {
    using K = JogTickScaler::Kind;
    JogTickScaler s;
    EXPECT_EQ(s.scale(7, 1, K::scratch), 7);
    s.set(JogRotationSpeed::rpm45);
    std::vector<int64_t> four;
    for (int i = 0; i < 4; ++i) four.push_back(s.scale(1, 1, K::scratch));
    EXPECT_EQ(four, (std::vector<int64_t>{0, 1, 1, 0}));
    EXPECT_NEAR(s.remainder(1, K::scratch), 0.96296, 1e-4);
    EXPECT_EQ(s.scale(10, 2, K::bend), 7);
    EXPECT_NEAR(s.remainder(2, K::bend), 0.4074, 1e-4);
    EXPECT_EQ(s.scale(10, 3, K::bend), 7);  // another deck starts afresh
    EXPECT_EQ(s.scale(-3, 1, K::search), -2);
    EXPECT_NEAR(s.remainder(1, K::search), -0.2222, 1e-4);
    EXPECT_EQ(s.scale(3, 17, K::scratch), 2);  // outside the slots: rounded, nothing kept
    EXPECT_EQ(s.scale(2, 17, K::scratch), 1);
    s.set(JogRotationSpeed::rpm45);  // unchanged: leftovers stay
    EXPECT_NEAR(s.remainder(1, K::scratch), 0.96296, 1e-4);
    s.set(JogRotationSpeed::rpm33);
    s.set(JogRotationSpeed::rpm45);
    EXPECT_EQ(s.remainder(1, K::scratch), 0);
    for (auto [stored, speed] : {std::pair<int64_t, JogRotationSpeed>{2, JogRotationSpeed::rpm45},
                                 {1, JogRotationSpeed::rpm33}, {0, JogRotationSpeed::rpm33}, {7, JogRotationSpeed::rpm33}})
        EXPECT_EQ(JogRotation::fromStored(stored), speed);
}

TEST(ControlRouter, JogTicksReachTheEngineScaledForTheRotationSpeed) {
    ControllerProfile p;
    p.inputs = {binding("JogScratch", ControlKind::jogRotate, 0xB0, 0x21, 1),
                binding("JogPitchBend", ControlKind::jogRotate, 0xB0, 0x22, 1),
                binding("Wheel", ControlKind::jogRotate, 0xB1, 0x23, 2)};
    p.inputs[2].action = "WheelSearch";
    std::vector<EngineCommand> sent;
    ControlRouter router(p, RouterEngine{[&](const EngineCommand& c) {
                                             sent.push_back(c);
                                             return true;
                                         },
                                         [](int) { return DeckSnapshot{}; }},
                         {});
    auto turn = [&](Bytes bytes) { router.handle(*MIDIEvent::make("J", bytes)); };
    turn({0xB0, 0x21, 0x43});  // +3 at 33 rpm: unchanged
    turn({0xB0, 0x22, 0x3E});  // -2
    turn({0xB1, 0x23, 0x41});  // +1, searching deck 2
    router.setJogRotationSpeed(2);
    for (int i = 0; i < 4; ++i) turn({0xB0, 0x21, 0x41});  // 0, 1, 1, 0: the zeros send nothing
    struct Want {
        CommandKind kind;
        int deck, ticks;
    } want[] = {{CommandKind::jogScratch, 1, 3}, {CommandKind::jogBend, 1, -2}, {CommandKind::jogSearch, 2, 1},
                {CommandKind::jogScratch, 1, 1}, {CommandKind::jogScratch, 1, 1}};
    ASSERT_EQ(sent.size(), std::size(want));
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].kind, want[i].kind) << i;
        EXPECT_EQ(sent[i].deck(), want[i].deck) << i;
        EXPECT_EQ(sent[i].p.deckInt.value, want[i].ticks) << i;
    }
}

TEST(ControlRouter, KindsReadTheirValuesTheirOwnWay) {
    ControllerProfile p;
    p.inputs = {binding("ChannelFader", ControlKind::knob7, 0xB0, 0x13, 1),
                binding("ChannelFader", ControlKind::hiRes, 0xB1, 0x13, 2),
                binding("Gain", ControlKind::rotaryAsKnob, 0xB0, 0x14, 1),
                binding("Lamp", ControlKind::indicator, 0x90, 0x01, 1)};
    p.inputs[2].setOption("Value", "10");
    std::vector<EngineCommand> sent;
    std::vector<ControlRouter::AppAction> actions;
    ControlRouter router(p, RouterEngine{[&](const EngineCommand& c) {
                                             sent.push_back(c);
                                             return true;
                                         },
                                         [](int) { return DeckSnapshot{}; }},
                         [&](ControlRouter::AppAction a) { actions.push_back(std::move(a)); });
    for (const Bytes& m : std::vector<Bytes>{{0xB0, 0x13, 64}, {0xB0, 0x13, 127}, {0xB1, 0x13, 64}, {0xB1, 0x33, 64},
                                             {0xB0, 0x14, 2}, {0xB0, 0x14, 0x7D}, {0x90, 0x01, 127}})
        router.handle(*MIDIEvent::make("K", m));
    // The high half of the 14-bit fader alone sends nothing; its low half completes it.
    const float want[] = {8192.0f / 16383, 1.0f, 8256.0f / 16383, 0.7f, 0.4f};
    ASSERT_EQ(sent.size(), std::size(want));
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_FLOAT_EQ(sent[i].p.deckFloat.value, want[i]) << i;
    EXPECT_TRUE(actions.empty());  // an indicator's address does nothing on input
}

}  // namespace controller_profile_test
}  // namespace sorvane

namespace sorvane {
namespace controller_profile_test {

TEST(UnitSettingRows, ValuesSentForTheRowsAndTheModelChoices) {
    ControllerUnitSettings s;
    const std::pair<const char*, std::optional<int>> defaults[] = {
        {"BackSpinLengthSetting", 16}, {"FaderStartSetting", 127}, {"CrossFaderCutLagSetting", 7},
        {"LevelMeterSetting", 0},      {"MicInputSetting", 127},   {"JogRingColorSetting", 32},
        {"TalkoverModeSetting", 127},  {"Unknown", std::nullopt}};
    for (const auto& [row, want] : defaults) {
        const auto got = UnitSettingRows::value(s, row);
        EXPECT_EQ(got ? std::optional<int>(*got) : std::nullopt, want) << row;
    }
    s.crossfaderReverse = true;
    EXPECT_EQ(UnitSettingRows::value(s, "CrossFaderReverseSetting"), 0);
    s.jogRingColor = 3;
    s.jogRingCustomColor = 16;
    EXPECT_EQ(UnitSettingRows::value(s, "JogRingColorSetting"), 80);
    s.jogRingCustomColor = 17;
    EXPECT_FALSE(UnitSettingRows::value(s, "JogRingColorSetting"));
    s.talkoverLevel = 0;
    EXPECT_FALSE(UnitSettingRows::value(s, "TalkoverLevelSetting"));

    EXPECT_EQ(UnitSettingRows::initialisationRows(true).size(), 16u);
    EXPECT_EQ(UnitSettingRows::initialisationRows(false).back(), "OledBrightnessSetting");
    EXPECT_TRUE(UnitSettingRows::initFlag("Halvorn DJ KDC-FLX10"));
    EXPECT_EQ(UnitSettingRows::engineTraits("KDC-RR"), std::make_pair(true, true));
    EXPECT_EQ(UnitSettingRows::engineTraits("KDC-RB"), std::make_pair(true, false));
    for (auto [curve, step] : {std::pair<float, int>{0.5f, 16}, {1.7f, 32}, {-1.0f, 0}, {NAN, 16}})
        EXPECT_EQ(UnitSettingRows::crossfaderCurveStep(curve), step);
    EXPECT_FALSE(UnitSettingRows::autoBeatLoopBeats(1));
    EXPECT_EQ(UnitSettingRows::autoBeatLoopBeats(7), 32);
    EXPECT_DOUBLE_EQ(UnitSettingRows::cutLagMillimetres(99), 5.5);

    ControlBinding row = binding("Att", ControlKind::button, 0xB6, 1);
    row.action = "MasterAttLevelSetting";
    EXPECT_FALSE(UnitSettingRows::isUnitSettingRow(row));
    row.setOption("UnitSetting", "");
    EXPECT_TRUE(UnitSettingRows::isUnitSettingRow(row));
    row.action = "Play";
    EXPECT_FALSE(UnitSettingRows::isUnitSettingRow(row));
}

}  // namespace controller_profile_test
}  // namespace sorvane
