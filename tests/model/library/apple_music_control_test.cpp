// The Apple Music library through the library controller: reading the chosen file, importing
// tracks and playlists, and Get Info.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "library/interchange/get_info_apple_music.h"
#include "library/store/library_store_file.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/model_harness.h"

namespace sorvane {
namespace apple_music_control_test {
namespace {

namespace fs = std::filesystem;

struct AppleTrack {
    int id;
    fs::path file;
    std::string fields;  // further plist entries
};

std::string url(const fs::path& p) {
    std::string out = "file://";
    for (char c : p.string()) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

std::string plist(const std::vector<AppleTrack>& tracks, const std::string& playlists) {
    std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Tracks</key><dict>";
    for (const auto& t : tracks)
        s += "<key>" + std::to_string(t.id) + "</key><dict><key>Location</key><string>" + url(t.file) + "</string>" +
             t.fields + "</dict>";
    return s + "</dict><key>Playlists</key><array>" + playlists + "</array></dict></plist>";
}

std::string list(const std::string& id, const std::string& name, const std::string& more, std::vector<int> items) {
    std::string s = "<dict><key>Playlist Persistent ID</key><string>" + id + "</string><key>Name</key><string>" + name +
                    "</string>" + more + "<key>Playlist Items</key><array>";
    for (int i : items) s += "<dict><key>Track ID</key><integer>" + std::to_string(i) + "</integer></dict>";
    return s + "</array></dict>";
}

class AppleMusicControl : public ::testing::Test {
protected:
    AppleMusicControl() { h.readTrack = [](const fs::path&) { return TrackReaders::All{}; }; }
    void settle() {
        for (int i = 0; i < 50; ++i) {
            bool worked = false;
            while (h.loads.runOne()) worked = true;
            h.events();
            if (!worked && !h.loads.pending()) break;
        }
    }
    fs::path touch(const std::string& name) {
        const fs::path p = h.home.path() / "Apple" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "audio";
        return p;
    }
    fs::path writeLibrary(const std::string& text, const std::string& name = "Library.xml") {
        const fs::path p = h.home.path() / name;
        std::ofstream(p) << text;
        return p;
    }
    const StoredTrack* stored(const fs::path& f) { return h.model->library().stored(f); }

    test::Harness h;
};

TEST_F(AppleMusicControl, StartLoadsTheChosenFileAndAFailedReadKeepsTheLibrary) {
    const fs::path file = writeLibrary(plist({{1, touch("a.mp3"), ""}, {2, touch("b.mp3"), ""}},
                                             list("F", "Folder", "<key>Folder</key><true/>", {}) +
                                                 list("P", "List", "<key>Parent Persistent ID</key><string>F</string>", {1})));
    LibraryStore store;
    store.appleMusicLibrary = file.string();
    ASSERT_TRUE(LibraryStoreFile::save(store, LibraryStoreFile::defaultDirectory(), false));
    AppModel& m = h.start();
    EXPECT_EQ(m.library().appleMusicStatus(), L("applemusic.loading"));
    settle();
    ASSERT_TRUE(m.library().appleMusic());
    EXPECT_EQ(m.library().appleMusicStatus(), L("applemusic.loaded", {int64_t(2), int64_t(1)}));

    const auto before = m.library().appleMusic();
    std::ofstream(file) << "<plist><array/></plist>";
    m.library().loadAppleMusic();
    settle();
    EXPECT_EQ(m.library().appleMusic(), before);
    EXPECT_TRUE(m.library().appleMusicStatus().empty());
    EXPECT_EQ(m.notice(), ui("applemusic.failed", {std::string("Library.xml")}));
}

TEST_F(AppleMusicControl, OnlyTheNewestReadPublishes) {
    const fs::path one = writeLibrary(plist({{1, touch("a.mp3"), ""}}, ""), "one.xml");
    const fs::path two = writeLibrary(plist({{1, touch("a.mp3"), ""}, {2, touch("b.mp3"), ""}}, ""), "two.xml");
    AppModel& m = h.start();
    settle();
    m.library().mutate([&](LibraryStore& s) { s.appleMusicLibrary = one.string(); });
    m.library().loadAppleMusic();
    m.library().mutate([&](LibraryStore& s) { s.appleMusicLibrary = two.string(); });
    m.library().loadAppleMusic();
    ASSERT_TRUE(h.loads.runNewest());
    h.events();
    settle();
    EXPECT_EQ(m.library().appleMusic()->tracks.size(), 2u);
}

TEST_F(AppleMusicControl, AFolderBecomesOneFlatPlaylistOfPlayableTracksWithTheirInformation) {
    const fs::path a = touch("a.mp3"), b = touch("b.mp3");
    const fs::path pipe = h.home.path() / "Apple" / "pipe.mp3";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path file = writeLibrary(plist(
        {{1, a, "<key>Name</key><string>Apple A</string><key>Album</key><string></string><key>Rating</key>"
                "<integer>60</integer><key>Grouping</key><string></string><key>Year</key><integer>1999</integer>"},
         {2, b, "<key>Rating</key><integer>0</integer>"},
         {3, pipe, ""},
         {4, h.home.path() / "Apple" / "gone.mp3", ""}},
        list("F", "Crate", "<key>Folder</key><true/>", {}) +
            list("P1", "One", "<key>Parent Persistent ID</key><string>F</string>", {1, 3, 4}) +
            list("P2", "Two", "<key>Parent Persistent ID</key><string>F</string>", {2, 1})));
    AppModel& m = h.start();
    settle();
    h.defaults().set(AppleMusicGroupingSetting::key, true);
    m.library().edit({a}, [](TrackEdit& e) {
        e.album = "Own";
        e.label = "House";
    });
    m.library().mutate([&](LibraryStore& s) { s.appleMusicLibrary = file.string(); });
    m.library().loadAppleMusic();
    settle();
    m.library().importApplePlaylist("F");
    const auto& top = m.library().store().playlists;
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "Crate");
    std::vector<fs::path> entries;
    for (const auto& id : top[0].trackIDs) entries.emplace_back(m.library().store().tracks.at(id).path);
    EXPECT_EQ(entries, (std::vector<fs::path>{a, b, a}));  // the first list's tracks, then the second's
    const StoredTrack* sa = stored(a);
    ASSERT_TRUE(sa && sa->inCollection);
    EXPECT_EQ(sa->edit.title, "Apple A");
    EXPECT_EQ(sa->edit.album, "Own");   // an empty Apple Music album leaves it
    EXPECT_EQ(sa->edit.label, "");      // the grouping, even empty, becomes the label
    EXPECT_EQ(sa->edit.rating, 3);
    EXPECT_EQ(sa->edit.year, 1999);
    EXPECT_FALSE(stored(b)->edit.rating);  // a rating of 0 leaves the track's
    EXPECT_EQ(stored(pipe), nullptr);      // a FIFO never becomes a track
}

TEST_F(AppleMusicControl, GetInfoWritesOnlyWhatDiffersAndReportsTheChangedFiles) {
    const fs::path a = touch("a.mp3"), b = touch("b.mp3");
    const fs::path file = writeLibrary(plist({{1, a, "<key>Name</key><string>New Title</string>"}, {2, b, ""}}, ""));
    AppModel& m = h.start();
    m.library().getInfoFromAppleMusic({a});
    EXPECT_EQ(m.notice(), ui("r21ao.getInfo.noLibrary"));
    m.library().mutate([&](LibraryStore& s) { s.appleMusicLibrary = file.string(); });
    m.library().loadAppleMusic();
    settle();
    std::vector<LibraryTrack> tracks{test::trackAt(a), test::trackAt(b)};
    tracks[1].tagTitle = "";  // b already shows what Apple Music holds: nothing
    m.setTracks(tracks);
    m.library().ensureIDs({a, b}, true);
    const int64_t before = m.library().storeRevision();
    m.library().getInfoFromAppleMusic({b});
    EXPECT_EQ(m.library().storeRevision(), before);
    m.library().getInfoFromAppleMusic({a, b});
    EXPECT_EQ(stored(a)->edit.title, "New Title");
    EXPECT_FALSE(stored(b)->edit.title);
    auto shown = std::find_if(m.tracks().begin(), m.tracks().end(), [&](const LibraryTrack& t) { return t.url == a; });
    ASSERT_NE(shown, m.tracks().end());
    EXPECT_EQ(shown->tagTitle, "New Title");
}

}  // namespace
}  // namespace apple_music_control_test
}  // namespace sorvane
