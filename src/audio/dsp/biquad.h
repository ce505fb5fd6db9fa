#pragma once
// Single-precision second-order filter sections and the phase-aligned three-band crossover
// built from them. Designs never leave a section with unusable coefficients, and a non-finite
// output clears the section instead of poisoning it.
#include <cmath>

namespace sorvane {

struct Biquad {
    enum class Shape { lowShelf, peaking, highShelf, lowPass, highPass, bandPass };

    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;

    // Designs the coefficients (audio EQ cookbook); the state is kept.
    void set(Shape shape, double frequency, double gainDB, double q, double sampleRate);

    // Transposed direct form II, one sample.
    inline float process(float x) {
        float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        if (!std::isfinite(y)) {
            z1 = z2 = 0;
            return 0;
        }
        return y;
    }
    void clearState() { z1 = z2 = 0; }
};

struct BiquadPair {
    Biquad first, second;
    inline float process(float x) { return second.process(first.process(x)); }
};

// A fourth-order Linkwitz-Riley three-way split of one channel.
struct ThreeBandSplit {
    BiquadPair lp1, hp1, lp2, hp2, apLow, apHigh;

    void set(double low, double high, double sampleRate);

    struct Bands {
        float low, mid, high;
    };
    inline Bands process(float x) {
        float low = lp1.process(x);
        float rest = hp1.process(x);
        float mid = lp2.process(rest);
        float high = hp2.process(rest);
        float lowAligned = apLow.process(low) + apHigh.process(low);
        return {lowAligned, mid, high};
    }
};

}  // namespace sorvane
