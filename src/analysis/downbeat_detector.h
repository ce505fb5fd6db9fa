#pragma once
// Which of the first four beats of a constant grid starts the bar (bars of four beats): harmony
// tends to change at a bar line and the low bands hit hardest there.
#include <span>

#include "analysis/beat_tracker.h"
#include "analysis/onset_curves.h"

namespace sorvane {

struct DownbeatDetector {
    // The grid with firstDownbeat and downbeatConfidence set; bpm, confidence and firstBeat pass
    // through. Fewer than 17 whole beats after the first beat leave the grid as it is.
    static BeatGrid refine(const BeatGrid& grid, std::span<const float> signal, double sampleRate,
                           const OnsetCurves& curves);
};

}  // namespace sorvane
