#pragma once
// The beat grids the outside DJ software keeps in its share folder: one set of analysis files per
// track below "USBANLZ". The index reads every "ANLZ0000.DAT" once, keeping each grid under the
// track path recorded in the file and under the track's file name; a look-up hands a grid out
// only when its last beat is plausible for the track's duration. Immutable once built, so any
// thread may look up.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvane {

class CratelineGrids {
public:
    struct Run {
        double start = 0;  // seconds of its first beat
        double bpm = 0;
        int number = 1;  // place in the bar of its first beat
        int count = 0;   // beats, 60 / bpm apart
    };

    struct Grid {
        double bpm = 0;
        double firstBeat = 0;
        double firstDownbeat = 0;
        double lastBeat = 0;
        std::optional<std::vector<double>> beats;     // every beat, for a varying tempo
        std::optional<std::vector<int>> beatNumbers;  // 1 ... 4, one per beat

        bool isDynamic() const { return beats.has_value(); }
        Grid shifted(double seconds) const;
        // The beats of the runs one after another; none when a run is unusable (tempo outside
        // 20 ... 999, not finite, empty, or starting before the previous beat) or fewer than 16
        // beats result. The tempo is the one most beats have (the lowest among equals).
        static std::optional<Grid> dynamic(const std::vector<Run>& runs);
        bool operator==(const Grid&) const = default;
    };

    struct Result {
        enum class Kind { grid, variableTempo, none };
        Kind kind = Kind::none;
        std::string path;  // grid only: the track path recorded in the file
        Grid grid;
        bool operator==(const Result&) const = default;
    };

    // The share folder's analysis files below the user's home.
    static std::filesystem::path defaultDirectory();

    CratelineGrids() = default;  // no grids
    // Never fails: a folder that is missing or cannot be listed gives no grids.
    explicit CratelineGrids(const std::filesystem::path& directory);

    // By the recorded path when plausible for the duration, else by the file name.
    std::optional<Grid> grid(const std::filesystem::path& file, double duration) const;
    std::optional<Grid> gridForName(const std::string& fileName, double duration) const;
    // One analysis file's bytes.
    static Result read(std::span<const uint8_t> data);

    int count() const { return count_; }
    int variableTempoCount() const { return variableTempoCount_; }

    // A grid fits a track of `duration` seconds when its last beat lies in [duration / 2, duration + 1].
    static bool plausible(const Grid& grid, double duration);

private:
    std::unordered_map<std::string, std::vector<Grid>> byName_;  // name key
    std::unordered_map<std::string, Grid> byPath_;               // NFC path
    int count_ = 0;
    int variableTempoCount_ = 0;
};

}  // namespace sorvane
