#include "audio/deck/auto_cue.h"

#include <cmath>

namespace sorvane {

namespace {
std::optional<int64_t> firstAudible(const float* left, const float* right, int64_t frames, double sampleRate,
                                    float threshold) {
    if (!std::isfinite(threshold) || frames <= 0 || !left || !right) return std::nullopt;
    int64_t i = 0;
    while (i < frames && !(std::fabs(left[i]) >= threshold || std::fabs(right[i]) >= threshold)) ++i;
    if (i == frames) return std::nullopt;
    const double slot = sampleRate * 0.006666666666666667;
    const int64_t step = std::isfinite(slot) && slot >= 1 ? int64_t(std::min(slot, 1e12)) : 1;
    return step * (i / step);
}
}  // namespace

double CratelineAutoCue::levelDB(int value) { return value >= 1 && value <= 8 ? -6.0 * value - 30 : -60.0; }

float CratelineAutoCue::threshold(int value) { return float(std::pow(10.0, levelDB(value) * 0.05)); }

std::optional<int64_t> CratelineAutoCue::cueFrame(const float* left, const float* right, int64_t frames,
                                                  double sampleRate, double db) {
    return firstAudible(left, right, frames, sampleRate, float(std::pow(10.0, db * 0.05)));
}

std::optional<int64_t> CratelineAutoCue::cueFrame(const float* left, const float* right, int64_t frames,
                                                  double sampleRate, int value) {
    return firstAudible(left, right, frames, sampleRate, threshold(value));
}

std::optional<double> CratelineAutoCue::cueSeconds(const float* left, const float* right, int64_t frames,
                                                   double sampleRate, int value) {
    if (!(sampleRate > 0)) return std::nullopt;
    const auto f = cueFrame(left, right, frames, sampleRate, value);
    if (!f) return std::nullopt;
    return double(*f) / sampleRate;
}

}  // namespace sorvane
