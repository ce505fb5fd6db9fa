#include "support/measure.h"

#include <cmath>

namespace sorvane::test {

double zeroCrossingHz(const float* x, size_t n, double rate) {
    double first = -1, last = -1;
    long cycles = -1;
    for (size_t i = 1; i < n; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++cycles;
        }
    }
    if (cycles < 1 || last <= first) return 0;
    return double(cycles) * rate / (last - first);
}

double rms(const float* x, size_t n) {
    if (n == 0) return 0;
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += double(x[i]) * double(x[i]);
    return std::sqrt(s / double(n));
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace sorvane::test
