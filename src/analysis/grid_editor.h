#pragma once
// Beat-grid edits (move, tempo, taps, downbeat, double/halve, line up with the playhead) for the
// whole track or from the playhead on, and the undo/redo history of a track's grid edits.
// Pure functions and plain values; the caller owns the deck, its lock and the notices.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/beat_list.h"
#include "analysis/grid_state.h"

namespace sorvane {

struct GridEditOperation {
    // `doubleTempo` stands for the double-the-tempo edit (double is a C++ keyword).
    enum class Kind { shift, setBPM, adjustPeriod, taps, setDownbeat, doubleTempo, halve, resetHere, beatHereDownbeat };
    Kind kind = Kind::shift;
    double value = 0;          // shift: seconds; setBPM: tempo; adjustPeriod: seconds added to the period
    std::vector<double> taps;  // taps: beat times on the track's time line

    static GridEditOperation shift(double seconds) { return {Kind::shift, seconds, {}}; }
    static GridEditOperation setBPM(double bpm) { return {Kind::setBPM, bpm, {}}; }
    static GridEditOperation adjustPeriod(double seconds) { return {Kind::adjustPeriod, seconds, {}}; }
    static GridEditOperation tapped(std::vector<double> times) { return {Kind::taps, 0, std::move(times)}; }
    static GridEditOperation of(Kind k) { return {k, 0, {}}; }

    bool setsTempo() const { return kind == Kind::setBPM || kind == Kind::adjustPeriod || kind == Kind::taps; }
    // Equal when the cases and their payloads are.
    bool operator==(const GridEditOperation& other) const;
};

enum class GridEditRange { wholeTrack, fromPlayhead };
const char* toString(GridEditRange range);  // "wholeTrack", "fromPlayhead"
std::optional<GridEditRange> parseGridEditRange(std::string_view text);

struct GridEditResult {
    GridState grid;
    GridEditRange range = GridEditRange::wholeTrack;
    // Playhead edits: the time of the beat the edit started from, after the edit. The caller passes
    // it back as the next edit's line so repeated edits keep to that beat.
    std::optional<double> line;
    bool operator==(const GridEditResult&) const = default;
};

namespace GridEdit {

// Tempos an edit may request, both ends included.
inline constexpr double editBPMMin = 40;
inline constexpr double editBPMMax = 499;

// The edited grid, or none when the edit cannot be carried out (the caller keeps its grid).
std::optional<GridEditResult> edit(const GridEditOperation& op, const GridState& grid, double position,
                                   double duration, GridEditRange range, std::optional<double> line);
std::optional<GridState> apply(const GridEditOperation& op, const GridState& grid, double position,
                               double duration, GridEditRange range);
// The range the edit will use: fromPlayhead for resetHere, otherwise the given one.
GridEditRange range(const GridEditOperation& op, const GridState& grid, GridEditRange requested);
std::optional<double> requestedBPM(const GridEditOperation& op, const GridState& grid, double position);
// True when a requested tempo lies outside 40…499 BPM or is not finite.
bool bpmOutOfRange(const GridEditOperation& op, const GridState& grid, double position);
// Start of the bar a time belongs to; less than half a beat before a bar start counts as the next bar.
double barStart(const GridState& grid, double t);

// Whole-track edits of a constant grid, each ending normalized.
GridState shift(const GridState& g, double seconds);
GridState setDownbeat(const GridState& g, double at);
GridState setBPM(const GridState& g, double bpm, double anchor);
GridState adjustPeriod(const GridState& g, double seconds, double anchor);
GridState doubleTempo(const GridState& g);
GridState halve(const GridState& g);
GridState resetFromHere(const GridState& g, double position);
GridState beatHereDownbeat(const GridState& g, double position);
std::optional<GridState> fromTaps(const GridState& g, const std::vector<double>& taps);

}  // namespace GridEdit

// Undo and redo stacks of one deck's grid edits; the undo stack keeps at most `limit` grids.
struct GridEditHistory {
    static constexpr size_t limit = 200;
    std::vector<GridState> undoStack;  // oldest first
    std::vector<GridState> redoStack;  // most recently undone last

    bool canUndo() const { return !undoStack.empty(); }
    bool canRedo() const { return !redoStack.empty(); }
    // The grid before an edit; clears the redo stack.
    void record(const GridState& before);
    std::optional<GridState> undo(const GridState& current);
    std::optional<GridState> redo(const GridState& current);
    bool operator==(const GridEditHistory&) const = default;
};

}  // namespace sorvane
