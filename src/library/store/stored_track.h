#pragma once
// One library track: identity, file, collection flags and the user's data about it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/store/track_edit.h"

namespace sorvane {

struct StoredTrack {
    std::string id;
    std::string path;  // absolute, standardised, not Unicode-normalised
    bool inCollection = false;
    bool removed = false;
    std::optional<double> added;  // seconds since 2001-01-01 UTC
    std::optional<int64_t> size;
    TrackEdit edit;
    std::vector<std::string> myTags;
    int64_t playCount = 0;

    bool operator==(const StoredTrack&) const = default;
    // The standardised path in Unicode Normalization Form C: what matches a file to its track.
    std::string pathKey() const;
};

}  // namespace sorvane
