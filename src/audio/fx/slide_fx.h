#pragma once
// Slide effects: touch-strip effects. A unit has three effect buttons and a strip; while the strip
// is touched and a button is lit, the lit button's effect drives a beat effect unit (a stand-in
// beat or release effect) on each deck the unit is routed to, the strip giving its parameter.
#include <array>
#include <memory>
#include <optional>

#include "audio/fx/fx_catalogue.h"
#include "audio/fx/fx_unit.h"

namespace sorvane {

enum class SlideFxEffect : int {
    lowCutEcho = 0, shortEcho, roll, trans, flanger, phaser, pitch, releaseEcho, releaseBackSpin,
    releaseVinylBrake, releaseSpinEcho, releaseBrakeEcho, pitchEcho, reverb, releaseReverb, spiral, dubverb
};
inline constexpr int kSlideFxEffectCount = 17;

struct SlideFxStrip {
    enum class Kind { parameter, beats, timeMs, pitch, parameterHalfBeat, parameterTime30 };
    Kind kind = Kind::parameter;
    double value = 0;  // the parameter, beats, milliseconds or pitch percent
};

namespace SlideFx {
std::optional<SlideFxEffect> fromRaw(int raw);
const char* name(SlideFxEffect e);
struct StandIn {
    std::optional<BeatEffect> beat;
    std::optional<ReleaseEffect> release;
};
StandIn standIn(SlideFxEffect e);
SlideFxEffect next(SlideFxEffect e);
int bucket(float x);
SlideFxStrip strip(SlideFxEffect e, float x);
inline constexpr std::array<double, 5> shortBeats{1, 0.5, 0.25, 0.125, 0.0625};
inline constexpr std::array<double, 5> longBeats{8, 4, 2, 1, 0.5};
inline constexpr std::array<SlideFxEffect, 3> defaults{SlideFxEffect::lowCutEcho, SlideFxEffect::dubverb,
                                                       SlideFxEffect::releaseReverb};
// The beat table index nearest to a length in beats (the lower on a tie).
int nearestIndex(double beats);
}  // namespace SlideFx

struct SlideFxState {
    SlideFxEffect effect0 = SlideFxEffect::lowCutEcho;
    SlideFxEffect effect1 = SlideFxEffect::dubverb;
    SlideFxEffect effect2 = SlideFxEffect::releaseReverb;
    int lit = -1;
    bool touching = false;
    float x = 0;
    bool firstDeck = true;
    bool secondDeck = false;
    bool sampler = false;
    bool playing() const { return touching && lit >= 0; }
    bool operator==(const SlideFxState&) const = default;
};

struct SlideFxControl {
    enum class Kind : uint8_t { button, select, touch, slider, layer, sampler, effects };
    Kind kind = Kind::button;
    int value = 0;
    bool flag = false;
    float x = 0;
    int b = 0, c = 0;  // the second and third effect of `effects`

    static SlideFxControl button(int n) { return {Kind::button, n}; }
    static SlideFxControl select(int n) { return {Kind::select, n}; }
    static SlideFxControl touch(bool t) { return {Kind::touch, 0, t}; }
    static SlideFxControl slider(float v) { return {Kind::slider, 0, false, v}; }
    static SlideFxControl layer(bool onSecondDeck) { return {Kind::layer, 0, onSecondDeck}; }
    static SlideFxControl sampler(bool on) { return {Kind::sampler, 0, on}; }
    static SlideFxControl effects(int a, int b, int c) { return {Kind::effects, a, false, 0, b, c}; }
};

class SlideFxUnit {
public:
    SlideFxUnit(int unit, double sampleRate);
    SlideFxUnit(const SlideFxUnit&) = delete;
    SlideFxUnit& operator=(const SlideFxUnit&) = delete;

    void apply(const SlideFxControl& control);
    bool isActive(int channel) const;
    void process(int channel, float* left, float* right, int frames, double bpm);
    SlideFxState state() const;
    const FxUnit& channel(int i) const { return *channels_[size_t(i)]; }

private:
    void setChannel(FxUnit& u, SlideFxEffect e, float x, bool on);

    int unit_;
    std::array<SlideFxEffect, 3> effects_ = SlideFx::defaults;
    int lit_ = -1;
    bool touching_ = false;
    float x_ = 0;
    bool firstDeck_ = true, secondDeck_ = false, onSampler_ = false;
    std::array<std::unique_ptr<FxUnit>, 3> channels_;
};

}  // namespace sorvane
