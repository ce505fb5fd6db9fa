#include "audio/fx/color_fx_processor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane {

namespace {
using C = ColorEffect;
constexpr const char* names[kColorEffectCount] = {"FILTER", "JET", "CRUSH", "NOISE", "PITCH", "SPACE", "DUB ECHO",
                                                  "SWEEP", "GATE COMP"};
}  // namespace

std::optional<ColorEffect> colorEffectFromRaw(int raw) {
    if (raw < 0 || raw >= kColorEffectCount) return std::nullopt;
    return ColorEffect(raw);
}
const char* colorEffectName(ColorEffect e) { return names[std::clamp(int(e), 0, kColorEffectCount - 1)]; }

PitchLaw colorPitchLaw(float knob, float param) {
    const double a = knob, p = param;
    const double K = !std::isfinite(a) ? 127.5 : a <= -1 ? 0.0 : (std::min(a, 1.0) + 1) / 2 * 255;
    const int h = int(K);
    const double Q = !std::isfinite(p) ? 127.5 : p <= 0 ? 0.0 : std::min(p, 1.0) * 255;
    const int v = int(Q);
    double g;
    if (v <= 126) g = v * 10.0 / 127 + 2;
    else if (v <= 128) g = 12;
    else g = (v - 128) * 12.0 / 127 + 12;
    if (h >= 124 && h <= 131) return {1, false};
    if (h < 124) return {1 + (h / 248.0 - 0.5) * (2 - 2 * std::pow(2.0, -g / 12)), true};
    return {1 + (std::pow(2.0, g / 12) - 1) * (h - 131) / 124.0, true};
}

ColorFXProcessor::ColorFXProcessor(double sampleRate)
    : sampleRate_(std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 44100),
      line_(int(sampleRate_ * 1.2)),
      reverb_(sampleRate_),
      shifter_(0.045, sampleRate_) {}

size_t ColorFXProcessor::bytes() const { return sizeof(*this) + line_.bytes() + reverb_.bytes() + shifter_.bytes(); }

void ColorFXProcessor::reset() {
    line_.clear();
    reverb_.clear();
    shifter_.clear();
    filters_[0] = filters_[1] = Biquad();
    hold_[0] = hold_[1] = 0;
    envelope_ = 0;
    compGain_ = 1;
}

void ColorFXProcessor::storeDesign(double b0, double b1, double b2, double a1, double a2, double a0, bool checked) {
    const double c[5] = {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    if (checked)
        for (double x : c)
            if (!std::isfinite(x)) return;
    Biquad& s = filters_[0];
    s.b0 = float(c[0]), s.b1 = float(c[1]), s.b2 = float(c[2]), s.a1 = float(c[3]), s.a2 = float(c[4]);
    filters_[1].b0 = s.b0, filters_[1].b1 = s.b1, filters_[1].b2 = s.b2, filters_[1].a1 = s.a1, filters_[1].a2 = s.a2;
}

void ColorFXProcessor::design(ColorEffect type, float P, bool left, float param) {
    auto cookbook = [&](bool lowPass, double f, double D) {
        const double w = 2 * std::numbers::pi * std::min(f, 0.45 * sampleRate_) / sampleRate_;
        const double cw = std::cos(w), alpha = std::sin(w) / D;
        if (lowPass) storeDesign((1 - cw) / 2, 1 - cw, (1 - cw) / 2, -2 * cw, 1 - alpha, 1 + alpha, true);
        else storeDesign((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, -2 * cw, 1 - alpha, 1 + alpha, true);
    };
    switch (type) {
    case C::filter:
        if (left) cookbook(true, 20000 * std::pow(0.0075, P), 1.8);
        else cookbook(false, 30 * std::pow(300.0, P), 1.8);
        return;
    case C::crush:
        if (!left) cookbook(false, 50 * std::pow(100.0, P), 1.8);
        return;
    case C::noise:
        if (left) cookbook(true, 16000 * std::pow(0.0125, P), 1.8);
        else cookbook(false, 100 * std::pow(150.0, P), 1.8);
        return;
    case C::space: cookbook(left, left ? 2500 : 600, 1.4); return;
    case C::dubEcho:
        if (left) {
            const double A = 1.9952623149688795;
            const double w = 2 * std::numbers::pi * std::min(1000.0, 0.45 * sampleRate_) / sampleRate_;
            const double cw = std::cos(w), alpha = std::sin(w) / 2.4;
            storeDesign(1 + alpha * A, -2 * cw, 1 - alpha * A, -2 * cw, 1 - alpha / A, 1 + alpha / A, true);
        } else {
            cookbook(false, 3000, 2.4);
        }
        return;
    case C::sweep:
        if (!left) {
            const double f = 300 * std::pow(30.0, double(param));
            const double w = 2 * std::numbers::pi * std::min(f, 0.45 * sampleRate_) / sampleRate_;
            const double cw = std::cos(w), alpha = std::sin(w) / (2 * (0.5 + 6 * double(P)));
            storeDesign(alpha, 0, -alpha, -2 * cw, 1 - alpha, 1 + alpha, false);
        }
        return;
    default: return;
    }
}

void ColorFXProcessor::jetSweep(float* left, float* right, int frames, float c) {
    if (lastType_ != C::jet) {
        reset();
        lastType_ = C::jet;
    }
    const float e = std::min(std::fabs(c), 1.0f);
    const float out = 1 - 0.3f * e;
    for (int i = 0; i < frames; ++i) {
        ++setCounter_;
        lfo_ += 1 / (4 * sampleRate_);
        if (lfo_ >= 1) lfo_ -= 1;
        const double s = c < 0 ? 1 - lfo_ : lfo_;
        const double d = std::clamp(sampleRate_ * (s * 6 * e + 0.2) / 1000, 1.0, double(line_.capacity() - 2));
        const StereoSample y = line_.read(d);
        const float l = left[i], r = right[i];
        line_.write(l + 0.42f * y.l, r + 0.42f * y.r);
        left[i] = out * (l + e * y.l);
        right[i] = out * (r + e * y.r);
    }
}

void ColorFXProcessor::gate(float& l, float& r, float k, float P) {
    const float m = std::max(std::fabs(l), std::fabs(r));
    envelope_ = std::max(0.9995f * envelope_, m);
    const float t = k * P * envelope_;
    const float target = t <= m ? 1.0f : std::max(1 - P, 0.0f);
    float& g = hold_[0];
    g += 0.01f * (target - g);
    l *= g;
    r *= g;
}

void ColorFXProcessor::process(float& l, float& r, ColorEffect type, float knob, float param, double bpm) {
    if (type != lastType_) {
        reset();
        lastType_ = type;
    }
    const float a = std::isfinite(knob) ? knob : 0.0f;
    const float P = std::min(std::fabs(a), 1.0f);
    const bool left = a < 0;
    const float prm = std::isfinite(param) ? param : 0.5f;
    if (++setCounter_ % 64 == 0) design(type, P, left, prm);

    switch (type) {
    case C::filter:
        l = filters_[0].process(l);
        r = filters_[1].process(r);
        return;
    case C::jet: {
        lfo_ += 1 / (4 * sampleRate_);
        if (lfo_ >= 1) lfo_ -= 1;
        const double s = left ? 1 - lfo_ : lfo_;
        const double d = std::clamp(sampleRate_ * (0.2 + 6 * P * s) / 1000, 1.0, double(line_.capacity() - 2));
        const StereoSample y = line_.read(d);
        const float g = 0.3f + 0.6f * prm;
        line_.write(l + g * y.l, r + g * y.r);
        const float k = 1 - 0.3f * P;
        l = k * (l + P * y.l);
        r = k * (r + P * y.r);
        return;
    }
    case C::crush: {
        const double q = std::pow(2.0, -(16 - 13 * double(P) * (0.5 + 0.5 * double(prm))));
        const int n = int(8 * P * (prm + 0.2f)) + 1;
        if (++holdCount_ >= n) {
            holdCount_ = 0;
            hold_[0] = float(q * std::round(double(l) / q));
            hold_[1] = float(q * std::round(double(r) / q));
        }
        if (left) {
            l = hold_[0];
            r = hold_[1];
        } else {
            l = filters_[0].process(hold_[0]);
            r = filters_[1].process(hold_[1]);
        }
        return;
    }
    case C::noise: {
        const float v = xorshiftNoise(noiseState_);
        const float n = std::min(4 * P, 1.0f) * (prm + 0.3f) * 0.12f * v;
        l += filters_[0].process(n);
        r += filters_[1].process(n);
        return;
    }
    case C::pitch: {
        const PitchLaw law = colorPitchLaw(a, prm);
        const StereoSample s = shifter_.process(l, r, law.ratio);
        if (law.wet) {
            l = s.l;
            r = s.r;
        }
        return;
    }
    case C::space: {
        const float yL = filters_[0].process(l), yR = filters_[1].process(r);
        const StereoSample w = reverb_.step(0.1f * (yL + yR), 0.7f + 0.28f * (0.5f + 0.45f * prm), 0.75f);
        l += 1.6f * P * w.l;
        r += 1.6f * P * w.r;
        return;
    }
    case C::dubEcho: {
        const double beat = 60 / std::max(std::isfinite(bpm) ? bpm : 60.0, 60.0);
        const double d = std::clamp(0.75 * beat * sampleRate_, 1.0, double(line_.capacity() - 4));
        const StereoSample y = line_.read(d);
        const float fb = 0.35f + 0.55f * prm;
        const float wl = filters_[0].process(P * l + fb * y.l);
        const float wr = filters_[1].process(P * r + fb * y.r);
        line_.write(wl, wr);
        l += y.l;
        r += y.r;
        return;
    }
    case C::sweep:
        if (left) {
            gate(l, r, 0.6f, P);
        } else {
            const float bl = filters_[0].process(l), br = filters_[1].process(r);
            l += P * (bl - l);
            r += P * (br - r);
        }
        return;
    case C::gateComp: {
        if (left) {
            gate(l, r, 0.5f * prm + 0.3f, P);
            return;
        }
        const float m = std::max(std::fabs(l), std::fabs(r));
        envelope_ += (m - envelope_) * (envelope_ < m ? 0.05f : 0.0004f);
        const double T = -6 - 24 * double(P);
        const double R = 1 + 7 * double(P) * (0.4 + 0.6 * double(prm));
        const double E = 20 * std::log10(std::max(double(envelope_), 1e-6));
        const double G = -1 - T * (1 - 1 / R) - (E > T ? (1 - 1 / R) * (E - T) : 0.0);
        compGain_ += 0.002f * (float(std::pow(10.0, G / 20)) - compGain_);
        l = std::clamp(l * compGain_, -1.0f, 1.0f);
        r = std::clamp(r * compGain_, -1.0f, 1.0f);
        return;
    }
    }
}

}  // namespace sorvane
