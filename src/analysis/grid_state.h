#pragma once
// The beat grid of one track: a tempo, a first beat and a first downbeat (the constant form),
// optionally with an explicit list of beat times and their numbers in the bar (the dynamic form).
// Every bar has four beats; bar 0 starts at the first downbeat.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct GridState {
    double bpm = 0;
    double firstBeat = 0;
    double firstDownbeat = 0;
    std::optional<std::vector<double>> beats;         // present only on a dynamic grid
    std::optional<std::vector<int64_t>> beatNumbers;  // 1…4 per stored beat, by index

    // The margin before time 0 within which normalized() places the first beat and downbeat.
    static constexpr double earliest = 0.05;

    GridState() = default;
    // A beat list of fewer than two entries drops both lists (a constant grid).
    GridState(double bpm, double firstBeat, double firstDownbeat,
              std::optional<std::vector<double>> beats = std::nullopt,
              std::optional<std::vector<int64_t>> beatNumbers = std::nullopt);

    bool isDynamic() const { return beats.has_value(); }
    double period() const { return 60.0 / bpm; }
    // 20 ≤ bpm ≤ 999 and both times finite; the lists are not examined.
    bool isValid() const;

    // Position questions. On a dynamic grid these use the stored beats alone (interpolating between
    // them and extrapolating with the first and last interval outside them).
    double time(double beatsFromDownbeat) const;
    double beatsFromDownbeatAt(double seconds) const;
    int64_t beatsFromDownbeatOfBar(int64_t bar) const;
    double barStart(int64_t bar) const;
    int64_t barAt(double seconds) const;

    // Constant-form index helpers: beat index 0 is firstBeat; a stored list is ignored.
    int64_t nearestBeatIndex(double seconds) const;
    double beatTime(int64_t index) const;
    bool isBarStart(int64_t index) const;
    struct BeatMark {
        double time = 0;
        bool bar = false;  // the beat starts a bar
        bool operator==(const BeatMark&) const = default;
    };
    // Beats of the constant grid within [lo, hi], at most 100,000; empty for an invalid grid.
    std::vector<BeatMark> beatsIn(double lo, double hi) const;

    // The same constant grid with its first beat and downbeat moved to the earliest at or after
    // −0.05 s; a valid dynamic grid becomes constant. An invalid grid comes back unchanged.
    GridState normalized() const;

    // Numbers are compared numerically (NaN makes grids unequal), lists element by element.
    bool operator==(const GridState&) const = default;

    // {"bpm", "firstBeat", "firstDownbeat", "beats"?, "beatNumbers"?}. Reading needs the three
    // numbers, takes the lists when present and keeps them exactly as read.
    Json toJson() const;
    OrderedJson toOrderedJson() const;
    static Result<GridState, JsonError> fromJson(const Json& object);

    // Helpers of the dynamic queries (also used by grid editing).
    int64_t downbeatIndex() const;
    // The number (1…4) of every stored beat, counting on over entries outside 1…4.
    std::vector<int64_t> storedBeatNumbers() const;

private:
    class NumberWalk;
    // The dynamic queries need two stored beats; a grid read from a file may hold fewer.
    bool hasSegments() const { return beats && beats->size() >= 2; }
    bool numbersUsable() const { return beats && beatNumbers && beatNumbers->size() == beats->size(); }
};

// An explicit beat list, the form grid editing works on.
struct GridBeats {
    std::vector<double> times;     // ascending seconds
    std::vector<int64_t> numbers;  // 1…4 per beat, by index
    bool operator==(const GridBeats&) const = default;
};

}  // namespace sorvane
