#include "analysis/analysis_merge.h"

namespace sorvane {

TrackAnalysis AnalysisMerge::applyingLock(const TrackEdits& edits, const TrackAnalysis& analysis) {
    if (!edits.isLocked()) return analysis;
    TrackAnalysis out = analysis;
    if (edits.lockedGrid) {
        out.bpm = edits.lockedGrid->bpm;
        out.firstBeat = edits.lockedGrid->firstBeat;
        out.firstDownbeat = edits.lockedGrid->firstDownbeat;
    }
    if (edits.lockedKey) out.key = edits.lockedKey;
    if (edits.lockedVocal) out.vocal = edits.lockedVocal;
    if (edits.lockedVocalLevels) out.vocalLevels = edits.lockedVocalLevels;
    return out;
}

TrackAnalysis AnalysisMerge::merged(const TrackAnalysis& fresh, const std::optional<TrackAnalysis>& previous) {
    if (!previous) return fresh;
    TrackAnalysis out = fresh;
    if (!out.bpm && previous->bpm) {
        out.bpm = previous->bpm;
        out.bpmConfidence = previous->bpmConfidence;
        out.firstBeat = previous->firstBeat;
        out.firstDownbeat = previous->firstDownbeat;
        out.downbeatConfidence = previous->downbeatConfidence;
        out.phrases = previous->phrases;
        out.phraseGrid = previous->phraseGrid;
    }
    if (!out.key && previous->key) {
        out.key = previous->key;
        out.keyConfidence = previous->keyConfidence;
    }
    const bool freshLacksPhrases = !out.phrases || out.phrases->empty();
    const bool previousHasPhrases = previous->phrases && !previous->phrases->empty();
    if (freshLacksPhrases && previousHasPhrases && out.phraseGrid == previous->phraseGrid) out.phrases = previous->phrases;
    const bool freshLacksLevels = !out.vocalLevels || out.vocalLevels->levels.empty();
    if (freshLacksLevels && previous->vocalLevels && !previous->vocalLevels->levels.empty())
        out.vocalLevels = previous->vocalLevels;
    return out;
}

}  // namespace sorvane
