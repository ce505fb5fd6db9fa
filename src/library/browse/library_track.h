#pragma once
// The facts of an audio file the browsing side reads (tags, analysis, file facts), and the browser
// record made from it together with the library's stored entry. Named apart from the application
// model's LibraryTrack: two classes of one name in one program break each other's code.
#include <filesystem>
#include <optional>
#include <string>

#include "analysis/musical_key.h"
#include "library/browse/track_record.h"
#include "library/stored_track.h"

namespace sorvane {

struct BrowseTrack {
    std::filesystem::path url;
    std::optional<std::string> title;  // tags; absent when the file has none
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> genre;
    std::optional<double> bpm;       // from the analysis
    std::optional<double> duration;  // from the analysis
    std::optional<MusicalKey> analysisKey;
    std::optional<MusicalKey> databaseKey;  // the key stored for the track, used before the analysed one
    std::optional<double> added;  // seconds since 2001-01-01 UTC
    std::optional<int64_t> trackNumber;
    std::optional<int64_t> discNumber;
    TrackFileInfo info;

    bool operator==(const BrowseTrack&) const = default;
};

// The browser record of a track: tags and analysis with the stored entry's edits, play count and
// tags laid over them (`LibraryController.makeRecord`).
TrackRecord makeRecord(const BrowseTrack& track, const StoredTrack* stored, bool missing);

}  // namespace sorvane
