#include "analysis/analysis_parts.h"

#include <mutex>

#include "analysis/analysis_merge.h"
#include "platform/json.h"

namespace sorvane {

namespace {

std::mutex& partsLock() {
    static std::mutex m;
    return m;
}
AnalysisParts& partsSlot() {
    static AnalysisParts parts;
    return parts;
}

bool emptyPhrases(const TrackAnalysis& a) { return !a.phrases || a.phrases->empty(); }
bool emptyLevels(const TrackAnalysis& a) { return !a.vocalLevels || a.vocalLevels->levels.empty(); }

}  // namespace

AnalysisParts AnalysisParts::current() {
    std::lock_guard lock(partsLock());
    return partsSlot();
}

void AnalysisParts::setCurrent(const AnalysisParts& parts) {
    std::lock_guard lock(partsLock());
    partsSlot() = parts;
}

TrackAnalysis AnalysisParts::restrict(const TrackAnalysis& fresh, const std::optional<TrackAnalysis>& previous) const {
    TrackAnalysis out = fresh;
    if (!bpmGrid) {
        out.bpm = previous ? previous->bpm : std::nullopt;
        out.bpmConfidence = previous ? previous->bpmConfidence : 0;
        out.firstBeat = previous ? previous->firstBeat : std::nullopt;
        out.firstDownbeat = previous ? previous->firstDownbeat : std::nullopt;
        out.downbeatConfidence = previous ? previous->downbeatConfidence : 0;
    }
    if (!key) {
        out.key = previous ? previous->key : std::nullopt;
        out.keyConfidence = previous ? previous->keyConfidence : 0;
    }
    if (!bpmGrid || !phrase) {
        out.phrases = previous ? previous->phrases : std::nullopt;
        out.phraseGrid = previous ? previous->phraseGrid : std::nullopt;
    }
    return out;
}

Json AnalysisParts::toJson() const {
    Json j = Json::object();
    j["bpmGrid"] = bpmGrid;
    j["key"] = key;
    j["phrase"] = phrase;
    return j;
}

Result<AnalysisParts, JsonError> AnalysisParts::fromJson(const Json& object) {
    if (!object.is_object()) return fail(JsonError::wrongType);
    AnalysisParts parts;
    for (auto [name, field] : {std::pair{"bpmGrid", &parts.bpmGrid}, std::pair{"key", &parts.key},
                               std::pair{"phrase", &parts.phrase}}) {
        auto it = object.find(name);
        if (it == object.end()) return fail(JsonError::missingKey);
        if (!it->is_boolean()) return fail(JsonError::wrongType);
        *field = it->get<bool>();
    }
    return parts;
}

AnalysisParts AnalysisParts::fromSetting(const std::optional<Json>& value) {
    if (!value) return {};
    auto parts = fromJson(*value);
    return parts ? *parts : AnalysisParts{};
}

bool AnalysisMissingData::needsAnalysis(const std::optional<TrackAnalysis>& cached, const AnalysisParts& parts,
                                        bool vocal) {
    if (!cached) return false;
    if (cached->version < 5) return true;
    if (parts.bpmGrid && !cached->bpm) return true;
    if (parts.key && !cached->key) return true;
    if (parts.phrase && parts.bpmGrid && cached->bpm && emptyPhrases(*cached)) return true;
    if (vocal && emptyLevels(*cached)) return true;
    return false;
}

TrackAnalysis AnalysisMissingData::filled(const std::optional<TrackAnalysis>& cached, const TrackAnalysis& fresh) {
    if (!cached) return fresh;
    if (cached->version <= 4) return AnalysisMerge::merged(fresh, cached);
    TrackAnalysis out = *cached;
    if (!out.bpm && fresh.bpm) {
        out.bpm = fresh.bpm;
        out.bpmConfidence = fresh.bpmConfidence;
        out.firstBeat = fresh.firstBeat;
        out.firstDownbeat = fresh.firstDownbeat;
        out.downbeatConfidence = fresh.downbeatConfidence;
        out.phrases = fresh.phrases;
        out.phraseGrid = fresh.phraseGrid;
    }
    if (!out.key && fresh.key) {
        out.key = fresh.key;
        out.keyConfidence = fresh.keyConfidence;
    }
    if (emptyPhrases(out) && !emptyPhrases(fresh)) {
        if (out.bpm && out.firstBeat) {
            // Phrases count bars on a grid: take them only with the grid the result now has.
            if (fresh.phraseGrid && *fresh.phraseGrid == *out.grid()) {
                out.phrases = fresh.phrases;
                out.phraseGrid = fresh.phraseGrid;
            }
        } else if (!fresh.phraseGrid) {
            out.phrases = fresh.phrases;
            out.phraseGrid = std::nullopt;
        }
    }
    if (emptyLevels(out) && !emptyLevels(fresh)) out.vocalLevels = fresh.vocalLevels;
    return out;
}

}  // namespace sorvane
