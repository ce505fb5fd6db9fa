#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "library/interchange/playlist_file.h"
#include "support/synth.h"

namespace sorvane {
namespace playlist_file_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> strings(const std::vector<fs::path>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.string());
    return out;
}

TrackRecord row(std::string artist, std::string title, std::string path, std::optional<double> duration) {
    TrackRecord r;
    r.artist = std::move(artist);
    r.title = std::move(title);
    r.url = path;
    r.duration = duration;
    return r;
}

TEST(PlaylistFileRead, ListFormsLineEndsAndEntryKinds) {
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"extended M3U with a byte-order mark and mixed line ends", "/lists/set.m3u8",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:10,A - B\r\n/music/a.mp3\rsub/b.mp3\n\n  \t../c.mp3 \t\n",
         {"/music/a.mp3", "/lists/sub/b.mp3", "/c.mp3"}},
        {"file URLs: local host kept and decoded, others and web addresses dropped", "/lists/set.m3u",
         "file:///music/a%20b.mp3\nfile://localhost/music/c.mp3\nfile://server/music/d.mp3\n"
         "http://example.com/e.mp3\nfile:///bad%2\nfile:///nul%00.mp3\n",
         {"/music/a b.mp3", "/music/c.mp3"}},
        {"PLS ordered by entry number, equal numbers in file order, other lines ignored", "/lists/set.PLS",
         "[playlist]\nFile10=/m/ten.mp3\nfile2=/m/two.mp3\nTitle1=x\nFileX=/m/bad.mp3\nFILE1=/m/one.mp3\n"
         "File2=/m/two-again.mp3\nNumberOfEntries=4\n",
         {"/m/one.mp3", "/m/two.mp3", "/m/two-again.mp3", "/m/ten.mp3"}},
        {"ISO Latin-1 when the bytes are not UTF-8", "/lists/old.m3u", "/m/caf\xE9.mp3\n", {"/m/caf\xC3\xA9.mp3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strings(PlaylistFile::parse(c.bytes, c.file)), c.expected) << c.name;
}

TEST(PlaylistFileRead, UnreadableFilesAreTypedErrors) {
    test::TempDir dir;
    EXPECT_FALSE(PlaylistFile::read(dir.path() / "absent.m3u"));
    EXPECT_FALSE(PlaylistFile::read(dir.path()));  // a folder
    std::ofstream(dir.path() / "ok.m3u") << "a.mp3\n";
    auto ok = PlaylistFile::read(dir.path() / "ok.m3u");
    ASSERT_TRUE(ok);
    EXPECT_EQ(strings(ok.value()), std::vector<std::string>{(dir.path() / "a.mp3").string()});
}

TEST(PlaylistFileWrite, M3U8KnownTextAndClampedDurations) {
    const std::string text = PlaylistFile::m3u8({row("Ana", "Intro", "/m/a.mp3", 185.9),
                                                 row("B", "Long", "/m/b.mp3", 1e9), row("C", "Neg", "/m/c.mp3", -3),
                                                 row("D", "None", "/m/d.mp3", std::nullopt),
                                                 row("E", "NaN", "/m/e.mp3", std::nan(""))});
    EXPECT_EQ(text,
              "#EXTM3U\r\n#EXTINF:185,Ana - Intro\r\n/m/a.mp3\r\n#EXTINF:65535,B - Long\r\n/m/b.mp3\r\n"
              "#EXTINF:0,C - Neg\r\n/m/c.mp3\r\n#EXTINF:0,D - None\r\n/m/d.mp3\r\n#EXTINF:0,E - NaN\r\n/m/e.mp3\r\n");
}

// A title, artist or path holding line ends must not add entries to the exported list.
TEST(PlaylistFileWrite, FieldsCannotInjectEntriesOrColumns) {
    const auto rows = std::vector<TrackRecord>{row("A\tB", "T\r\n/etc/passwd", "/m/x\n.mp3", 60)};
    const std::string m3u = PlaylistFile::m3u8(rows);
    EXPECT_EQ(m3u, "#EXTM3U\r\n#EXTINF:60,A B - T  /etc/passwd\r\nfile:///m/x%0A.mp3\r\n");
    EXPECT_EQ(PlaylistFile::parse(m3u, "/l/x.m3u8"), std::vector<fs::path>{"/m/x\n.mp3"});

    const std::string txt = PlaylistFile::txt(rows);
    EXPECT_EQ(std::count(txt.begin(), txt.end(), '\n'), 2);
    EXPECT_EQ(std::count(txt.begin(), txt.end(), '\r'), 0);
    const auto second = txt.substr(txt.find('\n') + 1);
    EXPECT_EQ(std::count(second.begin(), second.end(), '\t'), 9);
}

// An exported list names exactly the files it was made from: a TAB once vanished from a path, a
// byte that is not UTF-8 made the reader take the whole file as Latin-1 and mangle every other name.
TEST(PlaylistFileWrite, AwkwardPathsRoundTripExactly) {
    const std::vector<std::string> names = {
        "/m/plain.mp3",
        "/m/tab\there.mp3",
        "/m/line\nend\r.mp3",
        "/m/ trailing space .mp3",
        "/m/percent%20and%zz.mp3",
        "/m/query?and#hash.mp3",
        "/m/http:/not-an-address.mp3",
        "/m/file:name.mp3",
        "/m/#hash-first.mp3",
        "/m/caf\xC3\xA9 \xF0\x9F\x8E\xB5.mp3",
        "/m/latin1-\xE9.mp3",
        "/m/not-utf8-\xFF\xFE.mp3",
        "/m/back\\slash and \x7F del.mp3",
    };
    std::vector<TrackRecord> rows;
    for (const auto& n : names) rows.push_back(row("A", "T \xE9", n, 60));  // a title not UTF-8 either
    const std::string m3u = PlaylistFile::m3u8(rows);
    EXPECT_EQ(strings(PlaylistFile::parse(m3u, "/lists/x.m3u8")), names);
    for (const auto& n : names)  // each alone too: the file's encoding never depends on its neighbours
        EXPECT_EQ(strings(PlaylistFile::parse(PlaylistFile::m3u8({row("A", "T", n, 1)}), "/l/x.m3u8")),
                  std::vector<std::string>{n});
}

// A NUL cuts a path short where it is checked but not where it is stored: refused in both forms.
TEST(PlaylistFileRead, NulIsRefusedInEitherForm) {
    using namespace std::string_literals;
    EXPECT_EQ(strings(PlaylistFile::parse("/music/a.mp3\0/x.mp3\n/music/b.mp3\n"s, "/l/x.m3u")),
              std::vector<std::string>{"/music/b.mp3"});
    EXPECT_EQ(strings(PlaylistFile::parse("file:///music/a%00.mp3\nfile:///music/a\0.mp3\n"s, "/l/x.m3u")),
              std::vector<std::string>{});
    EXPECT_EQ(strings(PlaylistFile::parse("[playlist]\nFile1=/music/a.mp3\0/x\n"s, "/l/x.pls")),
              std::vector<std::string>{});
}

TEST(PlaylistFileWrite, TextListKnownText) {
    TrackRecord a = row("Ana", "Intro", "/m/a.mp3", 185.9);
    a.album = "LP";
    a.genre = "House";
    a.bpm = 128;
    a.key = "8A";
    a.rating = 2;
    a.added = 43200;  // noon on 2001-01-01 UTC: the same day within eleven hours of it
    TrackRecord b = row("", "", "/m/b.mp3", std::nullopt);
    b.rating = 9;
    EXPECT_EQ(PlaylistFile::txt({a, b}),
              "#\tTrack Title\tArtist\tAlbum\tGenre\tBPM\tKey\tTime\tRating\tDate Added\n"
              "1\tIntro\tAna\tLP\tHouse\t128.00\t8A\t3:05\t**   \t2001-01-01\n"
              "2\t\t\t\t\t\t\t\t*****\t\n");
}

TEST(PlaylistFileWrite, TextDataIsUTF16LittleEndianWithMark) {
    EXPECT_EQ(PlaylistFile::txtData("a\xC3\xA9\xF0\x9F\x98\x80"),
              std::string("\xFF\xFE" "a\0\xE9\0\x3D\xD8\x00\xDE", 10));
}

}  // namespace
}  // namespace playlist_file_test
}  // namespace sorvane
