#pragma once
// The row a "load the next (or previous) track of the list" command moves to, from the row of the
// deck's current track in that list. No wrap-around.
#include <optional>

namespace sorvane {

struct TrackNeighbour {
    // None for an empty list or a move past either end; the first row when the deck's track is
    // not in the list, in either direction.
    static std::optional<int> index(int count, std::optional<int> current, bool next) {
        if (count <= 0) return std::nullopt;
        if (!current) return 0;
        const long long candidate = static_cast<long long>(*current) + (next ? 1 : -1);
        if (candidate < 0 || candidate >= count) return std::nullopt;
        return int(candidate);
    }
};

}  // namespace sorvane
