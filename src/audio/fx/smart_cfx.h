#pragma once
// Smart colour effects: one colour knob drives a preset of a colour effect and one or two beat
// effects on its own channel, and for two presets also rolls the deck or shifts its key (the
// engine carries those deck parts out).
#include <optional>

#include "audio/fx/color_fx_processor.h"
#include "audio/fx/fx_catalogue.h"
#include "audio/fx/fx_unit.h"

namespace sorvane {

enum class SmartCFXPreset : int {
    phantomEcho = 0, reflectEcho, mobiusEcho, vaporize, noiseChopper, cyberJet, cyberPitch, twister
};
inline constexpr int kSmartCFXPresetCount = 8;

struct SmartCFXParts {
    ColorEffect color;
    BeatEffect beat;
    int beatIndex;
    std::optional<BeatEffect> second;
    int secondIndex;
};

namespace SmartCFX {
inline constexpr float deckPartThreshold = 0.1f;
std::optional<SmartCFXPreset> fromRaw(int raw);
const char* name(SmartCFXPreset p);
SmartCFXParts parts(SmartCFXPreset p);
int unitID(SmartCFXPreset p);
// The deck roll of `noiseChopper` for an amount 0 ... 1 (beats; 0 for no roll).
double rollBeats(SmartCFXPreset p, float amount);
// The key shift of `cyberPitch` for a signed knob amount (semitones; 0 for none).
int keySemitones(SmartCFXPreset p, float knob);
}  // namespace SmartCFX

class SmartCFXChannel {
public:
    explicit SmartCFXChannel(double sampleRate);
    SmartCFXChannel(const SmartCFXChannel&) = delete;
    SmartCFXChannel& operator=(const SmartCFXChannel&) = delete;

    // One block in place: colour effect, first beat effect, second beat effect in series.
    void process(float* left, float* right, int frames, SmartCFXPreset preset, float knob, double bpm);
    bool isActive() const { return first_.isActive() || second_.isActive(); }

    const FxUnit& firstForTesting() const { return first_; }
    const FxUnit& secondForTesting() const { return second_; }

private:
    ColorFXProcessor color_;
    FxUnit first_, second_;
    int preset_ = kSmartCFXPresetCount;  // none before the first call
};

}  // namespace sorvane
