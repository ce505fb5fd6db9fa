#include "library/store/library_column.h"

namespace sorvane {

namespace {

struct ColumnInfo {
    std::string_view name;
    int64_t cratelineID;
};

// In enumeration order.
constexpr ColumnInfo kColumns[] = {
    {"title", 21},        {"artist", 22},       {"album", 23},         {"genre", 24},
    {"bpm", 29},          {"key", 34},          {"time", 44},          {"added", 1},
    {"rating", 27},       {"color", 35},        {"comment", 25},       {"label", 33},
    {"composer", 32},     {"remixer", 31},      {"year", 26},          {"playCount", 28},
    {"fileName", 41},     {"myTag", 70},        {"trackNumber", 30},   {"albumArtist", 46},
    {"originalArtist", 49}, {"mixName", 48},    {"lyricist", 72},      {"grouping", 69},
    {"releaseDate", 53},  {"dateCreated", 39},  {"discNumber", 47},    {"bitrate", 37},
    {"sampleRate", 43},   {"bitDepth", 52},     {"fileType", 36},      {"fileSize", 42},
    {"location", 38},     {"artwork", 60},      {"hotCue", 65},
};
static_assert(std::size(kColumns) == allLibraryColumns.size());

}  // namespace

// A value outside the enumeration (cast from outside input) names no column.
static bool known(LibraryColumn c) { return size_t(c) < std::size(kColumns); }

std::string_view libraryColumnName(LibraryColumn c) { return known(c) ? kColumns[size_t(c)].name : std::string_view(); }

std::optional<LibraryColumn> libraryColumnFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        if (kColumns[i].name == name) return static_cast<LibraryColumn>(i);
    }
    return std::nullopt;
}

int64_t cratelineID(LibraryColumn c) { return known(c) ? kColumns[size_t(c)].cratelineID : 0; }

}  // namespace sorvane
