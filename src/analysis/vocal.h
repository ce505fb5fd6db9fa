#pragma once
// Vocal data of a track: regions with a voice (start and end seconds), and vocal levels, one level
// 0 (no voice) to 4 (clear voice) per step of 512 samples at 11025 Hz from a start time.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct VocalRegion {
    double start = 0;  // seconds
    double end = 0;    // seconds

    // {"start": number, "end": number}, both required.
    Json toJson() const;
    OrderedJson toOrderedJson() const;
    static Result<VocalRegion, JsonError> fromJson(const Json& object);
    static Json listToJson(const std::vector<VocalRegion>& regions);
    static OrderedJson listToOrderedJson(const std::vector<VocalRegion>& regions);
    static Result<std::vector<VocalRegion>, JsonError> listFromJson(const Json& array);

    bool operator==(const VocalRegion&) const = default;
};

struct VocalLevels {
    static constexpr double frameSeconds = 0.046439909297052155;  // 512 samples at 11025 Hz

    std::vector<uint8_t> levels;  // 0…4 per step
    double start = 0;             // seconds of the first step

    VocalLevels() = default;
    // Levels above 4 are stored as 4; a start that is not finite becomes 0.
    VocalLevels(std::vector<uint8_t> levels, double start = 0);

    double duration() const { return double(levels.size()) * frameSeconds; }

    // Level of the step holding a time; 0 before the start, at or after the end, or for NaN.
    uint8_t level(double seconds) const;
    struct Run {
        double start = 0;
        double end = 0;
        uint8_t level = 0;
        bool operator==(const Run&) const = default;
    };
    // Runs of equal levels over the steps that cover [a, b], in time order.
    std::vector<Run> runs(double a, double b) const;
    // One region per maximal run of steps at or above `minimum`.
    std::vector<VocalRegion> regions(uint8_t minimum) const;
    // Share of steps at level 2 or more; 0 when empty.
    double vocalShare() const;

    // Display tables of the vocal strips: black cover opacity per level, and the strip's five
    // colour rows (red, green, blue) from top to bottom.
    static constexpr std::array<double, 5> maskOpacity = {1.0, 0.75, 0.5, 0.25, 0.0};
    static constexpr std::array<std::array<int, 3>, 5> stripRows = {
        {{50, 180, 200}, {35, 165, 205}, {25, 150, 215}, {10, 135, 220}, {0, 125, 225}}};

    // Stored form: one digit per step ("0"…"4"); the start is not stored. Reading maps every
    // other character to 0 and sets the start to 0.
    std::string toText() const;
    static VocalLevels fromText(std::string_view text);
    Json toJson() const;
    OrderedJson toOrderedJson() const;
    // The JSON value must be a string.
    static Result<VocalLevels, JsonError> fromJson(const Json& value);

    bool operator==(const VocalLevels&) const = default;
};

}  // namespace sorvane
