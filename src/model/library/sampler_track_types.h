#pragma once
// The sampler track types the library keeps per track (normal, one-shot, loop): read for a
// selection, and set from the track list's menu. A type takes effect the next time the track
// is loaded into a sampler slot.
#include <filesystem>
#include <optional>
#include <vector>

#include "library/store/sampler_track_info.h"

namespace sorvane {

class LibraryController;

struct SamplerTrackTypes {
    // One mode per file, in order; none for a file outside the library or without an entry.
    static std::vector<std::optional<SamplerTrackMode>> samplerInfo(const LibraryController& library,
                                                                    const std::vector<std::filesystem::path>& urls);
    // Files not in the library yet join it outside the collection. Normal never applies to a
    // track loaded in the sampler now, so a playing sample keeps its type; the store is saved
    // only when a type changed.
    static void setSamplerMode(LibraryController& library, SamplerTrackMode mode,
                               const std::vector<std::filesystem::path>& urls,
                               const std::vector<std::filesystem::path>& loadedInSampler);
};

}  // namespace sorvane
