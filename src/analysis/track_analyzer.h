#pragma once
// Turns one decoded track into a TrackAnalysis: tempo and beat grid, first downbeat, key, level
// curve and gated level, waveform, phrases, vocal levels, integrated loudness and sample peak.
// Nearly everything runs on a mono mix at 11025 Hz; only the loudness meter (and an installed
// outside vocal model) read the full-rate stereo. Static functions without state; no threads.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_options.h"
#include "analysis/grid_state.h"
#include "analysis/musical_key.h"
#include "analysis/phrase.h"
#include "analysis/track_analysis.h"
#include "analysis/vocal.h"

namespace sorvane {

struct TrackAnalyzer {
    static constexpr double analysisRate = 11025;
    // Phrases for a grid from elsewhere (the outside song-structure analysis), or none.
    using Phraser = std::function<std::optional<std::vector<Phrase>>(const GridState&)>;

    // The full analysis; none only when stopped. Of the options only highPrecision and bpmRange count.
    static std::optional<TrackAnalysis> analyze(const float* left, const float* right, size_t frames,
                                                double sampleRate, bool vocal, const AnalysisStop* stop,
                                                const AnalysisOptions& options);
    // The same without a stop, with default options.
    static TrackAnalysis analyze(const float* left, const float* right, size_t frames, double sampleRate,
                                 bool vocal);
    // The core on an analysis-rate mono signal.
    static std::optional<TrackAnalysis> analyze(const std::vector<float>& mono, double duration, bool vocal,
                                                const AnalysisStop* stop, const AnalysisOptions& options,
                                                const Phraser& phraser);

    // Duration, level curve, gated level and waveform only.
    static TrackAnalysis analyzeWaveformOnly(const float* left, const float* right, size_t frames,
                                             double sampleRate);

    // Phrases for a grid: the outside analysis first, then the own analyzer.
    static std::vector<Phrase> phrases(const float* left, const float* right, size_t frames, double sampleRate,
                                       const GridState& grid);
    static std::vector<Phrase> sorvanePhrases(const float* left, const float* right, size_t frames,
                                              double sampleRate, const GridState& grid);
    // Vocal levels alone: the outside model first, then the own detector.
    static VocalLevels vocalLevels(const float* left, const float* right, size_t frames, double sampleRate);
    static std::vector<VocalRegion> vocalRegions(const float* left, const float* right, size_t frames,
                                                 double sampleRate, std::optional<double> beatPeriod);

    struct OnsetPeak {
        double time = 0;
        float value = 0;
    };
    // Strong onsets in the first `seconds` of the track.
    static std::vector<OnsetPeak> onsetPeaks(const float* left, const float* right, size_t frames,
                                             double sampleRate, double seconds);
    // Diagnostic dump of intermediate features.
    static std::map<std::string, std::vector<double>> features(const float* left, const float* right,
                                                               size_t frames, double sampleRate);

    // The key alone, or none when no chroma could be computed.
    static std::optional<std::pair<MusicalKey, double>> detectKey(const float* left, const float* right,
                                                                  size_t frames, double sampleRate);

    // Level curve (dB per whole second, never below −120) and the gated level of a mono signal.
    static std::pair<std::vector<float>, double> levels(const std::vector<float>& signal, double sampleRate);

    // Outside vocal probabilities → level bytes: 4 above 0.8, 3 above 0.6, 2 above 0.4, 1 above 0.2.
    static uint8_t outsideLevel(float probability);
};

}  // namespace sorvane
