#include "control/keyboard/keyboard_screen.h"

#include <algorithm>
#include <array>

namespace sorvane::KeyboardScreen {

namespace {

using K = Entry::Kind;
constexpr Entry S(int n) { return {K::shift, n}; }
constexpr Entry B{K::blank, 0};

// Page by page, pads 0 to 7.
constexpr std::array<Entry, 40> defaultTable = {
    S(12),  B,      B,      B,      S(8),  S(9),  S(10), S(11),                                  //
    S(4),   S(5),   S(6),   S(7),   S(0),  S(1),  S(2),  S(3),                                   //
    S(-4),  S(-3),  S(-2),  S(-1),  S(-8), S(-7), S(-6), S(-5),                                  //
    S(-12), S(-11), S(-10), S(-9),  B,     B,     B,     B,                                      //
    Entry{K::keySync, 0}, Entry{K::semitoneUp, 0}, S(7), S(12), Entry{K::keyReset, 0}, Entry{K::semitoneDown, 0},
    S(-5), S(-12)};

constexpr std::array<Entry, 40> straightTable = [] {
    std::array<Entry, 40> t{};
    t.fill(B);  // spelled out: the blanks are not the zero value
    size_t i = 4;
    for (int n = -12; n <= 12; ++n) t[i++] = S(n);
    i += 3;
    for (Entry e : {Entry{K::keySync, 0}, Entry{K::keyReset, 0}, Entry{K::semitoneDown, 0}, Entry{K::semitoneUp, 0},
                    S(-12), S(-5), S(7), S(12)})
        t[i++] = e;
    return t;
}();

}  // namespace

std::optional<Entry> entry(int page, int index, int scale) {
    if (index < 0 || index > 7) return std::nullopt;
    const int p = std::clamp(page, 1, pages);
    const size_t at = size_t((p - 1) * 8 + index);
    const auto& table = scale == 1 ? straightTable : defaultTable;
    return at < table.size() ? table[at] : B;
}

}  // namespace sorvane::KeyboardScreen
