#include "analysis/loudness_r128.h"

#include <cmath>
#include <limits>
#include <vector>

#include "analysis/index_guard.h"

namespace sorvane {

std::array<LoudnessR128::Stage, 2> LoudnessR128::kWeighting(double fs) {
    std::array<Stage, 2> st;
    {
        const double K = std::tan(5284.078578647628 / fs);
        const double Q = 0.7071752369554196;
        const double Vh = 1.5848647011308556;
        const double Vb = 1.2587209302325617;
        const double a0 = 1.0 + K / Q + K * K;
        Stage& s = st[0];
        s.b0 = (Vh + Vb * K / Q + K * K) / a0;
        s.b1 = 2.0 * (K * K - Vh) / a0;
        s.b2 = (Vh - Vb * K / Q + K * K) / a0;
        s.a1 = 2.0 * (K * K - 1.0) / a0;
        s.a2 = (1.0 - K / Q + K * K) / a0;
    }
    {
        const double K = std::tan(119.8061151453059 / fs);
        const double Q = 0.5003270373238773;
        const double a0 = 1.0 + K / Q + K * K;
        Stage& s = st[1];
        s.b0 = 1.0;
        s.b1 = -2.0;
        s.b2 = 1.0;
        s.a1 = 2.0 * (K * K - 1.0) / a0;
        s.a2 = (1.0 - K / Q + K * K) / a0;
    }
    return st;
}

LoudnessR128::Result LoudnessR128::measure(const float* left, const float* right, size_t frames, double fs) {
    const double minusInf = -std::numeric_limits<double>::infinity();
    if (frames < 1 || !std::isfinite(fs) || fs < 8000.0) return {minusInf, 0.0};

    const size_t e = size_t(roundClamped(fs / 10.0, 1, int64_t(1) << 40));
    auto filterL = kWeighting(fs);
    auto filterR = filterL;
    std::vector<double> subBlocks;
    subBlocks.reserve(frames / e + 1);
    double peak = 0.0;
    double block = 0.0;  // the running sub-block
    double total = 0.0;  // every square, the incomplete tail included
    size_t inBlock = 0;
    for (size_t i = 0; i < frames; ++i) {
        const float l = left[i], r = right[i];
        double xl = 0.0, xr = 0.0;
        if (std::isfinite(l)) {
            xl = double(l);
            peak = std::max(peak, std::fabs(xl));
        }
        if (std::isfinite(r)) {
            xr = double(r);
            peak = std::max(peak, std::fabs(xr));
        }
        const double yl = filterL[1].process(filterL[0].process(xl));
        const double yr = filterR[1].process(filterR[0].process(xr));
        const double sq = yl * yl + yr * yr;
        block += sq;
        total += sq;
        if (++inBlock == e) {
            subBlocks.push_back(block);
            block = 0.0;
            inBlock = 0;
        }
    }

    std::vector<double> z;
    const size_t F = subBlocks.size();
    if (F > 3) {
        z.reserve(F - 3);
        for (size_t k = 0; k + 3 < F; ++k) {
            z.push_back((subBlocks[k] + subBlocks[k + 1] + subBlocks[k + 2] + subBlocks[k + 3]) / (4.0 * double(e)));
        }
    } else {
        z.push_back(total / double(frames));
    }

    auto loudness = [](double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); };
    double sum = 0.0;
    size_t kept = 0;
    for (double v : z) {
        if (loudness(v) > -70.0) {
            sum += v;
            ++kept;
        }
    }
    if (kept == 0) return {minusInf, peak};
    const double gate = loudness(sum / double(kept)) - 10.0;
    double sum2 = 0.0;
    size_t kept2 = 0;
    for (double v : z) {
        const double l = loudness(v);
        if (l > -70.0 && l > gate) {
            sum2 += v;
            ++kept2;
        }
    }
    if (kept2 == 0) return {minusInf, peak};
    return {loudness(sum2 / double(kept2)), peak};
}

}  // namespace sorvane
