#pragma once
// The user's overrides of a track's tag values. An absent field means the file's own tag applies.
#include <cstdint>
#include <optional>
#include <string>

namespace sorvane {

struct TrackEdit {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> genre;
    std::optional<std::string> comment;
    std::optional<std::string> label;
    std::optional<std::string> composer;
    std::optional<std::string> remixer;
    std::optional<int64_t> year;
    std::optional<int64_t> rating;
    std::optional<int64_t> color;
    std::optional<std::string> artwork;  // name of an image in the artwork folder
    std::optional<int64_t> trackNumber;
    std::optional<int64_t> discNumber;
    std::optional<std::string> albumArtist;
    std::optional<std::string> mixName;
    std::optional<std::string> originalArtist;
    std::optional<std::string> lyricist;
    std::optional<bool> hotCueAutoLoad;

    bool operator==(const TrackEdit&) const = default;
    bool isEmpty() const { return *this == TrackEdit{}; }
    // Keeps rating, colour, artwork and hot-cue auto-load; drops the 15 tag overrides (used when
    // the tags are read again from the file).
    TrackEdit clearingTagFields() const {
        TrackEdit e;
        e.rating = rating;
        e.color = color;
        e.artwork = artwork;
        e.hotCueAutoLoad = hotCueAutoLoad;
        return e;
    }
};

}  // namespace sorvane
