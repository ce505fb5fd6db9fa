#include "audio/engine/engine_settings.h"

#include "audio/dsp/crateline_eq.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {
double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

struct FaderTables {
    float values[3 * 1024];
    FaderTables() {
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 1024; ++j) values[k * 1024 + j] = MixerSettings::channelFaderValue(k, j);
    }
};
}  // namespace

float MixerSettings::channelFaderValue(int setting, int j) {
    const double c = j / 1023.0;
    if (setting == 2) {
        if (j < 6) return 0;
        if (j < 220) return float(0.00002223 - 0.01532885 * c + 2.61769214 * c * c);
        return float(std::min(1.0, 1.130560018 * c - 0.125381023));
    }
    if (setting == 0) {
        if (j < 10) return 0;
        if (j < 384) return float(dbToGain(-93.788106 + 394.522024 * c - 720.256064 * c * c + 438.309964 * c * c * c));
        if (j <= 1013) return float(dbToGain((j - 1014) * 24.0 / 630.0));
        return 1;
    }
    if (j < 10) return 0;
    if (j < 512) return float(dbToGain(-93.557346 + 369.244624 * c - 547.716487 * c * c + 270.817168 * c * c * c));
    if (j <= 1013) return float(dbToGain((j - 1014) * 12.0 / 502.0));
    return 1;
}

const float* MixerSettings::channelFaderTables() {
    static const FaderTables tables;  // guarded static initialisation: built once
    return tables.values;
}

float MixerSettings::faderGain(float fader, int curve) {
    float x = std::isnan(fader) ? 0.0f : std::clamp(fader, 0.0f, 1.0f);
    if (curve >= 0 && curve <= 2) {
        int j = int(std::clamp(std::nearbyint(x * 1023.0f), 0.0f, 1023.0f));
        return channelFaderTables()[curve * 1024 + j];
    }
    if (curve == 3) {
        if (x >= 0.672f) return 1;
        if (x >= 0.328f) return std::exp(-4.2023f * (0.672f - x));
        float r = x / 0.328f;
        return 0.2357f * r * r * r;
    }
    return x;
}

float MixerSettings::crossfaderKnee(float curve) {
    float s;
    if (!std::isfinite(curve)) s = 16;
    else if (curve <= 0) s = 0;
    else s = std::round(std::min(curve, 1.0f) * 32.0f);
    return s <= 16 ? (s * 28.15f) / 1023.0f : (450.0f + (s - 16.0f) * 35.75f) / 1023.0f;
}

float MixerSettings::crossfaderGain(float p, float curve) {
    const float k = crossfaderKnee(curve);
    if (!std::isfinite(p) || p <= 0) return 1;
    if (p > 1) return k >= 1 ? 1.0f : 0.0f;
    if (p <= k) return 1;
    return (1 - p) / (1 - k);
}

float SamplerGain::trim(float knob) { return samplerTrim(knob); }

float SamplerGain::volume(float knob) {
    if (!std::isfinite(knob)) return 0;
    const int j = int(std::clamp(std::nearbyint(std::clamp(knob, 0.0f, 1.0f) * 1023.0f), 0.0f, 1023.0f));
    return MixerSettings::channelFaderTables()[2048 + j];
}

uint64_t SmartFaderSettings::bits() const {
    uint64_t f = uint64_t(std::clamp(fader, 0, 2));
    return (on ? 1u : 0u) | (f << 1) | (recommendedCurve ? 0u : 8u);
}

SmartFaderSettings SmartFaderSettings::fromBits(uint64_t b) {
    SmartFaderSettings s;
    s.on = (b & 1) != 0;
    s.fader = int32_t((b >> 1) & 3);
    s.recommendedCurve = (b & 8) == 0;
    return s;
}

}  // namespace sorvane
