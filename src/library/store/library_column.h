#pragma once
// The track list's columns, in display-definition order.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvane {

enum class LibraryColumn {
    title, artist, album, genre, bpm, key, time, added, rating, color, comment, label, composer, remixer,
    year, playCount, fileName, myTag, trackNumber, albumArtist, originalArtist, mixName, lyricist, grouping,
    releaseDate, dateCreated, discNumber, bitrate, sampleRate, bitDepth, fileType, fileSize, location,
    artwork, hotCue,
};

inline constexpr std::array<LibraryColumn, 35> allLibraryColumns = {
    LibraryColumn::title, LibraryColumn::artist, LibraryColumn::album, LibraryColumn::genre,
    LibraryColumn::bpm, LibraryColumn::key, LibraryColumn::time, LibraryColumn::added,
    LibraryColumn::rating, LibraryColumn::color, LibraryColumn::comment, LibraryColumn::label,
    LibraryColumn::composer, LibraryColumn::remixer, LibraryColumn::year, LibraryColumn::playCount,
    LibraryColumn::fileName, LibraryColumn::myTag, LibraryColumn::trackNumber, LibraryColumn::albumArtist,
    LibraryColumn::originalArtist, LibraryColumn::mixName, LibraryColumn::lyricist, LibraryColumn::grouping,
    LibraryColumn::releaseDate, LibraryColumn::dateCreated, LibraryColumn::discNumber, LibraryColumn::bitrate,
    LibraryColumn::sampleRate, LibraryColumn::bitDepth, LibraryColumn::fileType, LibraryColumn::fileSize,
    LibraryColumn::location, LibraryColumn::artwork, LibraryColumn::hotCue,
};

// The column's raw name ("title", "playCount", ...).
std::string_view libraryColumnName(LibraryColumn c);
std::optional<LibraryColumn> libraryColumnFromName(std::string_view name);
// The column's number in the outside DJ software's column numbering.
int64_t cratelineID(LibraryColumn c);

}  // namespace sorvane
