#include "control/desks/stem_desk.h"

namespace sorvane {

std::optional<StemPart> StemDesk::part(std::string_view name) {
    auto has = [&](std::string_view word) { return name.find(word) != std::string_view::npos; };
    if (has("Vocal")) return StemPart::vocal;
    // "Inst" names the part unless it is the "InstDoubles" of the function itself.
    for (size_t at = name.find("Inst"); at != std::string_view::npos; at = name.find("Inst", at + 1))
        if (!name.substr(at).starts_with("InstDoubles")) return StemPart::inst;
    if (has("Melody")) return StemPart::inst;
    if (has("Bass")) return StemPart::bass;
    if (has("Drums")) return StemPart::drums;
    return std::nullopt;
}

std::optional<int> StemDesk::partInstantDoublesSource(int to, bool leftRight, const std::set<int>& shown,
                                                      int deckCount) {
    if (to < 1 || to > deckCount) return std::nullopt;
    if (!leftRight) {
        const int across = (to + 1) % 4 + 1;
        return across <= deckCount ? std::optional<int>(across) : std::nullopt;
    }
    if (to % 2 == 0) return shown.count(1) || !shown.count(3) ? 1 : 3;
    if (shown.count(2)) return 2;
    if (shown.count(4)) return 4;
    return to == 1 ? std::nullopt : std::optional<int>(1);
}

}  // namespace sorvane
