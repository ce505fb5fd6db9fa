#pragma once
// The loop machinery of a deck voice: beat loops, LOOP IN/OUT, reloop and exit, resize, beat
// jumps, armed loops, quantized (deferred or phase-keeping) jumps, and SLIP with its background
// play position. Everything runs on the render thread, on the voice's own fields.
#include "audio/deck/deck_voice.h"

namespace sorvane {

struct DeckLoops {
    // The loop as it was before a beat-loop press.
    struct Before {
        bool active;
        double start, end;
    };

    // Carries out a loop command (loadLoop, beatLoop, loopIn, loopOut, reloopExit, exitLoop,
    // loopResize, beatJump, armLoop, toggleActiveLoop, setQuantize, slip). False for any other.
    static bool apply(DeckVoice& v, const EngineCommand& c);

    // Commands. Positions given in seconds; beats and factors as they come.
    static void loadLoop(DeckVoice& v, double startSeconds, double endSeconds);
    static void beatLoopCommand(DeckVoice& v, double beats);
    static void loopIn(DeckVoice& v);
    static void loopOutCommand(DeckVoice& v);
    static void reloopExit(DeckVoice& v);
    static void exitLoop(DeckVoice& v);
    static void loopResize(DeckVoice& v, double factor);
    static void beatJump(DeckVoice& v, double beats);
    static void armLoop(DeckVoice& v, double startSeconds, double endSeconds);
    static void toggleActiveLoop(DeckVoice& v);
    static void setSlip(DeckVoice& v, bool on);
    // Performance pads: a loop over a range in seconds, and a restart of the active loop.
    static void rangeLoop(DeckVoice& v, double startSeconds, double endSeconds);
    static void loopReTrigger(DeckVoice& v);

    // Operations shared with the other deck parts.
    static void beatLoop(DeckVoice& v, double beats);
    static void loopOut(DeckVoice& v);
    static void reloop(DeckVoice& v);
    static void resizeLoop(DeckVoice& v, double factor);
    static void afterBeatLoop(DeckVoice& v, double beats, const Before& before);
    static void slipLoop(DeckVoice& v, double beats, bool on);
    static void adjustLoop(DeckVoice& v, double ticks);
    // At the start of every block: the return from a slip once nothing holds it.
    static void updateSlip(DeckVoice& v);

    // Grid snapping and quantized jumps.
    static double nearestSnap(const DeckVoice& v, double f);
    static double nearestBeat(const DeckVoice& v, double f);
    // False when the caller should jump at once; otherwise the jump is handled here (deferred to
    // the next multiple of `beats`, or made now keeping the beat phase).
    static bool quantizedJump(DeckVoice& v, double to, double beats, double loopEnd);

    // One frame of play-head motion in the render path: the slip position runs on, a slip reverse
    // counts down, and when the deck moves the play head advances by `rate` through a due
    // deferred jump, loop wraps and armed loops, and stops at the ends of the track.
    static void advanceFrame(DeckVoice& v, double rate, bool moves);
};

}  // namespace sorvane
