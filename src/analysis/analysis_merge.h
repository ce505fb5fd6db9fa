#pragma once
// Combining analyses with the user's decisions: the locked values of a track win over a fresh
// analysis, and a fresh analysis that lacks parts takes them from the previous one.
#include <optional>

#include "analysis/track_analysis.h"
#include "analysis/track_edits_store.h"

namespace sorvane {

struct AnalysisMerge {
    // Locked grid (tempo, first beat, first downbeat), key and vocal data replace the analysis's
    // when the edits hold the lock; otherwise the analysis comes back unchanged.
    static TrackAnalysis applyingLock(const TrackEdits& edits, const TrackAnalysis& analysis);
    // Tempo set, key, phrases and vocal levels missing from the fresh analysis come from the
    // previous one; everything else is the fresh analysis's.
    static TrackAnalysis merged(const TrackAnalysis& fresh, const std::optional<TrackAnalysis>& previous);
};

}  // namespace sorvane
