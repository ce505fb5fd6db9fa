#pragma once
// The gain a deck applies with automatic gain on (AutoGain::onLoad), and the one-time loudness
// measurement of an analysis made before integrated loudness was measured, written back into the
// analysis cache (AutoGain::measureIfMissing).
#include <cstddef>

#include "analysis/analysis_cache.h"
#include "analysis/auto_gain.h"
#include "analysis/track_analysis.h"

namespace sorvane {

// Fills lufs (−120 in place of a non-finite result) and samplePeak from the full-rate stereo.
void measureLoudness(TrackAnalysis& analysis, const float* left, const float* right, size_t frames,
                     double sampleRate);

}  // namespace sorvane
