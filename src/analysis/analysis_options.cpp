#include "analysis/analysis_options.h"

#include <unistd.h>

#include <cmath>
#include <mutex>

#include "platform/defaults.h"
#include "platform/json.h"

namespace sorvane {

namespace {

struct RangeRow {
    int lower;
    int upper;
};
// Indexed by raw value − 1.
constexpr std::array<RangeRow, 10> kRanges = {{{70, 180}, {48, 95}, {58, 115}, {68, 135}, {78, 155},
                                              {88, 175}, {98, 195}, {108, 215}, {118, 235}, {128, 255}}};

const RangeRow& row(AnalysisBPMRange r) {
    const int raw = r.rawValue();
    return kRanges[size_t(raw >= 1 && raw <= 10 ? raw - 1 : 0)];
}

std::mutex& currentMutex() {
    static std::mutex m;
    return m;
}
AnalysisOptions& currentStorage() {
    static AnalysisOptions options;
    return options;
}

template <class J>
Result<AnalysisOptions, JsonError> decodeOptions(const J& object) {
    if (!object.is_object()) return fail(JsonError::wrongType);
    AnalysisOptions o;
    for (const char* key : {"highPrecision", "bpmRange", "writeKeyToTag", "process"}) {
        if (!object.contains(key)) return fail(JsonError::missingKey);
    }
    const auto& hp = object["highPrecision"];
    const auto& wk = object["writeKeyToTag"];
    const auto& br = object["bpmRange"];
    const auto& pr = object["process"];
    if (!hp.is_boolean() || !wk.is_boolean() || !br.is_number_integer() || !pr.is_number_integer()) {
        return fail(JsonError::wrongType);
    }
    auto range = AnalysisBPMRange::fromRawValue(br.template get<int64_t>());
    auto mode = AnalysisProcessMode::fromRawValue(pr.template get<int64_t>());
    if (!range || !mode) return fail(JsonError::wrongType);
    o.highPrecision = hp.template get<bool>();
    o.writeKeyToTag = wk.template get<bool>();
    o.bpmRange = *range;
    o.process = *mode;
    return o;
}

}  // namespace

// ---- AnalysisBPMRange ----

const std::array<AnalysisBPMRange, 10> AnalysisBPMRange::allCases = {
    r70to180, r48to95, r58to115, r68to135, r78to155, r88to175, r98to195, r108to215, r118to235, r128to255};

std::optional<AnalysisBPMRange> AnalysisBPMRange::fromRawValue(int64_t raw) {
    if (raw < 1 || raw > 10) return std::nullopt;
    return AnalysisBPMRange(Value(int(raw)));
}

AnalysisBPMRange::Bounds AnalysisBPMRange::bounds() const {
    return {double(row(*this).lower), double(row(*this).upper)};
}

std::string AnalysisBPMRange::label() const {
    return std::to_string(row(*this).lower) + " - " + std::to_string(row(*this).upper);
}

double AnalysisBPMRange::fold(double bpm, bool variableTempo) const {
    if (variableTempo || !std::isfinite(bpm) || !(bpm > 0.0)) return bpm;
    // Hundredths of a beat per minute, kept as a whole-valued double: halving a double by two and
    // flooring is exact, so even absurd tempos fold without an integer overflow.
    // A tempo so large that bpm × 100 overflows is halved first; for values this large halving
    // the tempo and halving the hundredths are the same exact step.
    double scaled = bpm;
    while (!std::isfinite(scaled * 100.0)) scaled /= 2.0;
    double c = std::round(scaled * 100.0);
    const double lo = double(row(*this).lower) * 100.0;
    const double hi = double(row(*this).upper) * 100.0;
    if (c >= lo && c <= hi) return bpm;
    // Below 0.005 BPM the tempo rounds to nothing, which no doubling brings into range.
    if (c < 1.0) return bpm;
    while (c < lo) c *= 2.0;
    while (c > hi) c = std::floor(c / 2.0);
    return c / 100.0;
}

// ---- AnalysisProcessMode ----

const std::array<AnalysisProcessMode, 3> AnalysisProcessMode::allCases = {normal, powerSaving, performance};

std::optional<AnalysisProcessMode> AnalysisProcessMode::fromRawValue(int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return AnalysisProcessMode(Value(int(raw)));
}

int AnalysisProcessMode::cratelineMode() const {
    switch (value) {
        case normal: return 0;
        case powerSaving: return 2;
        case performance: return 1;
    }
    return 0;
}

int64_t AnalysisProcessMode::concurrentTracks(int64_t cpus) const {
    switch (value) {
        case powerSaving: return cpus < 4 ? 1 : cpus / 4;
        case performance: return cpus < 2 ? 1 : cpus;
        case normal: break;
    }
    return cpus < 2 ? 1 : cpus / 2;
}

// ---- AnalysisOptions ----

AnalysisOptions AnalysisOptions::current() {
    std::lock_guard<std::mutex> lock(currentMutex());
    return currentStorage();
}

void AnalysisOptions::setCurrent(const AnalysisOptions& options) {
    std::lock_guard<std::mutex> lock(currentMutex());
    currentStorage() = options;
}

OrderedJson AnalysisOptions::toJson() const {
    OrderedJson j = OrderedJson::object();
    j["highPrecision"] = highPrecision;
    j["bpmRange"] = bpmRange.rawValue();
    j["writeKeyToTag"] = writeKeyToTag;
    j["process"] = process.rawValue();
    return j;
}

Result<AnalysisOptions, JsonError> AnalysisOptions::fromJson(const OrderedJson& object) { return decodeOptions(object); }
Result<AnalysisOptions, JsonError> AnalysisOptions::fromJson(const Json& object) { return decodeOptions(object); }

AnalysisOptions AnalysisOptions::fromPreferences(const Defaults& defaults) {
    AnalysisOptions o;
    auto dict = defaults.dictionaryValue(preferencesKey);
    if (!dict) return o;
    if (auto* v = dictionaryEntry<bool>(*dict, "highPrecision")) o.highPrecision = *v;
    if (auto* v = dictionaryEntry<bool>(*dict, "writeKey")) o.writeKeyToTag = *v;
    if (auto* v = dictionaryEntry<int64_t>(*dict, "bpmRange")) {
        if (auto r = AnalysisBPMRange::fromRawValue(*v)) o.bpmRange = *r;
    }
    if (auto* v = dictionaryEntry<int64_t>(*dict, "process")) {
        if (auto m = AnalysisProcessMode::fromRawValue(*v)) o.process = *m;
    }
    return o;
}

void AnalysisOptions::saveToPreferences(Defaults& defaults) const {
    DefaultsDictionary dict = defaults.dictionaryValue(preferencesKey).value_or(DefaultsDictionary{});
    dict["highPrecision"] = DefaultsValue(highPrecision);
    dict["bpmRange"] = DefaultsValue(int64_t(bpmRange.rawValue()));
    dict["writeKey"] = DefaultsValue(writeKeyToTag);
    dict["process"] = DefaultsValue(int64_t(process.rawValue()));
    defaults.set(preferencesKey, DefaultsValue(std::move(dict)));
}

AnalysisOptions AnalysisOptions::loadCurrent(const Defaults& defaults) {
    AnalysisOptions o = fromPreferences(defaults);
    setCurrent(o);
    return o;
}

int64_t AnalysisOptions::onlineProcessorCount() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : int64_t(n);
}

}  // namespace sorvane
