#pragma once
// Follows one series of tapped beats (times in milliseconds on any steady clock) and tells after
// each tap whether it started a series, joined the running average, or broke the series.
#include <cstdint>
#include <optional>

namespace sorvane {

struct TapCount {
    int64_t count = 0;               // taps in the current series
    double average = 0;              // mean interval in ms; 0 until the second tap
    double last = 0;                 // time of the last tap taken, ms
    std::optional<double> deadline;  // the next tap must come by then; absent when no series runs

    static constexpr double minInterval = 120;   // 500 BPM
    static constexpr double maxInterval = 1500;  // 40 BPM

    struct Result {
        enum class Kind { taken, first, reset };
        Kind kind = Kind::first;
        std::optional<double> bpm;  // taken: the tempo so far, when the average is within bounds
        static Result taken(std::optional<double> bpm) { return {Kind::taken, bpm}; }
        static Result first() { return {Kind::first, std::nullopt}; }
        static Result reset() { return {Kind::reset, std::nullopt}; }
        bool operator==(const Result&) const = default;
    };

    Result tap(double at);
    void reset();
    std::optional<double> bpm() const;
    // The tempo cut (not rounded) to two decimals.
    static double gridBPM(double bpm);

    bool operator==(const TapCount&) const = default;

private:
    void start(double at);
};

}  // namespace sorvane
