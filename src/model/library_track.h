#pragma once
// The application's record of one audio file: where it is, its tags, its analysis and where its
// grid comes from.
#include <filesystem>
#include <optional>
#include <string>

#include "analysis/musical_key.h"
#include "analysis/track_analysis.h"
#include "control/key_display.h"

namespace sorvane {

struct LibraryTrack {
    enum class GridSource { crateline, sorvane, edited };

    std::filesystem::path url;
    std::optional<TrackAnalysis> analysis;
    std::optional<GridSource> gridSource;
    std::optional<std::string> tagTitle, artist, album, genre;
    std::optional<std::string> cratelineKeyText;
    std::optional<DatabaseKey> databaseKey;

    // The tag title, else the file name without its extension.
    std::string title() const;
    bool operator==(const LibraryTrack&) const = default;
};

}  // namespace sorvane
