#include "analysis/onset_curves.h"

#include <algorithm>
#include <cmath>

#include "analysis/index_guard.h"
#include "analysis/power_spectrum.h"

namespace sorvane {

namespace {

// Each value minus the mean of the values within `span` frames on either side, floored at zero.
void detrend(std::vector<float>& x, int64_t span) {
    const int64_t n = int64_t(x.size());
    if (2 * span >= n) return;
    std::vector<double> prefix(size_t(n) + 1, 0.0);
    for (int64_t i = 0; i < n; ++i) prefix[size_t(i) + 1] = prefix[size_t(i)] + double(x[size_t(i)]);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t lo = std::max<int64_t>(0, i - span);
        const int64_t hi = std::min<int64_t>(n - 1, i + span);
        const double mean = (prefix[size_t(hi) + 1] - prefix[size_t(lo)]) / double(hi - lo + 1);
        x[size_t(i)] = float(std::max(0.0, double(x[size_t(i)]) - mean));
    }
}

}  // namespace

OnsetCurves::OnsetCurves(std::span<const float> signal, double sampleRate, size_t fftSize, size_t hop) {
    PowerSpectrum spectrum(fftSize);
    if (hop == 0) return;  // no frame rate; empty curves make no grid
    fps = sampleRate / double(hop);
    timeOffset = 0.94 * double(fftSize) / sampleRate;

    const size_t half = fftSize / 2;
    // Band edges as bins: round(f / (R / N)), at least 1, never past N/2.
    std::array<size_t, 8> edge{};
    for (size_t e = 0; e < edge.size(); ++e) {
        const int64_t b = roundClamped(bandEdges[e] / (sampleRate / double(fftSize)), 1, int64_t(half));
        edge[e] = size_t(b);
    }
    if (!(sampleRate > 0) || signal.size() < fftSize) return;

    const size_t frames = (signal.size() - fftSize) / hop + 1;
    full.assign(frames, 0.0f);
    low.assign(frames, 0.0f);
    std::vector<float> power(std::max<size_t>(half, 1));
    std::array<float, 7> previous{};
    for (size_t i = 0; i < frames; ++i) {
        spectrum.compute(signal.data() + i * hop, power.data());
        float f = 0.0f, l = 0.0f;
        for (size_t j = 0; j < 7; ++j) {
            float sum = 0.0f;
            const size_t end = std::min(edge[j + 1], half);
            for (size_t k = edge[j]; k < end; ++k) sum += power[k];
            const float e = std::log10(sum + 1e-6f);
            if (i > 0) {
                const float d = e - previous[j];
                if (d > 0.0f) {
                    f += d;
                    if (j < 2) l += d;
                }
            }
            previous[j] = e;
        }
        full[i] = f;
        low[i] = l;
    }
    const int64_t span = truncClamped(0.5 * sampleRate / double(hop), 0, int64_t(1) << 40);
    detrend(full, span);
    detrend(low, span);
}

}  // namespace sorvane
