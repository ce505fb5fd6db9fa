#pragma once
// Which parts of a track's analysis are (re)computed: the beat grid with its tempo, the key, the
// phrases. A fresh analysis is restricted to the chosen parts, keeping the earlier results of the
// others; a cached analysis is checked for data the choice asks for and filled from a fresh one.
#include <optional>

#include "analysis/track_analysis.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct AnalysisParts {
    bool bpmGrid = true;
    bool key = true;
    bool phrase = true;

    static constexpr AnalysisParts make(bool bpmGrid, bool key, bool phrase) { return {bpmGrid, key, phrase}; }
    static constexpr AnalysisParts cratelineDefaults() { return {true, false, false}; }

    // The process-wide choice, all parts at start; each read and write takes a lock.
    static AnalysisParts current();
    static void setCurrent(const AnalysisParts& parts);

    // The fresh analysis with the groups that were not chosen taken from the previous one (or
    // absent without one). Fresh phrases survive only when both the grid and the phrases were chosen.
    TrackAnalysis restrict(const TrackAnalysis& fresh, const std::optional<TrackAnalysis>& previous) const;

    // {"bpmGrid", "key", "phrase"}, all required booleans.
    Json toJson() const;
    static Result<AnalysisParts, JsonError> fromJson(const Json& object);
    // The stored setting, or all parts when it is missing or unreadable.
    static AnalysisParts fromSetting(const std::optional<Json>& value);

    bool operator==(const AnalysisParts&) const = default;
};

struct AnalysisMissingData {
    // Whether a cached analysis lacks data the choice asks for (a track never analysed does not count).
    static bool needsAnalysis(const std::optional<TrackAnalysis>& cached, const AnalysisParts& parts, bool vocal);
    // The cached analysis with its gaps filled from the fresh one.
    static TrackAnalysis filled(const std::optional<TrackAnalysis>& cached, const TrackAnalysis& fresh);
};

}  // namespace sorvane
