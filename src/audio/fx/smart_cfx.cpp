#include "audio/fx/smart_cfx.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace SmartCFX {

std::optional<SmartCFXPreset> fromRaw(int raw) {
    if (raw < 0 || raw >= kSmartCFXPresetCount) return std::nullopt;
    return SmartCFXPreset(raw);
}

const char* name(SmartCFXPreset p) {
    static const char* const names[] = {"PHANTOM ECHO", "REFLECT ECHO", "MOBIUS ECHO", "VAPORIZE",
                                        "NOISE CHOPPER", "CYBER JET",   "CYBER PITCH", "TWISTER"};
    return names[size_t(p)];
}

SmartCFXParts parts(SmartCFXPreset p) {
    using B = BeatEffect;
    using C = ColorEffect;
    switch (p) {
    case SmartCFXPreset::phantomEcho: return {C::filter, B::echo, 3, std::nullopt, 0};
    case SmartCFXPreset::reflectEcho: return {C::filter, B::revDelay, 5, B::echo, 4};
    case SmartCFXPreset::mobiusEcho: return {C::filter, B::mobiusSaw, 7, B::echo, 3};
    case SmartCFXPreset::vaporize: return {C::filter, B::reverb, 8, std::nullopt, 0};
    case SmartCFXPreset::noiseChopper: return {C::noise, B::trans, 2, std::nullopt, 0};
    case SmartCFXPreset::cyberJet: return {C::jet, B::delay, 4, std::nullopt, 0};
    case SmartCFXPreset::cyberPitch: return {C::filter, B::echo, 2, std::nullopt, 0};
    case SmartCFXPreset::twister: return {C::sweep, B::spiral, 3, std::nullopt, 0};
    }
    return {C::filter, B::echo, 3, std::nullopt, 0};
}

int unitID(SmartCFXPreset p) {
    static const int ids[] = {0, 5, 2, 4, 3, 7, 6, 1};
    return ids[size_t(p)];
}

double rollBeats(SmartCFXPreset p, float amount) {
    if (p != SmartCFXPreset::noiseChopper || !(amount >= deckPartThreshold)) return 0;
    if (amount < 0.4f) return 0.5;
    if (amount < 0.7f) return 0.25;
    return 0.125;
}

int keySemitones(SmartCFXPreset p, float knob) {
    if (p != SmartCFXPreset::cyberPitch || !std::isfinite(knob)) return 0;
    const float c = std::min(std::fabs(knob), 1.0f);
    if (c < deckPartThreshold) return 0;
    const int n = std::max(1, int(std::round(7.0f * c)));
    return knob < 0 ? -n : n;
}

}  // namespace SmartCFX

SmartCFXChannel::SmartCFXChannel(double sampleRate)
    : color_(sampleRate), first_(sampleRate, 4), second_(sampleRate, 4) {}

void SmartCFXChannel::process(float* left, float* right, int frames, SmartCFXPreset preset, float knob,
                              double bpm) {
    const SmartCFXParts parts = SmartCFX::parts(preset);
    if (preset_ != int(preset)) {
        preset_ = int(preset);
        first_.effect = parts.beat;
        first_.on = false;
        second_.effect = parts.second.value_or(BeatEffect::delay);
        second_.on = false;
    }
    if (!std::isfinite(knob)) knob = 0;
    const float Q = std::min(std::fabs(knob), 1.0f);
    // At the centre the units switch off but keep their depth, so their tails ring out audibly.
    first_.on = Q > 0;
    if (Q > 0) first_.depth = Q;
    first_.beatIndex = parts.beatIndex;
    if (parts.second) {
        second_.on = Q > 0;
        if (Q > 0) second_.depth = 0.8f * Q;
        second_.beatIndex = parts.secondIndex;
    } else {
        second_.on = false;
    }
    // The signed effects run the same length backwards on the left side.
    if (knob < 0) {
        if (signedBeats(first_.effect)) first_.beatIndex = -first_.beatIndex - 1;
        if (parts.second && signedBeats(second_.effect)) second_.beatIndex = -second_.beatIndex - 1;
    }
    if (!left || !right || frames <= 0) return;
    if (Q > 0) {
        const float k = std::clamp(knob, -1.0f, 1.0f);
        for (int i = 0; i < frames; ++i) color_.process(left[i], right[i], parts.color, k, 0.5f, bpm);
    }
    if (first_.isActive()) first_.process(left, right, frames, bpm);
    if (second_.isActive()) second_.process(left, right, frames, bpm);
}

}  // namespace sorvane
