#include "audio/deck/deck_censor.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

double DeckCensor::effectBeats(int effect, int step) {
    switch (effect) {
    case trans: return std::clamp(step, 0, 1) == 0 ? 0.125 : 0.25;
    case vinylBrake: {
        const int s = std::clamp(step, 0, 10);
        if (s == 4) return 0.75;
        return std::pow(2.0, double(s - 4 - (s > 3 ? 1 : 0)));
    }
    default: return 1.0;
    }
}

DeckCensor::Live DeckCensor::prepare(const DeckVoice& v, const SectionsView& sections, bool censorOn, double rate,
                                     int frames) {
    Live live;
    if (!censorOn || sections.count <= 0 || !(rate > 0) || v.reverse) return live;
    const double reach = v.position + rate * frames + 1;
    for (int i = 0; i < sections.count; ++i) {
        if (!(sections.starts[i] < reach && sections.ends[i] > v.position)) continue;
        live.live = true;
        live.in = sections.starts[i];
        live.out = sections.ends[i];
        live.effect = sections.effects[i];
        live.param = v.hasGrid() ? v.beatLength() : 0.5 * v.sampleRate;
        if (live.effect == trans || live.effect == vinylBrake) live.param *= effectBeats(live.effect, sections.beats[i]);
        break;
    }
    return live;
}

void DeckCensor::read(const DeckVoice& v, double x, float& l, float& r) {
    if (!std::isfinite(x)) x = 0;
    x = v.clampToTrack(x);
    const int64_t i = int64_t(x);
    const float t = float(x - double(i));
    const int64_t last = std::max<int64_t>(v.frames - 1, 0);
    const int64_t im1 = std::max<int64_t>(i - 1, 0), ip1 = std::min(i + 1, last), ip2 = std::min(i + 2, last);
    auto spline = [t](float ym1, float y0, float y1, float y2) {
        return y0 + t * (0.5f * (y1 - ym1) +
                         t * ((ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) + t * (1.5f * (y0 - y1) + 0.5f * (y2 - ym1))));
    };
    l = spline(v.left[im1], v.left[i], v.left[ip1], v.left[ip2]);
    r = spline(v.right[im1], v.right[i], v.right[ip1], v.right[ip2]);
}

void DeckCensor::censored(const DeckVoice& v, const Live& live, float& l, float& r) {
    const double s = v.position - live.in;  // frames since the IN
    const double u = live.out - v.position;  // frames to the OUT
    const double P = live.param;
    const double B = v.hasGrid() ? v.beatLength() : 0.5 * v.sampleRate;
    float wl = 0, wr = 0;  // silence unless an effect below sounds
    switch (live.effect) {
    case vinylBrake: {
        // A play head decelerating to rest over L frames.
        const double L = std::max(P, minimumPeriod);
        if (s < L) {
            read(v, live.in + s - s * s / (2 * L), wl, wr);
            const float g = float(std::min(4 * (1 - s / L), 1.0));
            wl *= g;
            wr *= g;
        }
        break;
    }
    case echo: {
        const double C = std::max(0.5 * B, minimumPeriod);
        const double D = std::floor(s / C) + 1;
        double weight = 0.8;
        for (int k = 0; k < 8; ++k, weight *= 0.6) {
            const double at = v.position - C * (D + k);
            if (at < 0) continue;
            float tl, tr;
            read(v, at, tl, tr);
            wl += float(weight) * tl;
            wr += float(weight) * tr;
        }
        const float fade = float(std::pow(0.6, D - 1));
        wl *= fade;
        wr *= fade;
        break;
    }
    case trans: {
        const double T = std::max(P, minimumPeriod);
        const double phi = std::fmod(s, T) / T;
        double gate;
        if (phi < 0.48)
            gate = 1;
        else if (phi < 0.5)
            gate = (0.5 - phi) / 0.02;
        else if (phi < 0.98)
            gate = 0;
        else
            gate = (phi - 0.98) / 0.02;
        wl = float(l * gate);
        wr = float(r * gate);
        break;
    }
    case revRoll: {
        // The beat before the IN, backwards, again each beat.
        const double at = live.in - 1 - std::fmod(s, std::max(B, minimumPeriod));
        if (at >= 0) read(v, at, wl, wr);
        break;
    }
    default: wl = l, wr = r; break;
    }
    const float w = float(std::clamp(std::min(u, s) / crossfadeFrames, 0.0, 1.0));
    l = l + (wl - l) * w;
    r = r + (wr - r) * w;
}

}  // namespace sorvane
