#include <gtest/gtest.h>

#include "library/browse/track_file_info.h"
#include "platform/json.h"

namespace sorvane {
namespace track_file_info_test {
namespace {

TEST(TrackFileTypeTest, CodesAndTexts) {
    for (const char* e : {"MP3", "Mp3", "mp3"}) EXPECT_EQ(TrackFileType::code(std::string_view(e)), 1) << e;
    for (const char* e : {"aac", "alac", "ogg", ""}) EXPECT_EQ(TrackFileType::code(std::string_view(e)), 0) << e;
    EXPECT_EQ(TrackFileType::code(std::filesystem::path("/a/b.fla")), 5);
    EXPECT_EQ(TrackFileType::code(std::filesystem::path("/a/noext")), 0);
    EXPECT_FALSE(TrackFileType::codeForXmlKind("mp3 file"));
    EXPECT_FALSE(TrackFileType::codeForXmlKind("Unknown Format"));
    EXPECT_EQ(TrackFileType::codeForXmlKind("ALAC File"), 6);
    EXPECT_EQ(TrackFileType::xmlKind(16), "Unknown Format");
    EXPECT_EQ(TrackFileType::xmlKind(0), "Unknown Format");
    EXPECT_EQ(TrackFileType::columnText(16, "AVI"), "AVI");
    EXPECT_EQ(TrackFileType::columnText(16, "mov"), "");
    EXPECT_EQ(TrackFileType::columnText(99, ""), "");
}

TEST(TrackColumnTextTest, Numbers) {
    EXPECT_EQ(TrackColumnText::bitrate(0, 1), "VBR");
    EXPECT_EQ(TrackColumnText::bitrate(0, 11), "0 kbps");
    EXPECT_EQ(TrackColumnText::bitrate(320, 1), "320 kbps");
    EXPECT_EQ(TrackColumnText::bitrate(std::nullopt, 1), "");
    EXPECT_EQ(TrackColumnText::bitDepth(0), "N/A");
    EXPECT_EQ(TrackColumnText::sampleRate(0), "0 Hz");
    EXPECT_EQ(TrackColumnText::discNumber(0), "0");
}

TEST(TrackColumnTextTest, FileSizes) {
    struct Case {
        int64_t bytes;
        const char* locale;
        const char* text;
    } cases[] = {
        {1, "en_US", "1 byte"},        {512, "en_US", "512 bytes"}, {1023, "en_US", "1,023 bytes"},
        {1024, "en_US", "1 KB"},       {1536, "en_US", "1.5 KB"},   {1280, "en_US", "1.2 KB"},
        {5000000, "en_US", "4.8 MB"},  {1048575, "en_US", "1,024 KB"}, {1536, "de_DE", "1,5 KB"},
        {3221225472, "en_US", "3 GB"}, {0, "en_US", ""},            {-5, "en_US", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrackColumnText::fileSize(c.bytes, c.locale, {}), c.text) << c.bytes << " " << c.locale;
    }
    EXPECT_EQ(TrackColumnText::fileSize(std::nullopt, "en_US", {}), "");
    EXPECT_EQ(TrackColumnText::fileSize(2048, "en_US", {"B", "Bs", "Ko", "Mo", "Go"}), "2 Ko");
}

TEST(CratelineDateTextTest, DayNumbers) {
    struct Case {
        const char* text;
        std::optional<int64_t> day;
    } cases[] = {{"1970-01-02", 1},       {"1970-01-01", {}},    {"2024-13-01", {}},
                 {"2024-01", {}},         {"", {}},              {"2024-1-5", 19727},
                 {"2024-01-05", 19727},   {"2023-02-31", 19419}, {"2023-03-03", 19419},
                 {"2023-01-15T10:00", {}}, {"2000-03-01-extra", 11017}};
    for (const auto& c : cases) EXPECT_EQ(CratelineDateText::day(c.text), c.day) << c.text;
}

TEST(CratelineDateTextTest, DayTextInAZone) {
    // 2024-03-07 23:30 UTC is already 8 March in Berlin.
    const double moment = referenceSecondsFromUnix(1709854200.0);
    EXPECT_EQ(CratelineDateText::string(moment, TimeZone::utc()), "2024-03-07");
    EXPECT_EQ(CratelineDateText::string(moment, TimeZone{"Europe/Berlin"}), "2024-03-08");
}

TEST(ReleaseDateTagTest, Normalised) {
    struct Case {
        const char* tag;
        const char* text;
    } cases[] = {{"", ""},
                 {"2021", "2021-01-01"},
                 {"2021-06", "2021-06-01"},
                 {"2021 06 15", "2021-06-15"},
                 {"2021-06-15T00:00:00Z", "2021-06-15"},
                 {"2021-06-15-extra", "2021-06-15"},
                 {"T12", "-01-01"}};
    for (const auto& c : cases) EXPECT_EQ(ReleaseDateTag::normalised(c.tag), c.text) << c.tag;
}

TEST(TrackFileInfoTest, JsonRoundTripAndRequiredTexts) {
    TrackFileInfo info;
    info.grouping = "G";
    info.bitrate = 320;
    const Json j = info.toJson();
    EXPECT_FALSE(j.contains("fileSize"));
    EXPECT_EQ(TrackFileInfo::fromJson(j), info);

    // One record without a text fails alone; the others of the list still decode.
    const Json list = Json::parse(
        R"([{"albumArtist":"","originalArtist":"","mixName":"","lyricist":"","grouping":"a","releaseDate":"","dateCreated":"","fileSize":null},
            {"albumArtist":"","originalArtist":"","mixName":"","lyricist":"","releaseDate":"","dateCreated":""},
            {"albumArtist":"","originalArtist":"","mixName":"","lyricist":"","grouping":"c","releaseDate":"","dateCreated":"","bitDepth":24}])");
    std::vector<std::optional<TrackFileInfo>> decoded;
    for (const auto& item : list) decoded.push_back(TrackFileInfo::fromJson(item));
    ASSERT_TRUE(decoded[0]);
    EXPECT_FALSE(decoded[0]->fileSize);
    EXPECT_FALSE(decoded[1]);
    ASSERT_TRUE(decoded[2]);
    EXPECT_EQ(decoded[2]->bitDepth, 24);
}

}  // namespace
}  // namespace track_file_info_test
}  // namespace sorvane
