#pragma once
// Finds voice-like frames by tracking spectral peaks whose pitch glides (a voice's pitch moves
// all the time, a held instrument note's does not), and groups them into vocal regions in
// beat-sized blocks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/vocal.h"

namespace sorvane {

struct VocalDetector {
    // One flag (0 or 1) per 128-sample hop; frame i covers samples 128 i … 128 i + 511. Empty for
    // signals of 2048 samples or fewer.
    static std::vector<uint8_t> voiceLikeFrames(const float* signal, size_t count, double sampleRate);
    static std::vector<uint8_t> voiceLikeFrames(const std::vector<float>& signal, double sampleRate) {
        return voiceLikeFrames(signal.data(), signal.size(), sampleRate);
    }

    // Vocal regions in time order: voice-like frames grouped into blocks of a beat (see
    // blockSeconds), a block voiced when at least 22 % of its frames are, then smoothed.
    static std::vector<VocalRegion> detect(const float* signal, size_t count, double sampleRate,
                                           std::optional<double> beatPeriod);
    static std::vector<VocalRegion> detect(const std::vector<float>& signal, double sampleRate,
                                           std::optional<double> beatPeriod) {
        return detect(signal.data(), signal.size(), sampleRate, beatPeriod);
    }
    // Σ max(0, end − start) / duration; 0 when the duration is not above 0.
    static double coverage(const std::vector<VocalRegion>& regions, double duration);

    // Block length in seconds for a beat period: 0.5 without one, else the period limited to
    // 0.25 … 1 (1 for anything from 1 up, and for a period that is not a number).
    static double blockSeconds(std::optional<double> beatPeriod);
    // The block smoothing passes, in place (voiced = 1).
    static void smoothBlocks(std::vector<uint8_t>& voiced);
};

}  // namespace sorvane
