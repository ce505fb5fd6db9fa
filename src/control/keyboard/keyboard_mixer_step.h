#pragma once
// The keyboard's mixer steps: which slider a function moves, by how much, and where it lands.
#include <optional>
#include <string_view>

namespace sorvane {

struct KeyboardMixerStep {
    struct Slider {
        enum class Kind { crossfader, trim, fader };
        Kind kind = Kind::crossfader;
        int channel = 0;  // 1 to 4 for a trim or fader
        bool operator==(const Slider&) const = default;
    };
    struct Step {
        Slider slider;
        double fraction = 0;
    };

    // The crossfader steps work with any channel or none; trims and faders need channel 1 to 4.
    static std::optional<Step> step(std::string_view function, std::optional<int> channel);
    // Value plus fraction, trims and faders rounded to the nearest hundredth, clamped to 0...1.
    static double apply(double fraction, double value, const Slider& slider);
};

}  // namespace sorvane
