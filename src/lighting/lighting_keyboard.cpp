#include "lighting/lighting_keyboard.h"

namespace sorvane {

void LightingPress::colour(std::optional<LightingColour> c, LightingSettings& s) {
    if (!c || c == s.colourChoice) {
        s.colour.reset();
        s.colourChoice.reset();
        return;
    }
    s.colourChoice = c;
    s.colour = lightingColourRGB(*c, s.userColour.value_or(kDefaultUserColour));
}

void LightingPress::strobe(LightingSettings::StrobeOverride o, LightingSettings& s) {
    using O = LightingSettings::StrobeOverride;
    s.strobe = o != O::autoStrobe && o != s.strobe ? o : O::autoStrobe;
}

void LightingPress::bank(std::optional<LightingBank> b, LightingSettings& s) {
    if (!s.bank) s.bank = b;
    else s.bank = !b || b == s.bank ? std::nullopt : b;
}

bool LightingKeyboard::perform(int command, LightingSettings& s) {
    using O = LightingSettings::StrobeOverride;
    if (command < firstCommand || command > lastCommand) return false;
    const int i = command - firstCommand;
    auto toggleDirect = [&](int button) {
        if (!s.directOn.erase(button)) s.directOn.insert(button);
    };
    if (i <= 2) {
        const auto mood = lightingMood(i + 1);
        s.mood = s.mood == mood ? std::nullopt : mood;
    } else if (i <= 0x0A) {
        LightingPress::bank(lightingBank(i - 2), s);
    } else if (i <= 0x11) {
        LightingPress::colour(lightingColour(i - 0x0A), s);
    } else if (i == 0x12) {
        s.blackout = !s.blackout;
    } else if (i <= 0x16) {
        constexpr O order[] = {O::fast, O::middle, O::slow, O::off};
        LightingPress::strobe(order[i - 0x13], s);
    } else if (i == 0x17 || i == 0x18) {
        s.target.deck = i - 0x16;
    } else if (i == 0x19) {
        s.target.deck.reset();
    } else if (i == 0x1A || i == 0x1B) {
        s.target.deck = i - 0x17;
    } else if (i <= 0x21) {
        const int n = i - 0x1B;
        if (s.ambient && s.ambientScene == n) {
            s.ambient = false;
        } else {
            s.blackout = false;
            s.ambient = true;
            s.ambientScene = n;
        }
    } else if (i == 0x22) {
        s.ambient = false;
    } else if (i <= 0x25) {
        toggleDirect(i - 0x22);
    } else if (i == 0x26) {
        LightingPress::colour(LightingColour::user, s);
    } else if (i <= 0x2C) {
        toggleDirect(i - 0x23);
    } else if (i == 0x2D) {
        LightingPress::strobe(O::autoStrobe, s);
    } else if (i == 0x2E) {
        s.colour.reset();
        s.colourChoice.reset();
    } else if (i == 0x2F) {
        s.mood.reset();
    } else {
        s.bank.reset();
    }
    return true;
}

}  // namespace sorvane
