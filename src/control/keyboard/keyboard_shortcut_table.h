#pragma once
// The keyboard's lighting functions: 49 names, each with its lighting command number.
#include <array>
#include <optional>
#include <string_view>

namespace sorvane {

struct KeyboardShortcutTable {
    // In table order; the function at position i has the command 0xCA00 + i.
    static const std::array<std::string_view, 49> lightingFunctions;
    static std::optional<int> r21bgCommand(std::string_view function);
};

}  // namespace sorvane
