#pragma once
// Double-to-integer conversions for the signal code: NaN, infinities and values beyond the range
// are clamped (NaN gives the lower bound) before the conversion, so none is undefined.
#include <cmath>
#include <cstdint>

namespace sorvane {

// Integer part (truncation toward zero), clamped into [lo, hi].
inline int64_t truncClamped(double v, int64_t lo, int64_t hi) {
    if (!(v >= double(lo))) return lo;  // NaN lands here too
    if (v >= double(hi)) return hi;
    return int64_t(v);
}

// Nearest integer, halves away from zero, clamped into [lo, hi].
inline int64_t roundClamped(double v, int64_t lo, int64_t hi) { return truncClamped(std::round(v), lo, hi); }

}  // namespace sorvane
