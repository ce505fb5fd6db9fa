#include "control/keyboard/keyboard_mixer_step.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sorvane {

namespace {

struct Entry {
    std::string_view name;
    KeyboardMixerStep::Slider::Kind kind;
    double fraction;
};

constexpr Entry kEntries[] = {
    {"CrossfaderLeftSmall", KeyboardMixerStep::Slider::Kind::crossfader, -0.03},
    {"CrossfaderLeftMedium", KeyboardMixerStep::Slider::Kind::crossfader, -0.1},
    {"CrossfaderLeftLarge", KeyboardMixerStep::Slider::Kind::crossfader, -0.5},
    {"CrossfaderRightSmall", KeyboardMixerStep::Slider::Kind::crossfader, 0.03},
    {"CrossfaderRightMedium", KeyboardMixerStep::Slider::Kind::crossfader, 0.1},
    {"CrossfaderRightLarge", KeyboardMixerStep::Slider::Kind::crossfader, 0.5},
    {"TrimUpSmall", KeyboardMixerStep::Slider::Kind::trim, 0.03},
    {"TrimUpLarge", KeyboardMixerStep::Slider::Kind::trim, 0.1},
    {"TrimDownSmall", KeyboardMixerStep::Slider::Kind::trim, -0.03},
    {"TrimDownLarge", KeyboardMixerStep::Slider::Kind::trim, -0.1},
    {"FaderUpSmall", KeyboardMixerStep::Slider::Kind::fader, 0.03},
    {"FaderUpMedium", KeyboardMixerStep::Slider::Kind::fader, 0.1},
    {"FaderUpLarge", KeyboardMixerStep::Slider::Kind::fader, 0.5},
    {"FaderDownSmall", KeyboardMixerStep::Slider::Kind::fader, -0.03},
    {"FaderDownMedium", KeyboardMixerStep::Slider::Kind::fader, -0.1},
    {"FaderDownLarge", KeyboardMixerStep::Slider::Kind::fader, -0.5},
};

}  // namespace

std::optional<KeyboardMixerStep::Step> KeyboardMixerStep::step(std::string_view function,
                                                              std::optional<int> channel) {
    for (const Entry& e : kEntries) {
        if (e.name != function) continue;
        if (e.kind == Slider::Kind::crossfader) return Step{{e.kind, 0}, e.fraction};
        if (!channel || *channel < 1 || *channel > 4) return std::nullopt;
        return Step{{e.kind, *channel}, e.fraction};
    }
    return std::nullopt;
}

double KeyboardMixerStep::apply(double fraction, double value, const Slider& slider) {
    if (!std::isfinite(value)) return 0;
    if (!std::isfinite(fraction)) return std::clamp(value, 0.0, 1.0);
    double w = value + fraction;
    // Hundredths, halves up; the sum is kept in range first so the rounding never overflows.
    if (slider.kind != Slider::Kind::crossfader) w = std::floor(std::clamp(w, -2.0, 3.0) * 100 + 0.5) / 100;
    return std::clamp(w, 0.0, 1.0);
}

}  // namespace sorvane
