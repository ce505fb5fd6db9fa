#pragma once
// TOUCH FX: the three XY pads that bend the video picture of deck 1, deck 2 or the mix, their
// settings (which picture effects each pad drives and which sound each effect is linked to) and
// the live state of the pads. Plain values: the video engine keeps its copy under its lock.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "audio/fx/color_fx_processor.h"
#include "audio/fx/fx_catalogue.h"

namespace sorvane {

enum class TouchFxTarget { deck1 = 0, deck2 = 1, master = 2 };
inline constexpr std::array<TouchFxTarget, 3> kTouchFxTargets = {TouchFxTarget::deck1, TouchFxTarget::deck2,
                                                                 TouchFxTarget::master};

// The picture effects of the X axis, in their stored order.
enum class TouchFxX {
    zoom, kaleido, strobe, edges, blur, block, splitScroll, lightbeam, expose, feedback, stripe, flood,
    benDay, increment, dot, rgbTrip, rgbLoop, luminous, neon, smudge, thermo, mosaic, spin, twist
};
inline constexpr int kTouchFxXCount = 24;
// The colour effects of the Y axis, in their stored order.
enum class TouchFxY { brightness, contrast, colorExtractor, filter, saturation, sharpen };
inline constexpr int kTouchFxYCount = 6;

// Upper-case display names.
std::string touchFxName(TouchFxX e);
std::string touchFxName(TouchFxY e);

namespace TouchFxAudio {
// The sounds an X effect (beat effects) or a Y effect (colour effects) can be linked to; stored
// links are 1-based numbers into these lists.
const std::vector<std::string>& beatNames();
const std::vector<std::string>& colourNames();
const std::vector<int>& defaultBeat();    // 24 links, one per X effect
const std::vector<int>& defaultColour();  // 6 links, one per Y effect
// The engine's effects named by 0-based links; none outside the lists.
std::optional<BeatEffect> beatEffect(int index);
std::optional<ColorEffect> colourEffect(int index);
// The beat length a pad position gives: 1/4 beat at the left edge ... 4 beats at the right.
double beats(double x);
}  // namespace TouchFxAudio

struct TouchFxSettings {
    std::vector<int> beat = TouchFxAudio::defaultBeat();
    std::vector<int> colour = TouchFxAudio::defaultColour();
    bool avSync = true;
    bool increaseToRight = true;
    std::vector<int> x = {0, 0, 0};
    std::vector<int> y = {0, 0, 0};

    // The target's effects; a missing or unknown stored number gives zoom / brightness.
    TouchFxX xEffect(TouchFxTarget t) const;
    TouchFxY yEffect(TouchFxTarget t) const;
    // The 0-based link in force for an effect; an unusable stored link gives the effect's default.
    int beatIndex(int xEffect) const;
    int colourIndex(int yEffect) const;

    // One object with the six keys; decoding needs all six with the right types (lengths and
    // numbers are covered by the look-ups above).
    nlohmann::ordered_json toJson() const;
    static std::optional<TouchFxSettings> fromJson(const nlohmann::ordered_json& j);
    bool operator==(const TouchFxSettings&) const = default;
};

// The sound linked to a touch in progress.
struct TouchFxSound {
    int beat = 0;    // 0-based into beatNames
    double beats = 1;
    int colour = 0;  // 0-based into colourNames
    double colourParameter = 0.5;
    bool operator==(const TouchFxSound&) const = default;
};

struct TouchFxControl {
    bool on = false;
    bool hold = false;
    bool touching = false;
    double x = 0.5;  // 0 left ... 1 right
    double y = 0.5;  // 0 top ... 1 bottom
    std::optional<TouchFxSound> sound;
    // The pad shows its point and the effect runs.
    bool drawing() const { return on && touching; }
    bool operator==(const TouchFxControl&) const = default;
};

// The live state of the three pads with the settings in force.
struct TouchFxPanel {
    static constexpr const char* smartCfxRefusal = "Touch FX cannot be turned ON while SMART CFX mode is ON.";
    std::array<TouchFxControl, 3> controls{};
    TouchFxSettings settings;

    const TouchFxControl& control(TouchFxTarget t) const { return controls[size_t(t)]; }
    // A deck pad cannot be turned on while SMART CFX is on: it stays off and the refusal comes back.
    std::optional<std::string> pressOn(TouchFxTarget t, bool on, bool smartCfx);
    void pressHold(TouchFxTarget t, bool hold, bool smartCfx);
    void touchDown(TouchFxTarget t, double x, double y);
    void touchMoved(TouchFxTarget t, double x, double y);
    void touchUp(TouchFxTarget t);
    bool operator==(const TouchFxPanel&) const = default;

private:
    TouchFxControl& at(TouchFxTarget t) { return controls[size_t(t)]; }
    void startSound(TouchFxTarget t);
};

}  // namespace sorvane
