#include "analysis/vocal_level_detector.h"

#include <algorithm>
#include <cmath>

#include "analysis/power_spectrum.h"
#include "analysis/vocal_detector.h"
#include "analysis/vocal_network.h"

namespace sorvane {

namespace {

double hzToMel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double melToHz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

// Bin index of a frequency, truncated and kept within 0 … bins.
size_t binOf(double hz, double w, size_t bins) {
    double b = std::trunc(hz / w);
    if (!(b > 0)) return 0;
    return b >= double(bins) ? bins : size_t(b);
}

}  // namespace

std::vector<std::vector<std::pair<int, float>>> VocalLevelDetector::melFilters(double binHz, int bins) {
    constexpr int filters = 24;
    double edges[filters + 2];
    const double lo = hzToMel(100.0), hi = hzToMel(5000.0);
    for (int i = 0; i < filters + 2; ++i) edges[i] = melToHz(lo + (hi - lo) * double(i) / double(filters + 1));
    std::vector<std::vector<std::pair<int, float>>> out(filters);
    for (int j = 0; j < filters; ++j) {
        for (int k = 1; k < bins; ++k) {
            const double f = double(k) * binHz;
            if (!(f > edges[j] && f < edges[j + 2])) continue;
            double weight = f <= edges[j + 1] ? (f - edges[j]) / (edges[j + 1] - edges[j])
                                              : (edges[j + 2] - f) / (edges[j + 2] - edges[j + 1]);
            out[size_t(j)].push_back({k, float(weight)});
        }
    }
    return out;
}

std::vector<float> VocalLevelDetector::baseFeatures(const float* signal, size_t n, double r) {
    std::vector<float> out;
    if (n < 512 || !(r > 0) || !std::isfinite(r)) return out;
    constexpr size_t size = 1024, bins = 512;
    const size_t frames = n / 512;
    const double w = r / double(size);

    std::vector<float> padded(n + 2048, 0.0f);
    std::copy(signal, signal + n, padded.begin() + 1024);

    const auto filters = melFilters(w, int(bins));
    const size_t fluxLo = binOf(300.0, w, bins), fluxHi = binOf(3000.0, w, bins);
    const size_t flatLo = binOf(300.0, w, bins), flatHi = binOf(4000.0, w, bins);
    const auto voice = VocalDetector::voiceLikeFrames(signal, n, r);

    PowerSpectrum spectrum(size);
    std::vector<float> power(bins);
    std::vector<double> logPower(bins), previousLog(bins, 0.0);
    out.assign(frames * featureCount, 0.0f);
    for (size_t t = 0; t < frames; ++t) {
        // Centred on the middle of its step: starts 256 samples before the step.
        spectrum.compute(padded.data() + 512 * t + 768, power.data());
        float* feat = out.data() + t * featureCount;
        for (size_t j = 0; j < filters.size(); ++j) {
            double e = 0;
            for (auto [k, weight] : filters[j]) e += double(weight) * double(power[size_t(k)]);
            feat[j] = float(std::log10(e + 1e-7));
        }
        for (size_t k = 0; k < bins; ++k) logPower[k] = std::log10(double(power[k]) + 1e-9);

        double flux = 0;
        for (size_t k = fluxLo; k < fluxHi; ++k) flux += std::max(0.0, logPower[k] - previousLog[k]);
        feat[24] = fluxHi > fluxLo ? float(flux / double(fluxHi - fluxLo)) : 0.0f;

        if (flatHi > flatLo) {
            double meanLog = 0, meanPower = 0;
            for (size_t k = flatLo; k < flatHi; ++k) {
                meanLog += logPower[k];
                meanPower += power[k];
            }
            const double count = double(flatHi - flatLo);
            feat[25] = float(meanLog / count - std::log10(meanPower / count + 1e-9));
        }

        double weighted = 0, total = 0;
        for (size_t k = 1; k < bins; ++k) {
            weighted += double(k) * power[k];
            total += power[k];
        }
        feat[26] = total > 0 ? float(weighted / total * w / 1000.0) : 0.0f;

        int have = 0, voiced = 0;
        for (size_t i = 4 * t; i < 4 * t + 4 && i < voice.size(); ++i) {
            ++have;
            voiced += voice[i];
        }
        feat[27] = have > 0 ? float(voiced) / float(have) : 0.0f;
        std::swap(previousLog, logPower);
    }

    // The mel energies relative to the track's own median: loudness no longer matters.
    std::vector<float> column(frames);
    const size_t medianIndex = std::min(frames - 1, n / 1024);
    for (size_t j = 0; j < 24; ++j) {
        for (size_t t = 0; t < frames; ++t) column[t] = out[t * featureCount + j];
        std::nth_element(column.begin(), column.begin() + ptrdiff_t(medianIndex), column.end());
        const float median = column[medianIndex];
        for (size_t t = 0; t < frames; ++t) out[t * featureCount + j] -= median;
    }
    return out;
}

std::vector<double> VocalLevelDetector::networkInputs(const std::vector<float>& features, size_t frames) {
    frames = std::min(frames, features.size() / featureCount);
    std::vector<double> inputs(frames * inputCount);
    if (frames == 0) return inputs;
    double sum[featureCount] = {}, squares[featureCount] = {};
    auto add = [&](size_t t, double sign) {
        const float* f = features.data() + t * featureCount;
        for (size_t i = 0; i < featureCount; ++i) {
            sum[i] += sign * double(f[i]);
            squares[i] += sign * double(f[i]) * double(f[i]);
        }
    };
    // Window [lo, hi] slides one frame at a time.
    size_t lo = 0, hi = 0;
    add(0, 1);
    for (size_t t = 0; t < frames; ++t) {
        const size_t wantLo = t >= size_t(context) ? t - size_t(context) : 0;
        const size_t wantHi = std::min(t + size_t(context), frames - 1);
        while (hi < wantHi) add(++hi, 1);
        while (lo < wantLo) add(lo++, -1);
        const double count = double(hi - lo + 1);
        double* in = inputs.data() + t * inputCount;
        const float* f = features.data() + t * featureCount;
        for (size_t i = 0; i < featureCount; ++i) {
            const double mean = sum[i] / count;
            in[i] = f[i];
            in[featureCount + i] = mean;
            in[2 * featureCount + i] = std::sqrt(std::max(0.0, squares[i] / count - mean * mean));
        }
    }
    return inputs;
}

std::vector<float> VocalLevelDetector::probabilities(const std::vector<float>& features, size_t frames) {
    const auto inputs = networkInputs(features, frames);
    const size_t count = inputs.size() / inputCount;
    std::vector<float> out(count);
    double x[inputCount];
    for (size_t t = 0; t < count; ++t) {
        const double* in = inputs.data() + t * inputCount;
        for (size_t i = 0; i < inputCount; ++i)
            x[i] = (in[i] - double(vocal_network::centres[i])) / double(vocal_network::scales[i]);
        double z = outputBias;
        for (size_t j = 0; j < hiddenCount; ++j) {
            double a = vocal_network::hiddenBias[j];
            const float* row = vocal_network::hidden[j];
            for (size_t i = 0; i < inputCount; ++i) a += double(row[i]) * x[i];
            z += double(vocal_network::output[j]) * std::tanh(a);
        }
        out[t] = float(1.0 / (1.0 + std::exp(-z)));
    }
    return out;
}

std::vector<uint8_t> VocalLevelDetector::levelsFromProbabilities(const std::vector<float>& p) {
    const size_t n = p.size();
    std::vector<uint8_t> levels(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t lo = i >= 4 ? i - 4 : 0, hi = std::min(i + 4, n - 1);
        double sum = 0;
        for (size_t j = lo; j <= hi; ++j) sum += p[j];
        const double smoothed = sum / double(hi - lo + 1);
        const double v = 2.0 * (smoothed - 0.5) + 0.5;
        levels[i] = !(v >= 0) ? 0 : uint8_t(std::round(std::min(v, 1.0) * 4.0));  // NaN counts as no voice
    }
    return levels;
}

std::vector<uint8_t> VocalLevelDetector::levelBytes(const float* signal, size_t count, double sampleRate) {
    const auto features = baseFeatures(signal, count, sampleRate);
    if (features.size() < 700) return {};
    const size_t frames = features.size() / featureCount;
    return levelsFromProbabilities(probabilities(features, frames));
}

}  // namespace sorvane
