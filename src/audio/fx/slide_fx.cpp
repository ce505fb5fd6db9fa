#include "audio/fx/slide_fx.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace SlideFx {

std::optional<SlideFxEffect> fromRaw(int raw) {
    if (raw < 0 || raw >= kSlideFxEffectCount) return std::nullopt;
    return SlideFxEffect(raw);
}

const char* name(SlideFxEffect e) {
    static const char* const names[] = {
        "LOW CUT ECHO", "SHORT ECHO", "ROLL", "TRANS", "FLANGER", "PHASER", "PITCH", "RELEASE FX ECHO",
        "RELEASE FX BACK SPIN", "RELEASE FX VINYL BRAKE", "RELEASE FX SPIN ECHO", "RELEASE FX BRAKE ECHO",
        "PITCH ECHO", "REVERB", "RELEASE FX REVERB", "SPIRAL", "DUBVERB"};
    return names[size_t(e)];
}

StandIn standIn(SlideFxEffect e) {
    using S = SlideFxEffect;
    using B = BeatEffect;
    using R = ReleaseEffect;
    switch (e) {
    case S::lowCutEcho: return {B::lowCutEcho, {}};
    case S::shortEcho: return {B::echo, {}};
    case S::roll: return {B::roll, {}};
    case S::trans: return {B::trans, {}};
    case S::flanger: return {B::flanger, {}};
    case S::phaser: return {B::phaser, {}};
    case S::pitch: return {B::pitch, {}};
    case S::releaseEcho: return {{}, R::echo};
    case S::releaseBackSpin: return {{}, R::backSpin};
    case S::releaseVinylBrake: return {{}, R::vinylBrake};
    case S::releaseSpinEcho: return {{}, R::backSpin};
    case S::releaseBrakeEcho: return {{}, R::vinylBrake};
    case S::pitchEcho: return {B::echo, {}};
    case S::reverb: return {B::reverb, {}};
    case S::releaseReverb: return {B::reverb, {}};
    case S::spiral: return {B::spiral, {}};
    case S::dubverb: return {B::echo, {}};
    }
    return {B::echo, {}};
}

SlideFxEffect next(SlideFxEffect e) {
    using S = SlideFxEffect;
    static const S order[] = {S::lowCutEcho, S::shortEcho, S::spiral, S::reverb, S::dubverb, S::pitchEcho,
                              S::trans, S::flanger, S::phaser, S::pitch, S::roll, S::releaseVinylBrake,
                              S::releaseBrakeEcho, S::releaseEcho, S::releaseReverb, S::releaseBackSpin,
                              S::releaseSpinEcho};
    for (size_t i = 0; i < std::size(order); ++i)
        if (order[i] == e) return order[(i + 1) % std::size(order)];
    return order[0];
}

int bucket(float x) {
    if (x < 0.2f) return 0;
    if (x < 0.4f) return 1;
    if (x < 0.6f) return 2;
    if (x < 0.8f) return 3;
    return 4;
}

SlideFxStrip strip(SlideFxEffect e, float x) {
    using S = SlideFxEffect;
    using K = SlideFxStrip::Kind;
    const float a = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
    switch (e) {
    case S::shortEcho: return {K::timeMs, double(int(80.0f - 70.0f * a))};
    case S::roll:
    case S::trans:
    case S::releaseEcho: return {K::beats, shortBeats[size_t(bucket(a))]};
    case S::flanger:
    case S::phaser:
    case S::releaseBackSpin:
    case S::releaseVinylBrake: return {K::beats, longBeats[size_t(bucket(a))]};
    case S::pitch: return {K::pitch, double(200.0f * a - 100.0f)};
    case S::releaseSpinEcho:
    case S::releaseBrakeEcho: return {K::parameterHalfBeat, a};
    case S::pitchEcho: return {K::parameterTime30, a};
    default: return {K::parameter, a};
    }
}

int nearestIndex(double beats) {
    int best = 0;
    for (int i = 1; i < int(FxBeats::values.size()); ++i)
        if (std::fabs(FxBeats::values[size_t(i)] - beats) < std::fabs(FxBeats::values[size_t(best)] - beats)) best = i;
    return best;
}

}  // namespace SlideFx

SlideFxUnit::SlideFxUnit(int unit, double sampleRate) : unit_(unit) {
    for (auto& c : channels_) c = std::make_unique<FxUnit>(sampleRate, 4);
}

bool SlideFxUnit::isActive(int channel) const {
    return channel >= 0 && channel < 3 && channels_[size_t(channel)]->isActive();
}

void SlideFxUnit::process(int channel, float* left, float* right, int frames, double bpm) {
    if (isActive(channel)) channels_[size_t(channel)]->process(left, right, frames, bpm);
}

SlideFxState SlideFxUnit::state() const {
    return {effects_[0], effects_[1], effects_[2], lit_, touching_, x_, firstDeck_, secondDeck_, onSampler_};
}

void SlideFxUnit::apply(const SlideFxControl& c) {
    using K = SlideFxControl::Kind;
    switch (c.kind) {
    case K::button:
        if (c.value < 0 || c.value > 2) return;
        lit_ = lit_ == c.value ? -1 : c.value;
        break;
    case K::select:
        if (c.value < 0 || c.value > 2) return;
        effects_[size_t(c.value)] = SlideFx::next(effects_[size_t(c.value)]);
        break;
    case K::touch: touching_ = c.flag; break;
    case K::slider:
        if (std::isfinite(c.x)) x_ = std::clamp(c.x, 0.0f, 1.0f);
        break;
    case K::layer:
        firstDeck_ = !c.flag;
        secondDeck_ = c.flag;
        break;
    case K::sampler: onSampler_ = c.flag; break;
    case K::effects: {
        const int values[3] = {c.value, c.b, c.c};
        for (size_t i = 0; i < 3; ++i)
            if (auto e = SlideFx::fromRaw(values[i])) effects_[i] = *e;
        break;
    }
    }
    const SlideFxEffect E = lit_ < 1 ? effects_[0] : effects_[size_t(std::min(lit_, 2))];
    const bool routes[3] = {firstDeck_, secondDeck_, onSampler_};
    for (size_t i = 0; i < 3; ++i) setChannel(*channels_[i], E, x_, lit_ >= 0 && touching_ && routes[i]);
}

void SlideFxUnit::setChannel(FxUnit& u, SlideFxEffect e, float x, bool on) {
    using K = SlideFxStrip::Kind;
    const SlideFxStrip s = SlideFx::strip(e, x);
    const auto stand = SlideFx::standIn(e);
    if (stand.release) {
        u.on = false;
        u.release = *stand.release;
        u.releaseBeatIndex = std::min(s.kind == K::beats ? SlideFx::nearestIndex(s.value) : 3, 9);
        u.releaseHeld = on;
        return;
    }
    const BeatEffect b = stand.beat.value_or(BeatEffect::echo);
    u.releaseHeld = false;
    if (u.effect != b) u.effect = b;
    u.timeMs = 0;
    switch (s.kind) {
    case K::parameter:
        u.depth = float(s.value);
        u.beatIndex = b == BeatEffect::reverb || b == BeatEffect::robot ? 3 : b == BeatEffect::pitch ? 0 : 5;
        break;
    case K::beats: {
        int cap = 9;
        switch (b) {
        case BeatEffect::pan:
        case BeatEffect::filter:
        case BeatEffect::flanger:
        case BeatEffect::phaser:
        case BeatEffect::enigmaJet:
        case BeatEffect::mobiusSaw:
        case BeatEffect::mobiusTri:
        case BeatEffect::chorus:
        case BeatEffect::noiseLfo: cap = 11; break;
        case BeatEffect::reverb:
        case BeatEffect::robot:
        case BeatEffect::pitch: cap = 6; break;
        default: break;
        }
        u.depth = 1;
        u.beatIndex = std::min(std::max(SlideFx::nearestIndex(s.value), FxBeats::minIndex(b)), cap);
        break;
    }
    case K::timeMs:
        u.depth = 1;
        u.timeMs = s.value;
        break;
    case K::pitch: {
        int best = 0;
        for (int i = 1; i < int(FxBeats::pitchPercents.size()); ++i)
            if (std::fabs(FxBeats::pitchPercents[size_t(i)] - s.value) <
                std::fabs(FxBeats::pitchPercents[size_t(best)] - s.value))
                best = i;
        u.depth = 1;
        u.beatIndex = best;
        break;
    }
    case K::parameterHalfBeat:
        u.depth = float(s.value);
        u.beatIndex = 3;
        break;
    case K::parameterTime30:
        u.depth = float(s.value);
        u.timeMs = 30;
        break;
    }
    u.on = on;
}

}  // namespace sorvane
