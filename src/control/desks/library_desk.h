#pragma once
// What a load from the library means for a deck: load it, double another deck that already
// holds the same file, refuse (the load lock holds a playing deck), or nothing (no such deck).
#include <filesystem>
#include <optional>
#include <vector>

#include "control/loading/deck_loading.h"

namespace sorvane {

struct LibraryDesk {
    struct LoadContext {
        // The file each deck holds, deck 1 first; none for an empty deck.
        std::vector<std::optional<std::filesystem::path>> loaded;
        DeckLoading::Settings settings;
    };
    struct LoadWork {
        enum class Kind { load, instantDoubles, refused, nothing };
        Kind kind = Kind::nothing;
        std::filesystem::path url;  // load
        int deck = 0;               // load, refused; the deck doubled to for instantDoubles
        int from = 0;               // instantDoubles
        bool operator==(const LoadWork&) const = default;
    };

    static LoadWork loadTrack(const std::filesystem::path& url, int deck, int deckCount,
                              const DeckLoading::SnapshotFn& snapshot, const LoadContext& context);
};

}  // namespace sorvane
