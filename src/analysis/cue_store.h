#pragma once
// A track's cue points (hot cues, memory cues with loop ends, memory cue colours and comments),
// kept as one pretty-printed JSON file per audio file named by a hash of its path alone, and the
// two fixed cue colour tables.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/store_error.h"
#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct CueColor {
    int red = 0;
    int green = 0;
    int blue = 0;

    // Eight base colours, then the same at 70 percent (memory cue choosers, sampler slots).
    static const std::array<CueColor, 16>& palette();
    // The hot-cue colour picker's choices, laid out in `hotCuePickerColumns` columns.
    static const std::array<CueColor, 16>& hotCuePicker();
    static constexpr int hotCuePickerColumns = 4;

    bool operator==(const CueColor&) const = default;
};

struct CueStore {
    struct HotCue {
        int slot = 0;  // from 0
        double seconds = 0;
        std::optional<int> red;
        std::optional<int> green;
        std::optional<int> blue;
        std::optional<double> end;  // present: the hot cue is a loop
        std::optional<std::string> comment;
        bool operator==(const HotCue&) const = default;
    };

    // Colour and comment of the memory cue at a position.
    struct MemoryMark {
        double seconds = 0;
        std::optional<int> red;
        std::optional<int> green;
        std::optional<int> blue;
        std::optional<std::string> comment;
        // A colour only when all three components are present.
        std::optional<CueColor> color() const;
        bool operator==(const MemoryMark&) const = default;
    };

    struct TrackCues {
        std::vector<HotCue> hotCues;
        std::vector<double> memoryCues;
        std::optional<std::vector<double>> memoryLoopEnds;  // parallel to memoryCues, may be shorter
        std::optional<std::vector<MemoryMark>> memoryMarks;
        double savedAt = 0;  // seconds since 2001-01-01 UTC, set by the caller

        // The loop end of memory cue i, when it lies after the cue.
        std::optional<double> memoryLoopEnd(size_t i) const;
        // Hot cues added from the memory cues in the free slots below `slots`, sorted by slot.
        TrackCues convertingMemoryCuesToHotCues(int slots) const;
        // Hot cues ordered by position and renumbered 0, 1, 2, …
        TrackCues sortingHotCuesByTime() const;
        // Same cue positions (to the millisecond), slots and loop ends, ignoring colours, comments,
        // marks and savedAt.
        bool samePositions(const TrackCues& other) const;

        Json toJson() const;
        static Result<TrackCues, JsonError> fromJson(const Json& object);

        bool operator==(const TrackCues&) const = default;
    };

    std::filesystem::path directory;

    // SORVANE_CUE_STORE, else "Sorvane/Cues" in the application support folder.
    static std::filesystem::path defaultDirectory();

    explicit CueStore(std::filesystem::path directory_) : directory(std::move(directory_)) {}

    std::filesystem::path file(const std::filesystem::path& audioFile) const;
    // The stored cues, or none when there are none or the file cannot be read.
    std::optional<TrackCues> load(const std::filesystem::path& audioFile) const;
    // Writes atomically; savedAt is stored as given.
    Status<StoreError> save(const TrackCues& cues, const std::filesystem::path& audioFile) const;
};

}  // namespace sorvane

template <>
struct std::hash<sorvane::CueColor> {
    size_t operator()(const sorvane::CueColor& c) const noexcept {
        size_t h = std::hash<int>()(c.red);
        h = h * 31 + std::hash<int>()(c.green);
        return h * 31 + std::hash<int>()(c.blue);
    }
};
