#include "control/desks/library_desk.h"

namespace sorvane {

LibraryDesk::LoadWork LibraryDesk::loadTrack(const std::filesystem::path& url, int deck, int deckCount,
                                             const DeckLoading::SnapshotFn& snapshot, const LoadContext& context) {
    using K = LoadWork::Kind;
    if (deck < 1 || deck > deckCount) return {};
    if (!DeckLoading::mayLoad(deck, deckCount, snapshot, context.settings)) return {K::refused, {}, deck, 0};
    if (context.settings.autoInstantDoubles) {
        for (int d = 1; d <= deckCount && size_t(d) <= context.loaded.size(); ++d) {
            if (d != deck && context.loaded[size_t(d - 1)] == url) return {K::instantDoubles, {}, deck, d};
        }
    }
    return {K::load, url, deck, 0};
}

}  // namespace sorvane
