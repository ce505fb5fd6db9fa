#pragma once
// Browsing an exported medium: the tracks, playlist tree and play histories of its
// "HALVORN/crateline/export.pdb", and the location of a track's audio file beneath the medium's
// root. Reads only; any thread (the browse section calls it from a background task).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sorvane {

struct DeviceBrowse {
    struct Track {
        uint32_t id = 0;
        std::string title, artist, keyName;
        std::optional<double> bpm;
        int64_t duration = 0;  // whole seconds
        std::string folderPath;
        bool operator==(const Track&) const = default;
    };
    struct Playlist {
        uint32_t id = 0;
        std::string name;
        bool isFolder = false;
        std::vector<Playlist> children;
        std::vector<uint32_t> trackIDs;
        bool operator==(const Playlist&) const = default;
    };
    struct History {
        uint32_t id = 0;
        std::string name;
        std::vector<uint32_t> trackIDs;
        bool operator==(const History&) const = default;
    };
    struct Contents {
        std::vector<Track> tracks;  // by id, equal ids in row order
        std::vector<Playlist> playlists;
        std::vector<History> histories;
        // The tracks of a list of ids, in its order; unknown ids skipped, repeats repeated.
        std::vector<Track> listed(const std::vector<uint32_t>& ids) const;
        std::optional<Track> track(uint32_t id) const;
        bool operator==(const Contents&) const = default;
    };
    struct PlaylistRow {
        uint32_t id = 0, seq = 0;
        std::string name;
        uint32_t attribute = 0, parentID = 0;
        int64_t place = 0;
    };

    // The medium's database, read with plain reads (a medium pulled mid-read must give an error,
    // not a fault); none when it cannot be read.
    static std::optional<Contents> read(const std::filesystem::path& root);
    static Contents contents(std::span<const uint8_t> file);
    // The audio file of a track, beneath the root only: no "." or ".." parts, no NUL, and no
    // symbolic link leading out of the root.
    static std::optional<std::filesystem::path> audioURL(const std::filesystem::path& root, const std::string& folderPath);

    static std::vector<Track> browseTracks(std::span<const uint8_t> file);
    static std::vector<PlaylistRow> playlistRows(std::span<const uint8_t> file);
    static std::vector<PlaylistRow> playlistChildren(const std::vector<PlaylistRow>& rows, uint32_t parent);
    static std::vector<Playlist> playlistTree(std::span<const uint8_t> file);
};

}  // namespace sorvane
