#pragma once
// The Apple Music library read from its XML property list: the music tracks by track id and the
// user's playlists and folders in file order.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace sorvane {

struct AppleMusicLibrary {
    struct Track {
        std::string id;
        std::optional<std::filesystem::path> url;
        std::string title, artist, album, genre, comment, grouping, composer;
        std::optional<double> bpm;
        std::optional<int64_t> year;
        int64_t rating = 0;  // stars, 0 to 5
        std::optional<double> duration;  // seconds
        std::optional<double> added;     // seconds since 2001-01-01 UTC
        std::string albumArtist;
        std::optional<int64_t> trackNumber, discNumber;
        bool operator==(const Track&) const = default;
    };

    struct Playlist {
        std::string id;  // "Playlist Persistent ID"
        std::string name;
        bool isFolder = false;
        std::optional<std::string> parentID;  // "Parent Persistent ID"; absent at the top level
        std::vector<std::string> trackIDs;
        bool isSmart = false;
        bool operator==(const Playlist&) const = default;
    };

    struct Failure {
        enum class Kind { unreadable, notAPropertyList, notALibrary };
        Kind kind = Kind::notALibrary;
        std::string message;
    };

    std::map<std::string, Track> tracks;
    std::vector<Playlist> playlists;

    bool operator==(const AppleMusicLibrary&) const = default;
    // The playlists whose parent is the given one (absent: the top level), in library order.
    std::vector<const Playlist*> children(const std::optional<std::string>& parent) const {
        std::vector<const Playlist*> out;
        for (const auto& p : playlists) {
            if (p.parentID == parent) out.push_back(&p);
        }
        return out;
    }

    static Result<AppleMusicLibrary, Failure> load(const std::filesystem::path& file);
    static Result<AppleMusicLibrary, Failure> parse(std::string_view bytes);
};

}  // namespace sorvane
