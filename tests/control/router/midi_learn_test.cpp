// MIDI-learn mappings: the file they are written as, the mapping-file reader, the rows of a
// profile and the profile of the rows, and the store a connection asks.
#include <gtest/gtest.h>

#include <fstream>

#include "control/router/midi_learn.h"
#include "platform/paths.h"
#include "support/synth.h"

namespace midi_learn_test {

using namespace sorvane;
using Kind = ControlKind;
using test::TempDir;

MidiLearnRow row(std::string function, std::optional<int> deck, std::optional<uint16_t> in,
                 std::optional<uint16_t> out, MidiLearnType type = MidiLearnType::button) {
    MidiLearnRow r;
    r.id = MidiLearnRow::newID();
    r.function = r.control = std::move(function);
    r.deck = deck;
    r.type = type;
    r.csvType = "Button";
    r.midiIn = in;
    r.midiOut = out;
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

ControlBinding binding(std::string control, Kind kind, std::optional<int> deck, uint8_t status, uint8_t data1) {
    ControlBinding b;
    b.action = control;
    b.control = std::move(control);
    b.kind = kind;
    if (deck) b.deck = *deck;
    b.status = status;
    b.data1 = data1;
    return b;
}

struct Folder {
    TempDir dir;
    std::filesystem::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / name, std::ios::binary) << text;
        return dir.path() / name;
    }
};

TEST(MidiLearnFile, LinesColumnsAndCleaning) {
    MidiLearnMapping m{"A/B:C\\D", {}, std::nullopt};
    EXPECT_EQ(m.csv(), "@file,1,A/B:C\\D,,,,,,,,,,,,\r\n"
                       "#name,function,type,input,deck1,deck2,deck3,deck4,output,deck1,deck2,deck3,deck4,option,comment\r\n");
    EXPECT_EQ(MidiLearnStore::url(m.name).filename(), "A_B_C_D.midi.csv");

    MidiLearnRow onDeck = row("PlayPause", 3, 0x9F40, 0x9F40);
    MidiLearnRow global = row("Crossfader", std::nullopt, 0xB015, std::nullopt, MidiLearnType::knob14);
    global.comment = "left, then\nright";
    global.options = {{"HardwareOnly", ""}, {"Blink", "500"}, {"Fast", ""}};
    MidiLearnRow jog = row("Jog", 1, 0xB021, std::nullopt, MidiLearnType::fixed);
    jog.csvType = "JogRotate";
    m.rows = {onDeck, global, jog};
    const auto l = lines(m.csv());
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[2], "PlayPause,PlayPause,Button,,,,9F40,,,,,9F40,,,");
    EXPECT_EQ(l[3], "Crossfader,Crossfader,KnobSliderHiRes,B015,,,,,,,,,,Blink=500;Fast,left  then right");
    EXPECT_EQ(l[4], "Jog,Jog,JogRotate,,B021,,,,,,,,,,");
}

TEST(MappingImport, PerDeckOffsetsAddressesAndOptions) {
    Folder f;
    const auto file = f.write("KDC-FLX4.midi.csv",
                              "#comment\r\n"
                              "PlayPause,,Button,900B,0,1,2,3,900B,0,1,2,3,,\r\n"
                              "Wrap,,Button,9E01,3,16,,,,,,,,,\r\n"
                              "Split,,Pad,,9000,,9102,x,,,,,,Blink=500; Priority = 2 ;;Fast;a=b=c,\r\n"
                              "Bad,,Button,FF00,,,,,7F00,,,,,,\r\n"
                              "High,,Button,F000,,,,,,,,,,,\r\n"
                              "Short,,Button,9001,,,,,,,,\r\n"
                              "PlayPause,,Button,900B,0,1,2,3,900B,0,1,2,3,,\r\n"
                              "Knob,,Jog,B001,,,,,,,,,,,\r\n"
                              "Quiet,,Button,9050,,,,,,,,,,,NO FUNCTION ASSIGNED here\r\n"
                              "MidiOutInterval,,Parameter,,,,,,,,,,,Value=720,\r\n"
                              "Other,,Parameter,,,,,,,,,,,Value=x,\r\n"
                              "None,,Parameter,,,,,,,,,,,,\r\n");
    auto p = CratelineMappingImporter::importProfile(file);
    ASSERT_TRUE(p);
    EXPECT_EQ(p.value().name, "KDC-FLX4");
    EXPECT_EQ(p.value().match, std::vector<std::string>{"KDC-FLX4"});
    const auto& in = p.value().inputs;
    // Four decks on channels 1 to 4; repeats of a line's inputs are dropped, outputs kept.
    ASSERT_GE(in.size(), 4u);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(in[size_t(d)], binding("PlayPause", Kind::button, d + 1, uint8_t(0x90 + d), 0x0B));
    EXPECT_EQ(p.value().outputs.size(), 8u);
    // Offset 3 on channel 15 wraps to channel 2; 16 keeps the channel.
    EXPECT_EQ(in[4].status, 0x91);
    EXPECT_EQ(in[5].status, 0x9E);
    // Addresses per deck.
    EXPECT_EQ(in[6].deck, 1);
    EXPECT_EQ(in[6].status, 0x90);
    EXPECT_EQ(in[7].deck, 3);
    EXPECT_EQ(in[7].status, 0x91);
    EXPECT_EQ(in[7].data1, 0x02);
    EXPECT_EQ(in[7].kind, Kind::pad);
    EXPECT_EQ(in[7].options, (ControlBinding::Options{{"Blink", "500"}, {"Priority", "2"}, {"Fast", ""}, {"a", "b=c"}}));
    // FF00 and 7F00 are no addresses, F000 is; 12 cells and unknown type words give nothing.
    EXPECT_EQ(in[8].status, 0xF0);
    EXPECT_EQ(in[9].control, "Quiet");
    EXPECT_TRUE(in[9].has("HardwareOnly"));
    EXPECT_EQ(in.size(), 10u);
    EXPECT_EQ(p.value().parameters,
              (std::map<std::string, int64_t>{{"MidiOutInterval", 720}, {"Other", 0}, {"None", -1}}));
    EXPECT_EQ(p.value().unsupported, std::vector<std::string>{"Jog"});

    const auto renamed = f.write("x.midi.csv", "@file,1,KDC-400,,,\nA,,Button,9001,,,,,,,,,,\n");
    EXPECT_EQ(CratelineMappingImporter::importProfile(renamed).value().name, "KDC-400");
    EXPECT_FALSE(CratelineMappingImporter::importProfile(f.write("bad.midi.csv", "A,\xff\xfe,Button\n")));
    EXPECT_FALSE(CratelineMappingImporter::importProfile(f.dir.path() / "missing.midi.csv"));
}

TEST(MidiLearnMapping, RowsOfAProfileAndTheProfileOfTheRows) {
    ControllerProfile p;
    p.name = "KDC-FLX";
    p.match = {"KDC-FLX"};
    p.jogTicksPerRevolution = 1024;
    p.inputs = std::vector<ControlBinding>{binding("PlayPause", Kind::button, 1, 0x90, 0x0B), binding("MixPointLinkPanel", Kind::button, std::nullopt, 0x96, 0x10),
                binding("Crossfader", Kind::hiRes, std::nullopt, 0xB6, 0x1F), binding("Jog", Kind::jogRotate, 1, 0xB0, 0x21)};
    p.inputs[0].setOption("HardwareOnly", "");
    p.inputs[1].setOption("App", "");  // a function of the application
    p.outputs = std::vector<ControlBinding>{binding("PlayPause", Kind::button, 1, 0x90, 0x0B),
                                            binding("PlayPause", Kind::indicator, 1, 0x90, 0x0C),
                                            binding("Lamp", Kind::indicator, 2, 0x91, 0x01),
                                            binding("Meter", Kind::indicator, 2, 0x91, 0x02)};
    p.outputs[0].setOption("HardwareOnly", "");  // a light shares its row's options
    p.outputs[2].setOption("Priority", "3");
    p.outputs[3].setOption("HardwareOnly", "");  // a light of its own row keeps the flag too
    const auto rows = MidiLearnMapping::rowsOf(p);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[6].comment, "No function assigned");
    EXPECT_EQ(rows[0].midiIn, 0x900B);
    EXPECT_EQ(rows[0].midiOut, 0x900B);  // the output joins its input's row
    EXPECT_EQ(rows[0].comment, "No function assigned");
    EXPECT_EQ(rows[4].midiOut, 0x900C);  // a second light of the same key gets its own row
    EXPECT_EQ(rows[4].type, MidiLearnType::indicator);
    EXPECT_FALSE(rows[4].midiIn);
    EXPECT_EQ(rows[3].type, MidiLearnType::fixed);

    // Through a file and back, the profile is the same one.
    Folder f;
    MidiLearnMapping m{p.name, rows, p};
    ASSERT_TRUE(m.write(f.dir.path() / "deep" / "KDC-FLX.midi.csv"));
    auto imported = CratelineMappingImporter::importProfile(f.dir.path() / "deep" / "KDC-FLX.midi.csv");
    ASSERT_TRUE(imported);
    const MidiLearnMapping back{p.name, MidiLearnMapping::rowsOf(imported.value()), p};
    EXPECT_EQ(back.profile(), p);

    // A code typed below 0x80 is written but binds nothing.
    MidiLearnMapping typed{"T", {row("Sync", 1, 0x0000, std::nullopt)}, std::nullopt};
    EXPECT_TRUE(typed.profile().inputs.empty());
    EXPECT_EQ(typed.profile().match, std::vector<std::string>{"T"});
}

// A control named "#b" was written where the reader takes a comment, "@file" where it takes the
// mapping's name: the binding vanished, or renamed the mapping. Any name saves and loads as itself.
TEST(MidiLearnMapping, AnyNamesSaveAndLoadAsThemselves) {
    const std::vector<std::string> names = {
        "#b", "@file", "@file,1,Other", "a,b", " edge ", "\ttab", "100%", "50%41", "line\nend\rx",
        "next\xC2\x85line", "para\xE2\x80\xA8sep", "caf\xC3\xA9", "bad\xFF\xC3", "Sync"};
    ControllerProfile p;
    p.name = "@file,#name 100%";
    p.match = {p.name};
    uint8_t key = 0;
    for (const auto& n : names) p.inputs.push_back(binding(n, Kind::button, 1, 0x90, key++));
    Folder f;
    const MidiLearnMapping m{p.name, MidiLearnMapping::rowsOf(p), std::nullopt};
    ASSERT_TRUE(m.write(f.dir.path() / "m.midi.csv"));
    auto imported = CratelineMappingImporter::importProfile(f.dir.path() / "m.midi.csv");
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->name, p.name);
    EXPECT_EQ(imported->inputs, p.inputs);
    // The other software's own names are written as they are.
    EXPECT_EQ(lines(m.csv()).back().substr(0, 10), "Sync,Sync,");
}

TEST(MidiLearnStore, TheSavedMappingOfAProfileOrNone) {
    TempDir home;
    paths::setHomeForTesting(home.path());
    ControllerProfile p;
    p.name = "KDC/FLX";
    p.match = {"KDC"};
    EXPECT_FALSE(MidiLearnStore::saved(p));
    MidiLearnMapping m{p.name, {row("Sync", 1, 0x9020, std::nullopt)}, p};
    ASSERT_TRUE(MidiLearnStore::save(m));
    EXPECT_EQ(MidiLearnStore::url(p.name).parent_path(), MidiLearnStore::directory());
    auto saved = MidiLearnStore::saved(p);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, p.name);
    EXPECT_EQ(saved->profile().inputs, std::vector<ControlBinding>{binding("Sync", Kind::button, 1, 0x90, 0x20)});
    // A file that cannot be read counts as none.
    std::ofstream(MidiLearnStore::url(p.name), std::ios::binary | std::ios::trunc) << "A,\xc3(,Button\n";
    EXPECT_FALSE(MidiLearnStore::saved(p));
    MidiLearnStore::remove(p.name);
    MidiLearnStore::remove(p.name);  // already gone: nothing happens
    EXPECT_FALSE(std::filesystem::exists(MidiLearnStore::url(p.name)));
    paths::setHomeForTesting({});
}

}  // namespace midi_learn_test
