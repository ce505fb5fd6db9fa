#include "video/touch_fx.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace sorvane {

namespace {

constexpr std::array<const char*, kTouchFxXCount> kXNames = {
    "ZOOM", "KALEIDO", "STROBE", "EDGES", "BLUR", "BLOCK", "SPLIT SCROLL", "LIGHTBEAM", "EXPOSE", "FEEDBACK",
    "STRIPE", "FLOOD", "BEN DAY", "INCREMENT", "DOT", "RGB TRIP", "RGB LOOP", "LUMINOUS", "NEON", "SMUDGE",
    "THERMO", "MOSAIC", "SPIN", "TWIST"};
constexpr std::array<const char*, kTouchFxYCount> kYNames = {"BRIGHTNESS", "CONTRAST", "COLOR EXTRACTOR",
                                                            "FILTER",     "SATURATION", "SHARPEN"};

double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.5; }

// Entry t of a per-target list, 0 past its end.
int entry(const std::vector<int>& list, TouchFxTarget t) {
    const size_t i = size_t(t);
    return i < list.size() ? list[i] : 0;
}

}  // namespace

std::string touchFxName(TouchFxX e) {
    const int i = int(e);
    return i >= 0 && i < kTouchFxXCount ? kXNames[size_t(i)] : kXNames[0];
}
std::string touchFxName(TouchFxY e) {
    const int i = int(e);
    return i >= 0 && i < kTouchFxYCount ? kYNames[size_t(i)] : kYNames[0];
}

namespace TouchFxAudio {

const std::vector<std::string>& beatNames() {
    static const std::vector<std::string> names = {
        "DELAY",    "ECHO",      "REV DELAY", "SPIRAL",      "REVERB",   "TRANS",    "FILTER",
        "FLANGER",  "PHASER",    "SLIP ROLL", "ROLL",        "ROBOT",    "REV ROLL", "MT DELAY",
        "UP ECHO",  "DOWN ECHO", "PAN",       "PITCH",       "NOISE",    "REVERB UP", "REVERB DOWN",
        "HPF ECHO", "LPF ECHO",  "SPIRAL UP", "SPIRAL DOWN", "BPF ECHO", "CRUSH ECHO"};
    return names;
}

const std::vector<std::string>& colourNames() {
    static const std::vector<std::string> names = {"FILTER", "JET",      "CRUSH", "NOISE",    "PITCH",
                                                   "SPACE",  "DUB ECHO", "SWEEP", "GATE/COMP"};
    return names;
}

const std::vector<int>& defaultBeat() {
    static const std::vector<int> links = {5, 12, 5, 12, 7, 10, 14, 15, 5, 9, 8, 18,
                                           2, 5,  8, 9,  9, 14, 8,  12, 9, 13, 8, 8};
    return links;
}

const std::vector<int>& defaultColour() {
    static const std::vector<int> links = {1, 2, 8, 4, 3, 1};
    return links;
}

std::optional<BeatEffect> beatEffect(int index) {
    if (index < 0 || index >= int(beatNames().size())) return std::nullopt;
    const std::string& name = beatNames()[size_t(index)];
    for (int raw = 0; raw < kBeatEffectCount; ++raw)
        if (const auto e = beatEffectFromRaw(raw); e && name == beatEffectName(*e)) return e;
    return std::nullopt;
}

std::optional<ColorEffect> colourEffect(int index) {
    if (index < 0 || index >= int(colourNames().size())) return std::nullopt;
    std::string name = colourNames()[size_t(index)];
    if (name == "GATE/COMP") name = "GATE COMP";
    for (int raw = 0; raw < kColorEffectCount; ++raw)
        if (const auto e = colorEffectFromRaw(raw); e && name == colorEffectName(*e)) return e;
    return std::nullopt;
}

double beats(double x) {
    if (x < 0.2) return 0.25;
    if (x < 0.4) return 0.5;
    if (x < 0.6) return 1;
    if (x < 0.8) return 2;
    return 4;
}

}  // namespace TouchFxAudio

TouchFxX TouchFxSettings::xEffect(TouchFxTarget t) const {
    const int v = entry(x, t);
    return v >= 0 && v < kTouchFxXCount ? TouchFxX(v) : TouchFxX::zoom;
}

TouchFxY TouchFxSettings::yEffect(TouchFxTarget t) const {
    const int v = entry(y, t);
    return v >= 0 && v < kTouchFxYCount ? TouchFxY(v) : TouchFxY::brightness;
}

int TouchFxSettings::beatIndex(int xEffect) const {
    const int e = xEffect >= 0 && xEffect < kTouchFxXCount ? xEffect : 0;
    const int n = int(TouchFxAudio::beatNames().size());
    if (size_t(e) < beat.size() && beat[size_t(e)] >= 1 && beat[size_t(e)] <= n) return beat[size_t(e)] - 1;
    return TouchFxAudio::defaultBeat()[size_t(e)] - 1;
}

int TouchFxSettings::colourIndex(int yEffect) const {
    const int e = yEffect >= 0 && yEffect < kTouchFxYCount ? yEffect : 0;
    const int n = int(TouchFxAudio::colourNames().size());
    if (size_t(e) < colour.size() && colour[size_t(e)] >= 1 && colour[size_t(e)] <= n) return colour[size_t(e)] - 1;
    return TouchFxAudio::defaultColour()[size_t(e)] - 1;
}

nlohmann::ordered_json TouchFxSettings::toJson() const {
    nlohmann::ordered_json j;
    j["beat"] = beat;
    j["colour"] = colour;
    j["avSync"] = avSync;
    j["increaseToRight"] = increaseToRight;
    j["x"] = x;
    j["y"] = y;
    return j;
}

std::optional<TouchFxSettings> TouchFxSettings::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    auto ints = [&j](const char* key) -> std::optional<std::vector<int>> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_array()) return std::nullopt;
        std::vector<int> out;
        for (const auto& v : *it) {
            // Integers that fit; anything else fails the whole value.
            if (!v.is_number_integer()) return std::nullopt;
            const auto n = v.get<int64_t>();
            if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
            out.push_back(int(n));
        }
        return out;
    };
    auto flag = [&j](const char* key) -> std::optional<bool> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_boolean()) return std::nullopt;
        return it->get<bool>();
    };
    auto beat = ints("beat"), colour = ints("colour"), x = ints("x"), y = ints("y");
    auto avSync = flag("avSync"), right = flag("increaseToRight");
    if (!beat || !colour || !x || !y || !avSync || !right) return std::nullopt;
    TouchFxSettings s;
    s.beat = std::move(*beat);
    s.colour = std::move(*colour);
    s.x = std::move(*x);
    s.y = std::move(*y);
    s.avSync = *avSync;
    s.increaseToRight = *right;
    return s;
}

std::optional<std::string> TouchFxPanel::pressOn(TouchFxTarget t, bool on, bool smartCfx) {
    TouchFxControl& c = at(t);
    if (on && smartCfx && t != TouchFxTarget::master) {
        c.on = false;
        return std::string(smartCfxRefusal);
    }
    c.on = on;
    if (!on) {
        c.sound.reset();
    } else if (c.touching && settings.avSync) {
        startSound(t);
    }
    return std::nullopt;
}

void TouchFxPanel::pressHold(TouchFxTarget t, bool hold, bool smartCfx) {
    TouchFxControl& c = at(t);
    if (hold) {
        if (smartCfx && t != TouchFxTarget::master) return;
        c.hold = true;
        return;
    }
    c.hold = false;
    c.touching = false;
    c.sound.reset();
}

void TouchFxPanel::touchDown(TouchFxTarget t, double x, double y) {
    TouchFxControl& c = at(t);
    if (!c.on) return;
    c.touching = true;
    c.x = unit(x);
    c.y = unit(y);
    if (settings.avSync) startSound(t);
}

void TouchFxPanel::touchMoved(TouchFxTarget t, double x, double y) {
    TouchFxControl& c = at(t);
    if (!c.touching) return;
    c.x = unit(x);
    c.y = unit(y);
    if (c.sound) {
        c.sound->beats = TouchFxAudio::beats(c.x);
        c.sound->colourParameter = 1 - c.y;
    }
}

void TouchFxPanel::touchUp(TouchFxTarget t) {
    TouchFxControl& c = at(t);
    if (c.hold) return;
    c.touching = false;
    c.sound.reset();
}

void TouchFxPanel::startSound(TouchFxTarget t) {
    TouchFxControl& c = at(t);
    c.sound = TouchFxSound{settings.beatIndex(int(settings.xEffect(t))), TouchFxAudio::beats(c.x),
                           settings.colourIndex(int(settings.yEffect(t))), 1 - c.y};
}

}  // namespace sorvane
