#pragma once
// Musical key of a mono signal: a twelve-bin pitch-class profile summed over overlapping frames
// (each frame a unit vector), classified by correlation with rotated major and minor templates.
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "analysis/musical_key.h"

namespace sorvane {

struct KeyDetector {
    using Chroma = std::array<double, 12>;  // indexed by pitch class, 0 = C

    // Index = semitones above the tonic.
    static constexpr Chroma majorProfile = {0.238, 0.006, 0.111, 0.006, 0.137, 0.094,
                                            0.016, 0.214, 0.009, 0.080, 0.008, 0.081};
    static constexpr Chroma minorProfile = {0.220, 0.006, 0.104, 0.123, 0.019, 0.103,
                                            0.012, 0.214, 0.062, 0.022, 0.061, 0.052};

    struct Classification {
        MusicalKey key;
        double confidence = 0;  // best score minus the second best, never below 0
    };

    // Nothing when the signal has at most 4 × fftSize samples or no energy in 65 Hz … 2.1 kHz.
    // fftSize must be a power of two; the analyzer passes 11025 Hz, 8192 and 4096.
    static std::optional<Chroma> chroma(std::span<const float> signal, double sampleRate, size_t fftSize, size_t hop);
    // The best of the 24 keys; among equal scores the lower tonic, then major, wins.
    static Classification classify(const Chroma& chroma);
};

}  // namespace sorvane
