#include "audio/output/readouts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace sorvane {

int CratelineOnAir::steps(float value, float scale) {
    const float v = value * scale;
    if (!std::isfinite(v)) return 0;
    if (v <= -2147483648.0f) return INT_MIN;
    const double c = std::min(double(v), 2147483647.0);
    return int(std::rint(c));
}

int CratelineOnAir::faderThreshold(int curve, bool smart) {
    if (smart) return 6;
    if (curve == 2) return 23;
    if (curve == 1) return 5;
    return 6;
}

bool CratelineOnAir::isOnAir(const Inputs& in) {
    if (!in.internalMode) return true;
    if (!std::isfinite(in.masterKnob * 1023.0f)) return false;
    if (steps(in.masterKnob, 1023) < 23) return false;
    const int x = steps(in.crossfader, 1023);
    const bool cut = (in.assign == -1 && x >= 1020) || (in.assign == 1 && x <= 3);
    if (cut && !in.crossfaderGrace) return false;
    if (steps(in.fader, 1023) < faderThreshold(in.channelFaderCurve, in.smartFaderCurve)) return false;
    if (in.isolator && steps(in.eq[0], 255) <= 2 && steps(in.eq[1], 255) <= 2 && steps(in.eq[2], 255) <= 2)
        return false;
    return steps(in.trim, 255) > 2;
}

void OnAirReadout::note(const EngineCommand& c, double now) {
    auto deckOk = [](int d) { return d >= 1 && d <= 4; };
    switch (c.kind) {
    case CommandKind::gain: {
        const auto& a = c.p.deckFloat;
        if (!deckOk(a.deck) || !std::isfinite(a.value)) return;
        std::lock_guard<UnfairLock> g(lock_);
        v_.trims[a.deck - 1] = std::clamp(a.value, 0.0f, 1.0f);
        return;
    }
    case CommandKind::eq: {
        const auto& a = c.p.deckSlotFloat;
        if (!deckOk(a.deck) || a.slot < 0 || a.slot > 2 || !std::isfinite(a.value)) return;
        std::lock_guard<UnfairLock> g(lock_);
        v_.eqs[a.deck - 1][a.slot] = std::clamp(a.value, 0.0f, 1.0f);
        return;
    }
    case CommandKind::fader: {
        const auto& a = c.p.deckFloat;
        if (!deckOk(a.deck) || !std::isfinite(a.value)) return;
        std::lock_guard<UnfairLock> g(lock_);
        v_.faders[a.deck - 1] = std::clamp(a.value, 0.0f, 1.0f);
        return;
    }
    case CommandKind::crossfader: {
        const float p = c.p.f;
        if (!std::isfinite(p)) return;
        std::lock_guard<UnfairLock> g(lock_);
        v_.crossfader = std::clamp(p, 0.0f, 1.0f);
        if (v_.graceSince && now - *v_.graceSince < graceSeconds) {
            v_.graceSince.reset();
        } else {
            const int s = CratelineOnAir::steps(p, 1023);
            if (s >= 4 && s <= 1019) v_.graceSince.reset();
            else v_.graceSince = now;
        }
        return;
    }
    case CommandKind::mixerSettings: {
        std::lock_guard<UnfairLock> g(lock_);
        v_.settings = c.p.mixer;
        return;
    }
    case CommandKind::masterLevel: {
        if (!std::isfinite(c.p.f)) return;
        std::lock_guard<UnfairLock> g(lock_);
        v_.masterKnob = std::clamp(c.p.f, 0.0f, 1.0f);
        return;
    }
    default: return;
    }
}

std::optional<CratelineOnAir::Inputs> OnAirReadout::inputs(int deck, int assign, bool internalMode, bool smart,
                                                           double now) const {
    if (deck < 1 || deck > 4) return std::nullopt;
    std::lock_guard<UnfairLock> g(lock_);
    CratelineOnAir::Inputs in;
    in.internalMode = internalMode;
    in.assign = assign;
    in.smartFaderCurve = smart;
    in.masterKnob = v_.masterKnob;
    in.crossfader = v_.settings.crossfaderReverse ? 1 - v_.crossfader : v_.crossfader;
    in.crossfaderGrace = v_.graceSince && now - *v_.graceSince < graceSeconds;
    in.fader = v_.faders[deck - 1];
    in.trim = v_.trims[deck - 1];
    for (int b = 0; b < 3; ++b) in.eq[b] = v_.eqs[deck - 1][b];
    in.channelFaderCurve = std::clamp(int(v_.settings.channelFaderCurve), 0, 2);
    in.isolator = v_.settings.isolator;
    return in;
}

OnAirReadout::Values OnAirReadout::values() const {
    std::lock_guard<UnfairLock> g(lock_);
    return v_;
}

void MixerReadout::note(const EngineCommand& c) {
    if (c.kind == CommandKind::crossfader && std::isfinite(c.p.f)) {
        std::lock_guard<UnfairLock> g(lock_);
        crossfader_ = std::clamp(c.p.f, 0.0f, 1.0f);
    } else if (c.kind == CommandKind::fader && c.p.deckFloat.deck >= 1 && c.p.deckFloat.deck <= 8 &&
               std::isfinite(c.p.deckFloat.value)) {
        std::lock_guard<UnfairLock> g(lock_);
        faders_[c.p.deckFloat.deck - 1] = std::clamp(c.p.deckFloat.value, 0.0f, 1.0f);
    }
}

float MixerReadout::fader(int deck) const {
    if (deck < 1 || deck > 8) return 0;
    std::lock_guard<UnfairLock> g(lock_);
    return faders_[deck - 1];
}

float MixerReadout::crossfader() const {
    std::lock_guard<UnfairLock> g(lock_);
    return crossfader_;
}

}  // namespace sorvane
