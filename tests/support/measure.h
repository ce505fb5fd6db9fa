#pragma once
// Measurements of rendered audio for end-to-end checks: frequency by zero crossings, RMS level.
#include <cstddef>

namespace sorvane::test {

// Frequency of a (near) pure tone from its rising zero crossings, interpolated linearly between
// samples: cycles between the first and the last crossing over the time between them. 0 when
// fewer than two crossings are found.
double zeroCrossingHz(const float* x, size_t n, double rate);
double rms(const float* x, size_t n);
double decibels(double ratio);

}  // namespace sorvane::test
