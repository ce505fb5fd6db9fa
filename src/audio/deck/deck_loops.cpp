#include "audio/deck/deck_loops.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

using Shown = AutoBeatLoopCueState;

bool finite(double x) { return std::isfinite(x); }

// The slicer's state lives in the performance state; it is off until the slicer switches it on.
bool slicerOn(const DeckVoice& v) { return v.perf.slicerOn; }
bool slicerRangeLoop(const DeckVoice& v) { return v.perf.rangeLoop; }

// Leaving a loop: the shown length goes.
void loopExitShown(Shown& s) {
    s.fraction = Shown::none;
    s.hotIndex = -1;
    if (s.on) {
        s.on = false;
        s.hotFraction = Shown::none;
    }
}

double positiveModulo(double a, double b) {
    double m = std::fmod(a, b);
    if (m < 0) m += b;
    return m;
}

// The play head's phase within a step, taken positive. A remainder a hair below the step is an
// exact multiple that rounding pushed down: it counts as 0, or the jump would land a whole step late.
double phaseIn(double a, double step) {
    const double m = positiveModulo(a, step);
    return step - m <= 1e-9 ? 0.0 : m;
}

bool sameLoop(const DeckVoice& v, double s, double e) {
    return std::fabs(v.loopStart - s) < 1 && std::fabs(v.loopEnd - e) < 1;
}

double snapTo(const DeckVoice& v, double f, double step) {
    double b = std::round(v.beatPosition(f) / step) * step;
    if (v.frameOfBeat(b) < 0) b = std::ceil(v.beatPosition(0) / step) * step;
    const double snapped = v.frameOfBeat(b);
    return v.clampToTrack(finite(snapped) ? snapped : f);
}

}  // namespace

// ---- Commands ------------------------------------------------------------------------------

bool DeckLoops::apply(DeckVoice& v, const EngineCommand& c) {
    switch (c.kind) {
    case CommandKind::loadLoop: loadLoop(v, c.p.deckRange.start, c.p.deckRange.end); return true;
    case CommandKind::beatLoop: beatLoopCommand(v, c.p.deckDouble.value); return true;
    case CommandKind::loopIn: loopIn(v); return true;
    case CommandKind::loopOut: loopOutCommand(v); return true;
    case CommandKind::reloopExit: reloopExit(v); return true;
    case CommandKind::exitLoop: exitLoop(v); return true;
    case CommandKind::loopResize: loopResize(v, c.p.deckDouble.value); return true;
    case CommandKind::beatJump: beatJump(v, c.p.deckDouble.value); return true;
    case CommandKind::armLoop: armLoop(v, c.p.deckRange.start, c.p.deckRange.end); return true;
    case CommandKind::toggleActiveLoop: toggleActiveLoop(v); return true;
    case CommandKind::setQuantize: v.quantize = c.p.deckBool.on; return true;
    case CommandKind::slip: setSlip(v, c.p.deckBool.on); return true;
    default: return false;
    }
}

void DeckLoops::loadLoop(DeckVoice& v, double start, double end) {
    // Only on a fresh deck: stopped at the very start with the cue there too.
    if (!v.hasTrack() || !finite(start) || !finite(end) || !(start >= 0) || !(start < end) || v.playing ||
        v.previewing || v.position != 0 || v.cuePoint != 0)
        return;
    const double s = v.clampToTrack(start * v.sampleRate);
    const double e = v.clampToTrack(end * v.sampleRate);
    v.position = v.cuePoint = v.cueStandbyFrame = s;
    if (s < e) {
        v.loopStart = s;
        v.loopEnd = e;
        v.loopActive = !slicerOn(v);
        v.loopAdjust = 0;
    }
}

void DeckLoops::beatLoopCommand(DeckVoice& v, double beats) {
    v.loopAdjust = 0;
    const Before before{v.loopActive, v.loopStart, v.loopEnd};
    const bool atCue = !v.playing && !v.previewing && v.hasTrack() && v.cueStandbyFrame >= 0;
    const double d = v.position - v.cueStandbyFrame;
    beatLoop(v, beats);
    afterBeatLoop(v, beats, before);
    // Pressed while waiting at the cue: the deck starts from the loop, unless gate cue holds it.
    if (atCue && std::fabs(d) < 2 && v.loopActive && !v.gateCue) {
        v.position = v.loopStart;
        v.cueStandbyFrame = -1;
        v.setPlaying(true);
        v.justStarted = true;
        v.speedRamp = v.vinylStartSeconds > 0 ? 0 : 1;
    }
}

void DeckLoops::loopIn(DeckVoice& v) {
    if (!v.hasTrack()) return;
    if (v.loopActive) {
        v.loopAdjust = v.loopAdjust == 1 ? 0 : 1;
        return;
    }
    v.loopStart = nearestBeat(v, v.position);
    v.loopInPending = true;
    if (v.playing) v.cuePoint = v.loopStart;
    v.r21cbAutoBeat.setCurrentCue();
}

void DeckLoops::loopOutCommand(DeckVoice& v) {
    if (v.loopActive) {
        v.loopAdjust = v.loopAdjust == 2 ? 0 : 2;
        return;
    }
    loopOut(v);
}

void DeckLoops::reloopExit(DeckVoice& v) {
    v.loopAdjust = 0;
    if (v.loopActive)
        exitLoop(v);
    else
        reloop(v);
}

void DeckLoops::exitLoop(DeckVoice& v) {
    v.loopAdjust = 0;
    v.loopActive = false;
    loopExitShown(v.r21cbAutoBeat);
}

void DeckLoops::loopResize(DeckVoice& v, double factor) {
    v.loopAdjust = 0;
    if (v.loopActive && finite(factor) && factor > 0) resizeLoop(v, factor);
}

void DeckLoops::beatJump(DeckVoice& v, double b) {
    if (!finite(b) || !(v.gridBPM > 0) || !v.hasTrack()) return;
    const double p = v.clampToTrack(v.frame(v.position, b));
    if (v.loopActive) {
        if (v.map) {
            const double length = v.beats(v.loopStart, v.loopEnd);
            v.loopStart = v.frame(v.loopStart, b);
            v.loopEnd = v.frame(v.loopStart, length);
        } else {
            v.loopStart += p - v.position;
            v.loopEnd += p - v.position;
        }
    }
    v.position = p;
}

void DeckLoops::armLoop(DeckVoice& v, double start, double end) {
    if (!v.hasTrack() || !finite(start) || !finite(end) || !(start >= 0) || !(end > start)) return;
    const double s = v.clampToTrack(start * v.sampleRate);
    const double e = v.clampToTrack(end * v.sampleRate);
    const bool same = sameLoop(v, s, e);
    if (v.activeLoop && same) {
        v.activeLoop = false;
        return;
    }
    if (v.loopActive && !same) v.loopActive = false;
    v.loopStart = s;
    v.loopEnd = e;
    v.loopAdjust = 0;
    v.activeLoop = true;
    v.lastOperatedHotCue = -1;
}

void DeckLoops::toggleActiveLoop(DeckVoice& v) {
    if (v.activeLoop) {
        v.activeLoop = false;
        return;
    }
    // The stored loop nearest the play head: memory loops first, then hot loops, slot order.
    double bestDistance = INFINITY, bestStart = -1, bestEnd = -1;
    auto consider = [&](double s, double e) {
        if (!(s >= 0 && s < e)) return;
        const double d = v.position < s ? s - v.position : v.position > e ? v.position - e : 0;
        if (d < bestDistance) {
            bestDistance = d;
            bestStart = s;
            bestEnd = e;
        }
    };
    for (int i = 0; i < 16; ++i) consider(v.memoryCues[i], v.memoryLoopEnds[i]);
    for (int i = 0; i < 16; ++i) consider(v.hotCues[i], v.hotLoopEnds[i]);
    if (bestStart >= 0) {
        if (v.loopActive && !sameLoop(v, bestStart, bestEnd)) v.loopActive = false;
        v.loopStart = bestStart;
        v.loopEnd = bestEnd;
        v.loopAdjust = 0;
        v.activeLoop = true;
        v.lastOperatedHotCue = -1;
    } else if (v.loopStart >= 0 && v.loopStart < v.loopEnd) {
        v.activeLoop = true;
        v.lastOperatedHotCue = -1;
    } else {
        v.activeLoop = false;
    }
}

void DeckLoops::setSlip(DeckVoice& v, bool on) {
    if (on) {
        if (slicerOn(v)) {
            v.refused(DeckRefusal::slipWhileSlicer);
            return;
        }
        v.slip = true;
        return;
    }
    v.slip = false;
    if (!v.slipForced) v.slipping = false;
}

void DeckLoops::rangeLoop(DeckVoice& v, double start, double end) {
    if (!v.hasTrack() || !finite(start) || !finite(end)) return;
    const double s = v.clampToTrack(start * v.sampleRate);
    const double e = v.clampToTrack(end * v.sampleRate);
    if (!(e - s >= 1)) return;
    v.loopStart = s;
    v.loopEnd = e;
    v.loopActive = true;
    v.loopAdjust = 0;
    v.loopInPending = false;
    if (v.position < s || v.position >= e) v.position = s;
}

void DeckLoops::loopReTrigger(DeckVoice& v) {
    if (!v.hasTrack() || v.scanning || !v.loopActive || !(v.loopStart >= 0 && v.loopStart < v.loopEnd)) return;
    if (!v.playing && !v.previewing && v.cueStandbyFrame >= 0 && std::fabs(v.position - v.cueStandbyFrame) <= 2)
        return;
    v.cueStandbyFrame = -1;
    if (quantizedJump(v, v.loopStart, v.quantizeSettings.loopBeats, v.loopEnd)) return;
    v.position = v.clampToTrack(v.reverse ? v.loopEnd - 1 : v.loopStart);
    v.pendingJumpAt = -1;
    ++v.seekSerial;
}

// ---- Operations ----------------------------------------------------------------------------

void DeckLoops::beatLoop(DeckVoice& v, double x) {
    if (!v.hasGrid() || !finite(x) || !(x > 0)) return;
    if (v.loopActive) {
        // The same beat-loop button toggles its loop.
        const double length = v.beats(v.loopStart, v.loopEnd);
        if (std::fabs(length - x) < 1.0 / v.beatLength() + 1e-9) {
            v.loopActive = false;
            return;
        }
    }
    if (v.playing && v.slip && !v.slipping) v.startSlipHere();
    v.loopStart = nearestSnap(v, v.position);
    v.loopEnd = v.frame(v.loopStart, x);
    v.loopActive = true;
    v.loopInPending = false;
    v.lastOperatedHotCue = -1;
}

void DeckLoops::loopOut(DeckVoice& v) {
    if (!v.loopInPending || v.loopStart < 0) return;
    v.r21cbAutoBeat.setCurrentCue();
    double end = nearestBeat(v, v.position);
    const double shortest = v.hasGrid() ? v.frame(v.loopStart, 1) : v.loopStart + 0.05 * v.sampleRate;
    if (end < shortest) end = shortest;
    if (v.playing && v.slip && v.hasTrack() && !v.slipping) v.startSlipHere();
    v.loopEnd = end;
    v.loopActive = true;
    v.loopInPending = false;
    v.lastOperatedHotCue = -1;
}

void DeckLoops::reloop(DeckVoice& v) {
    if (!(v.loopStart >= 0 && v.loopStart < v.loopEnd)) return;
    auto& shown = v.r21cbAutoBeat;
    if (Shown::valid(shown.reloop)) {
        shown.on = true;
        shown.fraction = shown.reloop;
    }
    if (quantizedJump(v, v.loopStart, v.quantizeSettings.loopBeats, v.loopEnd)) return;
    v.loopActive = true;
    v.position = v.clampToTrack(v.loopStart);
}

void DeckLoops::resizeLoop(DeckVoice& v, double k) {
    if (!v.loopActive || !finite(k) || !(k > 0)) return;
    if (v.hasGrid()) {
        const double length = v.beats(v.loopStart, v.loopEnd);
        const double t = std::clamp(k * length, 1.0 / 32, 64.0);
        v.loopEnd = v.clampToTrack(v.frame(v.loopStart, t));
        if (std::fabs(t - length) > 1e-9) {
            auto& shown = v.r21cbAutoBeat;
            if (shown.hotIndex >= 0) {
                shown.hotFraction = Shown::multiply(shown.hotFraction, Shown::fractionOf(k));
            } else if (shown.on && Shown::valid(Shown::fractionOf(t))) {
                shown.fraction = Shown::fractionOf(t);
            }
        }
    } else {
        v.loopEnd = v.clampToTrack(v.loopStart + k * (v.loopEnd - v.loopStart));
    }
    if (v.position >= v.loopEnd && v.loopStart < v.loopEnd)
        v.position = v.clampToTrack(v.loopStart + std::fmod(v.position - v.loopStart, v.loopEnd - v.loopStart));
}

void DeckLoops::afterBeatLoop(DeckVoice& v, double x, const Before& before) {
    auto& shown = v.r21cbAutoBeat;
    if (v.loopActive) {
        if (before.active && before.start == v.loopStart && before.end == v.loopEnd) return;
        const uint32_t f = Shown::fractionOf(x);
        if (!Shown::valid(f)) return;
        if (shown.on) {
            shown.fraction = f;
            if (shown.hotIndex >= 0) shown.hotFraction = f;
        } else {
            shown.hotIndex = -1;
            shown.reloop = f;
            shown.fraction = f;
            shown.on = true;
        }
    } else if (before.active) {
        loopExitShown(shown);
    }
}

void DeckLoops::slipLoop(DeckVoice& v, double x, bool on) {
    if (on) {
        if (!v.hasTrack() || !v.playing || !(v.gridBPM > 0) || !finite(x) || !(x > 0)) return;
        if (!v.slipLoopSaved) v.slipLoopSaved = DeckVoice::SlipLoop{v.loopStart, v.loopEnd, v.loopActive};
        v.slipForced = true;
        if (!v.slipping) v.startSlipHere();
        v.loopAdjust = 0;
        v.loopActive = false;
        beatLoop(v, x);
        return;
    }
    if (!v.slipLoopSaved) return;
    const DeckVoice::SlipLoop saved = *v.slipLoopSaved;
    v.slipLoopSaved.reset();
    v.loopAdjust = 0;
    v.loopActive = false;
    v.loopStart = saved.start;
    v.loopEnd = saved.end;
    v.slipLoopResume = saved.start < saved.end && saved.active;
}

void DeckLoops::adjustLoop(DeckVoice& v, double ticks) {
    if (!v.loopActive) {
        v.loopAdjust = 0;
        return;
    }
    const double d = ticks * v.secondsPerTick * v.sampleRate;
    if (!finite(d)) return;
    const double m = 0.01 * v.sampleRate;
    if (v.loopAdjust == 1) v.loopStart = std::min(std::max(v.loopStart + d, 0.0), v.loopEnd - m);
    if (v.loopAdjust == 2) v.loopEnd = std::max(std::min(v.loopEnd + d, double(v.frames - 1)), v.loopStart + m);
    if (v.position < v.loopStart || v.position >= v.loopEnd) v.position = v.loopStart;
}

void DeckLoops::updateSlip(DeckVoice& v) {
    if (!v.slipping) return;
    if (!v.slip && !v.slipForced) {
        v.slipping = false;
        return;
    }
    const bool held = (v.jogTouched && v.vinyl) || v.cutterScratch || v.slipHotCue >= 0 || v.slipPaused ||
                      v.reverse || (v.loopActive && !slicerRangeLoop(v));
    if (held) return;
    v.position = v.clampToTrack(v.slipPosition);
    v.slipping = false;
    v.slipForced = false;
    if (v.slipLoopResume) {
        v.slipLoopResume = false;
        if (v.position >= v.loopStart && v.position < v.loopEnd) v.loopActive = true;
    }
}

// ---- Quantize ------------------------------------------------------------------------------

double DeckLoops::nearestSnap(const DeckVoice& v, double f) {
    const double step = v.quantizeSettings.snapBeats;
    if (v.quantize && v.hasGrid() && step > 0) return snapTo(v, f, step);
    return v.clampToTrack(f);
}

double DeckLoops::nearestBeat(const DeckVoice& v, double f) {
    if (v.quantize && v.hasGrid()) return snapTo(v, f, 1.0);
    return v.clampToTrack(f);
}

bool DeckLoops::quantizedJump(DeckVoice& v, double t, double b, double e) {
    if (!v.playing || !v.quantize || !v.hasGrid() || !finite(b) || !(b > 0) || v.previewing || !finite(t)) return false;
    const double here = v.beatPosition(v.position);
    if (!v.quantizeSettings.immediate) {
        v.pendingJumpAt = v.frameOfBeat((std::floor(here / b) + 1) * b);
        v.pendingJumpTo = t;
        const bool loop = t < e;
        v.pendingLoopStart = loop ? t : -1;
        v.pendingLoopEnd = loop ? e : -1;
        return true;
    }
    const double o = v.beatPosition(t);
    const double m = phaseIn(here - o, b);
    double next;
    if (t >= e) {
        next = v.frameOfBeat(o + m);
    } else {
        const double r = v.beatPosition(e);
        next = r - o > 0 ? v.frameOfBeat(o + phaseIn(m, r - o)) : v.frameOfBeat(o + m);
        if (!(next < e)) next = t;
        v.loopStart = t;
        v.loopEnd = e;
        v.loopActive = true;
        v.loopAdjust = 0;
    }
    v.position = v.clampToTrack(finite(next) ? next : t);
    return true;
}

// ---- Per-frame motion ----------------------------------------------------------------------

void DeckLoops::advanceFrame(DeckVoice& v, double rate, bool moves) {
    if (v.slipping) v.slipPosition = std::min(v.slipPosition + v.tempoRate(), double(v.frames - 1));
    if (v.reverseFramesLeft > 0) v.reverseFramesLeft = std::max(v.reverseFramesLeft - std::fabs(rate), 0.0);
    if (!moves) return;

    const double before = v.position;
    double p = before + rate;
    bool jumped = false;
    if (v.pendingJumpAt >= 0 && rate > 0 && p >= v.pendingJumpAt) {
        // The overshoot past the jump frame carries over, so the jump lands sample-exact.
        v.position = v.clampToTrack(p - v.pendingJumpAt + v.pendingJumpTo);
        ++v.jumpSerial;
        if (v.pendingLoopEnd > v.pendingLoopStart && v.pendingLoopStart >= 0) {
            v.loopStart = v.pendingLoopStart;
            v.loopEnd = v.pendingLoopEnd;
            v.loopActive = true;
            v.loopAdjust = 0;
        }
        v.pendingJumpAt = -1;
        p = v.position;
        jumped = true;
    }
    if (!v.loopActive && v.activeLoop && !jumped && rate > 0 && v.loopStart < v.loopEnd && before < v.loopStart &&
        v.loopStart <= p)
        v.loopActive = true;  // an armed loop is entered moving forward across its start
    if (v.loopActive && v.loopStart < v.loopEnd) {
        const double length = v.loopEnd - v.loopStart;
        if (rate > 0 && p >= v.loopEnd)
            p = v.loopStart + std::fmod(p - v.loopEnd, length);
        else if (rate < 0 && p < v.loopStart)
            p = v.loopEnd - std::fmod(v.loopStart - p, length);
    }
    const double last = double(std::max<int64_t>(v.frames - 1, 0));
    if (p >= last) {
        v.position = last;
        v.setPlaying(false);
        v.previewing = false;
    } else if (p < 0) {
        v.position = 0;
    } else {
        v.position = p;
    }
}

}  // namespace sorvane
