#include "analysis/track_analysis.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "analysis/auto_gain.h"
#include "analysis/json_read.h"

namespace sorvane {

std::optional<GridState> TrackAnalysis::grid() const {
    if (!bpm || !firstBeat) return std::nullopt;
    return GridState(*bpm, *firstBeat, firstDownbeat.value_or(*firstBeat));
}

std::optional<double> TrackAnalysis::beatPeriod() const {
    if (!bpm) return std::nullopt;
    return 60 / *bpm;
}

std::optional<double> TrackAnalysis::beatTime(int64_t n) const {
    if (!bpm || !firstBeat) return std::nullopt;
    return *firstBeat + double(n) * 60 / *bpm;
}

std::optional<double> TrackAnalysis::nearestBeat(double t) const {
    if (!bpm || !firstBeat) return std::nullopt;
    const double p = 60 / *bpm;
    return *firstBeat + p * std::round((t - *firstBeat) / p);
}

bool TrackAnalysis::isDownbeat(double t, double tolerance) const {
    if (!bpm || !firstDownbeat) return false;
    const double bar = 4 * 60 / *bpm;
    const double a = (t - *firstDownbeat) / bar;
    return bar * std::fabs(a - std::round(a)) <= tolerance;
}

double TrackAnalysis::autoGainDB() const {
    if (lufs && samplePeak) return AutoGain::gain(*lufs, *samplePeak);
    return AutoGain::gainForLoudness(loudness);
}

TrackAnalysis TrackAnalysis::make(double duration, std::optional<double> bpm, std::optional<double> firstBeat,
                                  std::optional<double> firstDownbeat, std::optional<MusicalKey> key,
                                  double loudness) {
    TrackAnalysis a;
    a.version = currentVersion;
    a.duration = duration;
    a.bpm = bpm;
    a.bpmConfidence = bpm ? 1 : 0;
    a.firstBeat = firstBeat;
    a.firstDownbeat = firstDownbeat;
    a.downbeatConfidence = 0;
    a.key = key;
    a.keyConfidence = key ? 1 : 0;
    a.loudness = loudness;
    return a;
}

namespace {

// A 32-bit level written as its own shortest decimal ("-23.5", not "-23.500000953674316").
double shortestOfFloat(float v) {
    if (!std::isfinite(v)) return double(v);  // refused by the writer
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (ec != std::errc()) return double(v);
    double out = double(v);
    std::from_chars(buffer, end, out);
    return out;
}

template <class J>
J analysisToJson(const TrackAnalysis& a) {
    J j = J::object();
    j["version"] = a.version;
    j["duration"] = a.duration;
    putOptional(j, "bpm", a.bpm);
    j["bpmConfidence"] = a.bpmConfidence;
    putOptional(j, "firstBeat", a.firstBeat);
    putOptional(j, "firstDownbeat", a.firstDownbeat);
    j["downbeatConfidence"] = a.downbeatConfidence;
    if (a.key) {
        if constexpr (std::is_same_v<J, OrderedJson>)
            j["key"] = a.key->toOrderedJson();
        else
            j["key"] = a.key->toJson();
    }
    j["keyConfidence"] = a.keyConfidence;
    j["loudness"] = a.loudness;
    putOptional(j, "lufs", a.lufs);
    putOptional(j, "samplePeak", a.samplePeak);
    J energy = J::array();
    energy.template get_ref<typename J::array_t&>().reserve(a.energy.size());
    for (float e : a.energy) energy.push_back(shortestOfFloat(e));
    j["energy"] = std::move(energy);
    if constexpr (std::is_same_v<J, OrderedJson>) {
        if (a.waveform) j["waveform"] = a.waveform->toOrderedJson();
        if (a.phrases) j["phrases"] = Phrase::listToOrderedJson(*a.phrases);
        if (a.phraseGrid) j["phraseGrid"] = a.phraseGrid->toOrderedJson();
        if (a.vocal) j["vocal"] = VocalRegion::listToOrderedJson(*a.vocal);
        if (a.vocalLevels) j["vocalLevels"] = a.vocalLevels->toOrderedJson();
    } else {
        if (a.waveform) j["waveform"] = a.waveform->toJson();
        if (a.phrases) j["phrases"] = Phrase::listToJson(*a.phrases);
        if (a.phraseGrid) j["phraseGrid"] = a.phraseGrid->toJson();
        if (a.vocal) j["vocal"] = VocalRegion::listToJson(*a.vocal);
        if (a.vocalLevels) j["vocalLevels"] = a.vocalLevels->toJson();
    }
    return j;
}

}  // namespace

OrderedJson TrackAnalysis::toOrderedJson() const { return analysisToJson<OrderedJson>(*this); }
Json TrackAnalysis::toJson() const { return analysisToJson<Json>(*this); }

Result<TrackAnalysis, JsonError> TrackAnalysis::fromJson(const Json& o) {
    using namespace jsonread;
    if (!o.is_object()) return fail(JsonError::wrongType);
    TrackAnalysis a;
    if (auto e = requireInt(o, "version", a.version)) return fail(*e);
    if (auto e = requireDouble(o, "duration", a.duration)) return fail(*e);
    if (auto e = optionalDouble(o, "bpm", a.bpm)) return fail(*e);
    if (auto e = requireDouble(o, "bpmConfidence", a.bpmConfidence)) return fail(*e);
    if (auto e = optionalDouble(o, "firstBeat", a.firstBeat)) return fail(*e);
    if (auto e = optionalDouble(o, "firstDownbeat", a.firstDownbeat)) return fail(*e);
    if (auto e = requireDouble(o, "downbeatConfidence", a.downbeatConfidence)) return fail(*e);
    if (auto e = optionalMember(o, "key", a.key, [](const Json& v) { return MusicalKey::fromJson(v); }))
        return fail(*e);
    if (auto e = requireDouble(o, "keyConfidence", a.keyConfidence)) return fail(*e);
    if (auto e = requireDouble(o, "loudness", a.loudness)) return fail(*e);
    if (auto e = optionalDouble(o, "lufs", a.lufs)) return fail(*e);
    if (auto e = optionalDouble(o, "samplePeak", a.samplePeak)) return fail(*e);
    std::vector<double> energy;
    if (auto e = requireDoubleArray(o, "energy", energy)) return fail(*e);
    a.energy.reserve(energy.size());
    for (double v : energy) {
        // A level no 32-bit float can hold is a damaged entry, not an infinite level.
        if (std::fabs(v) > double(std::numeric_limits<float>::max())) return fail(JsonError::wrongType);
        a.energy.push_back(float(v));
    }
    if (auto e = optionalMember(o, "waveform", a.waveform, [](const Json& v) { return Waveform::fromJson(v); }))
        return fail(*e);
    if (auto e = optionalMember(o, "phrases", a.phrases, [](const Json& v) { return Phrase::listFromJson(v); }))
        return fail(*e);
    if (auto e = optionalMember(o, "phraseGrid", a.phraseGrid, [](const Json& v) { return GridState::fromJson(v); }))
        return fail(*e);
    if (auto e = optionalMember(o, "vocal", a.vocal, [](const Json& v) { return VocalRegion::listFromJson(v); }))
        return fail(*e);
    if (auto e = optionalMember(o, "vocalLevels", a.vocalLevels, [](const Json& v) { return VocalLevels::fromJson(v); }))
        return fail(*e);
    return a;
}

}  // namespace sorvane
