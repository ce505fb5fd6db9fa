#include <gtest/gtest.h>

#include "library/browse/library_track.h"
#include "library/browse/track_record.h"
#include "platform/json.h"

namespace sorvane {
namespace track_record_test {
namespace {

TrackRecord record(std::string title) {
    TrackRecord r;
    r.title = std::move(title);
    r.id = "/m/" + r.title + ".mp3";
    r.url = r.id;
    return r;
}

TEST(TrackRecordTest, EqualityTakesInEveryField) {
    TrackRecord a = record("A");
    TrackRecord b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.hotCueAutoLoad = true;
    EXPECT_NE(a, b);
    b = a;
    b.info.grouping = "x";
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());
}

TEST(TrackRecordTest, DerivedValuesComeFromTheLocation) {
    TrackRecord r;
    r.url = "/music/Set/Intro.FLAC";
    EXPECT_EQ(r.fileName(), "Intro.FLAC");
    EXPECT_EQ(r.location(), "/music/Set/Intro.FLAC");
    EXPECT_EQ(r.fileType(), TrackFileType::flac);
}

TEST(TrackRecordTest, ColumnTexts) {
    TrackRecord r = record("T");
    r.url = "/m/clip.AVI";
    r.bpm = 174.5;
    r.duration = 125.9;
    r.rating = 0;
    r.playCount = 0;
    r.year = 2024;
    r.info.sampleRate = 44100;
    r.info.bitDepth = 0;
    r.info.bitrate = 0;
    r.info.fileSize = 1536;
    r.discNumber = 0;
    r.added = 100;
    r.color = 3;
    struct Case {
        LibraryColumn column;
        std::string text;
    } cases[] = {
        {LibraryColumn::bpm, "174.50"},       {LibraryColumn::time, "2:05"},        {LibraryColumn::rating, ""},
        {LibraryColumn::playCount, "0"},      {LibraryColumn::year, "2024"},        {LibraryColumn::sampleRate, "44100 Hz"},
        {LibraryColumn::bitDepth, "N/A"},     {LibraryColumn::bitrate, "VBR"},      {LibraryColumn::fileSize, "1.5 KB"},
        {LibraryColumn::discNumber, "0"},     {LibraryColumn::trackNumber, ""},     {LibraryColumn::added, ""},
        {LibraryColumn::color, ""},           {LibraryColumn::myTag, ""},           {LibraryColumn::artwork, ""},
        {LibraryColumn::hotCue, ""},          {LibraryColumn::fileType, "AVI"},     {LibraryColumn::fileName, "clip.AVI"},
        {LibraryColumn::location, "/m/clip.AVI"},
    };
    for (const auto& c : cases) EXPECT_EQ(AlphabetSearch::text(r, c.column), c.text) << libraryColumnName(c.column);

    struct Time {
        double seconds;
        std::string text;
    } times[] = {{59.99, "0:59"}, {3600, "60:00"}};
    for (const auto& t : times) {
        r.duration = t.seconds;
        EXPECT_EQ(AlphabetSearch::text(r, LibraryColumn::time), t.text) << t.seconds;
    }
    r.bpm = 128;
    EXPECT_EQ(AlphabetSearch::text(r, LibraryColumn::bpm), "128.00");
    r.bpm.reset();
    EXPECT_EQ(AlphabetSearch::text(r, LibraryColumn::bpm), "");
}

TEST(TrackRecordTest, TimeColumnOfNonFiniteOrHugeDurationsIsGuarded) {
    TrackRecord r = record("T");
    r.duration = std::nan("");
    EXPECT_EQ(AlphabetSearch::text(r, LibraryColumn::time), "");
    r.duration = INFINITY;
    EXPECT_EQ(AlphabetSearch::text(r, LibraryColumn::time), "");
    r.duration = 1e300;  // beyond 64 bits: held at the largest count instead of overflowing
    EXPECT_EQ(AlphabetSearch::text(r, LibraryColumn::time), "153722867280912930:07");
}

TEST(TrackRecordTest, TrackColors) {
    EXPECT_FALSE(TrackColors::fromNumber(0));
    EXPECT_FALSE(TrackColors::fromNumber(9));
    EXPECT_EQ(TrackColors::fromNumber(8), TrackColor::purple);
    const auto rgb = TrackColors::rgb(TrackColor::purple);
    EXPECT_DOUBLE_EQ(rgb[0], 152 / 255.0);
    EXPECT_DOUBLE_EQ(rgb[1], 8 / 255.0);
    EXPECT_DOUBLE_EQ(rgb[2], 248 / 255.0);
    EXPECT_EQ(TrackColors::allCases.front(), TrackColor::pink);
}

TEST(TrackRecordTest, ColumnNames) {
    EXPECT_FALSE(libraryColumnFromName("Title"));
    EXPECT_FALSE(libraryColumnFromName("hotcue"));
    EXPECT_EQ(libraryColumnFromName("hotCue"), LibraryColumn::hotCue);
}

TEST(AlphabetSearchTest, TypedKeysAndJump) {
    AlphabetSearch s;
    EXPECT_FALSE(s.type(""));
    EXPECT_FALSE(s.type(" "));
    EXPECT_FALSE(s.type("-"));
    EXPECT_TRUE(s.type("é"));
    EXPECT_TRUE(s.type("e\xCC\x81"));  // e with a combining accent
    s.typed.clear();
    EXPECT_TRUE(s.type("a"));
    EXPECT_TRUE(s.type("b"));
    EXPECT_EQ(s.typed, "ab");
    EXPECT_EQ(s.fire({"", "ba", "Abba", "abc"}), 2u);
    EXPECT_EQ(s.typed, "");
    s.type("zz");
    EXPECT_FALSE(s.fire({"ab", " zz"}));
    EXPECT_EQ(s.typed, "");
    EXPECT_FALSE(s.fire({"ab"}));
}

TEST(TrackNumberTagTest, Texts) {
    struct Case {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {{"3/12", 3},   {" 7 ", 7},   {"03", 3},    {"/5", 5},   {"0/12", {}}, {"-2", {}},
                 {"A1", {}},    {"3a", {}},   {"", {}},     {"//", {}},  {"+4", 4},    {"\t9\t/1", 9},
                 {"9223372036854775807", 9223372036854775807}, {"9223372036854775808", {}}};
    for (const auto& c : cases) EXPECT_EQ(TrackNumberTag::parse(c.text), c.value) << c.text;
}

TEST(TrackNumberTagTest, MP4Items) {
    EXPECT_EQ(TrackNumberTag::parseMP4({0, 0, 0, 7, 0, 12, 0, 0}), 7);
    EXPECT_EQ(TrackNumberTag::parseMP4({0, 0, 1, 2}), 258);
    EXPECT_FALSE(TrackNumberTag::parseMP4({0, 0, 0, 0}));
    EXPECT_FALSE(TrackNumberTag::parseMP4({0, 0, 7}));
}

TEST(MakeRecordTest, TagsAnalysisAndStoredEditsMeet) {
    LibraryTrack t;
    t.url = "/music/./A/Cafe\xCC\x81 Song.mp3";
    t.artist = "Tag Artist";
    t.analysis = TrackAnalysis::make(300, 124, 0.1, std::nullopt, MusicalKey(9, true), -8);  // A minor
    t.trackNumber = 4;
    t.info.albumArtist = "Tag AA";
    t.info.fileSize = 100;

    TrackRecord plain = makeRecord(t, nullptr, true);
    EXPECT_EQ(plain.id, "/music/A/Caf\xC3\xA9 Song.mp3");
    EXPECT_EQ(plain.title, "Cafe\xCC\x81 Song");  // the file name without extension
    EXPECT_EQ(plain.key, "8A");
    EXPECT_TRUE(plain.missing);
    EXPECT_EQ(plain.rating, 0);
    EXPECT_FALSE(plain.color);
    EXPECT_FALSE(plain.hotCueAutoLoad);

    StoredTrack s;
    s.edit.title = "Edited";  // laid over the track beforehand, not here
    s.edit.rating = 4;
    s.edit.color = 0;
    s.edit.trackNumber = 9;
    s.edit.albumArtist = "Edit AA";
    s.edit.hotCueAutoLoad = true;
    s.playCount = 3;
    s.myTags = {"b", "a"};
    t.databaseKey = DatabaseKey{"C", MusicalKey(0, false)};  // C major, before the analysed key
    TrackRecord edited = makeRecord(t, &s, false);
    EXPECT_EQ(edited.title, "Cafe\xCC\x81 Song");
    EXPECT_EQ(edited.key, "8B");
    EXPECT_EQ(edited.rating, 4);
    EXPECT_FALSE(edited.color);  // colour 0 is none
    EXPECT_EQ(edited.trackNumber, 9);
    EXPECT_EQ(edited.info.albumArtist, "Edit AA");
    EXPECT_EQ(edited.info.fileSize, 100);
    EXPECT_EQ(edited.playCount, 3);
    EXPECT_EQ(edited.myTags, (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(edited.hotCueAutoLoad);
}

}  // namespace
}  // namespace track_record_test
}  // namespace sorvane
