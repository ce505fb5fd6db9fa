#pragma once
// The stored result of analysing one track: tempo and grid, first downbeat, key, levels, loudness,
// waveform, phrases and vocal data. Times are seconds from the start of the decoded track, levels
// dB relative to full scale.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/grid_state.h"
#include "analysis/musical_key.h"
#include "analysis/phrase.h"
#include "analysis/vocal.h"
#include "analysis/waveform.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct TrackAnalysis {
    static constexpr int64_t currentVersion = 5;

    int64_t version = currentVersion;
    double duration = 0;
    std::optional<double> bpm;  // rounded to 0.01; none without a beat grid
    double bpmConfidence = 0;
    std::optional<double> firstBeat;
    std::optional<double> firstDownbeat;  // one of the first four beats of the grid
    double downbeatConfidence = 0;
    std::optional<MusicalKey> key;
    double keyConfidence = 0;
    double loudness = -120;  // gated mean level of the analysis mix, dB
    std::optional<double> lufs;
    std::optional<double> samplePeak;
    std::vector<float> energy;  // dB per whole second, never below −120
    std::optional<Waveform> waveform;
    std::optional<std::vector<Phrase>> phrases;
    std::optional<GridState> phraseGrid;  // the constant grid the phrases belong to
    std::optional<std::vector<VocalRegion>> vocal;
    std::optional<VocalLevels> vocalLevels;

    // The constant grid of bpm, firstBeat and firstDownbeat (firstBeat when that is absent).
    std::optional<GridState> grid() const;
    std::optional<double> beatPeriod() const;
    std::optional<double> beatTime(int64_t n) const;
    // The grid beat nearest a time (halves away from zero).
    std::optional<double> nearestBeat(double t) const;
    // Whether t lies within `tolerance` seconds of a bar line counted from the first downbeat.
    bool isDownbeat(double t, double tolerance) const;
    // The automatic gain: from the integrated loudness and sample peak when both were measured,
    // otherwise from the gated level.
    double autoGainDB() const;

    // An analysis from known values (another program's data, tests).
    static TrackAnalysis make(double duration, std::optional<double> bpm, std::optional<double> firstBeat,
                              std::optional<double> firstDownbeat, std::optional<MusicalKey> key, double loudness);

    // JSON in declaration order, optional fields left out when absent. Reading needs "version",
    // "duration", "bpmConfidence", "downbeatConfidence", "keyConfidence", "loudness" and "energy";
    // it accepts any version (the readers gate it) and ignores unknown keys.
    OrderedJson toOrderedJson() const;
    Json toJson() const;
    static Result<TrackAnalysis, JsonError> fromJson(const Json& object);

    bool operator==(const TrackAnalysis&) const = default;
};

// A cancellation token shared between an analysis and whoever may end it. Any thread may stop it;
// it is never reset.
class AnalysisStop {
public:
    void stop() { flag_.store(true, std::memory_order_relaxed); }
    bool isStopped() const { return flag_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> flag_{false};
};

}  // namespace sorvane
