// Quantize and slip helpers of the deck voice in their plain form: snapping to the grid and
// starting a slip. Deferred (next-beat) jumps are not made here: `quantizedJump` reports that it
// did not handle the jump, and the caller jumps at once.
#include <cmath>

#include "audio/deck_voice.h"

namespace sorvane {

double DeckVoice::nearestBeat(double f) const {
    if (quantize && hasGrid()) {
        const double b = std::round(beatPosition(f));
        const double snapped = frameOfBeat(b);
        if (std::isfinite(snapped)) return clampToTrack(snapped);
    }
    return clampToTrack(f);
}

double DeckVoice::nearestSnap(double f) const {
    const double step = quantizeSettings.snapBeats;
    if (quantize && hasGrid() && step > 0) {
        const double b = std::round(beatPosition(f) / step) * step;
        const double snapped = frameOfBeat(b);
        if (std::isfinite(snapped)) return clampToTrack(snapped);
    }
    return clampToTrack(f);
}

bool DeckVoice::quantizedJump(double, double, double) { return false; }

void DeckVoice::startSlipHere() {
    slipping = true;
    slipPosition = position;
}

}  // namespace sorvane
