// Deck transport: PLAY/PAUSE, CUE, stutter, fader start, seeks, hot cues, memory cues, reverse.
#include <algorithm>
#include <cmath>

#include "audio/deck/deck_voice.h"

namespace sorvane {

namespace {
bool finite(double v) { return std::isfinite(v); }
bool slotOk(int s) { return s >= 0 && s < 16; }
}  // namespace

void DeckVoice::applyTransport(const EngineCommand& c) {
    switch (c.kind) {
    case CommandKind::playPause: playPause(); break;
    case CommandKind::cue: cue(c.p.deckBool.on); break;
    case CommandKind::stutter:
        position = cuePoint;
        setPlaying(true);
        previewing = false;
        justStarted = true;
        break;
    case CommandKind::jumpToStart:
        position = 0;
        if (!playing) cuePoint = 0;
        break;
    case CommandKind::faderStart:
        if (c.p.deckBool.on) {
            if (!playing && track) {
                position = cuePoint;
                setPlaying(true);
                justStarted = true;
            }
        } else if (playing) {
            position = cuePoint;
            setPlaying(false);
        }
        break;
    case CommandKind::seek: {
        const double s = c.p.deckDouble.value;
        if (!finite(s)) break;
        position = clampToTrack(s * sampleRate);
        pendingJumpAt = -1;
        ++seekSerial;
        break;
    }
    case CommandKind::nudgeSeconds: {
        const double s = c.p.deckDouble.value;
        if (!track || !finite(s)) break;
        const double next = clampToTrack(position + s * sampleRate);
        if (loopActive) {
            loopStart += next - position;
            loopEnd += next - position;
        }
        position = next;
        break;
    }
    case CommandKind::loadCue: {
        const double s = c.p.deckDouble.value;
        if (!track || !finite(s) || s < 0 || playing || previewing || position != 0 || cuePoint != 0) break;
        position = cuePoint = cueStandbyFrame = clampToTrack(s * sampleRate);
        break;
    }
    case CommandKind::hotCue: hotCuePressed(c.p.deckSlot.slot, c.p.deckSlot.flag); break;
    case CommandKind::deleteHotCue: {
        const int slot = c.p.deckInt.value;
        if (slotOk(slot)) hotCues[slot] = hotLoopEnds[slot] = -1;
        if (slot == lastOperatedHotCue) lastOperatedHotCue = kNoHotCue;
        break;
    }
    case CommandKind::placeHotCue: {
        const auto& a = c.p.deckSlotDouble;
        if (!track || !finite(a.value) || a.value < 0 || !slotOk(a.slot)) break;
        hotCues[a.slot] = clampToTrack(a.value * sampleRate);
        hotLoopEnds[a.slot] = -1;
        break;
    }
    case CommandKind::placeHotLoop: {
        const auto& a = c.p.deckSlotRange;
        if (!track || !finite(a.start) || !finite(a.end) || a.start < 0 || !(a.end > a.start) || !slotOk(a.slot)) break;
        const double s = clampToTrack(a.start * sampleRate), e = clampToTrack(a.end * sampleRate);
        hotCues[a.slot] = s;
        hotLoopEnds[a.slot] = (e > s && s >= 0) ? e : -1;
        break;
    }
    case CommandKind::clearHotCues:
        std::fill(std::begin(hotCues), std::end(hotCues), -1.0);
        std::fill(std::begin(hotLoopEnds), std::end(hotLoopEnds), -1.0);
        break;
    case CommandKind::clearCues:
        std::fill(std::begin(hotCues), std::end(hotCues), -1.0);
        std::fill(std::begin(hotLoopEnds), std::end(hotLoopEnds), -1.0);
        std::fill(std::begin(memoryCues), std::end(memoryCues), -1.0);
        std::fill(std::begin(memoryLoopEnds), std::end(memoryLoopEnds), -1.0);
        break;
    case CommandKind::setMemoryCue: {
        if (!track) break;
        const double s = loopActive ? loopStart : cuePoint;
        const double e = loopActive ? loopEnd : -1;
        if (hasMemoryCue(s, e)) break;
        if (memoryCueCount() < 10) insertMemoryCue(s, e);
        else ++memoryRefusals;
        break;
    }
    case CommandKind::deleteMemoryCue: {
        const double tolerance = hasGrid() ? beatLength() / 2 : 0.25 * sampleRate;
        removeMemoryCue(position, tolerance, true);
        break;
    }
    case CommandKind::removeMemoryCue: {
        const double s = c.p.deckDouble.value;
        if (finite(s)) removeMemoryCue(s * sampleRate, 1, false);
        break;
    }
    case CommandKind::callMemoryCue: callMemoryCue(c.p.deckInt.value); break;
    case CommandKind::goToMemoryCue: {
        const double s = c.p.deckDouble.value;
        if (!track || !finite(s) || s < 0) break;
        position = cuePoint = clampToTrack(s * sampleRate);
        setPlaying(false);
        previewing = false;
        ++memoryCallSerial;
        lastOperatedHotCue = -1;
        break;
    }
    case CommandKind::placeMemoryCue: {
        const double s = c.p.deckDouble.value;
        if (!track || !finite(s) || s < 0) break;
        insertMemoryCue(clampToTrack(s * sampleRate), -1);
        break;
    }
    case CommandKind::placeMemoryLoop: {
        const auto& a = c.p.deckRange;
        if (!track || !finite(a.start) || !finite(a.end) || a.start < 0 || !(a.end > a.start)) break;
        insertMemoryCue(clampToTrack(a.start * sampleRate), clampToTrack(a.end * sampleRate));
        break;
    }
    case CommandKind::reverse: setReverse(c.p.deckBool.on); break;
    case CommandKind::slipReverse: {
        const bool down = c.p.deckBool.on;
        reverse = down;
        reverseFramesLeft = -1;
        if (down && playing) {
            slipForced = true;
            if (track && !slipping) startSlipHere();
        }
        break;
    }
    default: break;
    }
}

void DeckVoice::playPause() {
    if (track && !playing && position >= double(frames - 2)) position = cuePoint;
    if (!playing) {
        if (slipPaused) {
            slipPaused = false;
            setPlaying(true);
        } else if (previewing) {
            previewing = false;
            setPlaying(true);
        } else if (braking) {
            braking = false;
        } else {
            setPlaying(true);
            justStarted = true;
            speedRamp = vinylStartSeconds > 0 ? 0 : 1;
        }
        return;
    }
    if (!slip || previewing) {
        if (slipPaused) slipPaused = false;
        else if (previewing) previewing = false;
        else if (braking) braking = false;
        else if (vinylBrakeSeconds > 0) braking = true;
        else setPlaying(false);
        return;
    }
    if (track && !slipping) startSlipHere();
    slipPaused = true;
    setPlaying(false);
}

void DeckVoice::cue(bool down) {
    if (down) {
        if (previewing) return;
        if (track && position >= double(frames - 2)) {
            position = cuePoint;
            if (!playing) cueStandbyFrame = cuePoint;
            return;
        }
        if (playing) {
            position = cuePoint;
            setPlaying(false);
            cueStandbyFrame = cuePoint;
            lastOperatedHotCue = -1;
            return;
        }
        if (std::fabs(position - cuePoint) < 2) {
            previewing = true;
            previewSlot = -1;
            return;
        }
        const double point = nearestBeat(position);
        cuePoint = position = cueStandbyFrame = point;
        lastOperatedHotCue = -1;
        r21cbAutoBeat.clearForNewCue();
        return;
    }
    if (previewing && previewSlot == -1) {
        previewing = false;
        position = cuePoint;
        cueStandbyFrame = cuePoint;
    }
}

void DeckVoice::hotCuePressed(int slot, bool down) {
    if (!slotOk(slot) || !track) return;
    const double c = hotCues[slot], e = hotLoopEnds[slot];
    if (!down) {
        if (slot == slipHotCue) {
            slipHotCue = -1;
        } else if (previewing && previewSlot == slot) {
            previewing = false;
            position = c;
        }
        return;
    }
    lastOperatedHotCue = slot;
    if (c >= 0 && c < e) activeHotLoop = slot;
    if (c >= 0 && smartCue) cuePoint = c;
    if (c < 0) {
        const bool during = loopActive;
        if (loopActive) {
            hotCues[slot] = loopStart;
            hotLoopEnds[slot] = (loopStart >= 0 && loopStart < loopEnd) ? loopEnd : -1;
        } else {
            hotCues[slot] = nearestSnap(position);
            hotLoopEnds[slot] = -1;
        }
        r21cbAutoBeat.hotCueRecorded(slot, during);
        return;
    }
    if (c < e) {
        r21cbAutoBeat.hotLoopPressed(slot);
        if (playing && slip && !slipping) startSlipHere();
        if (quantizedJump(c, quantizeSettings.loopBeats, e)) return;
        position = c;
        loopStart = c;
        loopEnd = e;
        loopActive = true;
        loopAdjust = 0;
        return;
    }
    r21cbAutoBeat.plainHotCue();
    if (!playing) {
        position = c;
        if (gateCue) {
            previewing = true;
            previewSlot = slot;
        } else {
            previewing = false;
            setPlaying(true);
            justStarted = true;
        }
        return;
    }
    if (slip) {
        if (!slipping) startSlipHere();
        slipHotCue = slot;
    }
    if (!quantizedJump(c, quantizeSettings.hotCueBeats, -1)) position = c;
}

void DeckVoice::hotCueLaunch(int slot) {
    if (!slotOk(slot) || !track) return;
    const double c = hotCues[slot], e = hotLoopEnds[slot];
    if (c < 0) return;
    lastOperatedHotCue = slot;
    if (smartCue) cuePoint = c;
    r21cbAutoBeat.hotCueLaunched(slot, c < e);
    position = c;
    if (c < e) {
        activeHotLoop = slot;
        loopStart = c;
        loopEnd = e;
        loopActive = true;
        loopAdjust = 0;
    }
}

void DeckVoice::callMemoryCue(int direction) {
    const int n = memoryCueCount();
    if (n == 0) return;
    int found = -1;
    if (direction < 0) {
        for (int i = 0; i < n; ++i)
            if (memoryCues[i] < position - 1) found = i;
    } else if (direction >= 1) {
        for (int i = 0; i < n; ++i)
            if (memoryCues[i] > position + 1) {
                found = i;
                break;
            }
    }
    if (found < 0) return;
    const double v = memoryCues[found], end = memoryLoopEnds[found];
    position = v;
    calledMemoryCue = v;
    r21cbAutoBeat.setCurrentCue();
    ++memoryCallSerial;
    lastOperatedHotCue = -1;
    if (!playing) cuePoint = v;
    if (v < end) {
        loopStart = v;
        loopEnd = end;
        loopActive = true;
        loopAdjust = 0;
    }
}

bool DeckVoice::hasMemoryCue(double s, double e) const {
    const int n = memoryCueCount();
    for (int i = 0; i < n; ++i)
        if (std::fabs(memoryCues[i] - s) < 1 && (s >= e || std::fabs(memoryLoopEnds[i] - e) < 1)) return true;
    return false;
}

void DeckVoice::insertMemoryCue(double s, double e) {
    const int n = memoryCueCount();
    if (n >= 16 || hasMemoryCue(s, e)) return;
    int at = 0;
    while (at < n && memoryCues[at] <= s) ++at;
    for (int i = n; i > at; --i) {
        memoryCues[i] = memoryCues[i - 1];
        memoryLoopEnds[i] = memoryLoopEnds[i - 1];
    }
    memoryCues[at] = s;
    memoryLoopEnds[at] = s < e ? e : -1;
}

void DeckVoice::removeMemoryCue(double f, double within, bool calledUp) {
    const int n = memoryCueCount();
    if (n == 0) {
        calledMemoryCue = -1;
        return;
    }
    int chosen = -1;
    if (calledUp && calledMemoryCue >= 0) {
        for (int i = 0; i < n; ++i)
            if (std::fabs(memoryCues[i] - calledMemoryCue) < 1) {
                chosen = i;
                break;
            }
    }
    if (chosen < 0) {
        double best = INFINITY;
        for (int i = 0; i < n; ++i) {
            const double d = std::fabs(memoryCues[i] - f);
            if (d <= within && d < best) {
                best = d;
                chosen = i;
            }
        }
    }
    calledMemoryCue = -1;
    if (chosen < 0) return;
    for (int i = chosen; i < 15; ++i) {
        memoryCues[i] = memoryCues[i + 1];
        memoryLoopEnds[i] = memoryLoopEnds[i + 1];
    }
    memoryCues[15] = memoryLoopEnds[15] = -1;
}

void DeckVoice::setReverse(bool on) {
    if (on) {
        if (!(slip && playing)) {
            reverseFramesLeft = -1;
            if (!reverse) reverseGhost = position;
        } else {
            if (track && !slipping) startSlipHere();
            reverseFramesLeft = gridBPM > 0 ? position - frame(position, -8) : -1;
        }
        reverse = true;
        return;
    }
    reverseFramesLeft = -1;
    if (reverse && reverseGhost >= 0 && playing && !slipping && quantize && quantizeSettings.reverse && gridBPM > 0 &&
        track)
        realignAfterReverse();
    if (reverse) reverseGhost = -1;
    reverse = false;
}

void DeckVoice::realignAfterReverse() {
    const double g = beatPosition(reverseGhost), p = beatPosition(position);
    if (!std::isfinite(g) || !std::isfinite(p)) return;
    const double h = std::floor(p) + (g - std::floor(g));
    double best = h;
    if (std::fabs(h - 1 - p) < std::fabs(best - p)) best = h - 1;
    if (std::fabs(h + 1 - p) < std::fabs(best - p)) best = h + 1;
    const double f = frameOfBeat(best);
    if (!std::isfinite(f)) return;
    position = clampToTrack(f);
}

void DeckVoice::placeRealTimeCue(double f) {
    if (!track || !finite(f)) return;
    position = cuePoint = clampToTrack(f);
    pendingJumpAt = -1;
    ++seekSerial;
}

}  // namespace sorvane
