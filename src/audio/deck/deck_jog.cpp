// The jog wheel and the search controls of a deck voice: platter touch, vinyl scratching, pitch
// bend, jog search, fast scan with audible fragments, the millisecond search, and the jog cutter
// that plays canned scratch routines on the master's beat.
#include <algorithm>
#include <cmath>

#include "audio/deck/deck_loops.h"
#include "audio/deck/deck_voice.h"

namespace sorvane {

namespace {
constexpr double kScanForwardSeconds = 2.533;
constexpr double kScanBackSeconds = 2.8;
constexpr double kScanFragmentSeconds = 0.133;

// Seconds as whole frames at the rate, in single precision as the scan always counted them.
int64_t scanSamples(double seconds, double sampleRate) {
    const float f = float(seconds) * float(sampleRate);
    if (!std::isfinite(f) || std::fabs(f) >= 9.0e15f) return 0;
    return int64_t(f);
}

int64_t wholeFrame(double f) {
    if (!std::isfinite(f)) return 0;
    return int64_t(std::clamp(f, -9.0e15, 9.0e15));
}
}  // namespace

void DeckVoice::applyJog(const EngineCommand& c) {
    switch (c.kind) {
    case CommandKind::jogTouch: jogTouch(c.p.deckBool.on); break;
    case CommandKind::jogScratch:
    case CommandKind::jogBend: {
        const int ticks = c.p.deckInt.value;
        if (loopAdjust != 0) DeckLoops::adjustLoop(*this, ticks);
        else if (c.kind == CommandKind::jogScratch && jogTouched && vinyl)
            scratchTicks = int(std::clamp(int64_t(scratchTicks) + ticks, int64_t(INT_MIN), int64_t(INT_MAX)));
        else
            bend += ticks * bendPerTick;
        break;
    }
    case CommandKind::jogSearch:
        position = clampToTrack(position + c.p.deckInt.value * searchSecondsPerTick * sampleRate);
        groove->searched = true;
        break;
    case CommandKind::scan:
        if (c.p.deckInt.value == 0) {
            scanning = false;
            scanMarker = -1;
            scanHalted = false;
            ++scanSerial;
        } else {
            startScan(c.p.deckInt.value < 0);
        }
        break;
    case CommandKind::msSearch: msSearch(c.p.deckBool.on); break;
    case CommandKind::jogResolution: {
        const double t = c.p.deckDouble.value;
        if (std::isfinite(t) && t > 0) secondsPerTick = 1.8 / t;
        break;
    }
    default: break;
    }
}

void DeckVoice::jogTouch(bool down) {
    if (down != jogTouched && cutter.on) {
        if (down) {
            jogCutterMove(JogCutter::touchMove);
        } else {
            cutterStopScratchUnit(true);
            cutter.muteRunning = false;
            cutterMuted = false;
        }
    }
    if (down) {
        // Touching the platter at the cue in vinyl mode keeps the cue to come back to.
        if (!jogTouched && vinyl && !playing && !previewing && track && cueStandbyFrame >= 0 &&
            std::fabs(position - cueStandbyFrame) <= 2) {
            if (jogSampler) jogSamplerFrame = cueStandbyFrame;
            else cueStandbyFrame = -1;
        }
        jogTouched = true;
        scratchTicks = 0;
        touchCoast = false;
        if (playing) {
            // A scratch starts from the speed the deck has.
            scratchVelocity = speedRamp * std::max(1 + tempo * tempoRange, 0.0);
            if (vinyl) {
                if (slip && track && !slipping) startSlipHere();
                touchCoast = vinylBrakeSeconds > 0;
            }
        } else {
            scratchVelocity = 0;
        }
        return;
    }
    if (jogTouched && jogSamplerFrame >= 0) {
        if (!playing && !previewing && track) {
            position = cueStandbyFrame = clampToTrack(jogSamplerFrame);
            scratchVelocity = 0;
        }
        jogSamplerFrame = -1;
    }
    jogTouched = false;
    touchCoast = false;
    // A soft restart from the speed the hand left the platter at.
    if (vinyl && playing && !braking && vinylStartSeconds > 0) {
        double target = syncRate ? *syncRate : std::max(1 + tempo * tempoRange, 0.0);
        target = std::isfinite(target) ? std::clamp(target, 1e-6, 2.0) : 1.0;
        const double ramp = lastRate / target;
        speedRamp = std::isfinite(ramp) ? std::clamp(ramp, 0.0, 1.0) : 1.0;
    }
}

void DeckVoice::startScan(bool reverseScan) {
    if (scanning && scanReverse == reverseScan) return;
    scanning = true;
    scanReverse = reverseScan;
    scanHalted = false;
    if (scanMarker < 0) updateScanPosition();
    ++scanSerial;
}

void DeckVoice::updateScanPosition() {
    if (!track || frames < 2) return;
    const int64_t target =
        wholeFrame(position) + scanSamples(scanReverse ? -kScanBackSeconds : kScanForwardSeconds, sampleRate);
    if (target < 0 || target >= frames) {
        // An end of the track halts the scan instead of wrapping.
        position = target < 0 ? 0.0 : double(frames - 1);
        scanHalted = true;
        scanMarker = -1;
    } else {
        position = double(target);
        scanMarker = double(std::min(target + scanSamples(kScanFragmentSeconds, sampleRate), frames - 1));
    }
    groove->searched = true;
}

void DeckVoice::msSearch(bool reverseSearch) {
    if (scanning || !track) return;
    const float step = float(sampleRate) / (reverseSearch ? -150.0f : 150.0f);
    const int64_t frames150 = std::isfinite(step) ? int64_t(step) : 0;
    position = clampToTrack(double(wholeFrame(position) + frames150));
    groove->searched = true;
}

// ---- Jog cutter ----------------------------------------------------------------------------

void DeckVoice::setJogCutter(bool on) {
    if (on != cutter.on) {
        cutterStopScratchUnit(false);
        cutter.muteRunning = false;
        cutterMuted = false;
    }
    cutter.on = on;
    if (on) checkJogCutter();
}

void DeckVoice::checkJogCutter() {
    if (!cutter.on) return;
    DeckRefusal r = DeckRefusal::none;
    if (dvs.engaged && !dvs.holdInternal) r = DeckRefusal::jogCutterDVS;
    else if (!track || frames <= 3) r = DeckRefusal::jogCutterNoTrack;
    if (r == DeckRefusal::none) return;
    cutterStopScratchUnit(false);
    cutter.muteRunning = false;
    cutterMuted = false;
    cutter.on = false;
    refused(r);
}

void DeckVoice::jogCutterMove(int index) {
    if (!cutter.on || !cutter.bank || index < 0 || index >= cutter.bank->tables) return;
    const double r = tempoRate();
    cutter.lastMove = index;
    ++cutter.runs;
    const double trigger = cutter.triggerBPM(gridBPM * r, cutterMaster);
    cutter.pending = index;
    cutter.pendingInverseBPM = 1 / trigger;
    cutter.sampleRate = sampleRate;
    cutter.pendingPosition = cutterMaster.exists && cutterMaster.valid ? cutterMaster.position : -INFINITY;
}

void DeckVoice::jogCutterBlock(int n) {
    if (!cutter.bank) return;
    const JogCutterBankView& b = *cutter.bank;
    if (cutter.pending >= 0 && JogCutter::startsNow(cutter.pendingPosition, cutterMaster)) {
        cutter.table = cutter.pending;
        cutter.inverseBPM = cutter.pendingInverseBPM;
        cutter.pending = -1;
        if (cutterScratch) {
            cutterScratch = false;
            cutterRate = 0;
            if (slipping) DeckLoops::updateSlip(*this);
        }
        cutterJumpToLastOperatedCue();
        cutter.touched = true;
        cutter.scratchRunning = true;
        cutter.counter = 0;
        cutter.scratchIndex = cutter.touchIndex = cutter.muteIndex = 0;
        cutterMuted = false;
        cutter.muteRunning = true;
    }
    const int64_t t = cutter.table;
    if (t < 0 || t >= b.tables) {
        cutter.scratchRunning = cutter.muteRunning = false;
        return;
    }
    const auto due = [&](double ms) {
        return JogCutter::samples(ms, cutter.sampleRate, cutter.inverseBPM) <= cutter.counter;
    };
    using F = JogCutterBankView;
    if (cutter.scratchRunning) {
        cutter.counter += n;
        const int64_t touchCount = b.field(t, F::touchCount), touchTime = b.field(t, F::touchTime),
                      touchFlag = b.field(t, F::touchFlag);
        while (cutter.touchIndex < touchCount && due(b.doubles[touchTime + cutter.touchIndex])) {
            cutter.touched = b.flags[touchFlag + cutter.touchIndex] != 0;
            ++cutter.touchIndex;
        }
        const int64_t scratchCount = b.field(t, F::scratchCount), scratchTime = b.field(t, F::scratchTime),
                      speed = b.field(t, F::speedStart);
        while (cutter.scratchIndex < scratchCount && due(b.doubles[scratchTime + cutter.scratchIndex])) {
            cutterScratchEvent(!cutter.touched, double(b.floats[speed + cutter.scratchIndex]));
            ++cutter.scratchIndex;
        }
        if (cutter.touchIndex >= touchCount && cutter.scratchIndex >= scratchCount) cutter.scratchRunning = false;
    } else if (cutter.muteRunning) {
        cutter.counter += n;
    }
    if (cutter.muteRunning) {
        const int64_t muteCount = b.field(t, F::muteCount), muteTime = b.field(t, F::muteTime),
                      muteFlag = b.field(t, F::muteFlag);
        while (cutter.muteIndex < muteCount && due(b.doubles[muteTime + cutter.muteIndex])) {
            cutterMuted = b.flags[muteFlag + cutter.muteIndex] != 0;
            ++cutter.muteIndex;
        }
        if (cutter.muteIndex >= muteCount) cutter.muteRunning = false;
    }
}

bool DeckVoice::cutterMutedAfterBlock(int n) const {
    if (!cutter.bank) return cutterMuted;
    const JogCutterBankView& b = *cutter.bank;
    int64_t t, index;
    double inverse;
    int64_t limit;
    if (cutter.pending >= 0 && JogCutter::startsNow(cutter.pendingPosition, cutterMaster)) {
        t = cutter.pending;
        inverse = cutter.pendingInverseBPM;
        index = 0;
        limit = n;
    } else if (cutter.muteRunning) {
        t = cutter.table;
        inverse = cutter.inverseBPM;
        index = cutter.muteIndex;
        limit = cutter.counter + n;
    } else {
        return cutterMuted;
    }
    if (t < 0 || t >= b.tables) return cutterMuted;
    using F = JogCutterBankView;
    const int64_t count = b.field(t, F::muteCount), times = b.field(t, F::muteTime), flags = b.field(t, F::muteFlag);
    bool muted = cutterMuted;
    for (; index < count && JogCutter::samples(b.doubles[times + index], cutter.sampleRate, inverse) <= limit; ++index)
        muted = b.flags[flags + index] != 0;
    return muted;
}

bool DeckVoice::cutterPrepare(int n) {
    const int64_t length = JogCutterAttenuator::lengthFor(sampleRate);
    if (length != cutterAtt.length) {
        cutterAtt.length = length;
        cutterAtt.index = cutterAtt.index >= 0 ? 0 : std::max<int64_t>(length - 1, 0);
        cutterAtt.state = 0;
    } else if (cutterAtt.index < 0) {
        cutterAtt.index = std::max<int64_t>(length - 1, 0);
        cutterAtt.state = 0;
    }
    cutterAtt.block(cutterMutedAfterBlock(n));
    return length > 1 && (cutterAtt.state != 0 || cutterAtt.index < length - 1);
}

void DeckVoice::cutterScratchEvent(bool spin, double v) {
    if (!std::isfinite(v)) return;
    if (spin && !cutterScratch) {
        // A hand spin in the deck's own direction that is not faster changes nothing.
        const double base = tempoRate();
        const double held = heldBend();
        const double R = reverse ? -(base - bend - held) : base + bend + held;
        const bool sameDirection = (v >= 0 && R >= 0) || (v < 0 && R < 0);
        const bool notFaster = R >= 0 ? v <= R : v >= R;
        if (sameDirection && notFaster) return;
    }
    if (braking || speedRamp < 1) {
        if (std::fabs(v) < 0.05) return;
        braking = false;
        speedRamp = 1;
    }
    if (!spin && !cutterScratch && slip && track && !slipping) startSlipHere();
    cutterScratch = true;
    cutterRate = std::clamp(v, -8.0, 8.0);
}

void DeckVoice::cutterStopScratchUnit(bool release) {
    cutter.scratchRunning = false;
    cutter.pending = -1;
    if (release && (!slip || (loopActive && activeHotLoop < 0))) cutterJumpToLastOperatedCue();
    const int slot = lastOperatedHotCue;
    if (slot >= 0 && slot <= 15 && track) {
        if (slot == slipHotCue) {
            slipHotCue = -1;
        } else if (previewing && previewSlot == slot) {
            previewing = false;
            position = clampToTrack(hotCues[slot]);
        }
    }
    const bool wasScratching = cutterScratch;
    cutterScratch = false;
    cutterRate = 0;
    if (slip && !wasScratching && lastOperatedHotCue == -1) {
        if (slipping && slipHotCue < 0 && (!loopActive || perf.rangeLoop)) {
            reverse = false;
            reverseFramesLeft = reverseGhost = -1;
            position = clampToTrack(slipPosition);
            slipping = slipForced = false;
        }
    } else if (wasScratching && slipping) {
        DeckLoops::updateSlip(*this);
    }
}

void DeckVoice::cutterJumpToLastOperatedCue() {
    if (!track) return;
    if (cutter.jumpLastCue) {
        const int slot = lastOperatedHotCue;
        if (slot >= 0 && slot <= 15) {
            if (hotCues[slot] >= 0) {
                position = clampToTrack(hotCues[slot]);
                if (hotLoopEnds[slot] > hotCues[slot]) {
                    loopStart = hotCues[slot];
                    loopEnd = clampToTrack(hotLoopEnds[slot]);
                    loopActive = true;
                    loopAdjust = 0;
                    activeHotLoop = slot;
                }
            }
        } else if (slot == -1) {
            position = clampToTrack(loopActive ? loopStart : cuePoint);
        }
    }
    if (!playing) {
        setPlaying(true);
        previewing = false;
        justStarted = true;
    }
}

}  // namespace sorvane
