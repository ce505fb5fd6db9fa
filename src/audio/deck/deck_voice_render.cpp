// The deck voice's per-block render path: rate of the block, the frame loop that reads the
// track and moves the play head, and the sample loop with the channel EQ or isolator.
#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/deck/deck_censor.h"
#include "audio/deck/deck_loops.h"
#include "audio/deck/deck_performance.h"
#include "audio/deck/deck_render_path.h"
#include "audio/deck/deck_voice.h"
#include "audio/dsp/time_stretcher.h"

namespace sorvane {

namespace {
inline float spline(float t, float ym1, float y0, float y1, float y2) {
    return y0 + t * (0.5f * (y1 - ym1) +
                     t * ((ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) + t * (1.5f * (y0 - y1) + 0.5f * (y2 - ym1))));
}
}  // namespace

// The caller passes a stem source only where the play head's chunk is ready (DeckStems::next).
void DeckVoice::readAt(double x, float& l, float& r, const StemSource* s) const {
    if (!std::isfinite(x)) x = 0;
    x = clampToTrack(x);
    const int64_t i = int64_t(x);
    const float t = float(x - double(i));
    const int64_t last = frames - 1;
    const int64_t taps[4] = {std::max<int64_t>(i - 1, 0), i, std::min(i + 1, last), std::min(i + 2, last)};
    if (s && s->lastStored >= 0 && i < s->limit) {
        float yl[4], yr[4];
        for (int k = 0; k < 4; ++k) {
            const int64_t j = taps[k], q = std::min(j, s->lastStored);
            yl[k] = s->cO * left[j] + s->cV * float(s->vL[q]) + s->cB * float(s->bL[q]) + s->cD * float(s->dL[q]);
            yr[k] = s->cO * right[j] + s->cV * float(s->vR[q]) + s->cB * float(s->bR[q]) + s->cD * float(s->dR[q]);
        }
        l = spline(t, yl[0], yl[1], yl[2], yl[3]);
        r = spline(t, yr[0], yr[1], yr[2], yr[3]);
        return;
    }
    l = spline(t, left[taps[0]], left[taps[1]], left[taps[2]], left[taps[3]]);
    r = spline(t, right[taps[0]], right[taps[1]], right[taps[2]], right[taps[3]]);
}

// Main and send mixes of the same taps: `s` and `fx` are views of one stem set that differ
// only in their coefficients.
void DeckVoice::readSplit(double x, const StemSource& s, const StemSource& fx, float& l, float& r, float& sl,
                          float& sr) const {
    if (!std::isfinite(x)) x = 0;
    x = clampToTrack(x);
    const int64_t i = int64_t(x);
    if (s.lastStored < 0 || i >= s.limit) {
        readAt(x, l, r);
        sl = l;
        sr = r;
        return;
    }
    const float t = float(x - double(i));
    const int64_t last = frames - 1;
    const int64_t taps[4] = {std::max<int64_t>(i - 1, 0), i, std::min(i + 1, last), std::min(i + 2, last)};
    float ml[4], mr[4], fl[4], fr[4];
    for (int k = 0; k < 4; ++k) {
        const int64_t j = taps[k], q = std::min(j, s.lastStored);
        const float tl = left[j], tr = right[j];
        const float vl = float(s.vL[q]), bl = float(s.bL[q]), dl = float(s.dL[q]);
        const float vr = float(s.vR[q]), br = float(s.bR[q]), dr = float(s.dR[q]);
        ml[k] = s.cO * tl + s.cV * vl + s.cB * bl + s.cD * dl;
        mr[k] = s.cO * tr + s.cV * vr + s.cB * br + s.cD * dr;
        fl[k] = fx.cO * tl + fx.cV * vl + fx.cB * bl + fx.cD * dl;
        fr[k] = fx.cO * tr + fx.cV * vr + fx.cB * br + fx.cD * dr;
    }
    l = spline(t, ml[0], ml[1], ml[2], ml[3]);
    r = spline(t, mr[0], mr[1], mr[2], mr[3]);
    sl = spline(t, fl[0], fl[1], fl[2], fl[3]);
    sr = spline(t, fr[0], fr[1], fr[2], fr[3]);
}

void DeckVoice::updateFilters() {
    const double low = (smartLowKnob < 0.5 && smartLowKnob < eqKnob[0]) ? std::min(eqKnob[0], smartLowKnob) : eqKnob[0];
    if (isolator) {
        clEqLive = false;
        const double knobs[3] = {low, eqKnob[1], eqKnob[2]};
        for (int b = 0; b < 3; ++b) isoGain[b] = (bandOffMask & (1 << b)) ? 0.0f : MixerSettings::isolatorGain(knobs[b]);
        if (!isolatorSplitSet) {
            for (ThreeBandSplit* s : {&isoL, &isoR, &isoFxL, &isoFxR})
                s->set(MixerSettings::isolatorSplit.low, MixerSettings::isolatorSplit.high, sampleRate);
            isolatorSplitSet = true;
        }
    } else {
        if (!clEqLive || clEq.nvs2 != eqTypeNVS2) {
            clEq.prepare(sampleRate, eqTypeNVS2);
            clEq.clearStates();
        }
        clEqLive = true;
        auto knob = [this](double k, int band) {
            return (bandOffMask & (1 << band)) ? 0.0f : float(std::clamp(k, 0.0, 1.0) * 255.0);
        };
        clEq.setKnobs(knob(eqKnob[2], 2), knob(eqKnob[1], 1), knob(low, 0));
    }
    eqDirty = false;
}

double DeckVoice::timecodeRate(const double*& frameRates) {
    frameRates = nullptr;
    if (dvs.seekFrame >= 0) {
        position = clampToTrack(dvs.seekFrame);
        dvs.seekFrame = -1;
    }
    if (dvs.holdInternal) return playing ? dvs.blockRate : 0;
    setPlaying(dvs.moving);
    frameRates = dvs.rates;
    return dvs.blockRate;
}

bool DeckVoice::groovePrepare(double rate) {
    GrooveDeckView view;
    view.valid = hasGrid();
    if (view.valid) {
        const double length = beatLength();
        view.beat = beatPosition(slipping ? slipPosition : position);
        // While slipping the loops follow the shadow position, which runs at the tempo's speed.
        const double speed = slipping ? tempoRate() : rate;
        view.increment = length > 0 && std::isfinite(length) ? speed / length : 0;
    } else {
        view.beat = std::numeric_limits<double>::quiet_NaN();
    }
    view.moving = (playing || previewing) && !(jogTouched && vinyl);
    view.slip = slip;
    view.slipping = slipping;
    view.reverse = reverse;
    view.loopActive = loopActive;
    view.loadSerial = loadSerial;
    return groove->prepare(view, stems);
}

void DeckVoice::censorPrepare(double rate, int n) {
    const DeckCensor::SectionsView view{perf.censor.starts(), perf.censor.ends(), perf.censor.effects(),
                                        perf.censor.beats(), perf.censor.count()};
    const DeckCensor::Live live = DeckCensor::prepare(*this, view, perf.censorOn, rate, n);
    perf.live = live.live;
    if (!live.live) return;
    perf.liveIn = live.in;
    perf.liveOut = live.out;
    perf.liveEffect = live.effect;
    perf.liveParam = live.param;
}

void DeckVoice::censored(float& l, float& r) const {
    const DeckCensor::Live live{true, perf.liveIn, perf.liveOut, perf.liveEffect, perf.liveParam};
    DeckCensor::censored(*this, live, l, r);
}

double DeckVoice::blockRate(int n) {
    if (cutterScratch) return cutterRate;
    if (scanning) return scanHalted ? 0 : 1;
    if (jogTouched && vinyl) {
        if (scratchTicks != 0) {
            const double t = scratchTicks * secondsPerTick * sampleRate / n;
            touchCoast = false;
            scratchTicks = 0;
            scratchVelocity += (t - scratchVelocity) * 0.5;
        } else if (touchCoast && vinylBrakeSeconds > 0) {
            scratchVelocity = std::max(0.0, scratchVelocity - n / sampleRate / vinylBrakeSeconds);
            if (scratchVelocity <= 0) touchCoast = false;
        } else {
            scratchVelocity *= 0.5;
        }
        return scratchVelocity;
    }
    if (!(playing || previewing)) return 0;
    const double r = tempoRate();
    const double m = std::max(r, 0.001);
    if (braking) {
        speedRamp -= n / sampleRate / (std::max(vinylBrakeSeconds, 0.001) * m);
        if (speedRamp <= 0) {
            speedRamp = 1;
            braking = false;
            setPlaying(false);
            return 0;
        }
    } else if (speedRamp < 1) {
        speedRamp = vinylStartSeconds == 0 ? 1 : std::min(speedRamp + n / sampleRate / (vinylStartSeconds * m), 1.0);
    }
    double rate = r + bend + heldBend();
    if (playing && !previewing) rate *= speedRamp;
    if (reverse) {
        rate = -rate;
        if (playing && reverseGhost >= 0) reverseGhost += r * speedRamp * n;
    }
    return rate;
}

bool DeckVoice::render(int n, float* outL, float* outR, float* click, float* fxLeft, float* fxRight, int fxMask) {
    if (!track || frames <= 3) {
        std::fill(outL, outL + n, 0.0f);
        std::fill(outR, outR + n, 0.0f);
        fxSplitting = false;
        return false;
    }
    if (eqDirty) updateFilters();
    if (!isolator) clEq.beginBlock(n);
    if (reverseFramesLeft == 0) {
        reverse = false;
        reverseFramesLeft = -1;
    }
    DeckLoops::updateSlip(*this);
    DeckPerformance::updateSlicer(*this);
    DeckPerformance::updateFlip(*this, n);
    DeckRenderPath::updateColorFX(*this);
    if (braking && !playing) {
        braking = false;
        speedRamp = 1;
    }
    if (scanning && scanMarker >= 0 && scanMarker <= position) updateScanPosition();
    bool cutterRamp = false;
    if (cutter.on) {
        checkJogCutter();
        cutterRamp = cutterPrepare(n);
    }
    if (!loopActive) activeHotLoop = -1;

    // Timecode replaces every other source of the rate, optionally frame by frame.
    const double* frameRates = nullptr;
    double rate = dvs.engaged ? timecodeRate(frameRates) : blockRate(n);
    bend *= 0.85;
    if (!std::isfinite(rate)) {
        rate = 0;
        bend = 0;
        scratchVelocity = 0;
    }
    if (!std::isfinite(position)) position = 0;
    position = clampToTrack(position);
    if (loopActive) {
        loopStart = clampToTrack(loopStart);
        loopEnd = clampToTrack(loopEnd);
        if (loopEnd - loopStart < 1) loopActive = false;
    }
    lastRate = rate;
    censorPrepare(rate, n);
    const bool moves = rate != 0 || frameRates != nullptr;
    // Key lock and key shift read through the stretcher; leaving it restarts its grains.
    const bool stretch = DeckRenderPath::stretchWanted(*this, rate);
    if (stretching && !stretch) stretcher->reset();
    stretching = stretch;
    const double stretchPitch = stretch ? DeckRenderPath::stretchPitch(*this) : 1.0;
    const bool grooveOn = groovePrepare(rate);
    const bool grooveToSend = (fxMask & 8) != 0;

    // Chosen stems also go to the effect send; the colour effect then works on them alone.
    const int splitMask = (fxLeft && fxRight && !dvs.engaged) ? stems.fxSplitMask(fxMask) : 0;
    const bool split = splitMask != 0;
    if (split != fxSplitting) {
        fxSplitting = split;
        clEq.clearFxStates();
        if (isolatorSplitSet)
            for (ThreeBandSplit* s : {&isoFxL, &isoFxR})
                s->set(MixerSettings::isolatorSplit.low, MixerSettings::isolatorSplit.high, sampleRate);
    }
    if (split || stems.wantsMixing()) stems.prepareBlock(n, splitMask);
    else stems.live = false;
    const StemSource* stretchStems = stems.live ? &*stems.source : nullptr;
    const StemSource* stretchSend = split ? stems.sendMix() : nullptr;

    // Clicks go to the caller's buffer, or through the scratch into the deck's output.
    float* clickOut = click;
    bool clickMix = false;
    if (!clickOut && DeckRenderPath::clickSounds(*this) && n <= 4096) {
        clickOut = clickScratch.samples.get();
        std::fill(clickOut, clickOut + n, 0.0f);
        clickMix = true;
    }

    for (int i = 0; i < n; ++i) {
        double r = rate;
        if (frameRates) {
            r = frameRates[i];
            r = std::isfinite(r) ? std::clamp(r, -8.0, 8.0) : 0.0;
        }
        motion += ((moves ? 1.0f : 0.0f) - motion) * 0.02f;
        float l, rr, sl = 0, sr = 0;
        if (stretch) {
            DeckRenderPath::stretchedFrame(*this, stretchPitch, l, rr, split, &sl, &sr, stretchStems,
                                           split ? stretchSend : nullptr);
        } else {
            const StemSource* source = stems.live ? stems.next(position) : nullptr;
            if (split && source) {
                readSplit(position, *source, *stems.sendMix(), l, rr, sl, sr);
            } else {
                readAt(position, l, rr, source);
                if (split) sl = l, sr = rr;  // no send source here: the send is the main sample
            }
        }
        if (perf.live && perf.liveIn <= position && position < perf.liveOut) {
            censored(l, rr);
            if (split) sl = l, sr = rr;
        }
        const float g = gainSmoothed * motion;
        l *= g;
        rr *= g;
        sl *= g;
        sr *= g;
        if (cutterRamp) {
            const float a = cutterAtt.next();
            l *= a;
            rr *= a;
            sl *= a;
            sr *= a;
        }
        if (grooveOn) {
            const GrooveUnit::Frame f = groove->next();
            l += f.left * gainSmoothed;
            rr += f.right * gainSmoothed;
            if (split && grooveToSend) {
                sl += f.left * gainSmoothed;
                sr += f.right * gainSmoothed;
            }
        }
        gainSmoothed += (gain - gainSmoothed) * 0.002f;
        if (isolator) {
            const auto bl = isoL.process(l);
            const auto br = isoR.process(rr);
            for (int b = 0; b < 3; ++b) isoGainNow[b] += (isoGain[b] - isoGainNow[b]) * 0.002f;
            l = bl.low * isoGainNow[0] + bl.mid * isoGainNow[1] + bl.high * isoGainNow[2];
            rr = br.low * isoGainNow[0] + br.mid * isoGainNow[1] + br.high * isoGainNow[2];
            if (split) {
                const auto fl = isoFxL.process(sl);
                const auto fr = isoFxR.process(sr);
                sl = fl.low * isoGainNow[0] + fl.mid * isoGainNow[1] + fl.high * isoGainNow[2];
                sr = fr.low * isoGainNow[0] + fr.mid * isoGainNow[1] + fr.high * isoGainNow[2];
            }
        }
        outL[i] = l;
        outR[i] = rr;
        if (split) {
            fxLeft[i] = sl;
            fxRight[i] = sr;
        }
        if (clickOut) clickOut[i] = DeckRenderPath::clickFrame(*this, r);
        DeckLoops::advanceFrame(*this, r, moves);
    }

    for (int e = 0; e < n; ++e) {
        if (!isolator && e >= clEq.nextStep) clEq.advance(e);
        if (!split) {
            if (!isolator) clEq.filter(clEq.st, outL[e], outR[e]);
            DeckRenderPath::colorFX(*this, outL[e], outR[e]);
        } else {
            float fl = outL[e], fr = outR[e], sl = fxLeft[e], sr = fxRight[e];
            if (!isolator) {
                clEq.filter(clEq.st, fl, fr);
                clEq.filter(clEq.stFx, sl, sr);
            }
            const float dl = fl - sl, dr = fr - sr;
            DeckRenderPath::colorFX(*this, sl, sr);
            fxLeft[e] = sl;
            fxRight[e] = sr;
            outL[e] = dl + sl;
            outR[e] = dr + sr;
        }
        if (clickMix) {
            outL[e] += clickOut[e];
            outR[e] += clickOut[e];
        }
    }
    if (cutter.bank && (cutter.pending >= 0 || cutter.scratchRunning || cutter.muteRunning)) jogCutterBlock(n);
    return split;
}

}  // namespace sorvane
