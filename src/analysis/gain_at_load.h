#pragma once
// The gain a deck applies with automatic gain on, and the one-time loudness measurement of an
// analysis made before integrated loudness was measured, written back into the analysis cache.
#include <cstddef>
#include <filesystem>
#include <optional>

#include "analysis/analysis_cache.h"
#include "analysis/track_analysis.h"

namespace sorvane {

struct GainAtLoad {
    // 0 when disabled; else the user's own gain when there is one; else 0 without an analysis;
    // else the analysis's automatic gain.
    static double onLoad(bool enabled, std::optional<double> edited, const std::optional<TrackAnalysis>& analysis);

    // Fills lufs (−120 in place of a non-finite result) and samplePeak from the full-rate stereo.
    static void measureLoudness(TrackAnalysis& analysis, const float* left, const float* right, size_t frames,
                                double sampleRate);

    // When the analysis has no lufs: measures it, sets it in memory and, best effort, in the cached
    // entry of `url` when that entry still has none. The entry is re-read just before it is
    // replaced and left alone when it changed meanwhile, so a newer analysis stored by another
    // task is never overwritten. True when it measured.
    static bool measureIfMissing(TrackAnalysis& analysis, const float* left, const float* right, size_t frames,
                                 double sampleRate, const AnalysisCache& cache, const std::filesystem::path& url);
};

}  // namespace sorvane
