#include "audio/sampler/performance_unit.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

EngineCommand samplerCommand(SamplerControlKind kind, bool flag, double value) {
    EngineCommand c = EngineCommand::nested(CommandKind::sampler, 0, uint8_t(kind));
    c.p.nested.flag = flag;
    c.p.nested.d0 = value;
    return c;
}

PerformanceUnit::PerformanceUnit(double sampleRate)
    : sampleRate_(sampleRate > 0 && std::isfinite(sampleRate) ? sampleRate : 44100) {}

bool PerformanceUnit::apply(const EngineCommand& command) {
    const auto& n = command.p.nested;
    switch (SamplerControlKind(n.sub)) {
    case SamplerControlKind::bpmSync: bpmSync = n.flag; return false;
    case SamplerControlKind::bpm:
        if (std::isfinite(n.d0)) ownBPM = std::clamp(n.d0, 20.0, 300.0);
        return false;
    case SamplerControlKind::master:
        syncMaster = n.flag;
        return n.flag;
    default: return false;
    }
}

void PerformanceUnit::advance(int frames, double masterBPM, double masterPhase) {
    const double n = double(std::max(frames, 0));
    const bool following = bpmSync && !syncMaster && masterBPM > 0 && std::isfinite(masterBPM);
    bpmNow = following ? std::clamp(masterBPM, 20.0, 400.0) : ownBPM;
    const double h = bpmNow / 60 / sampleRate_;
    if (following && std::isfinite(masterPhase)) phase = masterPhase - h * n;
    phase += h * n;
    if (!std::isfinite(phase)) phase = 0;
}

}  // namespace sorvane
