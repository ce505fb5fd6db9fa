#pragma once
// The performance pads of a deck voice: the SLICER (a range of 2 to 16 beats cut into eight
// sections with rolls), ACTIVE CENSOR section editing, and the flip replay of recorded hot-cue
// jumps. Render thread only; nothing here allocates.
#include "audio/deck/deck_voice.h"

namespace sorvane {

struct DeckPerformance {
    // Carries out the slicer, censor, flip and loop cases of the `perf` command.
    static void apply(DeckVoice& v, const EngineCommand& c);
    // The voice cleared its track state.
    static void trackCleared(DeckVoice& v);

    // Block steps, after the slip update: the slicer range upkeep and the flip replay.
    static void updateSlicer(DeckVoice& v);
    static void updateFlip(DeckVoice& v, int frames);

    // ---- Slicer ----
    static void slicer(DeckVoice& v, bool on, bool loopMode);
    static void slicerPad(DeckVoice& v, int section, bool down);
    static void slicerShift(DeckVoice& v, int ranges);
    static void slicerLength(DeckVoice& v, int direction);
    static void slicerRoll(DeckVoice& v, int direction);
    // Range length in beats (2, 4, 8 or 16) and roll length in beats.
    static double rangeBeats(const DeckVoice& v);
    static double rollBeats(const DeckVoice& v);
    static double slicerLengthFrames(const DeckVoice& v);
    static double slicerEdge(const DeckVoice& v, int k);
    static double slicerRollFrames(const DeckVoice& v, double from);
    static double slicerLastBeat(const DeckVoice& v);
    static double slicerAnchor(const DeckVoice& v, double frame);
    static double slicerClamped(const DeckVoice& v, double beat);
    // The section under the play head (the slip position while slipping), −1 when none.
    static int slicerSectionNow(const DeckVoice& v);

    // ---- ACTIVE CENSOR editing ----
    static void censorIn(DeckVoice& v);
    static void censorOut(DeckVoice& v);
    static void censorClear(DeckVoice& v);
    static void censorClearAll(DeckVoice& v);
    static void censorJumpIn(DeckVoice& v);
    static void censorNextIn(DeckVoice& v);
    static void censorPrevIn(DeckVoice& v);
    static void censorEffect(DeckVoice& v, int effect);
    static void censorBeat(DeckVoice& v, int direction);
    static void censorPlace(DeckVoice& v, double startSeconds, double endSeconds, int effect, int beat);

    // ---- Flip ----
    static void flipEvent(DeckVoice& v, int index, double beat, int slot);
    static void flipPlay(DeckVoice& v, int count);
};

}  // namespace sorvane
