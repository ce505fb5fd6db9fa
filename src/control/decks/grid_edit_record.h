#pragma once
// One deck's record of grid edits on the loaded track: the undo and redo stacks, and the grid the
// track had before its first edit, so that undoing back to it can drop the stored edit and give
// the track its original grid source again. A plain value, main thread only.
#include <optional>
#include <vector>

#include "analysis/grid_editor.h"
#include "analysis/grid_state.h"

namespace sorvane {

struct GridEditRecord {
    GridEditHistory history;
    std::optional<GridState> original;

    // Records the grid before an edit. True when it became the original: the record had none and
    // the track had no stored grid edit (a stored edit means the analysed grid is not the one
    // being edited, so there is no original to come back to).
    bool edited(const GridState& before, bool hadEdit);

    struct Settled {
        bool isOriginal = false;        // the grid is the track's original grid again
        std::optional<GridState> edit;  // the grid edit to store; none: store no grid edit
        bool operator==(const Settled&) const = default;
    };
    // What to keep for a grid the deck now plays.
    Settled settle(const GridState& grid, bool hadEdit, bool sourceKnown) const;

    bool operator==(const GridEditRecord&) const = default;
};

// Which deck's metronome the engine sounds: one deck at a time, the one that last turned its
// metronome on; the other decks keep their levels but are silent.
struct MetronomeFollow {
    static constexpr int maxLevel = 3;
    std::optional<int> following;

    // The level the engine gets for a deck (1-based): its own when it is followed, else 0.
    int engineLevel(int deck, const std::vector<int>& levels) const;
    // A level of 0 or less turns every deck off and follows none; a positive level (at most 3)
    // becomes the deck's, and the deck is followed unless it was already on while a deck was
    // followed. A deck outside the levels is ignored.
    void set(int deck, int level, std::vector<int>& levels);

    bool operator==(const MetronomeFollow&) const = default;
};

}  // namespace sorvane
