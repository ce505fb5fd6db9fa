#include "control/decks/deck_quantize_memory.h"

#include "platform/defaults.h"

namespace sorvane {

std::vector<bool> DeckQuantizeMemory::saved(const Defaults& defaults) {
    std::vector<bool> flags;
    if (auto list = defaults.arrayValue(key))
        for (const auto& v : *list) {
            // A damaged entry ends the list: later entries would land on the wrong deck.
            const bool* b = std::get_if<bool>(&v.v);
            if (!b) break;
            flags.push_back(*b);
        }
    return flags;
}

bool DeckQuantizeMemory::observe(const std::vector<std::optional<bool>>& states, Defaults& defaults) {
    std::vector<bool> flags = saved(defaults);
    bool changed = false;
    for (size_t d = 0; d < states.size() && d < seen_.size(); ++d) {
        if (!states[d]) continue;
        const bool now = *states[d];
        // The first state seen is the baseline: at start the engine may not yet show the flags
        // that were just sent, and they must not be overwritten by its defaults.
        if (!seen_[d]) {
            seen_[d] = now;
            continue;
        }
        if (*seen_[d] == now) continue;
        seen_[d] = now;
        if (flags.size() <= d) flags.resize(d + 1, false);
        flags[d] = now;
        changed = true;
    }
    if (!changed) return false;
    DefaultsArray list(flags.size());
    for (size_t i = 0; i < flags.size(); ++i) list[i].v = bool(flags[i]);
    defaults.set(key, std::move(list));
    return true;
}

}  // namespace sorvane
