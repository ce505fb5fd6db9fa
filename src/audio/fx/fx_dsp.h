#pragma once
// The building blocks the effect processors share: a stereo delay line with interpolating reads,
// a two-tap pitch shifter, the small comb and all-pass reverberator and the xorshift noise source.
// Buffers are allocated and zeroed (so their pages are touched) at construction; nothing here
// allocates afterwards.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>

namespace sorvane {

// Makes sure every page of a fresh buffer is resident (construction only).
void touchPages(float* p, size_t n);

struct StereoSample {
    float l = 0, r = 0;
};

class DelayLine {
public:
    explicit DelayLine(int frames);
    DelayLine(double seconds, double sampleRate) : DelayLine(framesFor(seconds, sampleRate)) {}
    static int framesFor(double seconds, double sampleRate);

    int capacity() const { return capacity_; }
    void clear();
    size_t bytes() const { return 2 * size_t(capacity_) * sizeof(float); }

    // Reads `delay` frames back (clamped to 1 ... capacity − 2), linear between neighbours.
    inline StereoSample read(double delay) const {
        const Tap t = tap(delay);
        return {l_[t.i0] + t.frac * (l_[t.i1] - l_[t.i0]), r_[t.i0] + t.frac * (r_[t.i1] - r_[t.i0])};
    }
    inline float readL(double delay) const {
        const Tap t = tap(delay);
        return l_[t.i0] + t.frac * (l_[t.i1] - l_[t.i0]);
    }
    inline float readR(double delay) const {
        const Tap t = tap(delay);
        return r_[t.i0] + t.frac * (r_[t.i1] - r_[t.i0]);
    }
    // A read at a whole number of frames (1 ... capacity − 1), without interpolation.
    inline StereoSample at(int delay) const {
        int pos = write_ - delay;
        if (pos < 0) pos += capacity_;
        return {l_[size_t(pos)], r_[size_t(pos)]};
    }
    inline void write(float l, float r) {
        l_[size_t(write_)] = l;
        r_[size_t(write_)] = r;
        if (++write_ >= capacity_) write_ = 0;
    }

private:
    struct Tap {
        size_t i0, i1;
        float frac;
    };
    inline Tap tap(double delay) const {
        double d = delay;
        if (!(d >= 1)) d = 1;  // also catches NaN
        d = std::min(d, double(capacity_ - 2));
        double pos = double(write_) - d;
        if (pos < 0) pos += capacity_;
        int i0 = int(pos);
        const float frac = float(pos - i0);
        if (i0 >= capacity_) i0 = capacity_ - 1;
        int i1 = i0 + 1;
        if (i1 >= capacity_) i1 = 0;
        return {size_t(i0), size_t(i1), frac};
    }
    int capacity_;
    int write_ = 0;
    std::unique_ptr<float[]> l_, r_;
};

// Two taps sweeping across a short window, crossfaded with sin² windows; a ratio above 1
// raises the pitch.
class PitchShifter {
public:
    PitchShifter(double windowSeconds, double sampleRate);
    void clear();
    size_t bytes() const { return line_.bytes(); }
    double window() const { return window_; }
    inline StereoSample process(float l, float r, double ratio) {
        line_.write(l, r);
        double ph = phase_ + (1 - ratio) / window_;
        ph -= std::floor(ph);
        if (!(ph >= 0 && ph < 1)) ph = 0;
        phase_ = ph;
        double q = ph + 0.5;
        if (q >= 1) q -= 1;
        const StereoSample a = line_.read(std::max(1.0, 1 + ph * window_));
        const StereoSample b = line_.read(std::max(1.0, 1 + q * window_));
        // sin²(π q) = cos²(π phase): the two windows always sum to one.
        const double s1 = std::sin(std::numbers::pi * ph);
        const float g1 = float(s1 * s1), g2 = 1 - g1;
        return {a.l * g1 + b.l * g2, a.r * g1 + b.r * g2};
    }

private:
    double window_;
    DelayLine line_;
    double phase_ = 0;
};

// Four damped combs in parallel and two all-passes in series, a line per side each. The caller
// gives the comb feedback and damping with every step.
class SmallReverb {
public:
    explicit SmallReverb(double sampleRate);
    void clear();
    size_t bytes() const;
    int combLength(int i) const { return combLengths_[i]; }
    int allpassLength(int i) const { return apLengths_[i]; }

    inline StereoSample step(float u, float feedback, float damping) {
        guard_ = -guard_;
        float sL = 0, sR = 0;
        for (int i = 0; i < 4; ++i) {
            DelayLine& c = *combs_[i];
            const StereoSample d = c.at(combLengths_[i]);
            float& mL = damp_[2 * i];
            float& mR = damp_[2 * i + 1];
            mL += damping * (d.l - mL);
            mR += damping * (d.r - mR);
            c.write(u + feedback * mL, u + feedback * mR + (i == 1 ? guard_ : 0.0f));
            sL += d.l;
            sR += d.r;
        }
        for (int j = 0; j < 2; ++j) {
            DelayLine& a = *allpasses_[j];
            const StereoSample d = a.at(apLengths_[j]);
            const float wL = sL + 0.5f * d.l, wR = sR + 0.5f * d.r;
            a.write(wL, wR);
            sL = d.l - 0.5f * wL;
            sR = d.r - 0.5f * wR;
        }
        return {sL, sR};
    }

private:
    std::unique_ptr<DelayLine> combs_[4];
    int combLengths_[4];
    std::unique_ptr<DelayLine> allpasses_[2];
    int apLengths_[2];
    float damp_[8] = {};
    float guard_ = 1e-18f;
};

// 32-bit xorshift (13, 17, 5); the sample is the state as a signed integer over 2^31.
inline float xorshiftNoise(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return float(double(int32_t(s)) / 2147483648.0);
}

// The fixed filter sections use Q 0.71; every built-in frequency stops at 0.45 × the rate.
inline constexpr double kFixedQ = 0.71;

}  // namespace sorvane
