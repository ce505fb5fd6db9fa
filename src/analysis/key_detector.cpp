#include "analysis/key_detector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/index_guard.h"
#include "analysis/power_spectrum.h"

namespace sorvane {

namespace {

struct MappedBin {
    size_t bin;
    size_t pitchClass;
    float weight;
};

double pearson(const KeyDetector::Chroma& x, const KeyDetector::Chroma& y) {
    double sx = 0, sy = 0;
    for (size_t i = 0; i < 12; ++i) {
        sx += x[i];
        sy += y[i];
    }
    const double mx = sx / 12.0, my = sy / 12.0;
    double c = 0, vx = 0, vy = 0;
    for (size_t i = 0; i < 12; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        c += dx * dy;
        vx += dx * dx;
        vy += dy * dy;
    }
    return c / std::max(std::sqrt(vx * vy), 1e-12);
}

}  // namespace

std::optional<KeyDetector::Chroma> KeyDetector::chroma(std::span<const float> signal, double sampleRate,
                                                       size_t fftSize, size_t hop) {
    if (hop == 0 || signal.size() <= 4 * fftSize) return std::nullopt;
    PowerSpectrum spectrum(fftSize);
    const size_t half = fftSize / 2;

    std::vector<MappedBin> map;
    for (size_t k = 1; k < half; ++k) {
        const double f = sampleRate * double(k) / double(fftSize);
        if (!(f >= 65.0 && f <= 2100.0)) continue;
        const double m = 12.0 * std::log2(f / 440.0) + 69.0;
        const double r = std::round(m);
        const double d = std::fabs(m - r);
        if (!(d < 0.4)) continue;
        int64_t pc = roundClamped(r, -1000000, 1000000) % 12;
        if (pc < 0) pc += 12;
        map.push_back({k, size_t(pc), float(1.0 - d / 0.4)});
    }

    Chroma sum{};
    std::vector<float> power(std::max<size_t>(half, 1));
    for (size_t start = 0; start + fftSize <= signal.size(); start += hop) {
        spectrum.compute(signal.data() + start, power.data());
        Chroma frame{};
        for (const MappedBin& b : map) frame[b.pitchClass] += double(std::sqrt(power[b.bin]) * b.weight);
        double norm = 0.0;
        for (double v : frame) norm += v * v;
        norm = std::sqrt(norm);
        if (norm > 1e-6) {
            for (size_t p = 0; p < 12; ++p) sum[p] += frame[p] / norm;
        }
    }
    if (!std::any_of(sum.begin(), sum.end(), [](double v) { return v > 0.0; })) return std::nullopt;
    return sum;
}

KeyDetector::Classification KeyDetector::classify(const Chroma& chroma) {
    struct Candidate {
        MusicalKey key;
        double score;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(24);
    for (int t = 0; t < 12; ++t) {
        for (bool minor : {false, true}) {
            const Chroma& profile = minor ? minorProfile : majorProfile;
            Chroma templ{};
            for (int j = 0; j < 12; ++j) templ[size_t(j)] = profile[size_t((j - t + 12) % 12)];
            double score = pearson(chroma, templ);
            // A damaged chroma must not break the ordering: not-a-number ranks last.
            if (std::isnan(score)) score = -std::numeric_limits<double>::infinity();
            candidates.push_back({MusicalKey(t, minor), score});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    double confidence = candidates[0].score - candidates[1].score;
    if (!(confidence >= 0.0)) confidence = 0.0;
    return {candidates[0].key, confidence};
}

}  // namespace sorvane
