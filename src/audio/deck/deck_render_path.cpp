#include "audio/deck/deck_render_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/dsp/time_stretcher.h"

namespace sorvane {

double DeckRenderPath::colorCutoff(double knob, double sampleRate) {
    const double b = knob - 0.5;
    if (std::fabs(b) < colorDeadZone) return 0;
    const double amount = std::clamp((std::fabs(b) - colorDeadZone) / 0.48, 0.0, 1.0);
    const double hz = b < 0 ? 20000.0 * std::pow(0.0075, amount) : 30.0 * std::pow(300.0, amount);
    return std::min(hz, 0.45 * sampleRate);
}

void DeckRenderPath::updateColorFX(DeckVoice& v) {
    v.cfxSmoothed += (v.cfxKnob - v.cfxSmoothed) * colorSmoothing;
    if (std::fabs(v.cfxKnob - v.cfxSmoothed) < 1e-4) v.cfxSmoothed = v.cfxKnob;
    if (v.cfxSmoothed == v.cfxApplied) return;
    v.cfxApplied = v.cfxSmoothed;

    const double b = v.cfxSmoothed - 0.5;
    if (std::fabs(b) < colorDeadZone) {
        if (v.cfxMode != 0) {
            v.cfxMode = 0;
            v.cfxFilters[0].clearState();
            v.cfxFilters[1].clearState();
        }
        v.cfxSigned = 0;
        return;
    }
    const int mode = b < 0 ? 1 : 2;
    if (mode != v.cfxMode) {
        v.cfxFilters[0].clearState();
        v.cfxFilters[1].clearState();
    }
    v.cfxMode = mode;
    const double amount = std::clamp((std::fabs(b) - colorDeadZone) / 0.48, 0.0, 1.0);
    v.cfxSigned = float(mode == 1 ? -amount : amount);

    const double cutoff = colorCutoff(v.cfxSmoothed, v.sampleRate);
    const double w = 2.0 * std::numbers::pi * cutoff / v.sampleRate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / 1.8;
    const double a0 = 1 + alpha;
    double b0, b1;
    if (mode == 1) {
        b0 = (1 - cw) / 2;
        b1 = 1 - cw;
    } else {
        b0 = (1 + cw) / 2;
        b1 = -(1 + cw);
    }
    const float c[5] = {float(b0 / a0), float(b1 / a0), float(b0 / a0), float(-2 * cw / a0), float((1 - alpha) / a0)};
    for (float x : c)
        if (!std::isfinite(x)) return;  // keep the previous design
    for (Biquad& f : v.cfxFilters) {
        f.b0 = c[0];
        f.b1 = c[1];
        f.b2 = c[2];
        f.a1 = c[3];
        f.a2 = c[4];
    }
}

void DeckRenderPath::colorFX(DeckVoice& v, float& l, float& r) {
    if (v.cfxBypass || v.cfxMode == 0) return;
    if (v.cfxType != int(ColorEffect::filter)) {
        v.colorFX->process(l, r, ColorEffect(std::clamp(v.cfxType, 0, 8)), v.cfxSigned, v.cfxParam,
                           v.gridBPM * v.tempoRate());
        return;
    }
    l = v.cfxFilters[0].process(l);  // a non-finite result resets the filter and gives 0
    r = v.cfxFilters[1].process(r);
}

double DeckRenderPath::keyRatio(const DeckVoice& v) { return std::pow(2.0, v.keyShift / 12.0); }

double DeckRenderPath::stretchPitch(const DeckVoice& v) {
    const double ratio = keyRatio(v);
    if (!std::isfinite(ratio)) return 1;
    return std::clamp(ratio, TimeStretcher::minPitch, TimeStretcher::maxPitch);
}

bool DeckRenderPath::stretchWanted(const DeckVoice& v, double rate) {
    return rate > 0 && (v.keyShift != 0 || v.keyLock) && !(v.jogTouched && v.vinyl) && v.speedRamp >= 1 &&
           !v.braking && !v.dvs.scratching && !v.cutterScratch && double(v.frames) > keyRatio(v) * 2048 + 8;
}

void DeckRenderPath::stretchedFrame(DeckVoice& v, double pitch, float& l, float& r, bool split, float* sl,
                                    float* sr, const StemSource* stems, const StemSource* fx) {
    const auto f = v.stretcher->next(v.left, v.right, v.frames, v.position, pitch, split, stems, fx);
    l = f.left;
    r = f.right;
    if (split && sl && sr) {
        const auto s = v.stretcher->fxSample();
        *sl = s.left;
        *sr = s.right;
    }
}

bool DeckRenderPath::isDownbeat(const DeckVoice& v, int64_t k) {
    if (v.map) return v.map->number(k) == 1;
    const double n = std::round((v.frameOfBeat(double(k)) - v.gridFirstDownbeat) / v.beatLength());
    return !std::isfinite(n) || std::fmod(n, 4.0) == 0;
}

float DeckRenderPath::clickFrame(DeckVoice& v, double rate) {
    MetronomeClick& m = v.metronome;
    if (m.level >= 1 && rate > 0 && v.hasGrid() && (v.playing || v.previewing) && !(v.jogTouched && v.vinyl)) {
        const double from = std::floor(v.beatPosition(v.position));
        const double to = std::floor(v.beatPosition(v.position + rate));
        // The rate is bounded, so a frame crosses at most a few beats; the bound keeps a broken
        // grid from looping here.
        if (std::fabs(from) < 1e15 && std::fabs(to) < 1e15 && to > from && to - from <= 16)
            for (double k = from + 1; k <= to; ++k) m.trigger(isDownbeat(v, int64_t(k)));
    }
    return m.next();
}

}  // namespace sorvane
