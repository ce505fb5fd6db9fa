#include "analysis/track_analyzer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "analysis/beat_tracker.h"
#include "analysis/downbeat_detector.h"
#include "analysis/key_detector.h"
#include "analysis/loudness_r128.h"
#include "analysis/onset_curves.h"
#include "analysis/outside_models.h"
#include "analysis/phrase_analyzer.h"
#include "analysis/resampler.h"
#include "analysis/vocal_detector.h"
#include "analysis/vocal_level_detector.h"
#include "analysis/waveform.h"

namespace sorvane {

namespace {

constexpr double kRate = TrackAnalyzer::analysisRate;

bool stopped(const AnalysisStop* stop) { return stop && stop->isStopped(); }

bool usableRate(double sampleRate) { return std::isfinite(sampleRate) && sampleRate > 0; }

// Track length; a rate that is not finite and positive gives 0 rather than a non-finite length.
double durationOf(size_t frames, double sampleRate) {
    return usableRate(sampleRate) ? double(frames) / sampleRate : 0.0;
}

std::vector<float> mixOf(const float* left, const float* right, size_t frames, double sampleRate) {
    if (!usableRate(sampleRate) || frames == 0) return {};
    return Resampler::monoDownsampled(left, right, frames, sampleRate, kRate);
}

OnsetCurves curvesOf(const std::vector<float>& mono) {
    return OnsetCurves(std::span<const float>(mono), kRate, 512, 32);
}

// The own phrase analysis for a grid, or an empty list for a grid it cannot use.
std::vector<Phrase> ownPhrases(const std::vector<float>& mono, const GridState& grid, const OnsetCurves& curves) {
    if (!(std::isfinite(grid.bpm) && grid.bpm >= 20 && grid.bpm <= 999)) return {};
    if (!std::isfinite(grid.firstBeat) || !std::isfinite(grid.firstDownbeat)) return {};
    return PhraseAnalyzer::phrases(PhraseAnalyzer::barFeatures(mono, kRate, grid, curves, {}),
                                   PhraseAnalyzer::firstBar(grid).value_or(0));
}

// Vocal levels from the installed outside model; none when it is absent, the rate is below
// 8000 Hz, there are fewer than 3 frames, it gives no features, or the run was stopped.
std::optional<VocalLevels> outsideLevels(const float* left, const float* right, size_t frames, double sampleRate,
                                         const AnalysisStop* stop) {
    auto analyzer = CratelineVocalAnalyzer::shared();
    if (!analyzer || !analyzer->signal22k || !analyzer->features || !analyzer->probabilities) return std::nullopt;
    if (!std::isfinite(sampleRate)) return std::nullopt;
    const double r = std::round(sampleRate);
    if (r < 8000 || frames < 3) return std::nullopt;
    const int rate = int(std::min(r, 1.0e9));
    auto signal = analyzer->signal22k(left, right, frames, rate, 0, 0);
    if (stopped(stop)) return std::nullopt;
    auto features = analyzer->features(signal);
    if (!features || stopped(stop)) return std::nullopt;
    auto probabilities =
        analyzer->probabilities(*features, features->size() / CratelineVocalAnalyzer::featureWidth);
    std::vector<uint8_t> levels;
    levels.reserve(probabilities.size());
    for (float p : probabilities) levels.push_back(TrackAnalyzer::outsideLevel(p));
    return VocalLevels(std::move(levels), 0);
}

}  // namespace

uint8_t TrackAnalyzer::outsideLevel(float p) {
    if (p > 0.8f) return 4;
    if (p > 0.6f) return 3;
    if (p > 0.4f) return 2;
    if (p > 0.2f) return 1;
    return 0;
}

std::pair<std::vector<float>, double> TrackAnalyzer::levels(const std::vector<float>& signal, double sampleRate) {
    std::vector<float> energy;
    if (!usableRate(sampleRate) || sampleRate >= 1e9) return {energy, -120.0};
    const size_t w = size_t(sampleRate);
    if (w == 0 || signal.size() < w) return {energy, -120.0};
    double sum = 0;
    size_t counted = 0;
    for (size_t k = 0; k + w <= signal.size(); k += w) {
        double squares = 0;
        for (size_t i = k; i < k + w; ++i) {
            const float x = signal[i];
            squares += double(x * x);
        }
        double ms = squares / double(w);
        if (!std::isfinite(ms)) ms = 0;  // a damaged window counts as silence
        const double value = 10.0 * std::log10(std::max(ms, 1e-12));
        energy.push_back(float(value));
        if (value > -50) {
            ++counted;
            sum += ms;
        }
    }
    return {energy, counted > 0 ? 10.0 * std::log10(sum / double(counted)) : -120.0};
}

std::optional<TrackAnalysis> TrackAnalyzer::analyze(const std::vector<float>& mono, double duration, bool vocal,
                                                    const AnalysisStop* stop, const AnalysisOptions& options,
                                                    const Phraser& phraser) {
    if (stopped(stop)) return std::nullopt;
    const OnsetCurves curves = curvesOf(mono);
    if (stopped(stop)) return std::nullopt;

    TrackAnalysis a;
    a.version = TrackAnalysis::currentVersion;
    a.duration = duration;
    std::optional<BeatGrid> beatGrid = BeatTracker::track(curves, options.highPrecision);
    double firstBeat = 0, firstDownbeat = 0;
    if (beatGrid) {
        beatGrid->bpm = options.bpmRange.fold(beatGrid->bpm, false);
        beatGrid = DownbeatDetector::refine(*beatGrid, std::span<const float>(mono), kRate, curves);
        firstBeat = beatGrid->firstBeat - 0.015;
        firstDownbeat = beatGrid->firstDownbeat - 0.015;
        a.bpmConfidence = beatGrid->confidence;
        a.downbeatConfidence = beatGrid->downbeatConfidence;
    }
    if (stopped(stop)) return std::nullopt;

    if (auto chroma = KeyDetector::chroma(std::span<const float>(mono), kRate, 8192, 4096)) {
        auto c = KeyDetector::classify(*chroma);
        a.key = c.key;
        a.keyConfidence = c.confidence;
    }
    if (stopped(stop)) return std::nullopt;

    auto [energy, loudness] = levels(mono, kRate);
    a.energy = std::move(energy);
    a.loudness = loudness;

    if (beatGrid) {
        const double bpm = std::round(beatGrid->bpm * 100.0) / 100.0;
        a.bpm = bpm;
        a.firstBeat = firstBeat;
        a.firstDownbeat = firstDownbeat;
        GridState grid(bpm, firstBeat, firstDownbeat);
        a.phraseGrid = grid;
        std::optional<std::vector<Phrase>> outside = phraser ? phraser(grid) : std::nullopt;
        // The own analysis takes its onset curves from the same mix with the same settings as the
        // beat tracking's, so those are reused.
        a.phrases = outside ? std::move(*outside) : ownPhrases(mono, grid, curves);
    } else {
        a.bpmConfidence = 0;
        a.downbeatConfidence = 0;
    }
    if (stopped(stop)) return std::nullopt;

    a.waveform = Waveform::build(std::span<const float>(mono), kRate, 100);
    if (vocal) a.vocalLevels = VocalLevelDetector::detect(mono, kRate);
    return a;
}

std::optional<TrackAnalysis> TrackAnalyzer::analyze(const float* left, const float* right, size_t frames,
                                                    double sampleRate, bool vocal, const AnalysisStop* stop,
                                                    const AnalysisOptions& options) {
    if (stopped(stop)) return std::nullopt;
    const auto mono = mixOf(left, right, frames, sampleRate);
    const auto outside = vocal ? outsideLevels(left, right, frames, sampleRate, stop) : std::nullopt;
    Phraser phraser = [&](const GridState& grid) {
        return CratelineSongStructure::phrases(left, right, frames, sampleRate, grid, stop);
    };
    auto result = analyze(mono, durationOf(frames, sampleRate), vocal && !outside, stop, options, phraser);
    if (!result || stopped(stop)) return std::nullopt;
    if (outside) result->vocalLevels = *outside;
    const auto measured = LoudnessR128::measure(left, right, frames, sampleRate);
    result->lufs = std::isfinite(measured.lufs) ? measured.lufs : -120.0;
    result->samplePeak = measured.samplePeak;
    return result;
}

TrackAnalysis TrackAnalyzer::analyze(const float* left, const float* right, size_t frames, double sampleRate,
                                     bool vocal) {
    // Without a stop nothing can end the run early.
    return *analyze(left, right, frames, sampleRate, vocal, nullptr, AnalysisOptions{});
}

TrackAnalysis TrackAnalyzer::analyzeWaveformOnly(const float* left, const float* right, size_t frames,
                                                 double sampleRate) {
    const auto mono = mixOf(left, right, frames, sampleRate);
    TrackAnalysis a;
    a.version = TrackAnalysis::currentVersion;
    a.duration = durationOf(frames, sampleRate);
    auto [energy, loudness] = levels(mono, kRate);
    a.energy = std::move(energy);
    a.loudness = loudness;
    a.waveform = Waveform::build(std::span<const float>(mono), kRate, 100);
    return a;
}

std::vector<Phrase> TrackAnalyzer::phrases(const float* left, const float* right, size_t frames,
                                           double sampleRate, const GridState& grid) {
    if (auto outside = CratelineSongStructure::phrases(left, right, frames, sampleRate, grid, nullptr))
        return *outside;
    return sorvanePhrases(left, right, frames, sampleRate, grid);
}

std::vector<Phrase> TrackAnalyzer::sorvanePhrases(const float* left, const float* right, size_t frames,
                                                  double sampleRate, const GridState& grid) {
    const auto mono = mixOf(left, right, frames, sampleRate);
    if (!(std::isfinite(grid.bpm) && grid.bpm >= 20 && grid.bpm <= 999)) return {};
    if (!std::isfinite(grid.firstBeat) || !std::isfinite(grid.firstDownbeat)) return {};
    return ownPhrases(mono, grid, curvesOf(mono));
}

VocalLevels TrackAnalyzer::vocalLevels(const float* left, const float* right, size_t frames, double sampleRate) {
    if (auto outside = outsideLevels(left, right, frames, sampleRate, nullptr)) return *outside;
    return VocalLevelDetector::detect(mixOf(left, right, frames, sampleRate), kRate);
}

std::vector<VocalRegion> TrackAnalyzer::vocalRegions(const float* left, const float* right, size_t frames,
                                                     double sampleRate, std::optional<double> beatPeriod) {
    return VocalDetector::detect(mixOf(left, right, frames, sampleRate), kRate, beatPeriod);
}

std::vector<TrackAnalyzer::OnsetPeak> TrackAnalyzer::onsetPeaks(const float* left, const float* right,
                                                                size_t frames, double sampleRate, double seconds) {
    const auto mono = mixOf(left, right, frames, sampleRate);
    const OnsetCurves curves = curvesOf(mono);
    const auto& c = curves.full;
    std::vector<OnsetPeak> peaks;
    if (c.size() < 3) return peaks;
    const double limit = seconds * curves.fps;
    const int64_t n = std::isnan(limit) ? 0 : int64_t(std::clamp(limit, -1.0, double(c.size())));
    const int64_t last = std::min<int64_t>(int64_t(c.size()) - 1, n);
    if (last < 2) return peaks;
    float largest = 0;
    for (int64_t i = 1; i <= last - 1; ++i) {
        if (c[size_t(i - 1)] < c[size_t(i)] && c[size_t(i)] >= c[size_t(i + 1)]) {
            peaks.push_back({curves.timeOffset + double(i) / curves.fps, c[size_t(i)]});
            largest = std::max(largest, c[size_t(i)]);
        }
    }
    const float threshold = peaks.empty() ? 0.0f : 0.25f * largest;
    std::vector<OnsetPeak> out;
    for (const auto& p : peaks)
        if (p.value > threshold) out.push_back(p);
    return out;
}

std::map<std::string, std::vector<double>> TrackAnalyzer::features(const float* left, const float* right,
                                                                   size_t frames, double sampleRate) {
    std::map<std::string, std::vector<double>> out;
    const auto mono = mixOf(left, right, frames, sampleRate);
    const OnsetCurves curves = curvesOf(mono);
    const double fps = curves.fps;
    out["fps"] = {fps};
    const size_t maxLag = size_t(std::max(0.0, std::trunc(fps * 60.0 / 40.0))) + 2;
    auto asDoubles = [](const std::vector<float>& v) { return std::vector<double>(v.begin(), v.end()); };
    out["ac"] = asDoubles(BeatTracker::autocorrelation(curves.full, maxLag));
    out["acLow"] = asDoubles(BeatTracker::autocorrelation(curves.low, maxLag));
    auto chroma = KeyDetector::chroma(std::span<const float>(mono), kRate, 8192, 4096);
    out["chroma"] = chroma ? std::vector<double>(chroma->begin(), chroma->end()) : std::vector<double>{};
    auto grid = BeatTracker::track(curves, false);
    if (!grid) return out;
    auto full = BeatTracker::comb(curves.full, fps, grid->bpm);
    auto low = BeatTracker::comb(curves.low, fps, grid->bpm);
    out["phaseFull"] = {curves.timeOffset - 0.015 + full.phase / fps, full.score};
    out["phaseLow"] = {curves.timeOffset - 0.015 + low.phase / fps, low.score};
    out["grid"] = {grid->bpm, grid->firstBeat};
    const auto voice = VocalDetector::voiceLikeFrames(mono, kRate);
    std::vector<double> share;
    for (size_t i = 0; i < voice.size(); i += 43) {
        const size_t end = std::min(voice.size(), i + 43);
        double on = 0;
        for (size_t j = i; j < end; ++j) on += voice[j];
        share.push_back(on / 43.0);
    }
    out["vocalShare"] = std::move(share);
    return out;
}

std::optional<std::pair<MusicalKey, double>> TrackAnalyzer::detectKey(const float* left, const float* right,
                                                                      size_t frames, double sampleRate) {
    const auto mono = mixOf(left, right, frames, sampleRate);
    auto chroma = KeyDetector::chroma(std::span<const float>(mono), kRate, 8192, 4096);
    if (!chroma) return std::nullopt;
    auto c = KeyDetector::classify(*chroma);
    return std::make_pair(c.key, c.confidence);
}

}  // namespace sorvane
