#include "audio/dsp/tempo_rules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "audio/engine/engine_settings.h"

namespace sorvane {

namespace {
constexpr int anchors[][2] = {{12, 10},    {25, 10},    {27, 20},    {35, 20},    {37, 30},    {50, 40},
                              {52, 50},    {64, 60},    {66, 70},    {88, 130},   {96, 150},   {100, 180},
                              {107, 210},  {111, 240},  {120, 280},  {124, 310},  {127, 320},  {133, 390},
                              {149, 560},  {157, 650},  {159, 670},  {175, 1020}, {188, 1300}, {191, 1370},
                              {196, 1580}, {200, 1760}, {218, 2540}, {220, 2630}, {223, 2760}, {246, 4760},
                              {253, 5370}, {255, 5540}};
}

int VinylSpeedAdjust::milliseconds(int s) {
    if (s <= 11) return 1;
    s = std::min(s, 255);
    for (size_t i = 0; i < std::size(anchors); ++i) {
        if (anchors[i][0] >= s) {
            if (i == 0) return anchors[0][1];
            const double s0 = anchors[i - 1][0], m0 = anchors[i - 1][1];
            const double s1 = anchors[i][0], m1 = anchors[i][1];
            const double v = ((s - s0) * (m1 - m0) / (s1 - s0) + m0) / 10.0 + 0.5;
            return int(std::trunc(v)) * 10;
        }
    }
    return anchors[std::size(anchors) - 1][1];
}

double VinylSpeedAdjust::seconds(int s) { return milliseconds(s) / 1000.0; }

int VinylSpeedAdjust::step(double x) {
    if (!std::isfinite(x) || !(x > 0.0015)) return 0;
    int best = 0;
    double bestDistance = INFINITY;
    for (int s = 0; s < 256; ++s) {
        const double t = std::max(milliseconds(s) / 1000.0, 0.001);
        const double d = std::fabs(std::log(t / x));
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    return best;
}

int VinylSpeedAdjust::pair(int deck) { return (~deck) & 1; }

bool TempoRangeRule::same(double a, double b) { return std::fabs(a - b) < 0.0001; }

double TempoRangeRule::narrowest(double t) {
    const double p = std::fabs(t) * 100;
    if (!std::isfinite(p)) return 1.0;
    if (p <= 6.000000001) return 0.06;
    if (p <= 10.000000001) return 0.1;
    if (p <= 16.000000001) return 0.16;
    return 1.0;
}

double TempoRangeRule::freeNext(double r) {
    if (same(r, 0.06)) return 0.1;
    if (same(r, 0.1)) return 0.16;
    if (same(r, 0.16)) return 1.0;
    return 0.06;
}

double TempoRangeRule::next(double r, double t) {
    const double c = narrowest(t);
    if (same(r, 0.06)) return std::max(0.1, c);
    if (same(r, 0.1)) return std::max(0.16, c);
    if (same(r, 0.16)) return 1.0;
    return c;
}

std::optional<double> TempoRangeRule::widenedWhileHeld(double r, double t) {
    const float p = float(std::fabs(t) * 100) * 0.99999f;
    const float q = float(r * 100);
    if (std::isfinite(p) && std::isfinite(q) && p > q) {
        if (p <= 10) return 0.1;
        if (p <= 16) return 0.16;
        return 1.0;
    }
    return std::nullopt;
}

std::optional<double> TempoRangeRule::position(double t, double r) {
    if (!(std::isfinite(r) && r > 0) || !std::isfinite(t) || !(std::fabs(t / r) <= 1.000000001)) return std::nullopt;
    return std::clamp(t / r, -1.0, 1.0);
}

float MixerSettings::isolatorGain(double x) {
    if (!std::isfinite(x)) return 1;
    if (x <= 0) return 0;
    const double v = x > 1 ? 255.0 : x * 255.0;
    if (v <= 124) return float(v / 124.0);
    if (v <= 131) return 1;
    return float((v - 131) / 124.0 * 0.995 + 1);
}

}  // namespace sorvane
