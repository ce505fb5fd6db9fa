#pragma once
// One row of a track list and its vocabulary: the record, the eight track colours, the column
// texts, type-to-find and the track-number tag readers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "library/browse/track_file_info.h"
#include "library/store/library_column.h"

namespace sorvane {

struct TrackRecord {
    std::string id;  // the standardised path of the file in Unicode Normalization Form C
    std::filesystem::path url;
    std::string title;
    std::string artist;
    std::string album;
    std::string genre;
    std::optional<double> bpm;
    std::string key;  // Camelot text ("8A"); empty when unknown
    std::optional<double> duration;  // seconds
    std::optional<double> added;     // seconds since 2001-01-01 UTC
    int64_t rating = 0;
    std::optional<int64_t> color;  // TrackColor number 1 to 8
    std::string comment;
    std::string label;
    std::string composer;
    std::string remixer;
    std::optional<int64_t> year;
    int64_t playCount = 0;
    std::set<std::string> myTags;
    bool missing = false;
    std::optional<int64_t> trackNumber;
    std::optional<int64_t> discNumber;
    TrackFileInfo info;
    bool hotCueAutoLoad = false;

    bool operator==(const TrackRecord&) const = default;
    size_t hash() const;

    std::string fileName() const;  // last path component, extension included
    std::string location() const;  // the full path
    int64_t fileType() const;      // TrackFileType code of the extension
};

enum class TrackColor : int64_t { pink = 1, red, orange, yellow, green, aqua, blue, purple };

struct TrackColors {
    static constexpr std::array<TrackColor, 8> allCases = {TrackColor::pink,  TrackColor::red,  TrackColor::orange,
                                                           TrackColor::yellow, TrackColor::green, TrackColor::aqua,
                                                           TrackColor::blue,  TrackColor::purple};
    static std::optional<TrackColor> fromNumber(int64_t number);  // 1 to 8 only
    static std::array<uint8_t, 3> rgb8(TrackColor c);
    static std::array<double, 3> rgb(TrackColor c);  // components / 255
};

// Type-to-find of one list: the typed prefix jumps to the first row whose text starts with it.
struct AlphabetSearch {
    static constexpr double delay = 0.5;  // seconds after the last taken key

    std::string typed;

    // The text of a record's column as the list shows it.
    static std::string text(const TrackRecord& record, LibraryColumn column);
    // Takes the characters of a key press when every one is a letter or a number.
    bool type(std::string_view characters);
    // The first row whose non-empty text starts with the typed prefix, case ignored; always
    // empties the prefix.
    std::optional<size_t> fire(const std::vector<std::string>& texts);
};

struct TrackNumberTag {
    static std::optional<int64_t> parse(std::string_view text);  // "3/12" gives 3
    static std::optional<int64_t> parseMP4(const std::vector<uint8_t>& bytes);  // `parse(mp4:)`
};

}  // namespace sorvane
