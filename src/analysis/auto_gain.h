#pragma once
// The gain a deck applies when automatic gain is on: from the integrated loudness and the sample
// peak when they were measured, otherwise from the analysis's gated level.
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>

namespace sorvane {

struct TrackAnalysis;
struct AnalysisCache;

struct AutoGain {
    static constexpr double targetLUFS = -10.0;
    static constexpr double targetLoudness = -11.0;
    static constexpr double rangeLower = -12.0, rangeUpper = 6.0;           // gain from the gated level
    static constexpr double editRangeLower = -24.0, editRangeUpper = 24.0;  // gain from loudness; user edits

    // −11 − level, limited to −12 … +6 dB; 0 for a level at or below −60 or not finite.
    static double gainForLoudness(double loudness);
    // −10 − lufs, never lifting the peak above full scale, limited to −24 … +24 dB; 0 for a
    // loudness at or below −70 or not finite.
    static double gain(double lufs, double samplePeak);

    // Gain at load and the late loudness measurement; defined with gain_at_load.h, which callers
    // include for the complete types.
    // 0 when disabled; else the user's own gain when there is one; else 0 without an analysis;
    // else the analysis's automatic gain.
    static double onLoad(bool enabled, std::optional<double> edited, const std::optional<TrackAnalysis>& analysis);
    // When the analysis has no lufs: measures it, sets it in memory and, best effort, in the cached
    // entry of `url` when that entry still has none. The entry is re-read just before it is
    // replaced and left alone when it changed meanwhile, so a newer analysis stored by another
    // task is never overwritten. True when it measured.
    static bool measureIfMissing(TrackAnalysis& analysis, const float* left, const float* right, size_t frames,
                                 double sampleRate, const AnalysisCache& cache, const std::filesystem::path& url);
};

}  // namespace sorvane
