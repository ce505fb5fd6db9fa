#pragma once
// The outside software's beat grids in its own form: a constant tempo from a first beat, or a
// list of beat times with their places in the bar.
#include <cstdint>
#include <optional>
#include <vector>

namespace sorvane {

struct CratelineGrids {
    struct Grid {
        double bpm = 0;
        double firstBeat = 0;
        double firstDownbeat = 0;
        double lastBeat = 0;
        std::optional<std::vector<double>> beats;         // present only on a dynamic grid
        std::optional<std::vector<int64_t>> beatNumbers;  // 1 to 4, one per beat

        bool isDynamic() const { return beats.has_value(); }
        Grid shifted(double seconds) const;
        bool operator==(const Grid&) const = default;

        // A run of beats at one tempo: its first beat, the tempo, the first beat's place in the
        // bar and the number of beats.
        struct Run {
            double start = 0;
            double bpm = 0;
            int64_t number = 1;
            int64_t count = 0;
        };
        // The beats of consecutive runs as one grid; none when a run is unusable, runs do not
        // follow each other, or fewer than 16 beats result. The grid's tempo is the one that
        // holds the most beats (the lowest of equals).
        static std::optional<Grid> dynamic(const std::vector<Run>& runs);
    };
};

}  // namespace sorvane
