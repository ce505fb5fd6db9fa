// Browsing a medium: contents read back from a written database, the playlist tree's guards,
// and the audio file's location kept beneath the medium's root.
#include <gtest/gtest.h>

#include <fstream>

#include "library/device_export/device_browse.h"
#include "library/device_export/device_pdb.h"
#include "platform/json.h"
#include "support/synth.h"

namespace sorvane {
namespace device_browse_test {
namespace {

using V = DevicePDB::Value;
namespace fs = std::filesystem;

DeviceTrack track(uint32_t id, const std::string& artist, const std::optional<double>& bpm) {
    DeviceTrack t;
    t.id = id;
    t.title = "T" + std::to_string(id);
    t.artist = artist;
    t.keyName = "1A";
    t.bpm = bpm;
    t.duration = 181;
    t.devicePath = "/Contents/" + std::to_string(id) + ".mp3";
    return t;
}

// A database whose only filled table is the playlist tree (and its entries).
std::vector<uint8_t> treeFile(const std::vector<std::array<uint32_t, 4>>& rows,
                              const std::vector<std::array<uint32_t, 3>>& entries = {}) {
    std::vector<DevicePDB::Table> tables(20);
    for (uint32_t i = 0; i < 20; ++i) tables[i].type = i;
    for (const auto& [id, seq, attribute, parent] : rows)
        tables[7].rows.push_back(DevicePDB::form(DevicePDB::playlist(), {V(id), V(seq), V("P" + std::to_string(id)),
                                                                         V(0u), V(attribute), V(parent)}));
    for (const auto& [list, track, number] : entries)
        tables[8].rows.push_back(DevicePDB::form(DevicePDB::songPlaylist(), {V(list), V(track), V(number)}));
    int64_t dropped = 0;
    return DevicePDB::layout(tables, dropped);
}

TEST(DeviceBrowse, ContentsOfAWrittenDatabase) {
    DeviceLibrary lib;
    lib.tracks = {track(3, "B", 128), track(1, "A", std::nullopt), track(2, "A", 99.5)};
    lib.playlists = {{1, 0, "Crate", true, 0, {}}, {2, 1, "Set", false, 0, {3, 1, 3, 77}}, {3, 0, "Warm", false, 1, {2}}};
    DeviceHistory history{{DevicePDB::historyListRow(1, "HISTORY 001")},
                          {DevicePDB::songHistoryRow(1, 2, 1, 0), DevicePDB::songHistoryRow(1, 1, 3, 0)}};
    const auto c = DeviceBrowse::contents(DevicePDB::write(lib, history));
    ASSERT_EQ(c.tracks.size(), 3u);
    EXPECT_EQ(c.tracks[0], (DeviceBrowse::Track{1, "T1", "A", "1A", std::nullopt, 181, "/Contents/1.mp3"}));
    EXPECT_EQ(c.tracks[1].bpm, 99.5);
    EXPECT_EQ(c.tracks[2].artist, "B");
    ASSERT_EQ(c.playlists.size(), 2u);
    EXPECT_TRUE(c.playlists[0].isFolder);
    ASSERT_EQ(c.playlists[0].children.size(), 1u);
    EXPECT_EQ(c.playlists[0].children[0].trackIDs, (std::vector<uint32_t>{3, 1, 3}));
    EXPECT_EQ(c.playlists[1].name, "Warm");
    ASSERT_EQ(c.histories.size(), 1u);
    EXPECT_EQ(c.histories[0], (DeviceBrowse::History{1, "HISTORY 001", {3, 1}}));
    const auto listed = c.listed({3, 77, 3});
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].id, 3u);
    EXPECT_EQ(c.track(2)->title, "T2");
    EXPECT_EQ(c.track(9), std::nullopt);
    EXPECT_EQ(DeviceBrowse::contents({}), DeviceBrowse::Contents{});
}

TEST(DeviceBrowse, TreeGuards) {
    // Equal seq keeps row order; a non-folder named as parent hides its "children"; a cycle is
    // left out; a folder holding its own id shows it nowhere; entries sorted by number.
    const auto file = treeFile({{5, 1, 0, 0}, {4, 1, 0, 0}, {6, 0, 1, 0}, {7, 0, 0, 5}, {8, 0, 1, 9}, {9, 0, 1, 8},
                                {6, 1, 0, 6}},
                               {{4, 30, 3}, {4, 10, 1}, {4, 20, 2}});
    const auto tree = DeviceBrowse::playlistTree(file);
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].id, 6u);
    EXPECT_TRUE(tree[0].isFolder);
    EXPECT_TRUE(tree[0].children.empty());
    EXPECT_EQ(tree[1].id, 5u);
    EXPECT_EQ(tree[2].id, 4u);
    EXPECT_EQ(tree[2].trackIDs, (std::vector<uint32_t>{10, 20, 30}));

    std::vector<std::array<uint32_t, 4>> chain;
    for (uint32_t i = 1; i <= 70; ++i) chain.push_back({i, 0, 1, i - 1});
    const auto deep = DeviceBrowse::playlistTree(treeFile(chain));
    int depth = 0;
    for (const auto* level = &deep; !level->empty(); level = &level->front().children) ++depth;
    EXPECT_EQ(depth, 64);
}

TEST(DeviceBrowse, AudioURLStaysBeneathTheRoot) {
    test::TempDir dir;
    const fs::path root = dir.path() / "USB";
    fs::create_directories(root / "Contents");
    const std::vector<std::pair<std::string, std::optional<fs::path>>> cases = {
        {"/Contents/Artist/song.mp3", root / "Contents" / "Artist" / "song.mp3"},
        {"//Contents//song.mp3", root / "Contents" / "song.mp3"},
        {"/Contents/../x.mp3", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
        {std::string("/a\0b", 4), std::nullopt},
    };
    for (const auto& [folder, expected] : cases) EXPECT_EQ(DeviceBrowse::audioURL(root, folder), expected) << folder;
    // A symbolic link inside the medium leading out of it.
    fs::create_directories(dir.path() / "outside");
    std::ofstream(dir.path() / "outside" / "secret.mp3") << "x";
    fs::create_directory_symlink(dir.path() / "outside", root / "Contents" / "link");
    EXPECT_EQ(DeviceBrowse::audioURL(root, "/Contents/link/secret.mp3"), std::nullopt);
    fs::create_directory_symlink(root / "Contents", root / "inner");
    EXPECT_EQ(DeviceBrowse::audioURL(root, "/inner/a.mp3"), root / "inner" / "a.mp3");
}

TEST(DeviceBrowse, ReadsTheMediumsDatabase) {
    test::TempDir dir;
    EXPECT_EQ(DeviceBrowse::read(dir.path()), std::nullopt);
    fs::create_directories(dir.path() / "HALVORN" / "crateline");
    const auto bytes = DevicePDB::write({{track(1, "A", 120)}, {}, "d", "USB", std::nullopt}, {});
    std::ofstream(dir.path() / "HALVORN" / "crateline" / "export.pdb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const auto c = DeviceBrowse::read(dir.path());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->tracks.size(), 1u);
    EXPECT_EQ(c->tracks[0].bpm, 120.0);
}

TEST(DeviceRecords, JsonAndFileTypes) {
    DeviceTrack t = track(5, "A", std::nullopt);
    const Json j = toJson(t);
    EXPECT_FALSE(j.contains("bpm"));
    EXPECT_FALSE(j.contains("year"));
    EXPECT_FALSE(j.contains("mixName"));
    EXPECT_EQ(deviceTrackFromJson(j).value(), t);
    Json bad = j;
    bad["fileType"] = 2;
    EXPECT_FALSE(deviceTrackFromJson(bad));
    bad["fileType"] = 11;
    EXPECT_EQ(deviceTrackFromJson(bad)->fileType, DeviceFileType::wav);
    bad.erase("title");
    EXPECT_EQ(deviceTrackFromJson(bad).error(), JsonError::missingKey);
    DeviceLibrary lib{{t}, {{1, 0, "P", false, 0, {5, 5}}}, "d", "n", std::vector<std::string>(8, "c")};
    EXPECT_EQ(deviceLibraryFromJson(toJson(lib)).value(), lib);
    EXPECT_EQ(deviceFileTypeForExtension("MP4"), DeviceFileType::m4a);
    EXPECT_EQ(deviceFileTypeForExtension("ogg"), DeviceFileType::unknown);
    EXPECT_EQ(deviceFileTypeFromRaw(12), DeviceFileType::aiff);
    EXPECT_EQ(deviceFileTypeFromRaw(3), std::nullopt);
    t.devicePath = "/Contents/My Artist/a b.mp3";
    EXPECT_EQ(t.fileName(), "a b.mp3");
}

}  // namespace
}  // namespace device_browse_test
}  // namespace sorvane
