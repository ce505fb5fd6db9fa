#pragma once
// The library that is to stand on a USB or SD medium for the players: tracks with their paths on
// the medium, the playlist tree, the export date, the medium's name and the colour names, plus
// the history rows read back from a medium. Plain values; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

// The players' file type codes.
enum class DeviceFileType : uint8_t { unknown = 0, mp3 = 1, m4a = 4, flac = 5, wav = 11, aiff = 12 };
// Only the six codes above give a kind.
std::optional<DeviceFileType> deviceFileTypeFromRaw(int64_t raw);
// By file name extension (without the dot), in any case; unknown for anything else.
DeviceFileType deviceFileTypeForExtension(std::string_view extension);

struct DeviceTrack {
    uint32_t id = 0;
    std::string title, artist, album, genre, label, composer, remixer, comment, keyName;
    std::optional<double> bpm;
    double duration = 0;
    int64_t sampleRate = 0, bitrate = 0, sampleDepth = 0;
    uint64_t fileSize = 0;
    DeviceFileType fileType = DeviceFileType::unknown;
    std::optional<int64_t> year;
    int64_t trackNumber = 0, playCount = 0, rating = 0, color = 0;
    std::string dateAdded, analyzeDate, devicePath, analysisPath;
    std::optional<std::string> artworkPath;
    std::optional<int64_t> discNumber;
    std::optional<std::string> originalArtist, mixName, lyricist, releaseDate, dateCreated;
    std::optional<bool> hotCueAutoLoad;

    // The last path component of `devicePath`.
    std::string fileName() const;
    bool operator==(const DeviceTrack&) const = default;
};

struct DevicePlaylist {
    uint32_t id = 0;
    uint32_t parentID = 0;  // 0 at the top level
    std::string name;
    bool isFolder = false;
    uint32_t sortOrder = 0;
    std::vector<uint32_t> trackIDs;  // play order, repeats allowed
    bool operator==(const DevicePlaylist&) const = default;
};

struct DeviceLibrary {
    std::vector<DeviceTrack> tracks;
    std::vector<DevicePlaylist> playlists;
    std::string exportDate;
    std::string deviceName;
    std::optional<std::vector<std::string>> colorNames;  // used only with exactly eight names
    bool operator==(const DeviceLibrary&) const = default;
};

// History rows of a medium's database, kept as the raw row bytes so they can be written again.
struct DeviceHistory {
    std::vector<std::vector<uint8_t>> playlists;  // table 11: a 4-byte id and a name string
    std::vector<std::vector<uint8_t>> entries;    // table 12: 12 bytes each
    bool operator==(const DeviceHistory&) const = default;
};

// JSON forms: every field under its name, absent optionals left out. Decoding fails on a missing
// required key, a value of the wrong type or an unknown file type code.
Json toJson(const DeviceTrack& track);
Json toJson(const DevicePlaylist& playlist);
Json toJson(const DeviceLibrary& library);
Result<DeviceTrack, JsonError> deviceTrackFromJson(const Json& json);
Result<DevicePlaylist, JsonError> devicePlaylistFromJson(const Json& json);
Result<DeviceLibrary, JsonError> deviceLibraryFromJson(const Json& json);

}  // namespace sorvane
