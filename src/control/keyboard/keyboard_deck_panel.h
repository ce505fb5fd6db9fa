#pragma once
// What the keyboard's deck panel functions do to a deck's panels: close the grid edit panel, and
// whether the pads panel should show its memory cue list.
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace sorvane {

struct KeyboardDeckPanel21AI {
    struct Outcome {
        bool gridShown = false;
        std::optional<bool> memoryPage;
        bool operator==(const Outcome&) const = default;
    };
    // None on key-up, without a deck, for a deck outside 1...4, or for another function.
    static std::optional<Outcome> outcome(std::string_view function, std::optional<int> deck, bool down);
    // The functions the model's deck panel handler answers for.
    static const std::set<std::string, std::less<>>& appFunctions();
};

}  // namespace sorvane
