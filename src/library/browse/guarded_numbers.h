#pragma once
// Double-to-integer conversions that never overflow: a value beyond the 64-bit range is held at
// its end and a value that is not a number gives the fallback.
#include <cmath>
#include <cstdint>
#include <limits>

namespace sorvane::guarded {

inline int64_t fromWhole(double whole, int64_t notANumber) {
    if (std::isnan(whole)) return notANumber;
    // 2^63 is exact as a double; everything at or above it saturates.
    if (whole >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (whole < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(whole);
}

// Truncated toward zero.
inline int64_t truncated(double v, int64_t notANumber = 0) { return fromWhole(std::trunc(v), notANumber); }
// Rounded to the nearest integer, halves away from zero.
inline int64_t rounded(double v, int64_t notANumber = 0) { return fromWhole(std::round(v), notANumber); }
// Rounded down.
inline int64_t floored(double v, int64_t notANumber = 0) { return fromWhole(std::floor(v), notANumber); }

}  // namespace sorvane::guarded
