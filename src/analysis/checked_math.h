#pragma once
// Small numeric helpers for the grid and cue code: floored modulo and division, the rounding
// modes the grid rules use, and double-to-integer conversions that cannot overflow.
#include <cmath>
#include <cstdint>

namespace sorvane::checked {

// Modulo with the sign of the divisor (m > 0): floorMod(-1, 4) == 3.
inline int64_t floorMod(int64_t v, int64_t m) {
    int64_t r = v % m;
    return r < 0 ? r + m : r;
}

// Division rounded toward negative infinity (m > 0): floorDiv(-1, 4) == -1.
inline int64_t floorDiv(int64_t v, int64_t m) {
    int64_t q = v / m;
    return (v % m != 0 && v < 0) ? q - 1 : q;
}

// Nearest integer, halves away from zero.
inline double roundHalfAway(double v) { return std::round(v); }

// Nearest integer, halves toward negative infinity: floor + 1 only when the fraction exceeds 0.5.
inline double roundHalfDown(double v) {
    double f = std::floor(v);
    return (v - f > 0.5) ? f + 1 : f;
}

// A double as an integer: NaN gives `fallback`, anything else is clamped into ±limit first.
inline int64_t toInt64(double v, int64_t limit = (int64_t(1) << 53), int64_t fallback = 0) {
    if (std::isnan(v)) return fallback;
    double l = double(limit);
    if (v > l) return limit;
    if (v < -l) return -limit;
    return int64_t(v);
}

}  // namespace sorvane::checked
