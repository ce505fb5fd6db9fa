#include "analysis/downbeat_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "analysis/index_guard.h"
#include "analysis/power_spectrum.h"

namespace sorvane {

namespace {

constexpr size_t kSize = 4096;
constexpr int64_t kHalfWindow = 2048;

using Chroma = std::array<double, 12>;

// Pitch class of each bin of a 4096-point spectrum, −1 for none (40 Hz … 2 kHz only).
std::vector<int> pitchClassMap(double sampleRate) {
    std::vector<int> map(kSize / 2, -1);
    for (size_t k = 1; k < kSize / 2; ++k) {
        const double f = sampleRate * double(k) / double(kSize);
        if (!(f >= 40.0 && f <= 2000.0)) continue;
        const int64_t note = roundClamped(12.0 * std::log2(f / 440.0) + 69.0, -1000000, 1000000);
        int64_t pc = note % 12;
        if (pc < 0) pc += 12;
        map[k] = int(pc);
    }
    return map;
}

}  // namespace

BeatGrid DownbeatDetector::refine(const BeatGrid& grid, std::span<const float> signal, double sampleRate,
                                  const OnsetCurves& curves) {
    const double T0 = grid.firstBeat;
    const double P = 60.0 / grid.bpm;
    const double R = sampleRate;
    const int64_t n = int64_t(signal.size());
    if (!(P > 0.0) || !std::isfinite(P) || !(R > 0.0) || !std::isfinite(T0)) return grid;

    // Whole beats from the first beat to the end; the bound keeps the count an integer and the
    // loops finite for any tempo the caller might pass.
    const int64_t m = truncClamped((double(n) / R - T0) / P, -1, int64_t(1) << 40);
    const int64_t A = m - 1;
    if (A < 16) return grid;

    PowerSpectrum spectrum(kSize);
    std::vector<float> power(kSize / 2);
    const std::vector<int> map = pitchClassMap(R);
    auto chromaAt = [&](int64_t i) {
        Chroma chroma{};
        const int64_t c = truncClamped(R * (T0 + P * (double(i) + 0.5)), INT64_MIN / 2, INT64_MAX / 2);
        if (c - kHalfWindow >= 0 && c + kHalfWindow <= n) {
            spectrum.compute(signal.data() + (c - kHalfWindow), power.data());
            for (size_t k = 1; k < map.size(); ++k) {
                if (map[k] >= 0) chroma[size_t(map[k])] += std::sqrt(double(power[k]));
            }
        }
        double norm = 0.0;
        for (double v : chroma) norm += v * v;
        norm = std::sqrt(norm);
        if (norm > 1e-9) {
            for (double& v : chroma) v /= norm;
        }
        return chroma;
    };

    // Beat j compares its interval's chroma with the one before; only neighbours are needed, so
    // the chroma of each interval is made once and kept for one step.
    std::array<double, 4> change{}, lowHit{};
    const std::vector<float>& low = curves.low;
    const int64_t lowCount = int64_t(low.size());
    Chroma previous = chromaAt(0);
    for (int64_t j = 1; j <= A - 1; ++j) {
        const size_t r = size_t(j % 4);
        const Chroma current = chromaAt(j);
        double d = 0.0;
        for (size_t p = 0; p < 12; ++p) d += current[p] * previous[p];
        change[r] += 1.0 - d;
        previous = current;

        const int64_t f = truncClamped(curves.fps * (T0 + P * double(j) - curves.timeOffset), -1, int64_t(1) << 50);
        if (f >= 3 && f + 3 < lowCount) {
            float peak = low[size_t(f - 3)];
            for (int64_t k = f - 2; k <= f + 3; ++k) peak = std::max(peak, low[size_t(k)]);
            lowHit[r] += double(peak);
        }
    }

    auto normalise = [](std::array<double, 4>& acc) {
        const double sum = acc[0] + acc[1] + acc[2] + acc[3];
        if (sum > 0.0) {
            for (double& v : acc) v /= sum;
        }
    };
    normalise(change);
    normalise(lowHit);

    std::array<double, 4> score{};
    for (size_t r = 0; r < 4; ++r) {
        score[r] = 2.0 * change[r] + lowHit[r];
        if (std::isnan(score[r])) score[r] = 0.0;  // a damaged signal must not upset the ordering
    }
    std::array<int, 4> order = {0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return score[size_t(a)] > score[size_t(b)]; });
    const int best = order[0];
    const int second = order[1];

    double confidence = 0.0;
    int offset = 0;
    if (score[size_t(best)] > 0.0) {
        confidence = 1.0 - score[size_t(second)] / score[size_t(best)];
        offset = confidence >= 0.15 ? best : 0;
    }

    BeatGrid out = grid;
    out.firstDownbeat = T0 + P * double(offset);
    out.downbeatConfidence = confidence;
    return out;
}

}  // namespace sorvane
