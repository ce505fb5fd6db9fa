#pragma once
// The sound colour effects: one-knob effects where turning left and right give two related sounds.
// A processor renders one stereo frame at a time on the render thread; each owner (deck voice, bus,
// smart or pad effect) has its own, built for the engine rate. Everything it needs is allocated at
// construction.
#include <cstdint>
#include <optional>

#include "audio/dsp/biquad.h"
#include "audio/fx/fx_dsp.h"

namespace sorvane {

enum class ColorEffect : int { filter = 0, jet, crush, noise, pitch, space, dubEcho, sweep, gateComp };
inline constexpr int kColorEffectCount = 9;

std::optional<ColorEffect> colorEffectFromRaw(int raw);
const char* colorEffectName(ColorEffect e);

struct PitchLaw {
    double ratio;
    bool wet;
};
// The pitch effect's law: knob and parameter quantised to 256 steps, a dead zone at the centre.
PitchLaw colorPitchLaw(float knob, float param);

class ColorFXProcessor {
public:
    explicit ColorFXProcessor(double sampleRate);
    ColorFXProcessor(const ColorFXProcessor&) = delete;
    ColorFXProcessor& operator=(const ColorFXProcessor&) = delete;

    // One stereo frame in place: knob −1 ... 1 (negative on the left side), param 0 ... 1, tempo.
    void process(float& l, float& r, ColorEffect type, float knob, float param, double bpm);
    // The merge build's jet sweep over a block through this processor's line and sweep phase:
    // c is the signed sweep amount (−0.5 ... 0.5), with a fixed feedback of 0.42.
    void jetSweep(float* left, float* right, int frames, float c);
    double sampleRate() const { return sampleRate_; }
    size_t bytes() const;

    // For tests: the left section's coefficients now.
    const Biquad& sectionForTesting(int i) const { return filters_[i]; }
    int delayCapacity() const { return line_.capacity(); }

private:
    void reset();
    void design(ColorEffect type, float P, bool left, float param);
    void storeDesign(double b0, double b1, double b2, double a1, double a2, double a0, bool checked);
    void gate(float& l, float& r, float k, float P);

    double sampleRate_;
    DelayLine line_;
    SmallReverb reverb_;
    Biquad filters_[2];
    uint32_t noiseState_ = 0x9E3779B9u;
    float hold_[2] = {0, 0};
    int holdCount_ = 0;
    float envelope_ = 0;
    double lfo_ = 0;
    ColorEffect lastType_ = ColorEffect::filter;
    int64_t setCounter_ = 0;
    PitchShifter shifter_;
    float compGain_ = 1;
};

}  // namespace sorvane
