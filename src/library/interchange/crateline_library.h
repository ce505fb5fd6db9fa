#pragma once
// A crateline XML library (the DJ_PLAYLISTS document): its collection tracks with their grids and
// cue points, its playlist tree, the product that wrote it, and the tracks by file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/interchange/crateline_grids.h"
#include "platform/result.h"

namespace sorvane {

struct CratelineLibrary {
    struct Cue {
        struct Color {
            int64_t red = 0, green = 0, blue = 0;
            bool operator==(const Color&) const = default;
        };
        std::optional<int64_t> hotCueSlot;  // 0 to 15; none: a memory cue
        double start = 0;
        std::optional<double> end;  // later than start: a loop
        std::string name;
        std::optional<Color> color;
        bool isLoop() const { return end.has_value(); }
        bool operator==(const Cue&) const = default;
    };

    struct Track {
        std::string id;
        std::optional<std::filesystem::path> url;
        std::string title, artist, album, genre;
        std::optional<double> bpm;
        std::string key;  // the Tonality text as written
        double duration = 0;
        std::optional<double> added;  // seconds since 2001-01-01 UTC: the start of that local day
        int64_t rating = 0;           // stars
        std::string comment;
        std::optional<int64_t> trackNumber, discNumber;
        std::string grouping, mixName, kind;
        std::optional<int64_t> size, bitRate, sampleRate;
        std::optional<CratelineGrids::Grid> grid;
        std::vector<Cue> cues;
        bool operator==(const Track&) const = default;
    };

    struct Playlist {
        std::string id;  // the node's path: the parent's path + "/" + name
        std::string name;
        bool isFolder = false;
        std::vector<std::string> trackIDs;
        std::optional<std::vector<std::shared_ptr<Playlist>>> children;  // present exactly for folders
    };

    struct LoadError {
        enum class Kind { unreadable, notXML, corrupt };
        Kind kind = Kind::corrupt;
        std::string message;
    };

    struct Tempo {
        double start = 0;
        double bpm = 0;
        int64_t beat = 1;
    };

    std::map<std::string, Track> tracks;  // by TrackID
    std::vector<std::shared_ptr<Playlist>> playlists;  // never changed after loading
    std::string product;
    std::unordered_map<std::string, std::string> idByPath;  // path key → TrackID

    static Result<CratelineLibrary, LoadError> load(const std::filesystem::path& file);
    static Result<CratelineLibrary, LoadError> parse(std::string_view bytes);
    // The collection track whose Location names the same file, by path key.
    const Track* track(const std::filesystem::path& file) const;
    static std::string pathKey(const std::filesystem::path& file);
    // "file://localhost/…" or "file:///…", percent escapes decoded; none for other addresses.
    static std::optional<std::filesystem::path> fileURL(std::string_view location);
    static std::optional<CratelineGrids::Grid> grid(const std::vector<Tempo>& tempos, double duration);
    static int64_t stars(std::optional<std::string_view> rating);
    // Locale-free number reading as the document writes numbers.
    static std::optional<int64_t> integer(std::string_view text);
    static std::optional<double> decimal(std::string_view text);
};

}  // namespace sorvane
