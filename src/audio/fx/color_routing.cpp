#include "audio/fx/color_routing.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

ColorEffect ColorFXState::type(int deck) const {
    if (multi && deck >= 1 && deck <= 16) {
        const int raw = int((channelTypes >> (4 * (deck - 1))) & 0xF);
        return colorEffectFromRaw(raw).value_or(ColorEffect::filter);
    }
    return singleType;
}

bool ColorFXState::isOn(int deck) const {
    if (multi && deck >= 1 && deck <= 8) return ((channelOnMask >> (deck - 1)) & 1) != 0;
    return singleOn;
}

void ColorFXRouting::setType(ColorEffect e, int channel) {
    if (channel < 0 || channel > 15) return;
    const int shift = 4 * channel;
    channelTypes = (channelTypes & ~(uint64_t(0xF) << shift)) | (uint64_t(int(e) & 0xF) << shift);
    channelsChosen = true;
}

void ColorFXRouting::setOn(bool on, int channel) {
    if (channel < 0 || channel > 7) return;
    const auto bit = uint8_t(1u << channel);
    channelOnMask = on ? uint8_t(channelOnMask | bit) : uint8_t(channelOnMask & ~bit);
}

void ColorFXRouting::seedChannels(int count) {
    const int n = std::min(count, 8);
    if (n <= 0) return;
    const bool chosen = channelsChosen;
    for (int ch = 0; ch < n; ++ch) {
        if (!chosen) setType(singleType, ch);
        setOn(singleOn, ch);
    }
}

ColorFXState ColorFXRouting::state() const {
    return {multi, singleType, singleOn, channelTypes, channelOnMask, param, samplerKnob, masterKnob};
}

float colorKnobAmount(float s) {
    const float f = s - 0.5f;
    if (!(std::fabs(f) >= 0.02f)) return 0;
    const float a = std::clamp((std::fabs(f) - 0.02f) / 0.48f, 0.0f, 1.0f);
    return f < 0 ? -a : a;
}

float BusColorFX::amount() const { return colorKnobAmount(smoothed); }

void BusColorFX::process(float* left, float* right, int frames, ColorEffect type, bool on, float param,
                         double bpm) {
    const float t = std::isfinite(knob) ? std::clamp(knob, 0.0f, 1.0f) : 0.5f;
    smoothed += 0.4f * (t - smoothed);
    if (std::fabs(smoothed - t) < 0.0001f || !std::isfinite(smoothed)) smoothed = t;
    const float a = amount();
    if (a == 0 || !on || !left || !right) return;
    const float p = std::isfinite(param) ? std::clamp(param, 0.0f, 1.0f) : 0.5f;
    for (int i = 0; i < frames; ++i) {
        float l = left[i], r = right[i];
        fx_.process(l, r, type, a, p, bpm);
        left[i] = std::isfinite(l) ? l : 0.0f;
        right[i] = std::isfinite(r) ? r : 0.0f;
    }
}

}  // namespace sorvane
