#pragma once
// The own song-structure analysis: a feature vector per whole bar (band levels, level, kick,
// onset density, chroma, vocal share), section boundaries where the music changes most, and a
// kind for every section (intro, verse, up, chorus, down, outro). Plus the phrase editor's list
// operations. Pure functions without state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/grid_state.h"
#include "analysis/onset_curves.h"
#include "analysis/phrase.h"
#include "analysis/vocal.h"

namespace sorvane {

struct PhraseAnalyzer {
    struct BarFeatures {
        std::array<double, 4> bands{};   // dB of the mean power in 40-150, 150-600, 600-2400, 2400-5000 Hz
        double level = 0;                // dB of the mean power of the whole spectrum (DC left out)
        double kick = 0;                 // mean peak of the low onset curve at the bar's first beats
        double onsets = 0;               // mean of the full onset curve over the bar
        std::array<double, 12> chroma{};  // unit length when not all zero
        double vocal = 0;                // share of the bar covered by vocal regions
    };
    struct Part {
        double level = 0;
        double kick = 0;
        double rise = 0;
        int64_t length = 0;
    };
    struct Candidate {
        int64_t bar = 0;
        double score = 0;
    };

    // Empty for a grid that is not valid (tempo 20…999, finite times) or fewer than 8 whole bars.
    // Bars wholly before the signal are not counted.
    static std::vector<Phrase> analyze(const std::vector<float>& signal, double sampleRate, const GridState& grid,
                                       const std::vector<VocalRegion>& vocal);
    static std::vector<BarFeatures> barFeatures(const float* signal, size_t count, double sampleRate,
                                                const GridState& grid, const OnsetCurves& curves,
                                                const std::vector<VocalRegion>& vocal);
    static std::vector<BarFeatures> barFeatures(const std::vector<float>& signal, double sampleRate,
                                                const GridState& grid, const OnsetCurves& curves,
                                                const std::vector<VocalRegion>& vocal) {
        return barFeatures(signal.data(), signal.size(), sampleRate, grid, curves, vocal);
    }
    // The bars' phrases; `firstBar` is the grid's number of the first bar in `bars`.
    static std::vector<Phrase> phrases(const std::vector<BarFeatures>& bars, int64_t firstBar = 0);
    // The first bar that overlaps the signal (ends after time 0); bar features start there.
    // None for an invalid grid or one whose bar arithmetic cannot reach the signal.
    static std::optional<int64_t> firstBar(const GridState& grid);
    static std::vector<Phrase> label(const std::vector<int64_t>& starts, const std::vector<BarFeatures>& bars);

    // Steps of the segmentation, exposed for checking.
    static std::vector<double> scaled(const std::vector<double>& row);
    static std::vector<Candidate> candidates(const std::vector<BarFeatures>& bars);

    // A phrase's start time on a grid.
    static double start(const Phrase& phrase, const GridState& grid);
};

// The phrase editor's list operations; each returns the new list.
struct PhraseEdit {
    // Index of the last phrase starting at or before the bar; 0 before every phrase; none when empty.
    static std::optional<size_t> index(int64_t bar, const std::vector<Phrase>& list);
    static std::vector<Phrase> cut(const std::vector<Phrase>& list, int64_t bar);
    static std::vector<Phrase> setKind(const std::vector<Phrase>& list, int64_t bar, Phrase::Kind kind);
    static std::vector<Phrase> moveBoundary(const std::vector<Phrase>& list, int64_t index, int64_t bar);
    static std::vector<Phrase> clear() { return {}; }
};

}  // namespace sorvane
