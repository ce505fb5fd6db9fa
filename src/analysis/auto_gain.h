#pragma once
// The gain a deck applies when automatic gain is on: from the integrated loudness and the sample
// peak when they were measured, otherwise from the analysis's gated level.
#include <cmath>

namespace sorvane {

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
};

}  // namespace sorvane
