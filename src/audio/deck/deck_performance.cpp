#include "audio/deck/deck_performance.h"

#include <algorithm>
#include <cmath>

#include "audio/deck/deck_loops.h"

namespace sorvane {

namespace {
bool finite(double x) { return std::isfinite(x); }
int sign(int n) { return n > 0 ? 1 : n < 0 ? -1 : 0; }
// x modulo m, taken positive; 0 when not finite.
double positiveModulo(double x, double m) {
    double r = std::fmod(x, m);
    if (!finite(r)) return 0;
    if (r < 0) r += m;
    return r;
}
}  // namespace

// ---- Censor effects and store ------------------------------------------------------------

const char* CensorEffect::name(int effect) {
    switch (effect) {
    case revRoll: return "REV ROLL";
    case trans: return "TRANS";
    case echo: return "ECHO";
    case vinylBrake: return "V.BRAKE";
    default: return "";
    }
}

int CensorEffect::beatCount(int effect) { return effect == trans ? 2 : effect == vinylBrake ? 11 : 0; }

int CensorEffect::defaultBeat(int effect) { return effect == trans ? 1 : effect == vinylBrake ? 4 : 0; }

double CensorEffect::beat(int effect, int step) {
    switch (effect) {
    case trans: return std::clamp(step, 0, 1) == 0 ? 0.125 : 0.25;
    case vinylBrake: {
        const int s = std::clamp(step, 0, 10);
        return s == 4 ? 0.75 : std::pow(2.0, double(s - 4 - (s > 3 ? 1 : 0)));
    }
    default: return 1.0;
    }
}

bool CensorSections::add(double start, double end, int effect, int beat) {
    if (!finite(start) || !finite(end) || !(start < end)) return false;
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        if (starts_[i] < end && ends_[i] > start) continue;  // overlapped: removed
        starts_[kept] = starts_[i];
        ends_[kept] = ends_[i];
        effects_[kept] = effects_[i];
        beats_[kept] = beats_[i];
        ++kept;
    }
    count_ = kept;
    if (count_ >= capacity) return false;
    starts_[count_] = start;
    ends_[count_] = end;
    effects_[count_] = std::clamp(effect, 0, CensorEffect::count - 1);
    beats_[count_] = std::max(beat, 0);
    ++count_;
    return true;
}

int CensorSections::index(double frame) const {
    for (int i = 0; i < count_; ++i)
        if (starts_[i] <= frame && frame < ends_[i]) return i;
    return -1;
}

void CensorSections::remove(int at) {
    if (at < 0 || at >= count_) return;
    for (int i = at + 1; i < count_; ++i) {
        starts_[i - 1] = starts_[i];
        ends_[i - 1] = ends_[i];
        effects_[i - 1] = effects_[i];
        beats_[i - 1] = beats_[i];
    }
    --count_;
}

// ---- Dispatch -------------------------------------------------------------------------------

void DeckPerformance::apply(DeckVoice& v, const EngineCommand& c) {
    const auto& n = c.p.nested;
    switch (DeckPerfKind(n.sub)) {
    case DeckPerfKind::slicer: slicer(v, n.flag, n.i0 != 0); break;
    case DeckPerfKind::slicerPad: slicerPad(v, n.i0, n.flag); break;
    case DeckPerfKind::slicerShift: slicerShift(v, n.i0); break;
    case DeckPerfKind::slicerLength: slicerLength(v, n.i0); break;
    case DeckPerfKind::slicerRoll: slicerRoll(v, n.i0); break;
    case DeckPerfKind::censorOn: v.perf.censorOn = n.flag; break;
    case DeckPerfKind::censorEffect: censorEffect(v, n.i0); break;
    case DeckPerfKind::censorBeat: censorBeat(v, n.i0); break;
    case DeckPerfKind::censorPlace: {
        const auto& r = c.p.perfRange;
        censorPlace(v, r.start, r.end, r.effect, r.beat);
        break;
    }
    case DeckPerfKind::setLoop: DeckLoops::rangeLoop(v, c.p.perfRange.start, c.p.perfRange.end); break;
    case DeckPerfKind::flipEvent: flipEvent(v, n.i0, n.d0, n.i1); break;
    case DeckPerfKind::flipPlay: flipPlay(v, n.i0); break;
    case DeckPerfKind::flipStop: v.perf.flip.next = -1; break;
    case DeckPerfKind::censorIn: censorIn(v); break;
    case DeckPerfKind::censorOut: censorOut(v); break;
    case DeckPerfKind::censorClear: censorClear(v); break;
    case DeckPerfKind::censorJumpIn: censorJumpIn(v); break;
    case DeckPerfKind::censorNextIn: censorNextIn(v); break;
    case DeckPerfKind::censorPrevIn: censorPrevIn(v); break;
    case DeckPerfKind::censorClearAll: censorClearAll(v); break;
    case DeckPerfKind::loopReTrigger: DeckLoops::loopReTrigger(v); break;
    default: break;
    }
}

void DeckPerformance::trackCleared(DeckVoice& v) {
    DeckPerf& p = v.perf;
    p.slicerStart = -1;
    p.held = -1;
    p.heldPaused = false;
    p.rangeLoop = false;
    p.censor.clear();
    p.pendingIn = -1;
    p.adjust = 0;
    p.adjustSection = -1;
    p.live = false;
}

// ---- Slicer ---------------------------------------------------------------------------------

double DeckPerformance::rangeBeats(const DeckVoice& v) {
    return std::ldexp(1.0, std::clamp(v.perf.slicerLengthIndex, 0, 3) + 1);
}

double DeckPerformance::rollBeats(const DeckVoice& v) {
    return rangeBeats(v) * std::ldexp(1.0, std::clamp(v.perf.rollIndex, 0, 3)) / 64;
}

double DeckPerformance::slicerLengthFrames(const DeckVoice& v) {
    const double s = v.perf.slicerStart >= 0 ? v.perf.slicerStart : v.position;
    return v.frame(s, rangeBeats(v)) - s;
}

double DeckPerformance::slicerEdge(const DeckVoice& v, int k) {
    const double s = v.perf.slicerStart;
    if (k <= 0) return s;
    return v.frame(s, k * rangeBeats(v) / 8);
}

double DeckPerformance::slicerRollFrames(const DeckVoice& v, double from) {
    return v.frame(from, rollBeats(v)) - from;
}

double DeckPerformance::slicerLastBeat(const DeckVoice& v) {
    const double b = std::floor(v.beatPosition(double(v.frames - 1)));
    return finite(b) ? b : 0;
}

double DeckPerformance::slicerClamped(const DeckVoice& v, double beat) {
    const double b = std::max(std::min(beat, slicerLastBeat(v) - rangeBeats(v) - 1), 0.0);
    return v.clampToTrack(v.frameOfBeat(b));
}

double DeckPerformance::slicerAnchor(const DeckVoice& v, double frame) {
    if (!v.hasGrid()) return v.clampToTrack(frame);
    const double b = std::floor(v.beatPosition(frame) + 1e-6);
    return slicerClamped(v, finite(b) ? b : 0);
}

int DeckPerformance::slicerSectionNow(const DeckVoice& v) {
    const DeckPerf& p = v.perf;
    if (!p.slicerOn || p.slicerStart < 0 || !v.hasGrid()) return -1;
    const double at = v.slipping ? v.slipPosition : v.position;
    const double q = std::floor((v.beatPosition(at) - v.beatPosition(p.slicerStart)) / (rangeBeats(v) / 8));
    return finite(q) && q >= 0 && q <= 7 ? int(q) : -1;
}

namespace {
// A frame folded into the slicer range starting at s, at the same beat phase.
double foldIntoRange(const DeckVoice& v, double s, double x) {
    const double a = v.beatPosition(s);
    const double offset = positiveModulo(v.beatPosition(x) - a, DeckPerformance::rangeBeats(v));
    return v.clampToTrack(v.frameOfBeat(a + offset));
}

void letGo(DeckVoice& v) {
    DeckPerf& p = v.perf;
    p.held = -1;
    v.loopActive = false;
    if (p.heldPaused) {
        p.heldPaused = false;
        v.setPlaying(false);
        v.position = v.clampToTrack(p.returnPosition);
    }
}
}  // namespace

void DeckPerformance::slicer(DeckVoice& v, bool on, bool loopMode) {
    DeckPerf& p = v.perf;
    if (!on || (p.slicerOn && loopMode != p.slicerLoopMode)) {
        if (p.held >= 0) letGo(v);
        if (p.rangeLoop) {
            v.loopActive = false;
            p.rangeLoop = false;
        }
        if (!on) {
            p.slicerOn = false;
            p.slicerLoopMode = loopMode;
            return;
        }
    }
    if (!p.slicerOn) {
        // A track of eight beats or fewer has no room for a range.
        if (v.hasGrid() && slicerLastBeat(v) + 1 <= 8) return;
        if (v.loopActive) {
            v.loopActive = false;
            v.loopAdjust = 0;
        }
        v.reverse = false;
        v.reverseFramesLeft = v.reverseGhost = -1;
        v.slip = false;
        if (!v.slipForced) v.slipping = false;
        p.slicerStart = v.hasGrid() ? slicerAnchor(v, v.position) : -1;
    }
    p.slicerOn = true;
    p.slicerLoopMode = loopMode;
}

void DeckPerformance::updateSlicer(DeckVoice& v) {
    DeckPerf& p = v.perf;
    if (!p.slicerOn || !v.hasGrid()) return;
    if (p.slicerStart < 0) p.slicerStart = slicerAnchor(v, v.position);
    const double s = p.slicerStart;
    const double L = slicerLengthFrames(v);
    if (!(L >= 1) || !finite(L)) return;
    if (p.slicerLoopMode && p.held < 0) {
        const double e = v.clampToTrack(s + L);
        if (p.rangeLoop && v.loopActive && v.loopStart == s && v.loopEnd == e) return;
        if (!(e - s >= 1)) return;
        v.loopStart = s;
        v.loopEnd = e;
        v.loopActive = true;
        v.loopAdjust = 0;
        p.rangeLoop = true;
        if (v.position < s || v.position > e) v.position = foldIntoRange(v, s, v.position);
    } else if (p.slicerLoopMode) {
        if (v.slipping && v.slipPosition >= s + L) v.slipPosition = foldIntoRange(v, s, v.slipPosition);
    } else if (p.held < 0) {
        const double b = v.beatPosition(v.position);
        if (b < slicerLastBeat(v) && (v.position < s || v.position >= s + L)) {
            // The range jumps by whole range lengths to the one holding the play head.
            const double k = std::floor((b - v.beatPosition(s)) / rangeBeats(v));
            if (!finite(k)) return;
            const double next = v.frameOfBeat(v.beatPosition(s) + k * rangeBeats(v));
            p.slicerStart = slicerClamped(v, std::round(v.beatPosition(next)));
        }
    }
}

void DeckPerformance::slicerPad(DeckVoice& v, int section, bool down) {
    DeckPerf& p = v.perf;
    if (section < 0 || section > 7) return;
    if (!down) {
        if (p.held != section) return;
        letGo(v);  // without a held pause, the forced slip brings the play head back
        return;
    }
    if (!p.slicerOn || !v.hasGrid()) return;
    if (p.slicerStart < 0) p.slicerStart = slicerAnchor(v, v.position);
    const double D = slicerEdge(v, section);
    double E = slicerRollFrames(v, D);
    if (!(E >= 64)) E = 64;
    double I = 0;
    if (v.quantize) {
        // Enter the roll at the phase the music has.
        const double r = v.slipping ? v.slipPosition : v.position;
        const double P = positiveModulo(v.beatPosition(r) - v.beatPosition(p.slicerStart), rollBeats(v));
        if (finite(P) && P > 0) I = v.frameOfBeat(v.beatPosition(D) + P) - D;
        if (!finite(I) || I < 0) I = 0;
    }
    if (p.held < 0) {
        if (!v.playing && !v.previewing) {
            p.heldPaused = true;
            p.returnPosition = v.position;
            v.setPlaying(true);
        } else {
            if (!v.slipping) v.startSlipHere();
            v.slipForced = true;
        }
    }
    p.held = section;
    p.rangeLoop = false;
    v.loopStart = v.clampToTrack(D);
    v.loopEnd = v.clampToTrack(D + E);
    v.loopActive = v.loopEnd - v.loopStart >= 1;
    v.loopAdjust = 0;
    v.position = v.clampToTrack(D + I);
}

void DeckPerformance::slicerShift(DeckVoice& v, int ranges) {
    DeckPerf& p = v.perf;
    if (!p.slicerOn || p.slicerStart < 0 || !v.hasGrid() || ranges == 0 || p.held >= 0) return;
    const double b = v.beatPosition(v.position), a = v.beatPosition(p.slicerStart);
    if (!finite(b) || !finite(a)) return;
    const double W = rangeBeats(v);
    const double t = std::min(std::max(slicerLastBeat(v) - 2, 0.0), std::max(b + W * std::clamp(ranges, -64, 64), 0.0));
    v.position = v.clampToTrack(v.frameOfBeat(t));
    p.slicerStart = slicerClamped(v, a + W * std::floor((t - a) / W));
}

void DeckPerformance::slicerLength(DeckVoice& v, int direction) {
    DeckPerf& p = v.perf;
    const int i = std::clamp(p.slicerLengthIndex + sign(direction), 0, 3);
    if (i == p.slicerLengthIndex) return;
    if (p.held >= 0) slicerPad(v, p.held, false);
    p.slicerLengthIndex = i;
    p.rollIndex = 2;
}

void DeckPerformance::slicerRoll(DeckVoice& v, int direction) {
    DeckPerf& p = v.perf;
    p.rollIndex = std::clamp(p.rollIndex + sign(direction), 0, 3);
    if (p.held >= 0 && v.loopActive) {
        double e = slicerRollFrames(v, v.loopStart);
        if (!(e >= 64)) e = 64;
        v.loopEnd = v.clampToTrack(v.loopStart + e);
    }
}

// ---- ACTIVE CENSOR editing ---------------------------------------------------------------------

namespace {
double tenMs(const DeckVoice& v) { return 0.01 * v.sampleRate; }
int beatFor(const DeckPerf& p, int effect) {
    return effect == CensorEffect::vinylBrake ? p.brakeBeat : effect == CensorEffect::trans ? p.transBeat : 0;
}
// After a section's edge moved: the sections it now overlaps go, so none overlap.
void dropOverlaps(CensorSections& c, int& keep) {
    for (int i = c.count() - 1; i >= 0; --i) {
        if (i == keep) continue;
        if (c.starts()[i] < c.ends()[keep] && c.ends()[i] > c.starts()[keep]) {
            c.remove(i);
            if (i < keep) --keep;
        }
    }
}
void endAdjust(DeckPerf& p) {
    p.adjust = 0;
    p.adjustSection = -1;
}
}  // namespace

void DeckPerformance::censorIn(DeckVoice& v) {
    if (!v.hasTrack()) return;
    DeckPerf& p = v.perf;
    CensorSections& c = p.censor;
    if (p.adjust == 1 && p.adjustSection >= 0 && p.adjustSection < c.count()) {
        int i = p.adjustSection;
        c.starts()[i] = std::min(c.ends()[i] - tenMs(v), v.position);
        dropOverlaps(c, i);
        endAdjust(p);
    } else if (p.pendingIn >= 0) {
        p.pendingIn = v.position;
        endAdjust(p);
    } else if (const int i = c.index(v.position); i >= 0) {
        // Inside a section: go to its IN, and the next IN press moves it.
        v.position = v.clampToTrack(c.starts()[i]);
        p.adjust = 1;
        p.adjustSection = i;
    } else {
        p.pendingIn = v.position;
        endAdjust(p);
    }
}

void DeckPerformance::censorOut(DeckVoice& v) {
    if (!v.hasTrack()) return;
    DeckPerf& p = v.perf;
    CensorSections& c = p.censor;
    if (p.adjust == 2 && p.adjustSection >= 0 && p.adjustSection < c.count()) {
        int i = p.adjustSection;
        c.ends()[i] = std::max(v.position, c.starts()[i] + tenMs(v));
        dropOverlaps(c, i);
        endAdjust(p);
    } else if (p.pendingIn < 0) {
        if (const int i = c.index(v.position); i >= 0) {
            v.position = v.clampToTrack(c.ends()[i] - 1);
            p.adjust = 2;
            p.adjustSection = i;
        }
    } else {
        const double a = std::min(p.pendingIn, v.position), b = std::max(p.pendingIn, v.position);
        if (b - a >= tenMs(v)) c.add(a, b, p.censorEffect, beatFor(p, p.censorEffect));
        p.pendingIn = -1;
    }
}

void DeckPerformance::censorClear(DeckVoice& v) {
    DeckPerf& p = v.perf;
    p.censor.remove(p.adjust != 0 ? p.adjustSection : p.censor.index(v.position));
    endAdjust(p);
}

void DeckPerformance::censorClearAll(DeckVoice& v) {
    DeckPerf& p = v.perf;
    p.censor.clear();
    p.pendingIn = -1;
    endAdjust(p);
}

namespace {
// The smallest start after the frame, or the largest before it; −1 for none.
double startAfter(const CensorSections& c, double x) {
    double best = -1;
    for (int i = 0; i < c.count(); ++i)
        if (c.starts()[i] > x && (best < 0 || c.starts()[i] < best)) best = c.starts()[i];
    return best;
}
double startBefore(const CensorSections& c, double x) {
    double best = -1;
    for (int i = 0; i < c.count(); ++i)
        if (c.starts()[i] < x && c.starts()[i] > best) best = c.starts()[i];
    return best;
}
}  // namespace

void DeckPerformance::censorJumpIn(DeckVoice& v) {
    const CensorSections& c = v.perf.censor;
    if (c.count() == 0) return;
    double target;
    if (const int i = c.index(v.position); i >= 0) {
        target = c.starts()[i];
    } else if ((target = startAfter(c, v.position)) < 0) {
        target = c.starts()[0];  // every section lies behind: the earliest
        for (int i = 1; i < c.count(); ++i) target = std::min(target, c.starts()[i]);
    }
    v.position = v.clampToTrack(target);
}

void DeckPerformance::censorNextIn(DeckVoice& v) {
    if (const double t = startAfter(v.perf.censor, v.position); t >= 0) v.position = v.clampToTrack(t);
}

void DeckPerformance::censorPrevIn(DeckVoice& v) {
    if (const double t = startBefore(v.perf.censor, v.position); t >= 0) v.position = v.clampToTrack(t);
}

void DeckPerformance::censorEffect(DeckVoice& v, int effect) {
    if (effect < 0 || effect >= CensorEffect::count) return;
    DeckPerf& p = v.perf;
    p.censorEffect = effect;
    if (const int i = p.censor.index(v.position); i >= 0) {
        p.censor.effects()[i] = effect;
        p.censor.beats()[i] = beatFor(p, effect);
    }
}

void DeckPerformance::censorBeat(DeckVoice& v, int direction) {
    DeckPerf& p = v.perf;
    const int step = sign(direction);
    const int i = p.censor.index(v.position);
    if (i >= 0 && CensorEffect::beatCount(p.censor.effects()[i]) > 0) {
        int& b = p.censor.beats()[i];
        b = std::clamp(b + step, 0, CensorEffect::beatCount(p.censor.effects()[i]) - 1);
    } else if (p.censorEffect == CensorEffect::vinylBrake) {
        p.brakeBeat = std::clamp(p.brakeBeat + step, 0, 10);
    } else if (p.censorEffect == CensorEffect::trans) {
        p.transBeat = std::clamp(p.transBeat + step, 0, 1);
    }
}

void DeckPerformance::censorPlace(DeckVoice& v, double start, double end, int effect, int beat) {
    if (!v.hasTrack() || !finite(start) || !finite(end)) return;
    v.perf.censor.add(v.clampToTrack(start * v.sampleRate), v.clampToTrack(end * v.sampleRate), effect, beat);
}

// ---- Flip -----------------------------------------------------------------------------------

void DeckPerformance::flipEvent(DeckVoice& v, int index, double beat, int slot) {
    if (index < 0 || index >= FlipEvents::capacity || !finite(beat) || beat < 0 || slot < 0 || slot > 15) return;
    v.perf.flip.beats()[index] = beat;
    v.perf.flip.cueSlots()[index] = slot;
}

void DeckPerformance::flipPlay(DeckVoice& v, int count) {
    FlipEvents& f = v.perf.flip;
    f.count = std::clamp(count, 0, FlipEvents::capacity);
    f.elapsed = 0;
    f.next = count >= 1 ? 0 : -1;
}

void DeckPerformance::updateFlip(DeckVoice& v, int frames) {
    FlipEvents& f = v.perf.flip;
    if (f.next < 0 || !v.track || !v.playing || !(v.gridBPM > 0)) return;
    while (f.next < f.count) {
        if (f.beats()[f.next] > f.elapsed) {
            const double length = frames / v.sampleRate * v.gridBPM * v.tempoRate() / 60;
            if (finite(length)) f.elapsed += length;
            return;
        }
        const int slot = f.cueSlots()[f.next];
        if (slot >= 0 && slot <= 15 && v.hotCues[slot] >= 0) v.position = v.clampToTrack(v.hotCues[slot]);
        ++f.next;
    }
    f.next = -1;
}

}  // namespace sorvane
