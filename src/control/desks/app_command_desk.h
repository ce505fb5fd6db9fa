#pragma once
// Taking back the latest change of a deck's track. The record does not hook into loading: the
// application shows it every deck at each refresh tick, and a change of a deck's track becomes
// the one step that can be undone. Loads from lists whose loads must not be undone (the
// file-system folder and the related tracks) are marked beforehand with `eliminate`; their
// arrival clears the history instead. A plain value, used on the main thread only.
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "library/browse/browser_source.h"

namespace sorvane {

struct TrackLoadUndo {
    static constexpr int depth = 1;
    static constexpr int dropDecks = 4;  // eliminate marks decks 1 to this

    struct Entry {
        int deck = 0;
        std::optional<std::filesystem::path> url;  // what the deck held before; none when empty
        double position = 0;                       // seconds, at the last observation before the change
        bool operator==(const Entry&) const = default;
    };
    struct Sample {
        std::optional<std::filesystem::path> url;
        double position = 0;  // seconds
        bool playing = false;
        double time = 0;  // uptime seconds of the observation
        bool operator==(const Sample&) const = default;
    };
    // What undo asks the application to do: put `url` back on `deck` (unload when none), seek to
    // `position`, and play when `playing`.
    struct Restore {
        int deck = 0;
        std::optional<std::filesystem::path> url;
        double position = 0;
        bool playing = false;
        bool operator==(const Restore&) const = default;
    };

    std::vector<Entry> entries;           // at most `depth`
    std::optional<int> lastLoadedDeck;    // where a track most recently arrived (unloads do not count)
    std::map<int, Sample> samples;        // the latest observation of each deck (1-based)
    std::map<int, std::filesystem::path> drops;  // per deck, an arrival that clears the history

    bool operator==(const TrackLoadUndo&) const = default;

    // Whether loads from this browser list are marked so that they cannot be undone.
    static bool dropsUndo(const BrowserSource& source);
    // Marks the coming arrival of `url` on `deck` (1 to 4; others are ignored) as not undoable.
    void eliminate(int deck, const std::filesystem::path& url);
    // One deck's state at a refresh tick; a position that is not finite counts as 0.
    void observe(int deck, const std::optional<std::filesystem::path>& url, double position, bool playing,
                 double time);
    // The latest change taken back, or none. Leaves the record as it is: the restore is itself a
    // change the next observation records, so a second undo swaps back.
    std::optional<Restore> undo(double now) const;
};

}  // namespace sorvane
