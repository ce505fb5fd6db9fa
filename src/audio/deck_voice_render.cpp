// The deck voice's per-block render path: rate of the block, the frame loop that reads the
// track and moves the play head, and the sample loop with the channel EQ or isolator.
#include <algorithm>
#include <cmath>

#include "audio/deck_loops.h"
#include "audio/deck_render_path.h"
#include "audio/deck_voice.h"
#include "audio/time_stretcher.h"

namespace sorvane {

inline void DeckVoice::readAt(double x, float& l, float& r) const {
    if (!std::isfinite(x)) x = 0;
    x = clampToTrack(x);
    const int64_t i = int64_t(x);
    const float t = float(x - double(i));
    const int64_t last = frames - 1;
    const int64_t im1 = std::max<int64_t>(i - 1, 0), ip1 = std::min(i + 1, last), ip2 = std::min(i + 2, last);
    auto spline = [t](float ym1, float y0, float y1, float y2) {
        return y0 + t * (0.5f * (y1 - ym1) +
                         t * ((ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) + t * (1.5f * (y0 - y1) + 0.5f * (y2 - ym1))));
    };
    l = spline(left[im1], left[i], left[ip1], left[ip2]);
    r = spline(right[im1], right[i], right[ip1], right[ip2]);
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
    (void)fxLeft;
    (void)fxRight;
    (void)fxMask;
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
    DeckRenderPath::updateColorFX(*this);
    if (braking && !playing) {
        braking = false;
        speedRamp = 1;
    }
    if (!loopActive) activeHotLoop = -1;

    double rate = blockRate(n);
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
    const bool moves = rate != 0;
    // Key lock and key shift read through the stretcher; leaving it restarts its grains.
    const bool stretch = DeckRenderPath::stretchWanted(*this, rate);
    if (stretching && !stretch) stretcher->reset();
    stretching = stretch;
    const double stretchPitch = stretch ? DeckRenderPath::stretchPitch(*this) : 1.0;

    // Clicks go to the caller's buffer, or through the scratch into the deck's output.
    float* clickOut = click;
    bool clickMix = false;
    if (!clickOut && DeckRenderPath::clickSounds(*this) && n <= 4096) {
        clickOut = clickScratch.samples.get();
        std::fill(clickOut, clickOut + n, 0.0f);
        clickMix = true;
    }

    for (int i = 0; i < n; ++i) {
        motion += ((moves ? 1.0f : 0.0f) - motion) * 0.02f;
        float l, r;
        if (stretch)
            DeckRenderPath::stretchedFrame(*this, stretchPitch, l, r);
        else
            readAt(position, l, r);
        const float g = gainSmoothed * motion;
        l *= g;
        r *= g;
        gainSmoothed += (gain - gainSmoothed) * 0.002f;
        if (isolator) {
            const auto bl = isoL.process(l);
            const auto br = isoR.process(r);
            for (int b = 0; b < 3; ++b) isoGainNow[b] += (isoGain[b] - isoGainNow[b]) * 0.002f;
            l = bl.low * isoGainNow[0] + bl.mid * isoGainNow[1] + bl.high * isoGainNow[2];
            r = br.low * isoGainNow[0] + br.mid * isoGainNow[1] + br.high * isoGainNow[2];
        }
        outL[i] = l;
        outR[i] = r;
        if (clickOut) clickOut[i] = DeckRenderPath::clickFrame(*this, rate);
        DeckLoops::advanceFrame(*this, rate, moves);
    }

    for (int e = 0; e < n; ++e) {
        if (!isolator) {
            if (e >= clEq.nextStep) clEq.advance(e);
            clEq.filter(clEq.st, outL[e], outR[e]);
        }
        DeckRenderPath::colorFX(*this, outL[e], outR[e]);
        if (clickMix) {
            outL[e] += clickOut[e];
            outR[e] += clickOut[e];
        }
    }
    return false;
}

}  // namespace sorvane
