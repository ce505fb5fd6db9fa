#include "analysis/auto_gain.h"

#include <algorithm>

namespace sorvane {

double AutoGain::gainForLoudness(double loudness) {
    if (!(loudness > -60.0) || !std::isfinite(loudness)) return 0.0;
    return std::clamp(targetLoudness - loudness, rangeLower, rangeUpper);
}

double AutoGain::gain(double lufs, double samplePeak) {
    if (!std::isfinite(lufs) || !(lufs > -70.0)) return 0.0;
    double g = targetLUFS - lufs;
    if (samplePeak > 0.0 && std::isfinite(samplePeak)) g = std::min(g, -20.0 * std::log10(samplePeak));
    return std::clamp(g, editRangeLower, editRangeUpper);
}

}  // namespace sorvane
