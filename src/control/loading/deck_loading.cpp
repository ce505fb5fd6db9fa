#include "control/loading/deck_loading.h"

namespace sorvane {

namespace {
bool lockHolds(const DeckSnapshot& s) { return s.playing && !s.atEnd && !s.jogTouched; }
}  // namespace

bool DeckLoading::mayLoad(int deck, int deckCount, const SnapshotFn& snapshot, const Settings& settings) {
    if (deck < 1 || deck > deckCount) return false;
    if (!settings.loadLock) return true;
    return !lockHolds(snapshot(deck));
}

DeckLoading::UnloadDecision DeckLoading::unloadPressed(int deck, int deckCount, const SnapshotFn& snapshot,
                                                       const Settings& settings,
                                                       const std::function<bool(int)>& hasTrack) {
    if (deck < 1 || deck > deckCount) return {};
    const DeckSnapshot s = snapshot(deck);
    if (!hasTrack(deck) && !s.loaded) return {};
    if (settings.loadLock && lockHolds(s)) return {UnloadKind::refused, deck};
    return {UnloadKind::unload, deck};
}

std::optional<int> DeckLoading::shownSource(int to, const std::set<int>& shown) {
    const int first = to % 2 == 1 ? 2 : 1;
    if (shown.count(first)) return first;
    if (shown.count(first + 2)) return first + 2;
    return std::nullopt;
}

}  // namespace sorvane
