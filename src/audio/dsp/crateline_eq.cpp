#include "audio/dsp/crateline_eq.h"

#include <algorithm>
#include <numbers>
#include <vector>

namespace sorvane {

namespace {
constexpr double kQbHiLow = 0.08018995821475983;
constexpr double kQbMid = 0.11026118695735931;
bool finite5(double a, double b, double c, double d, double e) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e);
}
}  // namespace

bool ClCoeffs::storeBilinear(double B2, double B1, double B0, double A2, double A1, double A0) {
    const double T = t, TT = T * T;
    const double D = 4 * A2 + 2 * T * A1 + TT * A0;
    const double nb0 = (4 * B2 + 2 * T * B1 + TT * B0) / D;
    const double nb1 = (2 * TT * B0 - 8 * B2) / D;
    const double nb2 = (4 * B2 - 2 * T * B1 + TT * B0) / D;
    const double na1 = (2 * TT * A0 - 8 * A2) / D;
    const double na2 = (4 * A2 - 2 * T * A1 + TT * A0) / D;
    if (!finite5(nb0, nb1, nb2, na1, na2)) return false;
    b0 = nb0;
    b1 = nb1;
    b2 = nb2;
    a1 = na1;
    a2 = na2;
    ++gen;
    return true;
}

void ClCoeffs::initialize(double sampleRate, double f0, double qv) {
    if (!(sampleRate > 0 && f0 > 0)) return;
    t = 1.0 / sampleRate;
    t2 = t * t;
    w = 2 * sampleRate * std::tan(std::numbers::pi * f0 * t);
    w2 = w * w;
    q = qv;
    wq = q * w;
    b0 = 1;
    b1 = a1 = b2 = a2 = 0;
    ++gen;
}

void ClCoeffs::peaking(double Q, double dB) {
    if (!(Q > 0 && t > 0)) return;
    const double V = std::pow(10.0, dB / 20.0);
    double B1, A1;
    if (V >= 1) {
        B1 = V * w / Q;
        A1 = w / Q;
    } else {
        B1 = w / Q;
        A1 = w / (Q * V);
    }
    storeBilinear(1, B1, w2, 1, A1, w2);
}

void ClCoeffs::highShelf(double dB) {
    if (!(t > 0)) return;
    const double V = std::pow(10.0, dB / 20.0), sV = std::sqrt(V);
    if (V >= 1) storeBilinear(V, V * q * w, V * w2, 1, q * sV * w, V * w2);
    else storeBilinear(V, sV * q * w, w2, 1, q * w, w2);
}

void ClCoeffs::lowShelf(double dB) {
    if (!(t > 0)) return;
    const double V = std::pow(10.0, dB / 20.0), sV = std::sqrt(V);
    if (V >= 1) storeBilinear(1, q * w, w2, 1, q * w / sV, w2 / V);
    else storeBilinear(1, sV * q * w, V * w2, 1, q * w, w2);
}

void ClCoeffs::hpf2Butter(double sampleRate, double f) {
    if (!(sampleRate > 0 && f > 0)) return;
    t = 1.0 / sampleRate;
    t2 = t * t;
    const double W = 2 * std::numbers::pi * f;
    storeBilinear(1, 0, 0, 1, std::sqrt(2.0) * W, W * W);
}

void ClCoeffs::hpf2(double sampleRate, double f, double qDB) {
    if (!(sampleRate > 0 && f > 0)) return;
    t = 1.0 / sampleRate;
    t2 = t * t;
    const double W = 2 * std::numbers::pi * f;
    const double Q = std::pow(10.0, qDB / 20.0);
    storeBilinear(1, 0, 0, 1, W / Q, W * W);
}

void ClCoeffs::micLowShelf(double A) {
    if (!(A > 0 && t > 0)) return;
    const double sA = std::sqrt(A);
    storeBilinear(1, q * sA * w, A * w2, 1, q * w / sA, w2 / A);
}

void ClCoeffs::micHighShelf(double A) {
    if (!(A > 0 && t > 0)) return;
    const double sA = std::sqrt(A);
    storeBilinear(A * A, q * A * sA * w, A * w2, 1, q * sA * w, A * w2);
}

void ClCoeffs::micMidPeaking(double G, double K) {
    if (!(G > 0 && t > 0)) return;
    double B, C;
    if (G >= 1) {
        B = G * K * w;
        C = K * w;
    } else {
        B = K * w;
        C = K * w / G;
    }
    storeBilinear(1, B, w2, 1, C, w2);
}

// ---- CratelineEQ -------------------------------------------------------------------------

namespace {
struct Segment {
    int c, e, a, b;
};
constexpr Segment kSegments[] = {{0, 2, 0, 0},       {2, 7, 0, 10},      {7, 19, 10, 27},    {19, 25, 27, 39},
                                 {25, 30, 39, 52},   {30, 39, 52, 79},   {39, 66, 79, 146},  {66, 76, 146, 166},
                                 {76, 123, 166, 236}, {123, 124, 236, 238}, {124, 131, 238, 238},
                                 {131, 190, 238, 326}, {190, 218, 326, 382}, {218, 225, 382, 400},
                                 {225, 248, 400, 469}, {248, 250, 469, 476}, {250, 251, 476, 479},
                                 {251, 253, 479, 487}, {253, 255, 487, 487}};
}  // namespace

int CratelineEQ::knobStep(float k) {
    if (!std::isfinite(k)) return 238;
    double r = std::nearbyint(double(k));
    if (r <= 0) return 0;
    const int kp = r >= 255 ? 255 : int(r);
    for (const Segment& s : kSegments) {
        if (kp > s.c && kp <= s.e) {
            const int span = s.e - s.c;
            return s.a + (span + 2 * (s.b - s.a) * (kp - s.c)) / (2 * span);
        }
    }
    return 238;
}

double CratelineEQ::shelfDB(float kf) {
    double k = kf;
    if (!std::isfinite(k) || k < 0) k = 0;
    if (k > 255) k = 255;
    if (k < 126) {
        const double d = 1.15 - k * 0.007936507936507936;
        return -20 * d * d + 0.45;
    }
    if (k <= 129) return 0;
    return k * 0.047619047619047616 - 6.142857142857143;
}

double CratelineEQ::stepGain(int s) { return (std::min(std::max(s, 0), 487) - 238) / 250.0 + 1; }

void CratelineEQ::designClassic(int band) {
    const double g = stepGain(step[band]);
    const double qb = band == 1 ? kQbMid : kQbHiLow;
    c[band].peaking(std::max(g, 1 / g) * qb, 20 * std::log10(g));
}

void CratelineEQ::setMid(float k) {
    const int s = std::max(0, knobStep(k));
    const double g = stepGain(s);
    c[1].peaking(std::max(g, 1 / g) * kQbMid, 20 * std::log10(g));
}

void CratelineEQ::designNvs(int band, float k) {
    if (band == 0) c[0].highShelf(shelfDB(k));
    else if (band == 1) setMid(k);
    else c[2].lowShelf(shelfDB(k));
}

void CratelineEQ::prepare(double rate, bool useNvs2) {
    nvs2 = useNvs2;
    sampleRate = rate;
    chunk = std::max(1, int(std::rint(rate * 0.00033333333333)));
    nvsChunk = rate > 64000 ? 64 : 32;
    nextStep = kNone;
    if (nvs2) {
        c[0].initialize(rate, 2200, 2);
        c[1].initialize(rate, 1000, 1);
        c[2].initialize(rate, 250, 1.5);
        for (int b = 0; b < 3; ++b) {
            knobNow[b] = knob[b];
            moved[b] = false;
        }
        for (int b = 0; b < 3; ++b) designNvs(b, knob[b]);
    } else {
        c[0].initialize(rate, 13000, 1);
        c[1].initialize(rate, 1000, 1);
        c[2].initialize(rate, 70, 1);
        for (int b = 0; b < 3; ++b) designClassic(b);
    }
}

void CratelineEQ::clearStates() {
    st = ClEqStates{};
    stFx = ClEqStates{};
}

void CratelineEQ::clearFxStates() { stFx = ClEqStates{}; }

void CratelineEQ::setKnobs(float hi, float mid, float low) {
    const float k[3] = {hi, mid, low};
    for (int b = 0; b < 3; ++b) {
        wantStep[b] = knobStep(k[b]);
        if (k[b] != knob[b]) {
            knob[b] = k[b];
            moved[b] = true;
        }
    }
}

void CratelineEQ::beginBlock(int n) {
    if (!nvs2) {
        nextStep = (step[0] != wantStep[0] || step[1] != wantStep[1] || step[2] != wantStep[2]) ? 0 : kNone;
        return;
    }
    if ((moved[0] || moved[1] || moved[2]) && n > 0) {
        const float r = float(nvsChunk) / float(n);
        for (int b = 0; b < 3; ++b) {
            inc[b] = (knob[b] - knobNow[b]) * r;
            gl[b] = knobNow[b];
        }
        if (nvsChunk >= n) finalAt = 0;
        else {
            const int target = n - nvsChunk;
            int m = ((target + nvsChunk - 1) / nvsChunk) * nvsChunk;
            finalAt = std::max(m, nvsChunk);
        }
        nextStep = 0;
    } else {
        nextStep = kNone;
    }
}

void CratelineEQ::advance(int i) {
    if (!nvs2) {
        for (int b = 0; b < 3; ++b) {
            if (step[b] != wantStep[b]) {
                step[b] += step[b] < wantStep[b] ? 1 : -1;
                designClassic(b);
            }
        }
        const bool done = step[0] == wantStep[0] && step[1] == wantStep[1] && step[2] == wantStep[2];
        nextStep = done ? kNone : i + chunk;
        return;
    }
    if (i >= finalAt) {
        for (int b = 0; b < 3; ++b) {
            if (moved[b]) {
                knobNow[b] = knob[b];
                designNvs(b, knob[b]);
            }
        }
        moved[0] = moved[1] = moved[2] = false;
        nextStep = kNone;
    } else {
        for (int b = 0; b < 3; ++b) {
            if (moved[b]) {
                gl[b] += inc[b];
                designNvs(b, gl[b]);
            }
        }
        nextStep = i + nvsChunk;
    }
}

// ---- Laws ----------------------------------------------------------------------------------

int CratelineMixerLaw::masterTableValue(int step) {
    if (step <= 0) return 0;
    if (step >= 1024) return 32767;
    if (step < 23) return 0;
    if (step > 1005) return 32767;
    const double x = step / 1023.0;
    double p = -0.05209920907764077;
    p = p * x + 0.21237379059202788;
    p = p * x - 0.4141228648856527;
    p = p * x + 1.2432118997332442;
    p = p * x + 0.06379331938836713;
    p = p * x - 0.0038468393601713063;
    p = p * x + 8.147578992798999e-5;
    const double v = std::round(32767 * p);
    return int(std::clamp(v, 0.0, 32767.0));
}

float CratelineMixerLaw::master(float knob) {
    if (!std::isfinite(knob)) return 1.0f;
    const int step = int(std::nearbyint(std::clamp(knob, 0.0f, 1.0f) * 1023.0f));
    return float(masterTableValue(step)) * masterScale;
}

int CratelineMixerLaw::step255(float knob) {
    if (!std::isfinite(knob)) return 0;
    return int(std::nearbyint(std::clamp(knob, 0.0f, 1.0f) * 255.0f));
}

namespace {
float levelFromStep(int s) {
    if (s <= 2) return 0;
    if (s > 252) return 1;
    return float(std::pow((s - 2) / 251.0, 2.6));
}
}  // namespace

float CratelineMixerLaw::headphoneLevel(float knob) {
    if (!std::isfinite(knob)) return 0;
    return levelFromStep(step255(knob));
}

float CratelineMixerLaw::cueMasterBalance(int s) { return std::clamp((float(s) - 2) / 122.0f, 0.0f, 1.0f); }

CratelineMixerLaw::HeadphoneGains CratelineMixerLaw::headphoneGains(float mix, float level) {
    const int m = step255(mix), l = step255(level);
    const float L = l < 3 ? 0.0f : levelFromStep(l);
    return {std::clamp((253 - m) / 122.0f, 0.0f, 1.0f) * L, std::clamp((m - 2) / 122.0f, 0.0f, 1.0f) * L};
}

float samplerTrim(float knob) {
    if (!std::isfinite(knob)) return 0;
    const int s = int(std::nearbyint(std::clamp(knob, 0.0f, 1.0f) * 255.0f));
    if (s <= 0) return 0;
    if (s <= 8) {
        constexpr double small[8] = {1.5, 2, 3, 4, 6, 8, 12, 20};
        return float(small[s - 1] / 32768.0);
    }
    if (s == 9) return float(1.0 / 1024.0);
    if (s <= 34) return float(s - 9) / 750.0f;  // this row is worked in single precision
    if (s <= 203) return float((s - 34) * 0.6 / 169.0 + 0.03333333333333333);
    if (s <= 249) return float((s - 203) * 0.35 / 46.0 + 0.6333333333333333);
    if (s <= 253) return float((s - 249) * 0.01666666666666672 * 0.25 + 0.9833333333333333);
    return 1;
}

float CratelineMixerLaw::trim(float knob) { return samplerTrim(knob) * 2.8183827f; }

// ---- Probes ---------------------------------------------------------------------------------

int CratelineEQProbe::knobStep(float k) { return CratelineEQ::knobStep(k); }
double CratelineEQProbe::shelfDB(float k) { return CratelineEQ::shelfDB(k); }
double CratelineEQProbe::stepDB(int s) { return 20 * std::log10(CratelineEQ::stepGain(s)); }
double CratelineEQProbe::stepQ(int s, bool mid) {
    const double g = CratelineEQ::stepGain(s);
    return std::max(g, 1 / g) * (mid ? kQbMid : kQbHiLow);
}

double CratelineEQProbe::gainDB(double hz, bool nvs2, double hi, double mid, double low, double rate, double seconds) {
    CratelineEQ eq;
    eq.setKnobs(float(hi * 255), float(mid * 255), float(low * 255));
    eq.prepare(rate, nvs2);
    const long total = long(rate * seconds);
    const long tailStart = std::max(0L, total - long(rate * 0.5));
    double inC = 0, inS = 0, outC = 0, outS = 0;
    long i = 0;
    while (i < total) {
        const int n = int(std::min(512L, total - i));
        eq.beginBlock(n);
        for (int j = 0; j < n; ++j, ++i) {
            if (j >= eq.nextStep) eq.advance(j);
            const double ph = 2 * std::numbers::pi * hz * double(i) / rate;
            float l = float(0.25 * std::sin(ph)), r = l;
            const double x = l;
            eq.filter(eq.st, l, r);
            if (i >= tailStart) {
                inC += x * std::cos(ph);
                inS += x * std::sin(ph);
                outC += l * std::cos(ph);
                outS += l * std::sin(ph);
            }
        }
    }
    const double inMag = std::max(std::hypot(inC, inS), 1e-15), outMag = std::max(std::hypot(outC, outS), 1e-15);
    return 20 * std::log10(outMag / inMag);
}

int CratelineEQProbe::classicStep(int after, double hiKnob, double rate) {
    CratelineEQ eq;
    eq.prepare(rate, false);
    eq.setKnobs(float(hiKnob * 255), 127, 127);
    int done = 0;
    while (done < after) {
        const int n = std::min(512, after - done);
        eq.beginBlock(n);
        for (int j = 0; j < n; ++j)
            if (j >= eq.nextStep) eq.advance(j);
        done += n;
    }
    return eq.step[0];
}

}  // namespace sorvane
