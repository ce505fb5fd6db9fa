#pragma once
// The stem controls' rules that the application needs before the stem service exists: which
// stem part a controller function names, and which deck a part instant double copies from.
#include <optional>
#include <set>
#include <string_view>

namespace sorvane {

enum class StemPart { vocal = 0, inst = 1, bass = 2, drums = 3 };

struct StemDesk {
    // The part named in a function name ("Vocal", "Inst" or "Melody", "Bass", "Drums"), or none.
    static std::optional<StemPart> part(std::string_view functionName);
    // The deck whose part a part instant double onto `to` copies; none when `to` is outside
    // 1 ... deckCount. Without left/right the deck across (1↔3, 2↔4); with it, the other side.
    static std::optional<int> partInstantDoublesSource(int to, bool leftRight, const std::set<int>& shown,
                                                       int deckCount);
};

}  // namespace sorvane
