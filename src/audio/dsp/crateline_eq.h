#pragma once
// The channel EQ (classic stepped curve and NVS2 gliding curve) in double precision, and the
// master, headphone and trim laws of the mixer.
#include <climits>
#include <cmath>
#include <cstdint>

namespace sorvane {

struct ClCoeffs {
    double b0 = 1, b1 = 0, a1 = 0, b2 = 0, a2 = 0;
    uint32_t gen = 0;
    double t = 0, t2 = 0, w = 0, w2 = 0, q = 1, wq = 0;

    void initialize(double sampleRate, double f0, double q);
    void peaking(double q, double dB);
    void highShelf(double dB);
    void lowShelf(double dB);
    // Microphone designs.
    void hpf2Butter(double sampleRate, double f);
    void hpf2(double sampleRate, double f, double qDB);
    void micLowShelf(double a);
    void micMidPeaking(double g, double q);
    void micHighShelf(double a);

    // Stores the bilinear transform of (B2 s^2 + B1 s + B0) / (A2 s^2 + A1 s + A0) with T = t.
    bool storeBilinear(double B2, double B1, double B0, double A2, double A1, double A0);
};

struct ClState {
    double s1[2] = {0, 0}, s2[2] = {0, 0}, x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0};
    uint32_t gen = 0;

    // One stereo sample through a section; returns the single-precision output.
    inline void process(const ClCoeffs& k, double& xl, double& xr) {
        if (gen != k.gen) {
            for (int c = 0; c < 2; ++c) {
                s1[c] = k.b1 * x1[c] + k.b2 * x2[c] - k.a1 * y1[c] - k.a2 * y2[c];
                s2[c] = k.b2 * x1[c] - k.a2 * y1[c];
            }
            gen = k.gen;
        }
        const double x[2] = {xl, xr};
        float yf[2];
        for (int c = 0; c < 2; ++c) {
            const double y = k.b0 * x[c] + s1[c];
            s1[c] = k.b1 * x[c] + s2[c] - k.a1 * y;
            s2[c] = k.b2 * x[c] - k.a2 * y;
            yf[c] = float(y);
        }
        for (int c = 0; c < 2; ++c) {
            if (std::isfinite(yf[c])) {
                x2[c] = x1[c];
                x1[c] = x[c];
                y2[c] = y1[c];
                y1[c] = yf[c];
            } else {
                s1[c] = s2[c] = x1[c] = x2[c] = y1[c] = y2[c] = 0;
                yf[c] = 0;
            }
        }
        xl = yf[0];
        xr = yf[1];
    }
};

struct ClEqStates {
    ClState hi, mid, low;
};

struct CratelineEQ {
    static constexpr int kNone = INT_MAX;
    bool nvs2 = true;
    ClCoeffs c[3];  // hi, mid, low
    double sampleRate = 0;
    int step[3] = {239, 239, 239};
    int wantStep[3] = {238, 238, 238};
    int chunk = 16;
    float knob[3] = {127, 127, 127};
    float knobNow[3] = {127, 127, 127};
    bool moved[3] = {false, false, false};
    float inc[3] = {0, 0, 0};
    int nvsChunk = 32;
    int finalAt = 0;
    int nextStep = kNone;
    float gl[3] = {127, 127, 127};
    ClEqStates st;
    ClEqStates stFx;

    void prepare(double sampleRate, bool nvs2);
    void clearStates();
    void clearFxStates();
    void setKnobs(float hi, float mid, float low);
    void beginBlock(int frames);
    void advance(int index);
    // Filters one stereo sample through hi, mid and low with the given states.
    inline void filter(ClEqStates& s, float& l, float& r) {
        double xl = l, xr = r;
        s.hi.process(c[0], xl, xr);
        s.mid.process(c[1], xl, xr);
        s.low.process(c[2], xl, xr);
        l = float(xl);
        r = float(xr);
    }

    static int knobStep(float knob);
    static double shelfDB(float knob);
    static double stepGain(int step);

private:
    void setMid(float knob);
    void designClassic(int band);
    void designNvs(int band, float k);
};

namespace CratelineMixerLaw {
constexpr float masterScale = 0.000054270437f;
constexpr float masterDefaultKnob = 0.5f;
constexpr float trimAdjustAtNoneDB = 9;
constexpr float trimDefaultKnob = 0.49803922f;
float master(float knob);
int masterTableValue(int step);
float headphoneLevel(float knob);
float cueMasterBalance(int step);
int step255(float knob);
struct HeadphoneGains {
    float cue, master;
};
HeadphoneGains headphoneGains(float mix, float level);
float trim(float knob);
}  // namespace CratelineMixerLaw

// The trim law shared by the sampler and the channel trim.
float samplerTrim(float knob);

namespace CratelineEQProbe {
int knobStep(float knob);
double shelfDB(float knob);
double stepDB(int step);
double stepQ(int step, bool mid);
double gainDB(double atHz, bool nvs2, double hi, double mid, double low, double sampleRate, double seconds);
int classicStep(int after, double hiKnob, double sampleRate);
}  // namespace CratelineEQProbe

}  // namespace sorvane
