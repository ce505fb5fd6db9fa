#include "control/keyboard/keyboard_deck_panel.h"

namespace sorvane {

std::optional<KeyboardDeckPanel21AI::Outcome> KeyboardDeckPanel21AI::outcome(std::string_view function,
                                                                           std::optional<int> deck, bool down) {
    if (!down || !deck || *deck < 1 || *deck > 4) return std::nullopt;
    if (function == "ShowMemoryCuePanel") return Outcome{false, true};
    if (function == "ShowPadPanel") return Outcome{false, std::nullopt};
    if (function == "ShowGridPanel") return Outcome{true, std::nullopt};
    return std::nullopt;
}

const std::set<std::string, std::less<>>& KeyboardDeckPanel21AI::appFunctions() {
    static const std::set<std::string, std::less<>> names{"ShowMemoryCuePanel", "ShowPadPanel", "EnterBpm"};
    return names;
}

}  // namespace sorvane
