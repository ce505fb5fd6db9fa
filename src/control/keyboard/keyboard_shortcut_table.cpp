#include "control/keyboard/keyboard_shortcut_table.h"

namespace sorvane {

const std::array<std::string_view, 49> KeyboardShortcutTable::lightingFunctions = {
    "LightingHigh", "LightingMid", "LightingLow", "LightingCool", "LightingNatural", "LightingHot",
    "LightingSubtle", "LightingWarm", "LightingVivid", "LightingClub1", "LightingClub2", "LightingRed",
    "LightingGreen", "LightingBlue", "LightingMagenta", "LightingYellow", "LightingCyan", "LightingWhite",
    "LightingBlackOut", "LightingStrobeFast", "LightingStrobeMiddle", "LightingStrobeSlow", "LightingStrobeOff",
    "LightingDeckSelect1", "LightingDeckSelect2", "LightingDeckSelectAuto", "LightingDeckSelect3",
    "LightingDeckSelect4", "LightingInterlude1", "LightingInterlude2", "LightingInterlude3", "LightingInterlude4",
    "LightingInterlude5", "LightingInterlude6", "LightingAmbientOff", "LightingDMXDirectControl1",
    "LightingDMXDirectControl2", "LightingDMXDirectControl3", "LightingUserColor", "LightingDMXDirectControl4",
    "LightingDMXDirectControl5", "LightingDMXDirectControl6", "LightingDMXDirectControl7",
    "LightingDMXDirectControl8", "LightingDMXDirectControl9", "LightingAutoStrobe", "LightingAutoColor",
    "LightingAutoMood", "LightingAutoBank"};

std::optional<int> KeyboardShortcutTable::r21bgCommand(std::string_view function) {
    for (size_t i = 0; i < lightingFunctions.size(); ++i)
        if (lightingFunctions[i] == function) return 0xCA00 + int(i);
    return std::nullopt;
}

}  // namespace sorvane
