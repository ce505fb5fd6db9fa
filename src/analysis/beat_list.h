#pragma once
// Operations on explicit beat lists for grid editing: expand a grid into a list, extend or
// re-space a list, find the beat an edit starts from, turn a list back into a grid, and fit a tempo
// to tapped beats. All pure functions; the edits themselves are in grid_editor.h.
#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/grid_state.h"

namespace sorvane::GridEdit {

inline constexpr size_t maxBeats = 200'000;
// How far before a position a beat may lie and still count as at the position (seconds).
inline constexpr double onLine = 0.0005;
// Beat intervals that lists turned into grids and re-spacings accept, both ends included.
inline constexpr double minInterval = 60.0 / 999.0;
inline constexpr double maxInterval = 3.0;

// The grid as a list: the stored beats of a dynamic grid (none with fewer than two), or the beats
// of a valid constant grid from its normalized first beat to one past `through` (at least 16).
std::optional<GridBeats> beats(const GridState& grid, double through);

// The list extended beat by beat (at its end intervals) until it reaches `t`; within half an
// interval past either end counts as reached. Lists of fewer than two beats come back unchanged.
GridBeats covering(const GridBeats& list, double t);

// Beats 0…from−1 kept, the rest replaced by beats every `period` seconds from `at`, reaching past
// both `through` and the old end; the count continues from beat `from`'s number.
std::optional<GridBeats> respaced(const GridBeats& list, size_t from, double at, double period, double through);

// A dynamic grid of a list of 16 to 200,000 beats whose intervals all lie within the accepted
// bounds; the tempo is the one the intervals show most often, in hundredths of a BPM.
std::optional<GridState> grid(const GridBeats& list);

// Index of the beat nearest `t` (ties to the earlier); 0 for an empty list.
size_t nearestBeat(const std::vector<double>& times, double t);
// The interval after beat i, or before it for the last beat; 0 for fewer than two beats.
double localGap(const std::vector<double>& times, size_t i);
// The beat a playhead edit starts from: the beat exactly at `line`, else the first at or after
// position − onLine.
std::optional<size_t> firstSliding(const std::vector<double>& times, double position, std::optional<double> line);

struct TapFit {
    double bpm = 0;    // two decimals
    double first = 0;  // first tap, as tapped
    double last = 0;   // last tap, as tapped
    bool operator==(const TapFit&) const = default;
};
// Least-squares tempo of taps in seconds; none for fewer than two taps or a beat interval outside
// (0.06, 3) seconds.
std::optional<TapFit> tapTempo(const std::vector<double>& taps);
// The last steady run of taps: a tap whose interval leaves (0.06, 3) s or differs from the run's
// median interval by more than a quarter starts a new run.
std::vector<double> steadyTaps(const std::vector<double>& taps);

}  // namespace sorvane::GridEdit
