#pragma once
// The deck-loading rules: whether a deck may take a new track or be emptied while the load lock
// protects a playing deck.
#include <functional>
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
    // The snapshot of a deck 1...deckCount.
    using SnapshotFn = std::function<DeckSnapshot(int deck)>;

    // True when the deck exists and the lock is off, or the deck does not play, has reached its
    // end or has its jog touched.
    static bool mayLoad(int deck, int deckCount, const SnapshotFn& snapshot, const Settings& settings);
    // The source of an instant double onto a deck: the other side's shown deck (2 then 4 for an
    // odd deck, 1 then 3 for an even one), or none.
    static std::optional<int> shownSource(int to, const std::set<int>& shown);
    static UnloadDecision unloadPressed(int deck, int deckCount, const SnapshotFn& snapshot, const Settings& settings,
                                        const std::function<bool(int)>& hasTrack);
};

}  // namespace sorvane
