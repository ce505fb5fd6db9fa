#pragma once
// Decides when a track playing on a deck counts as played: once per load, after the threshold of
// uninterrupted play without pause, scan or memory-cue call.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace sorvane {

struct HistoryRecorder {
    static constexpr double threshold = 60;
    static constexpr bool seekRestarts = false;

    struct DeckState {
        std::optional<std::string> trackID;  // the file path of the watched load
        int64_t loadSerial = 0;
        double played = 0;
        std::optional<double> lastUpdate;  // seconds since 2001
        bool recorded = false;
        bool stopped = false;
        bool wasPlaying = false;
        bool operator==(const DeckState&) const = default;
    };

    double seconds = threshold;
    std::map<int64_t, DeckState> decks;

    HistoryRecorder() = default;
    // The threshold is `playedTime` when it is 1 to 60, else 60.
    explicit HistoryRecorder(std::optional<int64_t> playedTime);

    static bool restarts(bool seekChanged, bool scanChanged) {
        (void)seekChanged;
        return scanChanged;
    }

    // The track identifier when this tick makes the load count as played.
    std::optional<std::string> update(int64_t deck, const std::optional<std::string>& trackID, int64_t loadSerial,
                                      bool playing, bool restarted, bool memoryCalled, double now);
};

}  // namespace sorvane
