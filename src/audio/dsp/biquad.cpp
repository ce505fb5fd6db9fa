#include "audio/dsp/biquad.h"

#include <algorithm>
#include <numbers>

namespace sorvane {

namespace {
bool allFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
}  // namespace

void Biquad::set(Shape shape, double frequency, double gainDB, double q, double sampleRate) {
    const double A = std::pow(10.0, gainDB / 40.0);
    const double f = std::min(frequency, 0.45 * sampleRate);
    const double w0 = 2.0 * std::numbers::pi * f / sampleRate;
    const double c = std::cos(w0), s = std::sin(w0);
    const double alpha = s / (2.0 * q);
    const double sqA = std::sqrt(A);
    double nb0 = 1, nb1 = 0, nb2 = 0, na0 = 1, na1 = 0, na2 = 0;
    switch (shape) {
    case Shape::lowShelf:
        nb0 = A * ((A + 1) - (A - 1) * c + 2 * sqA * alpha);
        nb1 = 2 * A * ((A - 1) - (A + 1) * c);
        nb2 = A * ((A + 1) - (A - 1) * c - 2 * sqA * alpha);
        na0 = (A + 1) + (A - 1) * c + 2 * sqA * alpha;
        na1 = -2 * ((A - 1) + (A + 1) * c);
        na2 = (A + 1) + (A - 1) * c - 2 * sqA * alpha;
        break;
    case Shape::peaking:
        nb0 = 1 + alpha * A;
        nb1 = -2 * c;
        nb2 = 1 - alpha * A;
        na0 = 1 + alpha / A;
        na1 = -2 * c;
        na2 = 1 - alpha / A;
        break;
    case Shape::highShelf:
        nb0 = A * ((A + 1) + (A - 1) * c + 2 * sqA * alpha);
        nb1 = -2 * A * ((A - 1) + (A + 1) * c);
        nb2 = A * ((A + 1) + (A - 1) * c - 2 * sqA * alpha);
        na0 = (A + 1) - (A - 1) * c + 2 * sqA * alpha;
        na1 = 2 * ((A - 1) - (A + 1) * c);
        na2 = (A + 1) - (A - 1) * c - 2 * sqA * alpha;
        break;
    case Shape::lowPass:
        nb0 = (1 - c) / 2;
        nb1 = 1 - c;
        nb2 = (1 - c) / 2;
        na0 = 1 + alpha;
        na1 = -2 * c;
        na2 = 1 - alpha;
        break;
    case Shape::highPass:
        nb0 = (1 + c) / 2;
        nb1 = -(1 + c);
        nb2 = (1 + c) / 2;
        na0 = 1 + alpha;
        na1 = -2 * c;
        na2 = 1 - alpha;
        break;
    case Shape::bandPass:
        nb0 = alpha;
        nb1 = 0;
        nb2 = -alpha;
        na0 = 1 + alpha;
        na1 = -2 * c;
        na2 = 1 - alpha;
        break;
    }
    const double q0 = nb0 / na0, q1 = nb1 / na0, q2 = nb2 / na0, q3 = na1 / na0, q4 = na2 / na0;
    if (!allFinite({q0, q1, q2, q3, q4})) return;
    b0 = float(q0);
    b1 = float(q1);
    b2 = float(q2);
    a1 = float(q3);
    a2 = float(q4);
}

namespace {
// Designs the Butterworth pair for one crossover into the first stages; second stages copy.
void designPair(BiquadPair& lp, BiquadPair& hp, double frequency, double sampleRate) {
    const double f = std::min(frequency, 0.45 * sampleRate);
    const double w0 = 2.0 * std::numbers::pi * f / sampleRate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / 1.4142;
    const double a0 = 1 + alpha;
    const double a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    {
        const double b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0;
        if (allFinite({b0, b1, a1, a2})) {
            lp.first.b0 = float(b0);
            lp.first.b1 = float(b1);
            lp.first.b2 = float(b0);
            lp.first.a1 = float(a1);
            lp.first.a2 = float(a2);
        }
    }
    {
        const double b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0;
        if (allFinite({b0, b1, a1, a2})) {
            hp.first.b0 = float(b0);
            hp.first.b1 = float(b1);
            hp.first.b2 = float(b0);
            hp.first.a1 = float(a1);
            hp.first.a2 = float(a2);
        }
    }
    lp.second = lp.first;
    lp.second.clearState();
    hp.second = hp.first;
    hp.second.clearState();
}

void copyDesign(BiquadPair& dst, const Biquad& design) {
    dst.first = design;
    dst.first.clearState();
    dst.second = dst.first;
}
}  // namespace

void ThreeBandSplit::set(double low, double high, double sampleRate) {
    designPair(lp1, hp1, low, sampleRate);
    designPair(lp2, hp2, high, sampleRate);
    copyDesign(apLow, lp2.first);
    copyDesign(apHigh, hp2.first);
}

}  // namespace sorvane
