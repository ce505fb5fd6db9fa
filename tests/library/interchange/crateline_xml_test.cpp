// Reading and writing crateline XML libraries: values, grids, cue marks, the playlist tree and
// the text layout, and a written document read back.
#include <gtest/gtest.h>

#include <cmath>

#include "library/interchange/crateline_library.h"
#include "library/interchange/crateline_reading.h"
#include "library/interchange/crateline_xml_export.h"
#include "library/store/library_store.h"

namespace sorvane {
namespace crateline_xml_test {
namespace {

namespace fs = std::filesystem;
using Export = CratelineXMLExport;

std::string doc(const std::string& collection, const std::string& playlists = "") {
    return "<?xml version=\"1.0\"?><DJ_PLAYLISTS Version=\"1.0.0\"><PRODUCT Name=\"crateline\" Version=\"6\"/>"
           "<COLLECTION>" + collection + "</COLLECTION><PLAYLISTS>" + playlists + "</PLAYLISTS></DJ_PLAYLISTS>";
}

TEST(CratelineLibraryRead, RefusesWhatIsNoLibrary) {
    EXPECT_FALSE(CratelineLibrary::parse(""));
    EXPECT_FALSE(CratelineLibrary::parse("plain text"));
    auto noRoot = CratelineLibrary::parse("<OTHER/>");
    ASSERT_FALSE(noRoot);
    EXPECT_EQ(noRoot.error().kind, CratelineLibrary::LoadError::Kind::corrupt);
    auto empty = CratelineLibrary::parse("<DJ_PLAYLISTS/>");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->tracks.empty());
    EXPECT_EQ(CratelineLibrary::parse(doc(""))->product, "crateline 6");
}

TEST(CratelineLibraryRead, AttributeValues) {
    auto lib = CratelineLibrary::parse(doc(
        "<TRACK TrackID=\"7\" Name=\"Song\" BitRate=\"0\" SampleRate=\"0\" TrackNumber=\"0\" DiscNumber=\"2\" "
        "Size=\"-5\" TotalTime=\"181.5\" AverageBpm=\"0\" Rating=\"153\" Tonality=\"8A\" Mix=\"Dub\" "
        "Location=\"file://localhost/Music/Pop%20%26%20Rock/%c3%89t%c3%a9.mp3\"/>"
        "<TRACK TrackID=\"7\" Name=\"Later\" Location=\"http://example.com/a.mp3\"/>"
        "<TRACK Name=\"no id\"/>"
        "<TRACK TrackID=\"8\" Location=\"file:///Music/b.mp3\" Rating=\"26\" BitRate=\" 5\"/>"));
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->tracks.size(), 2u);
    const auto& later = lib->tracks.at("7");  // the later track of one id stays
    EXPECT_EQ(later.title, "Later");
    EXPECT_FALSE(later.url);  // a web address has no file
    const auto& b = lib->tracks.at("8");
    EXPECT_EQ(b.rating, 1);
    EXPECT_FALSE(b.bitRate);  // blanks make a value unparsable
    ASSERT_NE(lib->track("/Music/b.mp3"), nullptr);

    auto first = CratelineLibrary::parse(doc(
        "<TRACK TrackID=\"7\" Name=\"Song\" BitRate=\"0\" SampleRate=\"0\" TrackNumber=\"0\" DiscNumber=\"2\" "
        "Size=\"-5\" TotalTime=\"181.5\" Rating=\"153\" Tonality=\"8A\" "
        "Location=\"file://localhost/Music/Pop%20%26%20Rock/%c3%89t%c3%a9.mp3\"/>"));
    const auto& t = first->tracks.at("7");
    EXPECT_EQ(t.bitRate, 0);  // a bit rate of 0 is kept
    EXPECT_FALSE(t.sampleRate);
    EXPECT_FALSE(t.trackNumber);
    EXPECT_EQ(t.discNumber, 2);
    EXPECT_FALSE(t.size);
    EXPECT_EQ(t.duration, 181.5);
    EXPECT_FALSE(t.bpm);
    EXPECT_EQ(t.rating, 3);
    EXPECT_EQ(t.url->string(), "/Music/Pop & Rock/\xC3\x89t\xC3\xA9.mp3");
    // The same file written decomposed is found by its path key.
    EXPECT_NE(first->track("/Music/Pop & Rock/E\xCC\x81te\xCC\x81.mp3"), nullptr);
}

TEST(CratelineLibraryRead, MarksInSlotThenTimeOrder) {
    auto lib = CratelineLibrary::parse(doc(
        "<TRACK TrackID=\"1\" TotalTime=\"100\">"
        "<POSITION_MARK Type=\"0\" Start=\"1\" Num=\"3\"/><POSITION_MARK Type=\"0\" Start=\"10\" Num=\"-1\"/>"
        "<POSITION_MARK Type=\"0\" Start=\"2\" Num=\"0\" Red=\"1\" Green=\"2\" Blue=\"3\"/>"
        "<POSITION_MARK Type=\"4\" Start=\"5\" End=\"5\" Num=\"-1\"/>"
        "<POSITION_MARK Type=\"2\" Start=\"3\"/><POSITION_MARK Type=\"0\" Start=\"-1\"/>"
        "<POSITION_MARK Type=\"4\" Start=\"20\" End=\"24\" Num=\"16\" Name=\"Loop\"/></TRACK>"));
    const auto& cues = lib->tracks.at("1").cues;
    ASSERT_EQ(cues.size(), 5u);
    EXPECT_EQ(cues[0].hotCueSlot, 0);
    EXPECT_EQ(cues[0].color, (CratelineLibrary::Cue::Color{1, 2, 3}));
    EXPECT_EQ(cues[1].hotCueSlot, 3);
    EXPECT_EQ(cues[2].start, 5);
    EXPECT_FALSE(cues[2].isLoop());  // an end at its start is no loop
    EXPECT_EQ(cues[3].start, 10);
    EXPECT_FALSE(cues[4].hotCueSlot);  // slot 16 is a memory cue
    EXPECT_EQ(cues[4].end, 24);
}

TEST(CratelineLibraryRead, GridsFromTempoEntries) {
    using T = CratelineLibrary::Tempo;
    auto g = CratelineLibrary::grid({{0.2, 120, 3}}, 180);
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->isDynamic());
    EXPECT_DOUBLE_EQ(g->firstDownbeat, 1.2);
    EXPECT_NEAR(g->lastBeat, 179.7, 1e-9);
    EXPECT_FALSE(CratelineLibrary::grid({T{0, 120, 1}, T{30, 120.0005, 1}}, 60)->isDynamic());
    auto v = CratelineLibrary::grid({T{0, 120, 1}, T{30, 121, 1}}, 60);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isDynamic());
    EXPECT_EQ(v->bpm, 120);  // 60 beats at 120 against 30 at 121
    EXPECT_FALSE(CratelineLibrary::grid({T{0, 120, 1}, T{10, 19.9, 1}}, 60));
    EXPECT_FALSE(CratelineLibrary::grid({T{0, 120, 1}, T{2, 121, 1}}, 4));  // fewer than 16 beats
}

TEST(CratelineLibraryRead, PlaylistTree) {
    auto lib = CratelineLibrary::parse(doc(
        "<TRACK TrackID=\"1\" Location=\"file://localhost/m/a.mp3\"/><TRACK TrackID=\"2\" Location=\"file:///m/b.mp3\"/>",
        "<NODE Type=\"0\" Name=\"ROOT\"><NODE Type=\"0\" Name=\"Sets\"><NODE Type=\"1\" Name=\"Friday\">"
        "<TRACK Key=\"2\"/><TRACK Key=\"9\"/><TRACK Key=\"2\"/></NODE><NODE Type=\"0\" Name=\"ROOT\"/></NODE>"
        "<NODE Type=\"1\" Name=\"ByPlace\" KeyType=\"1\"><TRACK Key=\"file://localhost/m/a.mp3\"/></NODE></NODE>"));
    ASSERT_EQ(lib->playlists.size(), 2u);
    const auto& sets = *lib->playlists[0];
    EXPECT_TRUE(sets.isFolder);
    ASSERT_EQ(sets.children->size(), 2u);
    EXPECT_EQ((*sets.children)[0]->id, "/Sets/Friday");
    EXPECT_EQ((*sets.children)[0]->trackIDs, (std::vector<std::string>{"2", "2"}));
    EXPECT_TRUE((*sets.children)[1]->isFolder);  // a ROOT inside a folder is an ordinary folder
    EXPECT_EQ(lib->playlists[1]->trackIDs, (std::vector<std::string>{"1"}));
}

// 200,000 nested folders (2.6 MB) once overflowed the stack when read and freed; the XML path is
// read again at every start. The reader keeps 256 levels, counts the rest, and reads on after it.
TEST(CratelineLibraryRead, DeepPlaylistTreeKeepsItsTopLevels) {
    constexpr int depth = 200000;
    std::string nodes = "<NODE Type=\"0\" Name=\"ROOT\">";
    for (int i = 0; i < depth; ++i) nodes += "<NODE Type=\"0\" Name=\"d\">";
    nodes += "<TRACK Key=\"1\"/>";
    for (int i = 0; i < depth; ++i) nodes += "</NODE>";
    nodes += "<NODE Type=\"1\" Name=\"After\"><TRACK Key=\"1\"/></NODE></NODE>";
    auto read = CratelineReading::parse(doc("<TRACK TrackID=\"1\" Location=\"file:///m/a.mp3\"/>", nodes));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->playlistsTooDeep, depth - 256);
    const CratelineLibrary* lib = &read->library;
    ASSERT_EQ(lib->playlists.size(), 2u);
    int levels = 1;
    for (auto p = lib->playlists[0]; !p->children->empty(); p = p->children->front()) ++levels;
    EXPECT_EQ(levels, 256);
    EXPECT_EQ(lib->playlists[1]->trackIDs, (std::vector<std::string>{"1"}));
}

TEST(CratelineXMLWrite, EscapingLocationsAndColours) {
    EXPECT_EQ(Export::escape("a\tb\r\nc \"q\" 'x' <&>"), "abc &quot;q&quot; &apos;x&apos; &lt;&amp;&gt;");
    // Bytes that are not UTF-8, and U+FFFE, cannot be held by XML: left out.
    EXPECT_EQ(Export::escape("x\xFFy\xEF\xBF\xBEz\xC3\xA9"), "xyz\xC3\xA9");
    EXPECT_EQ(Export::locationToURI("/Music/Pop & Rock/\xC3\x89t\xC3\xA9.mp3"),
              "file://localhost/Music/Pop%20%26%20Rock/%c3%89t%c3%a9.mp3");
    EXPECT_EQ(Export::colourHex(2), "0xFF0000");
    EXPECT_FALSE(Export::colourHex(9));
    EXPECT_EQ(Export::milliseconds(12.3456), 12346);
    EXPECT_EQ(Export::milliseconds(0.0005), 1);
}

TEST(CratelineXMLWrite, BeatsAndTempoEntries) {
    const auto b = Export::beats(GridState(128, 0, 0), 2);
    ASSERT_GE(b.size(), 3u);
    EXPECT_EQ(b[1].ms, 469);
    EXPECT_EQ(b[2].ms, 938);
    const auto change = Export::tempoBeats(b, Export::BeatGridMode::changePoints);
    ASSERT_EQ(change.size(), 1u);
    EXPECT_EQ(change[0], (Export::Beat{0, 12800, 1}));
    EXPECT_EQ(Export::tempoBeats(b, Export::BeatGridMode::everyBeat).size(), b.size());
    EXPECT_TRUE(Export::tempoBeats(b, Export::BeatGridMode::no).empty());

    const auto shifted = Export::beats(GridState(120, 10.2, 10.2), 20);
    EXPECT_EQ(shifted[0].ms, 200);
    const auto down = std::find_if(shifted.begin(), shifted.end(), [](const auto& x) { return x.ms == 10200; });
    ASSERT_NE(down, shifted.end());
    EXPECT_EQ(down->number, 1);
    EXPECT_EQ((down - 1)->number, 4);
    EXPECT_TRUE(Export::beats(GridState(0, 0, 0), 20).empty());
}

TEST(CratelineXMLWrite, DocumentLayout) {
    EXPECT_EQ(Export::data({}, {}, "Sorvane", "1.0", "Sorvane", Export::BeatGridMode::changePoints),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
              "<DJ_PLAYLISTS Version=\"1.0.0\">\r\n"
              "  <PRODUCT Name=\"Sorvane\" Version=\"1.0\" Company=\"Sorvane\"/>\r\n"
              "  <COLLECTION Entries=\"0\"/>\r\n"
              "  <PLAYLISTS>\r\n"
              "    <NODE Type=\"0\" Name=\"ROOT\" Count=\"0\"/>\r\n"
              "  </PLAYLISTS>\r\n"
              "</DJ_PLAYLISTS>\r\n");
    Export::Track t;
    t.record.url = "/m/a.mp3";
    t.record.title = std::string(100, 'x');
    t.marks = {{"", 8, 1000, std::nullopt, std::nullopt},
               {"", 7, 2000, std::nullopt, std::nullopt},
               {"mem", std::nullopt, 3000, 0, std::nullopt}};
    const std::string text = Export::data({t}, {Export::Node::playlist("P", {0, 1, 0})}, "S", "", "S",
                                          Export::BeatGridMode::changePoints);
    // The long title stays on the first line with the id; the next attribute wraps under them.
    EXPECT_NE(text.find("<TRACK TrackID=\"1\" Name=\"" + std::string(100, 'x') + "\"\r\n" + std::string(10, ' ') +
                        " Artist=\"\""),
              std::string::npos);
    EXPECT_EQ(text.find("Num=\"8\""), std::string::npos);
    EXPECT_NE(text.find("Num=\"7\" Red=\"" + std::to_string(CueColor::palette()[7].red)), std::string::npos);
    EXPECT_NE(text.find("Name=\"mem\" Type=\"0\" Start=\"3.000\" Num=\"-1\"/>"), std::string::npos);
    EXPECT_NE(text.find("Entries=\"2\""), std::string::npos);  // the entry past the list is dropped
}

TEST(CratelineXMLWrite, ReadsBackWhatItWrote) {
    Export::Track t;
    t.record.url = "/Music/Pop & Rock/\xC3\x89t\xC3\xA9 \"1\".mp3";
    t.record.title = "Title <1> & 'two'";
    t.record.artist = "Art\tist";
    t.record.rating = 3;
    t.record.info.bitrate = 320;
    t.tonality = "8A";
    t.beats = Export::beats(GridState(125, 0.3, 0.3), 60);
    t.marks = {{"Drop", 1, 12346, std::nullopt, CueColor{255, 0, 0}}, {"Loop", std::nullopt, 30000, 34000, std::nullopt}};
    const std::string text = Export::data({t}, {Export::Node::folder("F", {Export::Node::playlist("P", {0})})}, "Sorvane",
                                          "1", "Sorvane", Export::BeatGridMode::changePoints);
    auto lib = CratelineLibrary::parse(text);
    ASSERT_TRUE(lib);
    const auto* back = lib->track(t.record.url);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title, t.record.title);
    EXPECT_EQ(back->artist, "Artist");
    EXPECT_EQ(back->rating, 3);
    EXPECT_EQ(back->bitRate, 320);
    EXPECT_EQ(back->key, "8A");
    ASSERT_TRUE(back->grid);
    EXPECT_NEAR(back->grid->bpm, 125, 1e-9);
    EXPECT_NEAR(back->grid->firstBeat, 0.3, 1e-9);
    ASSERT_EQ(back->cues.size(), 2u);
    EXPECT_EQ(back->cues[0].hotCueSlot, 1);
    EXPECT_EQ(back->cues[0].start, 12.346);
    EXPECT_EQ(back->cues[1].end, 34);
    ASSERT_EQ(lib->playlists.size(), 1u);
    EXPECT_EQ((*lib->playlists[0]->children)[0]->trackIDs, (std::vector<std::string>{"1"}));
}

}  // namespace
}  // namespace crateline_xml_test
}  // namespace sorvane
