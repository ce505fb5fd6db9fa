// The Apple Music library's property list read into tracks and playlists, and Get Info's
// matching, field rules and edits.
#include <gtest/gtest.h>

#include "library/interchange/apple_music_library.h"
#include "library/interchange/get_info_apple_music.h"
#include "platform/defaults.h"

namespace sorvane {
namespace apple_music_test {
namespace {

std::string plist(const std::string& tracks, const std::string& playlists) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict><key>Tracks</key><dict>" +
           tracks + "</dict><key>Playlists</key><array>" + playlists + "</array></dict></plist>";
}

std::string track(int id, const std::string& more) {
    return "<key>" + std::to_string(id) + "</key><dict><key>Track ID</key><integer>" + std::to_string(id) +
           "</integer>" + more + "</dict>";
}

std::string playlist(const std::string& id, const std::string& more, std::vector<int> items = {}) {
    std::string s = "<dict><key>Playlist Persistent ID</key><string>" + id + "</string>" + more;
    s += "<key>Playlist Items</key><array>";
    for (int i : items) s += "<dict><key>Track ID</key><integer>" + std::to_string(i) + "</integer></dict>";
    return s + "</array></dict>";
}

TEST(AppleMusicLibraryRead, ShapeErrors) {
    EXPECT_EQ(AppleMusicLibrary::parse("<plist><array/></plist>").error().kind, AppleMusicLibrary::Failure::Kind::notALibrary);
    EXPECT_EQ(AppleMusicLibrary::parse("<plist><dict/></plist>").error().kind, AppleMusicLibrary::Failure::Kind::notALibrary);
    EXPECT_EQ(AppleMusicLibrary::parse("hello").error().kind, AppleMusicLibrary::Failure::Kind::notAPropertyList);
}

TEST(AppleMusicLibraryRead, TracksAndPlaylists) {
    const std::string tracks =
        track(1, "<key>Name</key><string>One</string><key>Location</key>"
                 "<string>file:///Users/me/Music/a%20b/./x/../One.mp3</string><key>Rating</key><integer>80</integer>"
                 "<key>Total Time</key><integer>750</integer><key>BPM</key><integer>128</integer>"
                 "<key>Date Added</key><date>2001-01-01T00:01:00Z</date>") +
        track(2, "<key>Kind</key><string>MPEG-4 VIDEO file</string>") +
        track(3, "<key>Movie</key><false/><key>Location</key><string>http://example.com/3.mp3</string>"
                 "<key>Rating</key><integer>80</integer><key>Rating Computed</key><true/>") +
        track(4, "<key>Podcast</key><true/>");
    const std::string lists = playlist("M", "<key>Master</key><true/>", {1}) +
                              playlist("F", "<key>Name</key><string>Folder</string><key>Folder</key><true/>"
                                            "<key>Smart Info</key><data>AA==</data>") +
                              playlist("P", "<key>Name</key><string>List</string><key>Parent Persistent ID</key>"
                                            "<string>F</string>", {1, 2, 3, 1}) +
                              playlist("H", "<key>Visible</key><false/>") + "<dict><key>Name</key><string>no id</string></dict>";
    auto lib = AppleMusicLibrary::parse(plist(tracks, lists));
    ASSERT_TRUE(lib) << lib.error().message;
    ASSERT_EQ(lib->tracks.size(), 2u);
    const auto& one = lib->tracks.at("1");
    EXPECT_EQ(one.url->string(), "/Users/me/Music/a b/One.mp3");
    EXPECT_EQ(one.rating, 4);
    EXPECT_EQ(one.duration, 0.75);
    EXPECT_EQ(one.bpm, 128.0);
    EXPECT_EQ(one.added, 60.0);
    const auto& three = lib->tracks.at("3");
    EXPECT_FALSE(three.url);
    EXPECT_EQ(three.rating, 0);
    ASSERT_EQ(lib->playlists.size(), 2u);
    EXPECT_TRUE(lib->playlists[0].isFolder);
    EXPECT_FALSE(lib->playlists[0].isSmart);
    EXPECT_EQ(lib->playlists[1].trackIDs, (std::vector<std::string>{"1", "3", "1"}));  // the video is gone
    ASSERT_EQ(lib->children(std::nullopt).size(), 1u);
    EXPECT_EQ(lib->children(std::string("F"))[0]->name, "List");
}

TEST(GetInfoFromAppleMusic, MatchUpdateAndApply) {
    AppleMusicLibrary::Track a;
    a.url = "/m/E\xCC\x81t\xC3\xA9.mp3";  // decomposed E with accent
    a.title = "T";
    a.album = "";
    a.albumArtist = "AA";
    a.grouping = "";
    std::map<std::string, AppleMusicLibrary::Track> tracks{{"1", a}};
    EXPECT_NE(GetInfoFromAppleMusic::match("/m/./\xC3\x89t\xC3\xA9.mp3", tracks), nullptr);
    EXPECT_EQ(GetInfoFromAppleMusic::match("/m/\xC3\xA9t\xC3\xA9.mp3", tracks), nullptr);  // case counts

    TrackRecord r;
    r.title = "T";
    r.album = "Album";
    r.info.albumArtist = "Old";
    r.label = "House";
    r.year = 1999;
    const GetInfoFromAppleMusic::Fields current(r);
    auto off = GetInfoFromAppleMusic::updated(current, a, false);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->album, "");
    EXPECT_EQ(off->albumArtist, "Old");  // an empty album leaves the album artist
    EXPECT_EQ(off->label, "House");
    EXPECT_EQ(off->year, 0);
    EXPECT_EQ(GetInfoFromAppleMusic::updated(current, a, true)->label, "");

    TrackEdit e;
    e.genre = "kept";
    GetInfoFromAppleMusic::apply(*off, current, e);
    EXPECT_EQ(e.album, "");
    EXPECT_EQ(e.year, 0);  // a number that became 0 is an override of 0
    EXPECT_EQ(e.genre, "kept");
    EXPECT_FALSE(e.title);

    TrackRecord same;
    same.title = "T";
    EXPECT_FALSE(GetInfoFromAppleMusic::updated(GetInfoFromAppleMusic::Fields(same), a, false));
}

TEST(GetInfoFromAppleMusic, GroupingSetting) {
    auto d = Defaults::inMemory();
    EXPECT_FALSE(AppleMusicGroupingSetting::load(*d));
    d->set(AppleMusicGroupingSetting::key, std::string("yes"));
    EXPECT_FALSE(AppleMusicGroupingSetting::load(*d));
    d->set(AppleMusicGroupingSetting::key, true);
    EXPECT_TRUE(AppleMusicGroupingSetting::load(*d));
}

}  // namespace
}  // namespace apple_music_test
}  // namespace sorvane
