#include "audio/sampler/synth_kit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane {

namespace {
constexpr double kSynthTwoPi = 2 * std::numbers::pi;

// A phase accumulator: grows before each frame and keeps its fractional part.
struct SynthPhase {
    double phi = 0;
    double step(double frequency, double rate) {
        phi += frequency / rate;
        phi -= std::floor(phi);
        return std::sin(kSynthTwoPi * phi);
    }
};
}  // namespace

Synth::Synth(double sampleRate) : sampleRate_(sampleRate > 0 && std::isfinite(sampleRate) ? sampleRate : 48000) {}

int64_t Synth::frameAt(double seconds) const {
    const double f = std::floor(seconds * sampleRate_);
    return std::isfinite(f) ? int64_t(std::clamp(f, 0.0, 1e12)) : 0;
}

void Synth::length(double seconds) {
    const size_t n = size_t(frameAt(seconds));
    if (left.size() < n) left.resize(n, 0.0f);
    if (right.size() < n) right.resize(n, 0.0f);
}

double Synth::noise() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 7;
    seed_ ^= seed_ << 17;
    const double u = double(seed_ >> 11) / 9007199254740992.0;
    return 2 * u - 1;
}

void Synth::add(std::vector<float>& channel, int64_t i, double value) {
    if (i >= 0 && size_t(i) < channel.size()) channel[size_t(i)] += float(value);
}

void Synth::finish(bool fadeOut) {
    const int64_t fi = frameAt(0.002);
    const int64_t fo = frameAt(0.01);
    const int64_t n = int64_t(left.size());
    for (int64_t i = 0; i < n; ++i) {
        double factor = i < fi ? double(i) / double(fi) : 1.0;
        if (fadeOut && fo > 0 && n - i <= fo) factor *= double(n - i - 1) / double(fo);
        left[size_t(i)] = float(double(left[size_t(i)]) * factor);
        if (size_t(i) < right.size()) right[size_t(i)] = float(double(right[size_t(i)]) * factor);
    }
    float peak = 0;
    for (float x : left) peak = std::max(peak, std::fabs(x));
    for (float x : right) peak = std::max(peak, std::fabs(x));
    if (!(peak > 0) || !std::isfinite(peak)) return;
    const double g = double(peakAfterFinish) / double(peak);
    for (float& x : left) x = float(double(x) * g);
    for (float& x : right) x = float(double(x) * g);
}

double Saw::next(double frequency, double rate) {
    const double dt = frequency / rate;
    double c = 0;
    if (phase < dt) {
        const double x = phase / dt;
        c = 2 * x - x * x - 1;
    } else if (phase > 1 - dt) {
        const double x = (phase - 1) / dt;
        c = x * x + 2 * x + 1;
    }
    const double out = 2 * phase - 1 - c;
    phase += dt;
    if (phase >= 1) phase -= 1;
    return out;
}

SynthFilter::SynthFilter(Kind kind, double frequency, double divisor, double rate) { set(kind, frequency, divisor, rate); }

void SynthFilter::set(Kind kind, double frequency, double divisor, double rate) {
    const double w0 = kSynthTwoPi * std::min(0.45 * rate, frequency) / rate;
    const double alpha = std::sin(w0) / divisor;
    const double c = std::cos(w0);
    const double a0 = 1 + alpha;
    switch (kind) {
    case Kind::bandPass:
        b0_ = alpha;
        b1_ = 0;
        b2_ = -alpha;
        break;
    case Kind::lowPass:
        b0_ = (1 - c) / 2;
        b1_ = 1 - c;
        b2_ = (1 - c) / 2;
        break;
    case Kind::highPass:
        b0_ = (1 + c) / 2;
        b1_ = -(1 + c);
        b2_ = (1 + c) / 2;
        break;
    }
    a1_ = -2 * c;
    a2_ = 1 - alpha;
    b0_ /= a0;
    b1_ /= a0;
    b2_ /= a0;
    a1_ /= a0;
    a2_ /= a0;
}

double SynthFilter::process(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
}

namespace StarterSamples {

void kick(Synth& s, double at, double level) {
    const double d = 0.5;
    s.length(at + d);
    const double rate = s.sampleRate();
    const int64_t start = s.frameAt(at), n = s.frameAt(d);
    SynthPhase phi;
    for (int64_t k = 0; k < n; ++k) {
        const double t = double(k) / rate;
        const double sine = phi.step(48 + 110 * std::exp(-t / 0.035), rate);
        const double v = level * std::tanh(1.5 * (std::exp(-t / 0.22) * sine + 0.3 * std::exp(-t / 0.002) * s.noise()));
        s.add(s.left, start + k, v);
        s.add(s.right, start + k, v);
    }
}

void snare(Synth& s, double at, double level) {
    const double d = 0.35;
    s.length(at + d);
    const double rate = s.sampleRate();
    const int64_t start = s.frameAt(at), n = s.frameAt(d);
    SynthPhase phi;
    SynthFilter bp(SynthFilter::Kind::bandPass, 3500, 1.2, rate);
    for (int64_t k = 0; k < n; ++k) {
        const double t = double(k) / rate;
        const double sine = phi.step(185 + 40 * std::exp(-t / 0.01), rate);
        const double v = level * (0.55 * std::exp(-t / 0.05) * sine + 1.3 * std::exp(-t / 0.09) * bp.process(s.noise()));
        s.add(s.left, start + k, v);
        s.add(s.right, start + k, v);
    }
}

void clap(Synth& s, double at, double level) {
    const double d = 0.4;
    s.length(at + d);
    const double rate = s.sampleRate();
    const int64_t start = s.frameAt(at), n = s.frameAt(d);
    SynthFilter l(SynthFilter::Kind::bandPass, 1300, 2.4, rate), r(SynthFilter::Kind::bandPass, 1400, 2.4, rate);
    for (int64_t k = 0; k < n; ++k) {
        const double t = double(k) / rate;
        double e = 0;
        for (const double tk : {0.0, 0.011, 0.023})
            if (t >= tk) e += std::exp(-(t - tk) / 0.004);
        if (t >= 0.023) e += 0.6 * std::exp(-(t - 0.023) / 0.12);
        const double n1 = s.noise(), n2 = s.noise();
        s.add(s.left, start + k, 2 * level * e * l.process(n1));
        s.add(s.right, start + k, 2 * level * e * r.process(n2));
    }
}

void hat(Synth& s, double at, double level, bool open) {
    const double d = open ? 0.7 : 0.12;
    const double tau = open ? 0.28 : 0.035;
    s.length(at + d);
    const double rate = s.sampleRate();
    const int64_t start = s.frameAt(at), n = s.frameAt(d);
    SynthFilter l(SynthFilter::Kind::highPass, 7500, 1.6, rate), r(SynthFilter::Kind::highPass, 7700, 1.6, rate);
    for (int64_t k = 0; k < n; ++k) {
        const double t = double(k) / rate;
        const double e = level * std::exp(-t / tau);
        const double n1 = s.noise(), n2 = s.noise();
        s.add(s.left, start + k, e * l.process(n1));
        s.add(s.right, start + k, e * r.process(n2));
    }
}

void trimToBar(Synth& s) {
    const double barFrames = std::round(s.sampleRate() * 1.875);
    const size_t bar = size_t(std::max(barFrames, 0.0));
    if (s.left.size() > bar) s.left.resize(bar);
    if (s.right.size() > bar) s.right.resize(bar);
    const int64_t c = s.frameAt(0.003);
    for (int64_t j = 0; j < c; ++j) {
        const int64_t i = int64_t(bar) - 1 - j;
        if (i < 0) break;
        const double f = double(j) / double(c);
        if (size_t(i) < s.left.size()) s.left[size_t(i)] = float(double(s.left[size_t(i)]) * f);
        if (size_t(i) < s.right.size()) s.right[size_t(i)] = float(double(s.right[size_t(i)]) * f);
    }
}

}  // namespace StarterSamples

}  // namespace sorvane
