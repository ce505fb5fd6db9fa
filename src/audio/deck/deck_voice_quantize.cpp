// Quantize and slip helpers of the deck voice: snapping to the grid, quantized jumps (deferred
// to the next step or phase-keeping) and starting a slip. The loop machinery holds the rules.
#include "audio/deck/deck_loops.h"
#include "audio/deck/deck_voice.h"

namespace sorvane {

double DeckVoice::nearestBeat(double f) const { return DeckLoops::nearestBeat(*this, f); }

double DeckVoice::nearestSnap(double f) const { return DeckLoops::nearestSnap(*this, f); }

bool DeckVoice::quantizedJump(double to, double beats, double end) {
    return DeckLoops::quantizedJump(*this, to, beats, end);
}

void DeckVoice::startSlipHere() {
    slipping = true;
    slipPosition = position;
}

}  // namespace sorvane
