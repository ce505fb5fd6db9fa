#include "control/loading/deck_loading.h"

#include <cmath>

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

DeckLoading::Decision DeckLoading::loadPressed(int deck, double at, int deckCount, const SnapshotFn& snapshot,
                                              const Settings& settings, const DeckTest& hasTrack,
                                              const DeckTest& holdsSelected) {
    if (deck < 1 || deck > deckCount || !std::isfinite(at)) return {};
    const auto last = lastPress_.find(deck);
    if (last != lastPress_.end() && last->second <= at && at - last->second < settings.doubleClick) {
        lastPress_.erase(last);  // a third press starts afresh
        const auto partner = shownSource(deck, settings.shownDecks);
        if (!partner || *partner == deck || *partner > deckCount || !hasTrack || !hasTrack(*partner)) return {};
        if (settings.loadLock && lockHolds(snapshot(deck))) return {LoadKind::refused, deck, 0};
        return {LoadKind::instantDoubles, deck, *partner};
    }
    lastPress_[deck] = at;
    return plainLoad(deck, deckCount, snapshot, settings, holdsSelected);
}

DeckLoading::Decision DeckLoading::plainLoad(int deck, int deckCount, const SnapshotFn& snapshot,
                                            const Settings& settings, const DeckTest& holdsSelected) {
    if (deck < 1 || deck > deckCount) return {};
    if (settings.loadLock && lockHolds(snapshot(deck))) return {LoadKind::refused, deck, 0};
    if (!settings.autoInstantDoubles || !holdsSelected) return {LoadKind::load, deck, 0};
    for (int d = 1; d <= deckCount; ++d)
        if (d != deck && holdsSelected(d)) return {LoadKind::instantDoubles, deck, d};
    return {LoadKind::load, deck, 0};
}

DeckLoading::Decision DeckLoading::instantDoubles(int to, std::optional<int> from, int deckCount,
                                                 const SnapshotFn& snapshot, const Settings& settings,
                                                 const DeckTest& hasTrack) {
    if (to < 1 || to > deckCount) return {};
    if (!from)
        for (int d = 1; d <= deckCount; ++d)
            if (snapshot(d).isMaster) {
                from = d;
                break;
            }
    if (!from || *from < 1 || *from > deckCount || *from == to) return {};
    if (!hasTrack || !hasTrack(*from)) return {};
    if (settings.loadLock && lockHolds(snapshot(to))) return {LoadKind::refused, to, 0};
    return {LoadKind::instantDoubles, to, *from};
}

std::optional<int> DeckLoading::shownSource(int to, const std::set<int>& shown) {
    const int first = to % 2 == 1 ? 2 : 1;
    if (shown.count(first)) return first;
    if (shown.count(first + 2)) return first + 2;
    return std::nullopt;
}

}  // namespace sorvane
