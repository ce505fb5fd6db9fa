#pragma once
// The own vocal level detector: 28 spectral features per 512-sample step, a small built-in
// network (84 inputs, 24 tanh units, one logistic output) giving a vocal probability per step,
// smoothed and mapped to levels 0 … 4. Needs no model file; its constants are a fixed table.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/vocal.h"

namespace sorvane {

struct VocalLevelDetector {
    static constexpr size_t featureCount = 28;
    static constexpr size_t inputCount = 84;  // features, context means, context deviations
    static constexpr size_t hiddenCount = 24;
    static constexpr size_t stepSamples = 512;
    static constexpr int context = 12;  // frames on each side of the context window
    static constexpr double outputBias = -1.2369799613952637;

    // Triangular mel filters from 100 to 5000 Hz (24 filters): per filter, (bin, weight) pairs.
    static std::vector<std::vector<std::pair<int, float>>> melFilters(double binHz, int bins);

    // featureCount floats per step, step after step; empty below 512 samples.
    static std::vector<float> baseFeatures(const float* signal, size_t count, double sampleRate);
    static std::vector<float> baseFeatures(const std::vector<float>& signal, double sampleRate) {
        return baseFeatures(signal.data(), signal.size(), sampleRate);
    }

    // inputCount values per frame, before standardisation: each frame's features, then the mean
    // and the standard deviation of each feature over frames t − 12 … t + 12 (within the track).
    static std::vector<double> networkInputs(const std::vector<float>& features, size_t frames);

    // One vocal probability per frame.
    static std::vector<float> probabilities(const std::vector<float>& features, size_t frames);

    // Vocal levels of a mono signal with start 0; empty when it gives fewer than 25 feature frames.
    static VocalLevels detect(const float* signal, size_t count, double sampleRate) {
        return VocalLevels(levelBytes(signal, count, sampleRate), 0);
    }
    static VocalLevels detect(const std::vector<float>& signal, double sampleRate) {
        return detect(signal.data(), signal.size(), sampleRate);
    }

    // Levels 0 … 4 per step; empty when the signal gives fewer than 25 feature frames.
    static std::vector<uint8_t> levelBytes(const float* signal, size_t count, double sampleRate);
    // Smoothing over ±4 steps and the mapping to levels.
    static std::vector<uint8_t> levelsFromProbabilities(const std::vector<float>& probabilities);
};

}  // namespace sorvane
