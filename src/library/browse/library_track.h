#pragma once
// The application's value for one track file: where it is, its analysis and grid source, its tag
// texts and numbers, the outside software's identifier and key text, and the file facts. The
// browser record is made from it together with the library's stored entry.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "analysis/musical_key.h"
#include "analysis/track_analysis.h"
#include "library/browse/database_key.h"
#include "library/browse/track_file_info.h"
#include "library/browse/track_record.h"
#include "library/store/stored_track.h"

namespace sorvane {

struct LibraryTrack {
    enum class GridSource { crateline, sorvane, edited };

    std::filesystem::path url;
    std::optional<TrackAnalysis> analysis;
    std::optional<GridSource> gridSource;
    std::optional<std::string> tagTitle;  // tag texts read from files are never empty
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> genre;
    std::optional<double> added;  // seconds since 2001-01-01 UTC
    std::optional<std::string> cratelineID;
    std::optional<int64_t> trackNumber;
    std::optional<int64_t> discNumber;
    std::optional<std::string> cratelineKeyText;
    std::optional<DatabaseKey> databaseKey;
    TrackFileInfo info;

    // The tag title (even when empty), else the file name less its last extension.
    std::string title() const;
    // The database key before the analysed one.
    std::optional<MusicalKey> effectiveKey() const;
    // Compares only what the lists show of a track: URL (as text), tempo, effective key, database
    // key, grid source, artist and title; texts by canonical equivalence.
    bool operator==(const LibraryTrack& o) const;
};

// The browser record of a track with its stored entry: the stored entry gives rating, colour,
// comment and the other overrides that the track value does not carry; title, artist, album and
// genre come from the track, over which the stored overrides are laid beforehand.
TrackRecord makeRecord(const LibraryTrack& track, const StoredTrack* stored, bool missing);
// The same for a track whose path key is known already (bulk builders look every key up once).
TrackRecord makeRecord(const LibraryTrack& track, const StoredTrack* stored, bool missing, std::string pathKey);
// Whether two tracks give the same record with the same stored entry: every field `makeRecord`
// reads is equal, numbers bit for bit. A field `makeRecord` starts reading joins this too.
bool sameRecordFields(const LibraryTrack& a, const LibraryTrack& b);
// The same for two stored entries of one file: edits, added date, size, play count and my-tags.
bool sameRecordFields(const StoredTrack& a, const StoredTrack& b);

}  // namespace sorvane
