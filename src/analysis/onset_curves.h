#pragma once
// Onset-strength curves of a mono signal: per frame, the summed rises of the log energy in seven
// bands (40 Hz … 4.8 kHz) for `full`, and in the two lowest bands (about 40–150 Hz) for `low`,
// both detrended by a one-second moving mean. Frame i stands for timeOffset + i / fps seconds.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace sorvane {

struct OnsetCurves {
    std::vector<float> full;
    std::vector<float> low;
    double fps = 0;         // sampleRate / hop
    double timeOffset = 0;  // 0.94 × fftSize / sampleRate

    static constexpr std::array<double, 8> bandEdges = {40, 80, 150, 300, 600, 1200, 2400, 4800};

    OnsetCurves() = default;
    // fftSize must be a power of two; the pipeline passes 11025 Hz, 512 and 32.
    OnsetCurves(std::span<const float> signal, double sampleRate, size_t fftSize, size_t hop);
};

}  // namespace sorvane
