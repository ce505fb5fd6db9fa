#pragma once
// Where the colour effects go: which colour effect each deck channel gets and whether it is on
// (one choice for all channels, or one per channel), the bus colour effects of the master and the
// sampler, and the named targets an effect can be sent to. The routing is a plain value the
// render thread edits; the published state is its copy for other threads.
#include <cstdint>

#include "audio/fx/color_fx_processor.h"

namespace sorvane {

// Targets of an effect besides the deck channels 1 ... deck count.
namespace FxTargets {
inline constexpr int master = 0;
inline constexpr int sampler = -1;
}  // namespace FxTargets

struct ColorFXState {
    bool multi = false;
    ColorEffect singleType = ColorEffect::filter;
    bool singleOn = true;
    uint64_t channelTypes = 0;  // 16 four-bit fields: field n is channel n's ColorEffect raw value
    uint8_t channelOnMask = 0xFF;
    float param = 0.5f;
    float samplerKnob = 0.5f;
    float masterKnob = 0.5f;

    // The effect of deck 1 ... 16 in multi mode (filter for a field without a valid effect),
    // else the single choice.
    ColorEffect type(int deck) const;
    // Whether deck 1 ... 8 is on in multi mode, else the single switch.
    bool isOn(int deck) const;
    bool operator==(const ColorFXState&) const = default;
};

struct ColorFXRouting {
    bool multi = false;
    ColorEffect singleType = ColorEffect::filter;
    bool singleOn = true;
    uint64_t channelTypes = 0;
    uint8_t channelOnMask = 0xFF;
    bool channelsChosen = false;
    float param = 0.5f;
    float samplerKnob = 0.5f;
    float masterKnob = 0.5f;

    void setType(ColorEffect e, int channel);  // channels 0 ... 15
    void setOn(bool on, int channel);          // channels 0 ... 7
    // Per-channel mode starts from the single choice: types only the first time, on bits always.
    void seedChannels(int count);
    ColorFXState state() const;
};

// The colour effect of one bus (master or sampler): its own knob, the mixer's colour choice.
class BusColorFX {
public:
    explicit BusColorFX(double sampleRate) : fx_(sampleRate) {}
    BusColorFX(const BusColorFX&) = delete;
    BusColorFX& operator=(const BusColorFX&) = delete;

    // One block in place. The knob is smoothed on every call, on or not.
    void process(float* left, float* right, int frames, ColorEffect type, bool on, float param, double bpm);
    // The signed amount the smoothed knob gives now (0 inside the centre dead zone).
    float amount() const;

    float knob = 0.5f;
    float smoothed = 0.5f;

private:
    ColorFXProcessor fx_;
};

// The knob to signed amount law shared by the colour knobs: the centre dead zone of 0.02 and a
// linear amount beyond it.
float colorKnobAmount(float smoothedKnob);

}  // namespace sorvane
