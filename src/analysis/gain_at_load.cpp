#include "analysis/gain_at_load.h"

#include <cmath>

#include "analysis/loudness_r128.h"
#include "platform/atomic_file.h"
#include "platform/json.h"

namespace sorvane {

double AutoGain::onLoad(bool enabled, std::optional<double> edited, const std::optional<TrackAnalysis>& analysis) {
    if (!enabled) return 0;
    if (edited) return *edited;
    if (!analysis) return 0;
    return analysis->autoGainDB();
}

void measureLoudness(TrackAnalysis& analysis, const float* left, const float* right, size_t frames,
                     double sampleRate) {
    const auto measured = LoudnessR128::measure(left, right, frames, sampleRate);
    analysis.lufs = std::isfinite(measured.lufs) ? measured.lufs : -120.0;
    analysis.samplePeak = measured.samplePeak;
}

bool AutoGain::measureIfMissing(TrackAnalysis& analysis, const float* left, const float* right, size_t frames,
                                double sampleRate, const AnalysisCache& cache, const std::filesystem::path& url) {
    if (analysis.lufs) return false;
    measureLoudness(analysis, left, right, frames, sampleRate);

    // Best effort from here on: every failure leaves the cache as it is.
    auto entry = cache.entry(url);
    if (!entry) return true;
    auto text = readFile(entry->file);
    if (!text) return true;
    auto json = parseJson(*text);
    if (!json) return true;
    auto stored = TrackAnalysis::fromJson(*json);
    if (!stored || stored->lufs) return true;
    stored->lufs = analysis.lufs;
    stored->samplePeak = analysis.samplePeak;
    // Another task may have stored a fresh analysis since the read: then that one stays.
    auto again = readFile(entry->file);
    if (!again || *again != *text) return true;
    (void)cache.store(*stored, *entry);
    return true;
}

}  // namespace sorvane
