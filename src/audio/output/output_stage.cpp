#include "audio/output/output_stage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <numbers>

#include "audio/dsp/crateline_eq.h"

namespace sorvane {

CratelineLimiter::CratelineLimiter(double sampleRate) {
    const double r = std::max(sampleRate, 1.0);
    holdSamples = int(std::rint(r * 0.05));
    attack = float(std::exp(-1000.0 / (r * 3)));
    release = float(std::exp(1000.0 / (r * 600)));
}

namespace {
inline void limiterLoop(CratelineLimiter& lim, float* left, float* right, int n) {
    for (int i = 0; i < n; ++i) {
        const float g = lim.gain;
        left[i] *= g;
        right[i] *= g;
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        if (peak > 1) {
            lim.gain = g * lim.attack;
            lim.limiting = true;
            lim.hold = lim.holdSamples;
        } else if (peak > 0.70794576f) {
            lim.hold = lim.holdSamples;
        } else if (lim.hold > 0) {
            --lim.hold;
        } else {
            lim.gain = g * lim.release;
            if (lim.gain >= 1) {
                lim.gain = 1;
                lim.limiting = false;
            }
        }
    }
}

inline void releaseLoop(CratelineLimiter& lim, float* left, float* right, int n) {
    for (int i = 0; i < n; ++i) {
        if (lim.gain < 1) {
            lim.gain *= lim.release;
            if (lim.gain < 1) {
                left[i] *= lim.gain;
                right[i] *= lim.gain;
                continue;
            }
        }
        lim.gain = 1;
        lim.limiting = false;
        break;
    }
}
}  // namespace

void cratelineOutputStage(CratelineLimiter& lim, bool on, float* left, float* right, int n) {
    lim.enabled = on;
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(left[i])) left[i] = 0;
        if (!std::isfinite(right[i])) right[i] = 0;
    }
    if (on) limiterLoop(lim, left, right, n);
    else releaseLoop(lim, left, right, n);
    for (int i = 0; i < n; ++i) {
        left[i] = std::clamp(left[i], -1.0f, 1.0f);
        right[i] = std::clamp(right[i], -1.0f, 1.0f);
    }
}

void cueClip(float* left, float* right, int n, bool limiterOn) {
    float* ch[2] = {left, right};
    for (float* p : ch) {
        for (int i = 0; i < n; ++i) {
            float x = p[i];
            if (!std::isfinite(x)) x = 0;
            else if (limiterOn) {
                const float a = std::fabs(x);
                if (a > 0.9f) x = std::copysign(0.9f + 0.1f * std::tanh((a - 0.9f) / 0.1f), x);
            } else {
                x = std::clamp(x, -1.0f, 1.0f);
            }
            p[i] = x;
        }
    }
}

void ClGainRamp::setTarget(float v) {
    if (!std::isfinite(v) || v == target) return;
    target = v;
    step = (v - gain) / float(samples);
    left = samples;
}

// ---- Microphone EQ laws ---------------------------------------------------------------------

namespace {
double plo(double x) { return 2.6160258203621325 * x + 1.6511899538361434 * x * x + 2.5919842255059464 * x * x * x; }
double phi(double x) { return 2.9677812142824105 * x + 1.8732118433798732 * x * x + 2.940506942243474 * x * x * x; }
double pmid(double x) { return 4.565559441447987 * x + 2.8817016308344194 * x * x + 4.523601398193434 * x * x * x; }
double round4(double v) { return std::round(v * 10000) / 10000; }
int clampStep(int s) { return std::clamp(s, 0, 255); }
double shelfA(int s, double (*p)(double)) {
    s = clampStep(s);
    if (s <= 122) return 1 / std::pow(10.0, p((122 - s) / 122.0) / 20);
    if (s <= 132) return 1;
    return std::pow(10.0, p((s - 133) / 122.0) / 20);
}
}  // namespace

int CratelineMicEQ::step(float knob) {
    if (!std::isfinite(knob)) return 0;
    return int(std::rint(std::clamp(knob, 0.0f, 1.0f) * 255.0f));
}
double CratelineMicEQ::loA(int s) { return shelfA(s, plo); }
double CratelineMicEQ::hiA(int s) { return shelfA(s, phi); }
double CratelineMicEQ::midG(int s) {
    s = clampStep(s);
    if (s <= 122) return std::pow(10.0, pmid((122 - s) / 122.0) / 20);
    if (s <= 132) return 1;
    return round4(std::pow(10.0, pmid((s - 133) / 122.0) / 20));
}
double CratelineMicEQ::midQ(int s) {
    s = clampStep(s);
    if (s <= 121) return 0.110261191 * std::pow(10.0, pmid((122 - s) / 122.0) / 20);
    if (s == 122) return 0.1103;
    if (s <= 132) return 0.110261191;
    return round4(0.110261191 * std::pow(10.0, pmid((s - 133) / 122.0) / 20));
}
double CratelineMicEQ::loDB(int s) { return 40 * std::log10(loA(s)); }
double CratelineMicEQ::hiDB(int s) { return 40 * std::log10(hiA(s)); }
double CratelineMicEQ::midDB(int s) {
    s = clampStep(s);
    if (s <= 122) return -pmid((122 - s) / 122.0);
    if (s <= 132) return 0;
    return 20 * std::log10(midG(s));
}

// ---- Probes -----------------------------------------------------------------------------------

double MixerRoutingProbe::magnitudeDB(const ClCoeffs& c, double f, double rate) {
    const double w = 2 * std::numbers::pi * f / rate;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
    const double num = std::norm(c.b0 + c.b1 * z1 + c.b2 * z2);
    const double den = std::norm(1.0 + c.a1 * z1 + c.a2 * z2);
    return 10 * std::log10(std::max(num, 1e-300) / std::max(den, 1e-300));
}

double MixerRoutingProbe::lowCutDB(double f, double rate) {
    ClCoeffs c;
    c.hpf2Butter(rate, CratelineMicEQ::lowCutHz);
    return magnitudeDB(c, f, rate);
}

double MixerRoutingProbe::micEQdB(double f, double low, double mid, double high, double rate) {
    const int sl = CratelineMixerLaw::step255(float(low)), sm = CratelineMixerLaw::step255(float(mid)),
              sh = CratelineMixerLaw::step255(float(high));
    ClCoeffs lo, md, hi;
    lo.initialize(rate, 300, 2.127659574468085);
    md.initialize(rate, 2500, 0);
    hi.initialize(rate, 4500, 2.380952380952381);
    lo.micLowShelf(CratelineMicEQ::loA(sl));
    const double g = CratelineMicEQ::midG(sm);
    md.micMidPeaking(sm < 129 ? 1 / g : g, 1 / CratelineMicEQ::midQ(sm));
    hi.micHighShelf(CratelineMicEQ::hiA(sh));
    return magnitudeDB(lo, f, rate) + magnitudeDB(md, f, rate) + magnitudeDB(hi, f, rate);
}

MixerRoutingProbe::LimiterResult MixerRoutingProbe::limiter(int samples, float level, bool enabled, double rate) {
    CratelineLimiter lim(rate);
    lim.enabled = enabled;
    float out = 0;
    for (int i = 0; i < std::max(samples, 1); ++i) {
        float l = level, r = level;
        if (enabled) limiterLoop(lim, &l, &r, 1);
        out = l;
    }
    return {lim.gain, out};
}

float MixerRoutingProbe::limiterRecovery(int loud, float level, int quiet, double rate) {
    CratelineLimiter lim(rate);
    for (int i = 0; i < loud + quiet; ++i) {
        float l = i < loud ? level : 0.0f, r = l;
        limiterLoop(lim, &l, &r, 1);
    }
    return lim.gain;
}

MixerRoutingProbe::StageResult MixerRoutingProbe::outputStage(const std::vector<float>& samples, bool on, int block,
                                                              double rate) {
    StageResult result;
    CratelineLimiter lim(rate);
    block = std::max(block, 1);
    for (size_t i = 0; i < samples.size(); i += size_t(block)) {
        const int n = int(std::min(samples.size() - i, size_t(block)));
        lim.enabled = on;
        for (int j = 0; j < n; ++j) {
            float l = samples[i + j], r = l;
            result.gain.push_back(lim.gain);
            if (!std::isfinite(l)) l = r = 0;
            if (on) limiterLoop(lim, &l, &r, 1);
            else if (lim.gain < 1) releaseLoop(lim, &l, &r, 1);
            result.out.push_back(std::clamp(l, -1.0f, 1.0f));
        }
    }
    return result;
}

std::vector<float> MixerRoutingProbe::outputStageBlocks(const std::vector<float>& samples, bool on, int block,
                                                        double rate) {
    std::vector<float> left = samples, right = samples;
    CratelineLimiter lim(rate);
    block = std::max(block, 1);
    for (size_t i = 0; i < samples.size(); i += size_t(block)) {
        const int n = int(std::min(samples.size() - i, size_t(block)));
        cratelineOutputStage(lim, on, left.data() + i, right.data() + i, n);
    }
    return left;
}

MixerRoutingProbe::LimiterConstants MixerRoutingProbe::limiterConstants(double rate) {
    CratelineLimiter lim(rate);
    return {lim.holdSamples, lim.attack, lim.release};
}

double MixerRoutingProbe::outputStageCost(double rate, int rounds) {
    const int n = std::max(1, int(rate));
    std::vector<float> source(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) source[size_t(i)] = float(1.4 * std::sin(0.0627 * i));
    std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    double best = INFINITY;
    for (int round = 0; round < rounds; ++round) {
        l = source;
        r = source;
        CratelineLimiter lim(rate);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; i += 512) cratelineOutputStage(lim, true, l.data() + i, r.data() + i, std::min(512, n - i));
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

int MixerRoutingProbe::rampSamples(double ms, double rate) {
    return std::max(1, int(std::rint(ms * std::max(rate, 1.0) * 0.001)));
}

}  // namespace sorvane
