#pragma once
// The mixer positions last sent to the engine, kept on the sending side for other threads, and
// the rule that decides from them whether a channel is on air.
#include <optional>

#include "audio/engine/engine_command.h"
#include "audio/engine/engine_settings.h"
#include "audio/engine/rt_lock.h"

namespace sorvane {

namespace CratelineOnAir {
struct Inputs {
    bool internalMode = true;
    float masterKnob = 0.5f;
    float crossfader = 0.5f;
    bool crossfaderGrace = false;
    int assign = 0;
    float fader = 1;
    int channelFaderCurve = 1;
    bool smartFaderCurve = false;
    bool isolator = false;
    float trim = 0.5f;
    float eq[3] = {0.5f, 0.5f, 0.5f};
    bool operator==(const Inputs&) const = default;
};
int steps(float value, float scale);
int faderThreshold(int channelFaderCurve, bool smart);
bool isOnAir(const Inputs& inputs);
}  // namespace CratelineOnAir

class OnAirReadout {
public:
    static constexpr double graceSeconds = 0.3;
    struct Values {
        float faders[4] = {1, 1, 1, 1};
        float trims[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        float eqs[4][3] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
        float crossfader = 0.5f;
        float masterKnob = 0.5f;
        MixerSettings settings;
        std::optional<double> graceSince;
    };
    void note(const EngineCommand& command, double now);
    std::optional<CratelineOnAir::Inputs> inputs(int deck, int assign, bool internalMode, bool smartFaderCurve,
                                                 double now) const;
    Values values() const;

private:
    mutable UnfairLock lock_;
    Values v_;
};

class MixerReadout {
public:
    void note(const EngineCommand& command);
    float fader(int deck) const;
    float crossfader() const;

private:
    mutable UnfairLock lock_;
    float crossfader_ = 0.5f;
    float faders_[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};

}  // namespace sorvane
