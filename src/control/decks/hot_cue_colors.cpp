#include "control/decks/hot_cue_colors.h"

#include <utility>

namespace sorvane {

namespace {
constexpr std::array<std::pair<int, CueColor>, 21> kPalette = {{
    {1, {48, 90, 255}},   {3, {80, 140, 255}},  {4, {80, 160, 255}},  {5, {80, 180, 255}},
    {8, {69, 172, 219}},  {11, {50, 210, 230}}, {12, {33, 180, 185}}, {14, {31, 163, 146}},
    {18, {16, 177, 118}}, {19, {48, 210, 110}}, {22, {40, 226, 20}},  {23, {125, 193, 61}},
    {26, {165, 225, 22}}, {32, {195, 175, 4}},  {36, {255, 140, 0}},  {38, {224, 100, 27}},
    {43, {255, 55, 111}}, {58, {197, 66, 255}}, {59, {170, 90, 255}}, {60, {170, 114, 255}},
    {61, {130, 114, 255}},
}};

std::optional<CueColor> paletteColor(int number) {
    for (const auto& [n, c] : kPalette)
        if (n == number) return c;
    return std::nullopt;
}

constexpr std::array<int, 17> twice(std::array<int, 8> eight) {
    std::array<int, 17> all{};
    for (int i = 0; i < 16; ++i) all[static_cast<size_t>(i)] = eight[static_cast<size_t>(i % 8)];
    all[16] = 36;
    return all;
}
}  // namespace

std::optional<HotCueColorScheme> hotCueColorScheme(int rawValue) {
    if (rawValue < 1 || rawValue > 4) return std::nullopt;
    return static_cast<HotCueColorScheme>(rawValue);
}

std::string_view label(HotCueColorScheme scheme) {
    switch (scheme) {
        case HotCueColorScheme::kpl: return "KPL";
        case HotCueColorScheme::cold1: return "COLD1";
        case HotCueColorScheme::cold2: return "COLD2";
        case HotCueColorScheme::colorful: return "COLORFUL";
    }
    return "COLORFUL";
}

const std::array<int, 17>& colorNumbers(HotCueColorScheme scheme) {
    static constexpr std::array<int, 17> kpl = {22, 22, 22, 22, 22, 22, 22, 22, 26, 26, 26, 26, 26, 26, 26, 26, 36};
    static constexpr std::array<int, 17> cold1 = twice({4, 18, 58, 8, 12, 60, 14, 1});
    static constexpr std::array<int, 17> cold2 = twice({14, 11, 8, 5, 3, 1, 61, 59});
    static constexpr std::array<int, 17> colorful = twice({43, 8, 23, 60, 19, 38, 1, 32});
    switch (scheme) {
        case HotCueColorScheme::kpl: return kpl;
        case HotCueColorScheme::cold1: return cold1;
        case HotCueColorScheme::cold2: return cold2;
        case HotCueColorScheme::colorful: return colorful;
    }
    return colorful;
}

CueColor hotCueSchemeColor(HotCueColorScheme scheme, int slot) {
    const int number = colorNumbers(scheme)[static_cast<size_t>(slot & 0x0F)];
    return paletteColor(number).value_or(CueColor{128, 128, 128});
}

CueColor hotCueSchemeLoopColor(HotCueColorScheme scheme) {
    return paletteColor(colorNumbers(scheme)[16]).value_or(CueColor{255, 140, 0});
}

}  // namespace sorvane
