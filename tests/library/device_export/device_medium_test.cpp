// A whole medium written from a library file and read back with the system's own readers.
#include <gtest/gtest.h>

#include "library/device_export/device_browse.h"
#include "library/device_export/device_medium.h"
#include "platform/json.h"
#include "support/synth.h"

namespace sorvane {
namespace device_medium_test {
namespace {

Json libraryJson() {
    return parseJson(R"({
      "exportDate": "2026-12-17", "deviceName": "USB",
      "tracks": [
        {"id": 1, "title": "One", "artist": "A", "album": "", "genre": "", "label": "", "composer": "",
         "remixer": "", "comment": "", "keyName": "8A", "bpm": 128, "duration": 200, "sampleRate": 44100,
         "bitrate": 320, "sampleDepth": 16, "fileSize": 1000, "fileType": 1, "trackNumber": 1, "playCount": 0,
         "rating": 0, "color": 0, "dateAdded": "2026-01-01", "analyzeDate": "", "devicePath": "/Contents/A/one.mp3",
         "analysisPath": "/ignored",
         "beats": [{"number": 1, "bpm": 128, "time": 0.1}, {"number": 2, "bpm": 128, "time": 0.56875}],
         "cues": [{"hotCue": 0, "start": 0.1, "comment": "In", "red": 255, "green": 160, "blue": 0},
                  {"start": 64, "end": 72, "comment": ""}, {"hotCue": 20, "start": 3, "comment": ""}]},
        {"id": 2, "title": "Two", "artist": "B", "album": "X", "genre": "", "label": "", "composer": "",
         "remixer": "", "comment": "", "keyName": "", "duration": 90, "sampleRate": 44100,
         "bitrate": 320, "sampleDepth": 16, "fileSize": 1000, "fileType": 5, "trackNumber": 1, "playCount": 0,
         "rating": 0, "color": 0, "dateAdded": "", "analyzeDate": "", "devicePath": "/Contents/B/two.flac",
         "analysisPath": ""}
      ],
      "playlists": [{"id": 1, "parentID": 0, "name": "Folder", "isFolder": true, "sortOrder": 0, "trackIDs": []},
                    {"id": 2, "parentID": 1, "name": "Set", "isFolder": false, "sortOrder": 0, "trackIDs": [2, 1, 2]},
                    {"id": 3, "parentID": 0, "name": "Solo", "isFolder": false, "sortOrder": 1, "trackIDs": [1]}]
    })").value();
}

TEST(DeviceMedium, WritesAndReadsBack) {
    test::TempDir dir;
    const auto source = DeviceMedium::fromJson(libraryJson(), std::nullopt);
    ASSERT_TRUE(source) << source.error();
    EXPECT_EQ(source->library.tracks[0].analysisPath, "/HALVORN/USBANLZ/P000/00000001/ANLZ0000.DAT");
    ASSERT_TRUE(DeviceMedium::write(*source, dir.path()));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "HALVORN/crateline/exportExt.pdb"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "HALVORN/USBANLZ/P000/00000002/ANLZ0000.2EX"));
    EXPECT_EQ(DeviceMedium::check(dir.path(), &*source), std::vector<std::string>{});
    EXPECT_EQ(DeviceMedium::check(dir.path(), nullptr), std::vector<std::string>{});
    const auto contents = DeviceBrowse::read(dir.path());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->tracks.size(), 2u);

    // A different library is told apart.
    auto other = *source;
    other.analyses[0].cues.pop_back();
    other.analyses[0].cues[0].comment = "Out";
    other.library.tracks[1].title = "Changed";
    const auto findings = DeviceMedium::check(dir.path(), &other);
    EXPECT_EQ(findings, (std::vector<std::string>{"track 1: cues differ", "track 2: title, artist, key or path differ"}));
}

TEST(DeviceMedium, OnePlaylistAndBadInput) {
    test::TempDir dir;
    const auto solo = DeviceMedium::fromJson(libraryJson(), std::string("Solo"));
    ASSERT_TRUE(solo);
    EXPECT_EQ(solo->library.tracks.size(), 1u);
    ASSERT_TRUE(DeviceMedium::write(*solo, dir.path()));
    EXPECT_EQ(DeviceMedium::check(dir.path(), &*solo), std::vector<std::string>{});
    EXPECT_FALSE(DeviceMedium::fromJson(libraryJson(), std::string("Nothing")));
    Json broken = libraryJson();
    broken["tracks"][0]["cues"][0].erase("start");
    EXPECT_FALSE(DeviceMedium::fromJson(broken, std::nullopt));
    EXPECT_EQ(DeviceMedium::check(dir.path() / "none", nullptr), std::vector<std::string>{"export.pdb cannot be read"});
}

}  // namespace
}  // namespace device_medium_test
}  // namespace sorvane
