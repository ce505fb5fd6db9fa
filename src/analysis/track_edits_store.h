#pragma once
// The user's decisions on a track's analysis (edited grid and phrases, auto gain, the analysis
// lock with the locked key, grid and vocal data, intelligent cues applied), kept as one
// pretty-printed JSON file per audio file that exists only while the value is not empty.
#include <filesystem>
#include <optional>
#include <vector>

#include "analysis/grid_state.h"
#include "analysis/musical_key.h"
#include "analysis/phrase.h"
#include "analysis/store_error.h"
#include "analysis/vocal.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct TrackEdits {
    std::optional<GridState> grid;
    std::optional<std::vector<Phrase>> phrases;
    std::optional<double> autoGainDB;
    std::optional<bool> analysisLocked;
    std::optional<MusicalKey> lockedKey;
    std::optional<GridState> lockedGrid;
    std::optional<std::vector<VocalRegion>> lockedVocal;
    std::optional<VocalLevels> lockedVocalLevels;
    std::optional<bool> intelligentCueApplied;
    std::optional<double> savedAt;  // seconds since 2001-01-01 UTC

    bool isLocked() const { return analysisLocked.value_or(false); }
    // No grid, phrases or auto gain, not locked, no intelligent cues applied. Locked values without
    // the lock, and savedAt, do not count.
    bool isEmpty() const;

    // Keys are the field names, each written only when present; every key is optional on reading,
    // and a value of the wrong type anywhere fails the whole document.
    Json toJson() const;
    static Result<TrackEdits, JsonError> fromJson(const Json& object);

    bool operator==(const TrackEdits&) const = default;
};

struct TrackEditStore {
    std::filesystem::path directory;

    // SORVANE_TRACK_EDITS, else "Sorvane/TrackEdits" in the application support folder.
    static std::filesystem::path defaultDirectory();

    explicit TrackEditStore(std::filesystem::path directory_) : directory(std::move(directory_)) {}

    std::filesystem::path file(const std::filesystem::path& audioFile) const;
    // The stored edits; empty edits when there is no file or it cannot be read.
    TrackEdits load(const std::filesystem::path& audioFile) const;
    // Empty edits remove the file (a file that is not there is no failure; any other failure to
    // remove it is reported). Otherwise writes a copy stamped with the current time, atomically.
    Status<StoreError> save(const TrackEdits& edits, const std::filesystem::path& audioFile) const;
};

}  // namespace sorvane
