#include "analysis/vocal_detector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/power_spectrum.h"

namespace sorvane {

namespace {

struct Peak {
    double cents = 0;
    double weight = 0;
};

}  // namespace

std::vector<uint8_t> VocalDetector::voiceLikeFrames(const float* signal, size_t count, double sampleRate) {
    std::vector<uint8_t> flags;
    if (count <= 2048 || !(sampleRate > 0) || !std::isfinite(sampleRate)) return flags;
    constexpr size_t size = 512, hop = 128, bins = size / 2;
    const double w = sampleRate / double(size);
    const size_t frames = (count - size) / hop + 1;
    // Band limits as bins, guarded for any rate: lo ≥ 0, hi ≤ 254.
    double loD = std::floor(300.0 / w), hiD = std::ceil(2500.0 / w);
    const size_t lo = size_t(std::clamp(loD, 0.0, 254.0));
    const size_t hi = size_t(std::clamp(hiD, 0.0, 254.0));
    flags.assign(frames, 0);
    if (hi < lo) return flags;

    PowerSpectrum spectrum(size);
    std::vector<float> power(bins);
    std::vector<Peak> previous, current;
    bool havePrevious = false;
    for (size_t f = 0; f < frames; ++f) {
        spectrum.compute(signal + f * hop, power.data());
        double sum = 0;
        for (size_t k = lo; k <= hi; ++k) sum += power[k];
        const double mean = sum / double(hi - lo + 1);

        current.clear();
        for (size_t k = lo + 1; k < hi; ++k) {
            const double p = power[k];
            if (!(p > 8.0 * mean) || !(p > 1e-10) || !(p >= power[k - 1]) || !(p > power[k + 1])) continue;
            const double a = std::log(double(power[k - 1]) + 1e-20);
            const double b = std::log(p + 1e-20);
            const double c = std::log(double(power[k + 1]) + 1e-20);
            const double den = a - 2 * b + c;
            double d = den == 0 ? 0.0 : std::clamp((a - c) / 2.0 / den, -0.5, 0.5);
            current.push_back({1200.0 * std::log2(w * (double(k) + d)), p});
        }

        double steady = 0, gliding = 0, total = 0;
        for (const auto& peak : current) {
            total += peak.weight;
            if (!havePrevious || previous.empty()) continue;
            double nearest = std::numeric_limits<double>::infinity();
            for (const auto& q : previous) {
                double dist = std::fabs(peak.cents - q.cents);
                if (dist < nearest) nearest = dist;
            }
            if (nearest < 2.0)
                steady += peak.weight;
            else if (nearest <= 45.0)
                gliding += peak.weight;
        }
        flags[f] = (total > 0 && steady < gliding && gliding > 0.4 * total) ? 1 : 0;
        std::swap(previous, current);
        havePrevious = true;
    }
    return flags;
}

std::vector<VocalRegion> VocalDetector::detect(const float* signal, size_t count, double sampleRate,
                                               std::optional<double> beatPeriod) {
    std::vector<VocalRegion> regions;
    const auto flags = voiceLikeFrames(signal, count, sampleRate);
    if (flags.empty()) return regions;
    const double block = blockSeconds(beatPeriod);
    const double perBlock = std::round(block / (128.0 / sampleRate));
    const size_t e = size_t(std::clamp(perBlock, 1.0, double(flags.size())));
    std::vector<uint8_t> voiced;
    for (size_t i = 0; i < flags.size(); i += e) {
        const size_t end = std::min(flags.size(), i + e);
        size_t on = 0;
        for (size_t j = i; j < end; ++j) on += flags[j];
        voiced.push_back(double(on) / double(end - i) >= 0.22 ? 1 : 0);
    }
    smoothBlocks(voiced);
    const double duration = double(count) / sampleRate;
    for (size_t i = 0; i < voiced.size();) {
        if (!voiced[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < voiced.size() && voiced[j + 1]) ++j;
        regions.push_back({block * double(i), std::min(duration, block * double(j + 1))});
        i = j + 1;
    }
    return regions;
}

double VocalDetector::coverage(const std::vector<VocalRegion>& regions, double duration) {
    if (!(duration > 0)) return 0;
    double sum = 0;
    for (const auto& r : regions) sum += std::max(0.0, r.end - r.start);
    return sum / duration;
}

double VocalDetector::blockSeconds(std::optional<double> beatPeriod) {
    if (!beatPeriod) return 0.5;
    double p = *beatPeriod;
    if (std::isnan(p) || p >= 1.0) return 1.0;
    return std::max(p, 0.25);
}

void VocalDetector::smoothBlocks(std::vector<uint8_t>& v) {
    const size_t n = v.size();
    if (n < 3) return;
    for (size_t i = 1; i + 1 < n; ++i)
        if (!v[i] && v[i - 1] && v[i + 1]) v[i] = 1;
    if (v[0] && !v[1]) v[0] = 0;
    for (size_t i = 1; i < n; ++i)
        if (v[i] && !v[i - 1] && (i + 1 == n || !v[i + 1])) v[i] = 0;
}

}  // namespace sorvane
