#pragma once
// The deck-loading rules: whether a deck may take a new track or be emptied while the load lock
// protects a playing deck, and when a load press makes instant doubles instead.
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "audio/deck/deck_snapshot.h"

namespace sorvane {

struct DeckLoading {
    struct Settings {
        bool loadLock = false;
        bool autoInstantDoubles = false;
        double doubleClick = 0.3;  // seconds: the double-press window of a load button
        std::set<int> shownDecks{1, 2};
    };
    enum class UnloadKind { unload, refused, ignored };
    struct UnloadDecision {
        UnloadKind kind = UnloadKind::ignored;
        int deck = 0;
        bool operator==(const UnloadDecision&) const = default;
    };
    enum class LoadKind { load, instantDoubles, refused, ignored };
    struct Decision {
        LoadKind kind = LoadKind::ignored;
        int deck = 0;  // the deck loaded, doubled onto or refused
        int from = 0;  // instant doubles: the source deck
        bool operator==(const Decision&) const = default;
    };
    // The snapshot of a deck 1...deckCount.
    using SnapshotFn = std::function<DeckSnapshot(int deck)>;
    using DeckTest = std::function<bool(int deck)>;

    // A load button press at `at` seconds: a second press on the deck less than the double-click
    // window after the first makes the deck a double of its shown partner; otherwise a single
    // press (`plainLoad`), recorded for the next one.
    Decision loadPressed(int deck, double at, int deckCount, const SnapshotFn& snapshot, const Settings& settings,
                         const DeckTest& hasTrack, const DeckTest& holdsSelected);
    // A single press: a load of the selection, or, with automatic instant doubles, a double of the
    // first other deck that holds the selected track.
    static Decision plainLoad(int deck, int deckCount, const SnapshotFn& snapshot, const Settings& settings,
                              const DeckTest& holdsSelected);
    // Instant doubles onto `to` from `from`, or from the master deck when none is given.
    static Decision instantDoubles(int to, std::optional<int> from, int deckCount, const SnapshotFn& snapshot,
                                   const Settings& settings, const DeckTest& hasTrack);

    // True when the deck exists and the lock is off, or the deck does not play, has reached its
    // end or has its jog touched.
    static bool mayLoad(int deck, int deckCount, const SnapshotFn& snapshot, const Settings& settings);
    // The source of an instant double onto a deck: the other side's shown deck (2 then 4 for an
    // odd deck, 1 then 3 for an even one), or none.
    static std::optional<int> shownSource(int to, const std::set<int>& shown);
    static UnloadDecision unloadPressed(int deck, int deckCount, const SnapshotFn& snapshot, const Settings& settings,
                                        const std::function<bool(int)>& hasTrack);

private:
    std::map<int, double> lastPress_;  // the last single press of each deck
};

}  // namespace sorvane
