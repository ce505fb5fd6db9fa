#pragma once
// The engine's fixed constants and the user's mixer choices, with the channel-fader and
// crossfader laws.
#include <cstdint>

namespace sorvane {

struct EngineTuning {
    struct EqRange {
        double cut = -26, boost = 6;
        bool operator==(const EqRange&) const = default;
    };
    struct EqFrequencies {
        double low = 100, mid = 1000, high = 10000;
        bool operator==(const EqFrequencies&) const = default;
    };
    EqRange eqRangeDB;
    double gainBoostDB = 9;
    EqFrequencies eqFrequencies;
    double jogTicksPerRevolution = 2048;
    double secondsPerRevolution = 1.8;
    double bendPerTick = 0.003;
    double searchSecondsPerTick = 0.08;
    bool operator==(const EngineTuning&) const = default;
};

struct MixerSettings {
    bool isolator = false;
    bool eqTypeNVS2 = true;
    int32_t channelFaderCurve = 1;
    float crossfaderCurve = 0.5f;
    bool crossfaderReverse = false;
    float outputLevelDB = -9;
    bool mono = false;
    bool limiter = true;
    bool operator==(const MixerSettings&) const = default;

    static constexpr int crossfaderSteps = 33;
    static constexpr int smartFaderChannelCurve = 3;
    static constexpr float smartFaderCrossfaderCurve = 0.34375f;

    // 3 x 1024 gains of channel fader curves 0, 1 and 2; built once, thread-safe.
    static const float* channelFaderTables();
    static float channelFaderValue(int setting, int index);
    static float faderGain(float fader, int curve);
    static float crossfaderKnee(float curve);
    static float crossfaderGain(float position, float curve);

    // Isolator crossovers (Hz) and the isolator knob law.
    struct IsolatorSplit {
        double low, high;
    };
    static constexpr IsolatorSplit isolatorSplit{284, 4649};
    static float isolatorGain(double knob);
};

// The sampler's gain laws: the 256-step trim law of its gain knob (the decks' and the
// microphone's too), and its volume knob on channel fader curve 2.
namespace SamplerGain {
float trim(float knob);
float volume(float knob);
}

struct QuantizeSettings {
    double snapBeats = 1;
    double hotCueBeats = 0.25;
    double loopBeats = 1;
    bool immediate = true;
    bool allDecks = false;
    bool reverse = true;
    bool operator==(const QuantizeSettings&) const = default;
    static constexpr double steps[7] = {0.0625, 0.125, 0.25, 0.5, 1, 2, 4};
};

struct SmartFaderSettings {
    bool on = false;
    int32_t fader = 0;
    bool recommendedCurve = true;
    bool operator==(const SmartFaderSettings&) const = default;

    uint64_t bits() const;
    static SmartFaderSettings fromBits(uint64_t bits);
    static constexpr const char* recommendedCurveKey = "smartFaderRecommendedCurve";
};

}  // namespace sorvane
