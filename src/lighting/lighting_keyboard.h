#pragma once
// The small rules that turn a live press into a change of the lighting settings: the colour and
// strobe selectors, the bank toggle and the keyboard's lighting commands. Most choices toggle:
// pressing the active one again returns to automatic.
#include <optional>

#include "lighting/lighting_settings.h"

namespace sorvane {

namespace LightingPress {
// A colour selector, or none: pressing the chosen colour (or none) clears the forced colour.
void colour(std::optional<LightingColour> colour, LightingSettings& settings);
// A strobe override: pressing the active one, or auto, returns to auto.
void strobe(LightingSettings::StrobeOverride strobe, LightingSettings& settings);
// A bank (none for an invalid one): set when none is chosen; cleared by none or the same bank.
void bank(std::optional<LightingBank> bank, LightingSettings& settings);
}  // namespace LightingPress

namespace LightingKeyboard {
inline constexpr int firstCommand = 0xCA00;
inline constexpr int lastCommand = 0xCA30;
// Applies a lighting command number; true when the number is one (the settings may be unchanged).
bool perform(int command, LightingSettings& settings);
}  // namespace LightingKeyboard

}  // namespace sorvane
