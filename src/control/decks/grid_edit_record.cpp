#include "control/decks/grid_edit_record.h"

#include <algorithm>

namespace sorvane {

bool GridEditRecord::edited(const GridState& before, bool hadEdit) {
    history.record(before);
    if (original || hadEdit) return false;
    original = before;
    return true;
}

GridEditRecord::Settled GridEditRecord::settle(const GridState& grid, bool hadEdit, bool sourceKnown) const {
    if (!original) {
        if (grid.isDynamic()) return hadEdit ? Settled{false, grid} : Settled{true, std::nullopt};
        return {false, grid.normalized()};
    }
    if (*original == grid) {
        // A constant original of unknown source is kept as an edit, so the grid survives a reload.
        if (!grid.isDynamic() && !sourceKnown) return {true, grid.normalized()};
        return {true, std::nullopt};
    }
    return grid.isDynamic() ? Settled{false, grid} : Settled{false, grid.normalized()};
}

int MetronomeFollow::engineLevel(int deck, const std::vector<int>& levels) const {
    if (!following || *following != deck || deck < 1 || deck > int(levels.size())) return 0;
    return levels[size_t(deck - 1)];
}

void MetronomeFollow::set(int deck, int level, std::vector<int>& levels) {
    if (deck < 1 || deck > int(levels.size())) return;
    if (level <= 0) {
        std::fill(levels.begin(), levels.end(), 0);
        following.reset();
        return;
    }
    int& own = levels[size_t(deck - 1)];
    const bool wasOn = own > 0;
    own = std::clamp(level, 0, maxLevel);
    if (!(wasOn && following)) following = deck;
}

}  // namespace sorvane
