#pragma once
// The four fixed hot-cue colour schemes: a colour per hot-cue slot and one for hot loops.
#include <array>
#include <optional>
#include <string_view>

#include "analysis/cue_store.h"

namespace sorvane {

enum class HotCueColorScheme { kpl = 1, cold1 = 2, cold2 = 3, colorful = 4 };

inline constexpr std::array<HotCueColorScheme, 4> allHotCueColorSchemes = {
    HotCueColorScheme::kpl, HotCueColorScheme::cold1, HotCueColorScheme::cold2, HotCueColorScheme::colorful};
inline constexpr HotCueColorScheme hotCueColorSchemeDefault = HotCueColorScheme::colorful;

// 1…4 only.
std::optional<HotCueColorScheme> hotCueColorScheme(int rawValue);
std::string_view label(HotCueColorScheme scheme);
// Seventeen colour numbers: slots 0…15, then loops.
const std::array<int, 17>& colorNumbers(HotCueColorScheme scheme);
// The slot is reduced to its low four bits; a colour number missing from the palette is mid grey.
CueColor hotCueSchemeColor(HotCueColorScheme scheme, int slot);
// Orange when the palette lacks the loop entry.
CueColor hotCueSchemeLoopColor(HotCueColorScheme scheme);

}  // namespace sorvane
