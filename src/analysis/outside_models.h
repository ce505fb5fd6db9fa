#pragma once
// The outside DJ software's vocal model and song-structure analysis, as injectable providers.
// Neither is installed here: both are absent by default, and the track analyzer then uses its
// own vocal level detector and phrase analyzer. Tests (and later the model-inference code)
// install providers through setShared / setProvider.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/grid_state.h"
#include "analysis/phrase.h"
#include "analysis/track_analysis.h"

namespace sorvane {

struct CratelineVocalAnalyzer {
    // Stereo at an integer rate → mono at 22050 Hz; `pad` and `skip` shift the start.
    std::function<std::vector<float>(const float* left, const float* right, size_t frames, int rate, int pad, int skip)>
        signal22k;
    // 29 values per feature frame; none when the signal is too short.
    std::function<std::optional<std::vector<double>>(const std::vector<float>& signal22k)> features;
    // The vocal network: one probability 0 … 1 per feature frame.
    std::function<std::vector<float>(const std::vector<double>& features, size_t frames)> probabilities;

    static constexpr size_t featureWidth = 29;

    // The process-wide analyzer, or none (the normal case here). Reading never blocks for long.
    static std::shared_ptr<const CratelineVocalAnalyzer> shared();
    static void setShared(std::shared_ptr<const CratelineVocalAnalyzer> analyzer);
    // Why there is none: "not installed" unless a provider was set.
    static std::string failureText();
};

struct CratelineSongStructure {
    using Provider = std::function<std::optional<std::vector<Phrase>>(
        const float* left, const float* right, size_t frames, double sampleRate, const GridState& grid,
        const AnalysisStop* stop)>;

    // Phrases by the outside method, or none: no provider, unusable input (no frames, a tempo that
    // is not positive and finite, a rate that is not a whole number of at least 1, a first beat or
    // downbeat that is not finite), stopped, failed, or no phrase found.
    static std::optional<std::vector<Phrase>> phrases(const float* left, const float* right, size_t frames,
                                                      double sampleRate, const GridState& grid,
                                                      const AnalysisStop* stop);
    static void setProvider(Provider provider);  // an empty function removes it
};

}  // namespace sorvane
