#pragma once
// Tempo and beat phase of a constant-tempo track from its onset curves: an autocorrelation search
// with a tempo prior between 78 and 175 BPM, then comb histograms of the beat period for the fine
// tempo and phase, an integer snap, a double-time check and a half-beat phase correction.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/onset_curves.h"

namespace sorvane {

struct BeatGrid {
    double bpm = 0;
    double confidence = 0;          // 0…1
    double firstBeat = 0;           // seconds, in [0, 60 / bpm)
    double firstDownbeat = 0;       // the tracker sets it to firstBeat
    double downbeatConfidence = 0;  // 0…1; the tracker sets it to 0
    bool operator==(const BeatGrid&) const = default;
};

struct BeatTracker {
    struct Comb {
        double score = 0;
        double phase = 0;  // frames
    };
    struct Peak {
        double value = -1;
        int64_t bin = 0;
    };

    // Nothing when the curves cover eight seconds or less.
    static std::optional<BeatGrid> track(const OnsetCurves& curves, bool highPrecision);

    // a[0] = 0; a[l] = Σ x[k]·x[k+l] / (n − l) for 1 ≤ l ≤ maxLag, l < n; further lags 0.
    static std::vector<float> autocorrelation(std::span<const float> x, size_t maxLag);
    // Beat-period histogram of the curve in quarter frames, smoothed 1-2-1: its largest bin and the
    // phase (frames) of the first bin holding it.
    static Comb comb(std::span<const float> x, double fps, double bpm);
    // comb() of each tempo, in order, several tempos sharing one sweep over the curve; the same
    // answers as calling comb() one by one.
    static std::vector<Comb> combs(std::span<const float> x, double fps, const std::vector<double>& bpms);
    // The smoothed histogram itself.
    static std::vector<double> foldedHistogram(std::span<const float> x, double fps, double bpm);
    // True when the track looks like double time at `bpm`.
    static bool halfTimeCheck(std::span<const float> x, double fps, double bpm);
    // The phase (frames) moved by half a beat when the off-beat carries the high onsets but the
    // low bands also hit there.
    static double halfBeatCheck(const OnsetCurves& curves, double fps, double bpm, double phase);
    // The first strictly largest of the 17 bins around phase × 4, taken circularly.
    static Peak peak(std::span<const double> s, double phase);
};

}  // namespace sorvane
