#pragma once
// The user's analysis settings: high-precision beat tracking, the tempo range a detected tempo is
// folded into, whether the key is written into the file's tag, and how many tracks are analysed
// at once. One process-wide current value, kept in the "prefs16" user-defaults dictionary.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

class Defaults;

struct AnalysisBPMRange {
    enum Value : int {
        r70to180 = 1,
        r48to95 = 2,
        r58to115 = 3,
        r68to135 = 4,
        r78to155 = 5,
        r88to175 = 6,
        r98to195 = 7,
        r108to215 = 8,
        r118to235 = 9,
        r128to255 = 10,
    };
    struct Bounds {
        double lower = 0;
        double upper = 0;
        bool operator==(const Bounds&) const = default;
    };

    Value value = r70to180;

    constexpr AnalysisBPMRange() = default;
    constexpr AnalysisBPMRange(Value v) : value(v) {}
    static std::optional<AnalysisBPMRange> fromRawValue(int64_t raw);  // 1…10
    int rawValue() const { return int(value); }
    Bounds bounds() const;       // whole beats per minute, lower…upper
    std::string label() const;   // "70 - 180"
    // The tempo brought into the range by doubling, then halving in hundredths of a beat per
    // minute; unchanged when variableTempo, not finite and positive, or already inside.
    double fold(double bpm, bool variableTempo) const;

    static const std::array<AnalysisBPMRange, 10> allCases;
    bool operator==(const AnalysisBPMRange&) const = default;
};

struct AnalysisProcessMode {
    enum Value : int { normal = 0, powerSaving = 1, performance = 2 };

    Value value = normal;

    constexpr AnalysisProcessMode() = default;
    constexpr AnalysisProcessMode(Value v) : value(v) {}
    static std::optional<AnalysisProcessMode> fromRawValue(int64_t raw);  // 0…2
    int rawValue() const { return int(value); }
    int cratelineMode() const;  // the outside software's number: 0, 2, 1
    // Analysis jobs that may run at once on `cpus` active cores: half, a quarter or all, at least one.
    int64_t concurrentTracks(int64_t cpus) const;

    static const std::array<AnalysisProcessMode, 3> allCases;
    bool operator==(const AnalysisProcessMode&) const = default;
};

struct AnalysisOptions {
    bool highPrecision = false;
    AnalysisBPMRange bpmRange = AnalysisBPMRange::r70to180;
    bool writeKeyToTag = false;
    AnalysisProcessMode process = AnalysisProcessMode::normal;

    bool operator==(const AnalysisOptions&) const = default;

    // The process-wide options; a read copies the whole value under a lock.
    static AnalysisOptions current();
    static void setCurrent(const AnalysisOptions& options);

    // Coded form: {"highPrecision", "bpmRange", "writeKeyToTag", "process"}, enumerations as raw values.
    OrderedJson toJson() const;
    static Result<AnalysisOptions, JsonError> fromJson(const OrderedJson& object);
    static Result<AnalysisOptions, JsonError> fromJson(const Json& object);

    // The "prefs16" dictionary: "highPrecision" (bool), "bpmRange" (1…10), "writeKey" (bool),
    // "process" (0…2). A missing key, another type or a raw value out of range keeps the default.
    static constexpr const char* preferencesKey = "prefs16";
    static AnalysisOptions fromPreferences(const Defaults& defaults);
    // Writes the four settings into the dictionary, keeping any other keys it holds.
    void saveToPreferences(Defaults& defaults) const;
    // Reads the preferences and makes them current.
    static AnalysisOptions loadCurrent(const Defaults& defaults);

    // Processor cores the operating system reports online, at least 1.
    static int64_t onlineProcessorCount();
};

}  // namespace sorvane
