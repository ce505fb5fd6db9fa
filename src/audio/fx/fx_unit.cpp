#include "audio/fx/fx_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sorvane {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
using E = BeatEffect;
using Shape = Biquad::Shape;

inline float finiteOr0(float x) { return std::isfinite(x) ? x : 0.0f; }
inline double wrap01(double x) { return x - std::floor(x); }
inline float toward(float v, float target, float step) {
    return v < target ? std::min(target, v + step) : std::max(target, v - step);
}

// The nine effects whose depth knob is a sweep control and that ignore beat steps.
inline bool roleEffect(BeatEffect e) { return int(e) >= 26 && int(e) <= 34; }

// Effects whose dry part is the input times (1 − depth) and whose cut stage rests while off.
inline bool replacesInput(BeatEffect e) {
    switch (e) {
    case E::slipRoll:
    case E::roll:
    case E::revRoll:
    case E::robot:
    case E::pitch:
    case E::helix:
    case E::vinylBrake:
    case E::stretch: return true;
    default: return false;
    }
}

// Effects that pass the input unchanged as soon as they are off (no tail). They fade out over a
// few milliseconds instead of stepping back to the input, which would click.
inline bool stopsAtOnce(BeatEffect e) {
    switch (e) {
    case E::filter:
    case E::flanger:
    case E::phaser:
    case E::chorus:
    case E::enigmaJet:
    case E::pan:
    case E::slipRoll:
    case E::roll:
    case E::revRoll:
    case E::helix:
    case E::stretch:
    case E::vinylBrake:
    case E::robot:
    case E::pitch:
    case E::mobiusSaw:
    case E::mobiusTri:
    case E::noise:
    case E::noiseLfo: return true;
    default: return false;
    }
}

inline bool hasTimeRange(BeatEffect e) { return FxTime::range(e).has_value(); }

void setFixed(Biquad& b, Shape s, double hz, double sr) { b.set(s, hz, 0, kFixedQ, sr); }

}  // namespace

struct FxUnit::Block {
    float L;        // wet level
    double P;       // period in frames
    double Bt;      // beat in frames
    double D;       // longest delay in frames
    float kn[kFxParamCount];
    bool bt[kFxParamCount];
    bool live;      // the effect runs (on, or fading out after switch-off)
};

FxUnit::FxUnit(double sampleRate, double seconds)
    : sampleRate_(std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 44100),
      offFadeLength_(std::max(1, int(0.01 * sampleRate_))),
      preDelay_(0.1, sampleRate_),
      loopShifter_(0.06, sampleRate_),
      line_(std::isfinite(seconds) ? std::clamp(seconds, 0.0, 600.0) : 0.0, sampleRate_),
      releaseLine_(2.0, sampleRate_),
      history_((std::isfinite(seconds) ? std::clamp(seconds, 0.0, 600.0) : 0.0) + 3.0, sampleRate_),
      reverb_(sampleRate_),
      rollCapacity_(DelayLine::framesFor(std::isfinite(seconds) ? std::clamp(seconds, 0.0, 600.0) : 0.0, sampleRate_)),
      shifter_(0.06, sampleRate_),
      robotLine_(0.03, sampleRate_) {
    rollCapacity_ = std::max(rollCapacity_, 1);
    rollL_.reset(new float[size_t(rollCapacity_)]());
    rollR_.reset(new float[size_t(rollCapacity_)]());
    touchPages(rollL_.get(), size_t(rollCapacity_));
    touchPages(rollR_.get(), size_t(rollCapacity_));
    setFixed(cutFilters_[0], Shape::highPass, 500, sampleRate_);
    setFixed(cutFilters_[1], Shape::highPass, 500, sampleRate_);
    setFixed(cutFilters_[2], Shape::lowPass, 3000, sampleRate_);
    setFixed(cutFilters_[3], Shape::lowPass, 3000, sampleRate_);
    setFixed(transBand_[0], Shape::highPass, 300, sampleRate_);
    setFixed(transBand_[1], Shape::highPass, 300, sampleRate_);
    setFixed(transBand_[2], Shape::lowPass, 3000, sampleRate_);
    setFixed(transBand_[3], Shape::lowPass, 3000, sampleRate_);
    setFixed(loopHighPass_[0], Shape::highPass, 80, sampleRate_);
    setFixed(loopHighPass_[1], Shape::highPass, 80, sampleRate_);
    for (int e = 0; e < kBeatEffectCount; ++e) beatMemory_[size_t(e)] = FxBeats::startIndex(BeatEffect(e));
}

size_t FxUnit::bytes() const {
    return sizeof(*this) + preDelay_.bytes() + loopShifter_.bytes() + line_.bytes() + releaseLine_.bytes() +
           history_.bytes() + reverb_.bytes() + 2 * size_t(rollCapacity_) * sizeof(float) + shifter_.bytes() +
           robotLine_.bytes();
}

float FxUnit::feedback(float knob, BeatEffect e) {
    float m = 0.6f, t = 0.9f;
    switch (e) {
    case E::delay: m = 0; break;
    case E::echo: m = 0.55f; break;
    case E::spiral:
    case E::spiralUp:
    case E::spiralDown: m = 0.64f, t = 0.8f; break;
    case E::phaser: m = 0.5f; break;
    case E::enigmaJet: m = 0.35f, t = 0.6f; break;
    default: break;
    }
    if (knob <= 0.5f) return 2 * knob * m;
    return m + 2 * (knob - 0.5f) * (t - m);
}

double FxUnit::knob(FxParam p) const {
    if (!slotsLive_) return 0.5;
    if (effectKnob(effect, 0) == p) return k_[0];
    if (effectKnob(effect, 1) == p) return k_[1];
    return 0.5;
}

bool FxUnit::button(FxParam p) const {
    if (!slotsLive_) return false;
    return (effectButton(effect, 0) == p && b_[0]) || (effectButton(effect, 1) == p && b_[1]);
}

// ---- Controls ----

void FxUnit::apply(const FxControl& c, const FxControlContext& context) {
    using K = FxControl::Kind;
    switch (c.kind) {
    case K::select: {
        const auto e = beatEffectFromRaw(c.value);
        if (!e) return;
        beatMemory_[size_t(effect)] = beatIndex;
        effect = *e;
        const int m = beatMemory_[size_t(*e)];
        beatIndex = FxBeats::snap(m, m, *e);
        timeMs = 0;
        if (!context.multi) recallSnapshot();
        return;
    }
    case K::on: on = c.flag; return;
    case K::depth:
        if (std::isfinite(c.amount)) depth = std::clamp(c.amount, 0.0f, 1.0f);
        return;
    case K::beat: beatControl(c.value, context); return;
    case K::timeStep: timeStep(c.value, context); return;
    case K::target:
        if (c.value == -1 || (c.value >= 0 && c.value <= context.deckCount)) target = c.value;
        return;
    case K::tapBPM: tapBPM = std::isfinite(c.bpm) && c.bpm >= 20 && c.bpm <= 300 ? c.bpm : 0; return;
    case K::release:
        if (auto r = releaseEffectFromRaw(c.value)) release = *r;
        return;
    // 0 ... 10 reaches every release length offered (up to 32 beats).
    case K::releaseBeat: releaseBeatIndex = std::clamp(c.value, 0, 10); return;
    case K::releaseHold: releaseHeld = c.flag; return;
    case K::param:
        if ((c.value == 0 || c.value == 1) && std::isfinite(c.amount))
            params[c.value] = std::clamp(c.amount, 0.0f, 1.0f);
        return;
    case K::paramOn:
        if (c.value == 0 || c.value == 1) paramOn[c.value] = c.flag;
        return;
    case K::storeSnapshot:
        if (auto e = beatEffectFromRaw(c.value))
            storeSnapshot(*e, FxSnapshot{c.beatIndex, c.amount, c.amount1, c.flag, c.flag1, c.saved});
        return;
    case K::selectMulti:
        // Outside multi mode the row remembers it; the engine handles that case.
        if (context.multi) apply(FxControl::select(c.value), context);
        return;
    case K::snapshot:
        if (!context.multi) saveSnapshot();
        return;
    }
}

void FxUnit::beatControl(int index, const FxControlContext& context) {
    if (!FxBeats::hasBeats(effect)) return;
    const int c = FxBeats::snap(index, beatIndex, effect);
    if (timeMs != 0 && hasTimeRange(effect) && c != beatIndex) {
        const double bpm = context.bpm > 20 ? context.bpm : 120;
        FxTime::IndexTime table[24];
        size_t n = 0;
        for (int i = FxBeats::minIndex(effect); i <= FxBeats::panelMaxIndex(effect) && n < 24; ++i)
            if (FxBeats::allowed(i, effect)) table[n++] = {i, FxBeats::beats(i) * 60000.0 / bpm};
        const bool up = FxBeats::beats(c) > FxBeats::beats(beatIndex);
        if (auto chosen = FxTime::beatFromTime(timeMs, up, std::span(table, n))) beatIndex = *chosen;
        else beatIndex = c;
    } else {
        beatIndex = c;
    }
    timeMs = 0;
}

void FxUnit::timeStep(int ticks, const FxControlContext& context) {
    if (ticks == 0 || !hasTimeRange(effect)) return;
    const double bpm = context.bpm > 20 ? context.bpm : 120;
    const double from = timeMs != 0 ? timeMs : FxBeats::beats(beatIndex) * 60000.0 / bpm;
    timeMs = FxTime::step(from, std::clamp(ticks, -64, 64), effect).value_or(0);
}

void FxUnit::storeSnapshot(BeatEffect e, const FxSnapshot& s) {
    if (!std::isfinite(s.p0) || !std::isfinite(s.p1)) return;
    FxSnapshot& t = snapshots_[size_t(e)];
    t.beatIndex = FxBeats::snap(s.beatIndex, s.beatIndex, e);
    t.p0 = std::clamp(s.p0, 0.0f, 1.0f);
    t.p1 = std::clamp(s.p1, 0.0f, 1.0f);
    t.on0 = s.on0;
    t.on1 = s.on1;
    t.saved = s.saved;
    const uint64_t bit = uint64_t(1) << int(e);
    snapshotMask_ = s.saved ? snapshotMask_ | bit : snapshotMask_ & ~bit;
}

void FxUnit::saveSnapshot() {
    storeSnapshot(effect, FxSnapshot{beatIndex, params[0], params[1], paramOn[0], paramOn[1], true});
    lastSavedEffect_ = effect;
    lastSaved_ = snapshots_[size_t(effect)];
    ++snapshotSerial_;
}

void FxUnit::recallSnapshot() {
    const FxSnapshot& s = snapshots_[size_t(effect)];
    if (s.saved) {
        beatIndex = s.beatIndex;
        params[0] = s.p0;
        params[1] = s.p1;
        paramOn[0] = s.on0;
        paramOn[1] = s.on1;
    } else {
        paramOn[0] = paramOn[1] = false;
    }
}

// ---- Block flow ----

void FxUnit::resetEffectState() {
    line_.clear();
    releaseLine_.clear();
    reverb_.clear();
    shifter_.clear();
    loopShifter_.clear();
    robotLine_.clear();
    preDelay_.clear();
    for (Biquad& f : filters_) f = Biquad();
    for (Biquad& f : loopHighPass_) f.clearState();
    fbL_ = fbR_ = 0;
    rolling_ = false;
    braking_ = false;
    lfoPhase_ = 0;
    tail = 0;
    for (double& p : shepardPhases_) p = 0;
    shepardPosition_ = 0;
    helixLength_ = 0;
    revPos_ = 0;
    sweepFrames_ = 0;
    preDelayFrames_ = 0;
    echoRevPos_ = 0;
    shiftMix_ = revMix_ = repitchMix_ = darkMix_ = 0;
    brakeRamp_ = 1;
    tapsNow_ = 7;
    brakeWait_ = 0;
    offFade_ = 0;
}

void FxUnit::makeFresh() {
    on = false;
    releaseHeld = false;
    resetEffectState();
    releaseActive = false;
    wasOn_ = false;
    gateGain_ = 1;
}

void FxUnit::start(double period) {
    lfoPhase_ = 0;
    const int length = int(std::min(double(rollCapacity_), std::max(period, 64.0)));
    switch (effect) {
    case E::spiralUp:
    case E::reverbUp:
    case E::spiralDown:
    case E::reverbDown:
        sweepFrames_ = 0;
        fbL_ = fbR_ = 0;
        break;
    case E::vinylBrake:
        braking_ = true;
        brakePos_ = 0;
        brakeSpeed_ = 1;
        break;
    case E::slipRoll:
    case E::roll:
    case E::revRoll:
    case E::stretch:
        rolling_ = true;
        rollLength_ = length;
        rollPos_ = rollRecorded_ = 0;
        stretchAnchor_ = grainPhase_ = 0;
        grainStart_[0] = grainStart_[1] = 0;
        break;
    case E::helix:
        helixLength_ = length;
        helixPos_ = 0;
        std::memset(rollL_.get(), 0, size_t(length) * sizeof(float));
        std::memset(rollR_.get(), 0, size_t(length) * sizeof(float));
        break;
    default: break;
    }
}

void FxUnit::startRelease(double beat) {
    releaseActive = true;
    releaseElapsed_ = 0;
    on = false;
    switch (release) {
    case ReleaseEffect::vinylBrake:
        brakePos_ = 0;
        brakeSpeed_ = 1;
        break;
    case ReleaseEffect::echo:
        releaseLine_.clear();
        releaseDelay_ = 0.75 * beat;
        echoFeed_ = beat * FxBeats::values[size_t(std::clamp(releaseBeatIndex, 0, 11))];
        break;
    case ReleaseEffect::backSpin:
        spinPos_ = 0;
        spinSpeed_ = 1;
        break;
    }
}

void FxUnit::derive() {
    slotsLive_ = slotParams && paramsLive;
    for (int j = 0; j < 2; ++j) {
        k_[j] = std::isfinite(params[j]) ? std::clamp(params[j], 0.0f, 1.0f) : 0.5f;
        b_[j] = paramOn[j];
    }
    // Feedback.
    feedbackNow_.reset();
    if (feedbackOverride) {
        if (std::isfinite(*feedbackOverride)) feedbackNow_ = std::clamp(*feedbackOverride, 0.0f, 0.98f);
    } else if (slotsLive_) {
        std::optional<float> k;
        const auto k0 = effectKnob(effect, 0);
        if (k0 == FxParam::feedback || k0 == FxParam::echoSel) k = k_[0];
        else if (effectKnob(effect, 1) == FxParam::subParam2) k = k_[1];
        if (k && std::fabs(*k - 0.5f) >= 0.0001f) feedbackNow_ = feedback(*k, effect);
    }
    // Resonance.
    const double h = knob(FxParam::resonance);
    const double dh = std::fabs(h - 0.5);
    if (dh < 0.0001) resonanceNow_.reset();
    else resonanceNow_ = h > 0.5 ? 1.6 * std::pow(7.5, 2 * dh) : 1.6 * std::pow(0.4375, 2 * dh);
    // Cut targets.
    cutTarget_[0] = cutTarget_[1] = 0;
    if (slotsLive_) {
        for (int j = 0; j < 2; ++j) {
            if (!b_[j]) continue;
            const auto p = effectButton(effect, j);
            if (!p) continue;
            switch (*p) {
            case FxParam::lpf:
            case FxParam::hiCut:
            case FxParam::highFilter: cutTarget_[1] = 1; break;
            case FxParam::hpf:
            case FxParam::loCut:
            case FxParam::lowFilter: cutTarget_[0] = 1; break;
            case FxParam::bpf: cutTarget_[0] = cutTarget_[1] = 1; break;
            default: break;
            }
        }
    }
    // Pan.
    const float o = float(knob(FxParam::pan));
    panGain_[0] = std::min(2 * (1 - o), 1.0f);
    panGain_[1] = std::min(2 * o, 1.0f);
    // Tone.
    float t = 0.5f;
    if (slotsLive_) {
        if (effectKnob(effect, 1) == FxParam::filter) t = k_[1];
        else if (effectKnob(effect, 0) == FxParam::eq) t = k_[0];
    }
    if (std::fabs(t - 0.5f) <= 0.02f) {
        toneMode_ = 0;
        toneSet_ = -1;
    } else {
        const int mode = t < 0.5f ? 1 : 2;
        if (mode != toneMode_) toneFilters_[0] = toneFilters_[1] = Biquad();
        toneMode_ = mode;
        if (t != toneSet_) {
            toneSet_ = t;
            const double u = std::fabs(double(t) - 0.5);
            for (Biquad& f : toneFilters_) {
                if (mode == 1) f.set(Shape::lowPass, 18000 * std::pow(1.0 / 60, 2 * u), 0, kFixedQ, sampleRate_);
                else f.set(Shape::highPass, 20 * std::pow(200.0, 2 * u), 0, kFixedQ, sampleRate_);
            }
        }
    }
}

void FxUnit::glide(double target, double rate) { delayFrames_ += rate * (target - delayFrames_); }

void FxUnit::reverseReader(float& vL, float& vR, double period) {
    const float targetMix = button(FxParam::reverse) ? 1.0f : 0.0f;
    revMix_ = toward(revMix_, targetMix, 0.002f);
    if (revMix_ <= 0.0001f) return;
    const int S = std::max(1, int(std::min(period, double(line_.capacity() / 2 - 8))));
    if (++echoRevPos_ >= S) echoRevPos_ = 0;
    const StereoSample rv = line_.read(2.0 * echoRevPos_ + 1);
    const double w = 0.004 * sampleRate_;
    const float g = float(std::min({echoRevPos_ / w, (S - echoRevPos_) / w, 1.0}));
    vL += revMix_ * (rv.l * g - vL);
    vR += revMix_ * (rv.r * g - vR);
}

void FxUnit::process(float* left, float* right, int frames, double bpm) {
    if (!left || !right || frames <= 0) return;
    // 1. A new effect starts from a clean state; one chosen while the unit is on starts at once.
    if (effect != lastEffect_) {
        resetEffectState();
        lastEffect_ = effect;
        if (on && wasOn_) wasOn_ = false;
    }
    Block b{};
    const double T = tapBPM > 0 ? tapBPM : (std::isfinite(bpm) && bpm > 20 ? bpm : 120);
    b.Bt = 60.0 / T * sampleRate_;
    if (roleEffect(effect)) b.P = b.Bt;
    else if (timeMs == 0 || effect == E::reverb || effect == E::robot || effect == E::pitch)
        b.P = b.Bt * std::fabs(FxBeats::beats(beatIndex));
    else b.P = sampleRate_ * std::fabs(timeMs) / 1000.0;
    b.D = line_.capacity() - 4;
    // 2. Start and stop.
    if (on && !wasOn_) start(b.P);
    if (!on && wasOn_ && stopsAtOnce(effect)) offFade_ = offFadeLength_;
    wasOn_ = on;
    // 3. Beat change while on.
    if (beatIndex != lastBeatIndex_ && lastBeatIndex_ >= 0 && on) {
        if (effect == E::slipRoll) start(b.P);
        else if ((effect == E::roll || effect == E::revRoll) && rolling_) {
            const double len = std::min(std::max(double(rollRecorded_), 64.0), std::max(b.P, 64.0));
            rollLength_ = std::max(1, int(std::min(double(rollCapacity_), len)));
            rollPos_ %= rollLength_;
        }
    }
    lastBeatIndex_ = beatIndex;
    // 4. Release.
    if (releaseHeld && !releaseActive) startRelease(b.Bt);
    else if (!releaseHeld && releaseActive) releaseActive = false;
    // 5. Parameters.
    derive();
    b.L = roleEffect(effect) && slotsLive_ ? std::min(20 * depth, 1.0f) : depth;
    for (int p = 0; p < kFxParamCount; ++p) {
        b.kn[p] = float(knob(FxParam(p)));
        b.bt[p] = button(FxParam(p));
    }
    const bool replaces = replacesInput(effect);
    const E fx = effect;

    // 6. Frames.
    for (int i = 0; i < frames; ++i) {
        const float inL = finiteOr0(left[i]), inR = finiteOr0(right[i]);
        history_.write(inL, inR);
        ++counter_;
        b.live = on || offFade_ > 0;
        const bool gated = on && !releaseActive;
        const float xL = gated ? inL : 0.0f, xR = gated ? inR : 0.0f;

        StereoSample out;
        switch (fx) {
        case E::filter:
        case E::flanger:
        case E::phaser:
        case E::chorus:
        case E::enigmaJet:
        case E::pan:
        case E::trans: out = modulation(b, inL, inR); break;
        case E::slipRoll:
        case E::roll:
        case E::revRoll:
        case E::helix:
        case E::stretch:
        case E::vinylBrake: out = loops(b, inL, inR); break;
        case E::reverb:
        case E::reverbUp:
        case E::reverbDown:
        case E::robot:
        case E::pitch:
        case E::mobiusSaw:
        case E::mobiusTri:
        case E::noise:
        case E::noiseLfo: out = voices(b, inL, inR, xL, xR); break;
        default: out = echoFamily(b, xL, xR, inL, inR); break;
        }

        // Tone filter: shapes only the effect's own sound.
        if (toneMode_ != 0) {
            out.l = inL + toneFilters_[0].process(out.l - inL);
            out.r = inR + toneFilters_[1].process(out.r - inR);
        }

        // Cut and pan stage.
        float wantPan[2], wantCut[2];
        bool stage = true;
        if (slotsLive_) {
            wantPan[0] = panGain_[0], wantPan[1] = panGain_[1];
            wantCut[0] = cutTarget_[0], wantCut[1] = cutTarget_[1];
        } else if (cutGain_[0] > 0 || cutGain_[1] > 0 || panNow_[0] < 1 || panNow_[1] < 1) {
            wantPan[0] = wantPan[1] = 1;
            wantCut[0] = wantCut[1] = 0;
        } else {
            stage = false;
        }
        if (stage) {
            for (int j = 0; j < 2; ++j) {
                cutGain_[j] += 0.002f * (wantCut[j] - cutGain_[j]);
                if (cutGain_[j] < 0.0001f) cutGain_[j] = 0;
                panNow_[j] += 0.002f * (wantPan[j] - panNow_[j]);
                if (std::fabs(panNow_[j] - 1) < 0.0001f) panNow_[j] = 1;
            }
            if (cutGain_[0] == 0 && cutGain_[1] == 0 && panNow_[0] == 1 && panNow_[1] == 1) stage = false;
            if (replaces && !b.live) stage = false;
        }
        if (stage) {
            const float dryL = replaces ? inL * (1 - depth) : inL;
            const float dryR = replaces ? inR * (1 - depth) : inR;
            float wL = out.l - dryL, wR = out.r - dryR;
            if (cutGain_[0] > 0) {
                wL += cutGain_[0] * (cutFilters_[0].process(wL) - wL);
                wR += cutGain_[0] * (cutFilters_[1].process(wR) - wR);
            }
            if (cutGain_[1] > 0) {
                wL += cutGain_[1] * (cutFilters_[2].process(wL) - wL);
                wR += cutGain_[1] * (cutFilters_[3].process(wR) - wR);
            }
            out.l = dryL + wL * panNow_[0];
            out.r = dryR + wR * panNow_[1];
        }

        // Switch-off fade of the effects without a tail.
        if (!on && offFade_ > 0) {
            const float g = float(offFade_) / float(offFadeLength_);
            out.l = inL + g * (out.l - inL);
            out.r = inR + g * (out.r - inR);
            --offFade_;
        }

        if (releaseActive) out = releaseFrame(b, inL, inR);

        left[i] = finiteOr0(out.l);
        right[i] = finiteOr0(out.r);
    }

    // 7. Tail.
    if (on) tail = int(std::min(12.0 * sampleRate_, 2e9));
    else if (tail > 0) tail = std::max(0, tail - frames);
    if (!on && offFade_ > 0 && tail == 0) tail = offFade_;
}

// ---- Delay and echo effects ----

void FxUnit::spiralTail(float xL, float xR, float& dL, float& dR, float& rL, float& rR) {
    const StereoSample r = reverb_.step(0.2f * (dL + dR) / 2, 0.84f, 0.75f);
    rL = r.l, rR = r.r;
    const float hL = loopHighPass_[0].process(r.l), hR = loopHighPass_[1].process(r.r);
    const float fb = feedbackNow_.value_or(0.64f);
    const float e = feedbackNow_ ? std::max(0.85f - fb, 0.0f) / 2.8f : 0.075f;
    line_.write(xL + fb * dL + e * hL, xR + fb * dR + e * hR);
}

double FxUnit::sweepAmount(bool on, double knob, double period) {
    if (on) sweepFrames_ += 1;
    const double T = std::max(8 * period * std::exp2(2 * (knob - 0.5)), 1.0);
    const double g = std::min(sweepFrames_ / T, 1.0);
    return slotsLive_ ? g * depth : g;
}

StereoSample FxUnit::echoFamily(const Block& b, float xL, float xR, float inL, float inR) {
    const float L = b.L;
    const double P = b.P, D = b.D;
    const bool freeze = on && b.bt[int(FxParam::freeze)];
    const double target = std::min(P, D);
    switch (effect) {
    case E::delay: {
        glide(target, 0.002);
        const float dL = line_.readL(delayFrames_);
        const float k = b.kn[int(FxParam::lrDelay)];
        const float dR = slotsLive_ && k != 0.5f ? line_.readR(std::min(delayFrames_ * (1 + 0.5 * (k - 0.5)), D))
                                                 : line_.readR(delayFrames_);
        const float fb = feedbackNow_.value_or(0.0f);
        line_.write(xL + fb * dL, xR + fb * dR);
        return {inL + L * dL, inR + L * dR};
    }
    case E::echo: {
        glide(target, 0.002);
        StereoSample d = line_.read(delayFrames_);
        const float fb = freeze ? 1.0f : feedbackNow_.value_or(0.55f);
        line_.write((freeze ? 0 : xL) + fb * d.l, (freeze ? 0 : xR) + fb * d.r);
        reverseReader(d.l, d.r, P);
        return {inL + L * d.l, inR + L * d.r};
    }
    case E::pingPong: {
        glide(target, 0.002);
        StereoSample d = line_.read(delayFrames_);
        const float fb = freeze ? 1.0f : feedbackNow_.value_or(0.6f);
        const float mono = freeze ? 0.0f : (xL + xR) / 2;
        line_.write(mono + fb * d.r, d.l);
        reverseReader(d.l, d.r, P);
        return {inL + L * d.l, inR + L * d.r};
    }
    case E::revDelay: {
        const int S = std::max(1, int(std::min(P, double(line_.capacity() / 2 - 8))));
        if (++revPos_ >= S) revPos_ = 0;
        const double at = 2.0 * revPos_ + 1;
        const float k = b.kn[int(FxParam::lrDelay)];
        const float dL = line_.readL(at);
        const float dR =
            slotsLive_ && k != 0.5f ? line_.readR(std::min(std::max(1.0, at + S * 0.5 * (k - 0.5)), D)) : line_.readR(at);
        line_.write(xL, xR);
        const double w = 0.004 * sampleRate_;
        const float g = float(std::min({revPos_ / w, (S - revPos_) / w, 1.0}));
        return {inL + L * g * dL, inR + L * g * dR};
    }
    case E::mtDelay: {
        const double taps = b.kn[int(FxParam::taps)];
        const double want = taps < 0.5 ? 1 + 12 * taps : 7.0;
        tapsNow_ = tapsNow_ < want ? std::min(want, tapsNow_ + 0.001) : std::max(want, tapsNow_ - 0.001);
        const double s = b.kn[int(FxParam::swing)];
        const float A = std::min(1.0f, 2 * L), Bv = std::max(0.0f, 2 * L - 1);
        float sumL = 0, sumR = 0;
        float decay = 1;
        for (int k = 1; k <= 7; ++k) {
            const bool odd = (k & 1) != 0;
            double at = P * k / 8 + (odd ? P * (s - 0.5) / 8 : 0.0);
            at = std::clamp(at, 1.0, D);
            const float g = decay * (odd ? A : Bv) * float(std::clamp(1 + tapsNow_ - k, 0.0, 1.0));
            decay *= 0.85f;
            if (g == 0) continue;
            const StereoSample d = line_.read(at);
            sumL += g * d.l;
            sumR += g * d.r;
        }
        line_.write(xL, xR);
        return {inL + 0.7f * sumL, inR + 0.7f * sumR};
    }
    case E::lowCutEcho: {
        glide(target, 0.002);
        const double s = b.kn[int(FxParam::swing)];
        const StereoSample t1 = line_.read(std::clamp(delayFrames_ * (1 + 0.5 * (s - 0.5)), 1.0, D));
        const StereoSample t2 = line_.read(std::min(2 * delayFrames_, D));
        if (counter_ % 64 == 1)
            for (Biquad& f : lowCutTaps_) f.set(Shape::highPass, 450, 0, 0.7, sampleRate_);
        const float h1L = lowCutTaps_[0].process(t1.l), h1R = lowCutTaps_[1].process(t1.r);
        const float h2L = lowCutTaps_[3].process(lowCutTaps_[2].process(t2.l));
        const float h2R = lowCutTaps_[5].process(lowCutTaps_[4].process(t2.r));
        const float fb = freeze ? 1.0f : feedbackNow_.value_or(0.6f);
        line_.write((freeze ? 0 : xL) + fb * (fb * h2L), (freeze ? 0 : xR) + fb * (fb * h2R));
        float vL = h1L + fb * h2L, vR = h1R + fb * h2R;
        reverseReader(vL, vR, P);
        return {inL + L * vL, inR + L * vR};
    }
    case E::upEcho:
    case E::downEcho: {
        glide(target, 0.002);
        const double k = b.kn[int(FxParam::pitch)];
        const double semis = 2 * std::exp2(2 * (k - 0.5));
        const double ratio = std::exp2((effect == E::upEcho ? semis : -semis) / 12);
        const StereoSample d = line_.read(delayFrames_);
        const StereoSample sh = shifter_.process(d.l, d.r, ratio);
        const float fb = feedbackNow_.value_or(0.6f);
        line_.write(xL + fb * sh.l, xR + fb * sh.r);
        return {inL + L * sh.l, inR + L * sh.r};
    }
    case E::bpfEcho:
    case E::hpfEcho:
    case E::lpfEcho:
    case E::crushEcho: {
        glide(target, 0.002);
        const double F = slotsLive_ ? std::exp2(2 * (2 * double(depth) - 1)) : 1.0;
        const double a = 3 * std::max(0.0, double(b.kn[int(FxParam::mod)]) - 0.5);
        double M = 1;
        if (a > 0) {
            lfoPhase_ = wrap01(lfoPhase_ + 1 / std::max(P, 1.0));
            M = std::exp2(a * std::sin(twoPi * lfoPhase_));
        }
        const StereoSample d = line_.read(delayFrames_);
        const float fb = freeze ? 1.0f : feedbackNow_.value_or(0.6f);
        const float inGainL = freeze ? 0 : xL, inGainR = freeze ? 0 : xR;
        if (effect == E::crushEcho) {
            const double q = 1 / (24 * F * M);
            float rounded[2], fed[2];
            const float reads[2] = {d.l, d.r};
            for (int c = 0; c < 2; ++c) {
                const double n = double(reads[c]) / q;
                const double rn = std::round(n);
                rounded[c] = float(q * rn);
                const float truncated = float(q * std::trunc(n));
                fed[c] = std::round(fb * std::fabs(rn)) >= std::fabs(rn) ? truncated : rounded[c];
            }
            line_.write(inGainL + fb * fed[0], inGainR + fb * fed[1]);
            float vL = rounded[0], vR = rounded[1];
            reverseReader(vL, vR, P);
            return {inL + L * vL, inR + L * vR};
        }
        if (counter_ % 64 == 1) {
            for (Biquad& f : filters_) {
                if (effect == E::bpfEcho) f.set(Shape::bandPass, std::min(1100 * F * M, 16000.0), 0, 1.4, sampleRate_);
                else if (effect == E::hpfEcho) f.set(Shape::highPass, std::min(1200 * F * M, 16000.0), 0, 0.9, sampleRate_);
                else f.set(Shape::lowPass, std::min(900 * F * M, 16000.0), 0, 0.9, sampleRate_);
            }
        }
        float vL = filters_[0].process(d.l), vR = filters_[1].process(d.r);
        line_.write(inGainL + fb * vL, inGainR + fb * vR);
        reverseReader(vL, vR, P);
        return {inL + L * vL, inR + L * vR};
    }
    case E::pitchEcho: {
        glide(target, 0.002);
        const StereoSample d = line_.read(delayFrames_);
        const double c = b.kn[int(FxParam::feedback)], p = b.kn[int(FxParam::pitch)];
        const double v = c <= 0.5 ? 1.7 * c : 0.85 + 0.2864 * (c - 0.5);
        const double w = std::clamp(100 * (p - 0.5), -100.0, 100.0);
        const StereoSample sh = std::fabs(w) >= 0.001 ? shifter_.process(d.l, d.r, 1 + w / 100) : d;
        const float g = float(std::clamp(v, 0.0, 1.0));
        line_.write(xL + g * sh.l, xR + g * sh.r);
        const float dry = depth > 0.75f ? 4 - 4 * depth : 1.0f;
        const float wet = depth < 0.5f ? 1.4f * depth : 0.7f;
        return {inL * dry + sh.l * wet, inR * dry + sh.r * wet};
    }
    case E::spiral: {
        glide(target, 0.0002);
        StereoSample d = line_.read(delayFrames_);
        const double k = b.kn[int(FxParam::pitch)];
        shiftMix_ = toward(shiftMix_, std::fabs(k - 0.5) > 0.005 ? 1.0f : 0.0f, 0.002f);
        if (shiftMix_ > 0.0001f) {
            const StereoSample sh = loopShifter_.process(d.l, d.r, std::exp2((k - 0.5) * 2 * 7 / 12));
            d.l += shiftMix_ * (sh.l - d.l);
            d.r += shiftMix_ * (sh.r - d.r);
        }
        float rL, rR;
        spiralTail(xL, xR, d.l, d.r, rL, rR);
        return {inL + L * (d.l + 0.5f * rL), inR + L * (d.r + 0.5f * rR)};
    }
    case E::spiralUp:
    case E::spiralDown: {
        const double e = sweepAmount(on, b.kn[int(FxParam::subParam1)], P);
        delayFrames_ = std::min(effect == E::spiralUp ? P * std::exp2(-2 * e) : P * std::exp2(e), D);
        StereoSample d = line_.read(delayFrames_);
        float rL, rR;
        spiralTail(xL, xR, d.l, d.r, rL, rR);
        return {inL + L * (d.l + 0.5f * rL), inR + L * (d.r + 0.5f * rR)};
    }
    default: return {inL, inR};
    }
}

// ---- Modulation and gate effects ----

StereoSample FxUnit::modulation(const Block& b, float inL, float inR) {
    const float L = b.L;
    const double P = b.P;
    const bool revLFO = b.bt[int(FxParam::reverseLFO)];
    const bool revFB = b.bt[int(FxParam::reverseFeedback)];
    auto advance = [&](double per) { lfoPhase_ = wrap01(lfoPhase_ + 1 / std::max(per, 1.0)); };
    auto offsetStep = [&] { lfoOffset_ += 0.0005 * ((revLFO ? 0.5 : 0.0) - lfoOffset_); };
    switch (effect) {
    case E::filter: {
        advance(P);
        offsetStep();
        if (!b.live) return {inL, inR};
        const double phi = wrap01(lfoPhase_ + lfoOffset_);
        const double t = phi < 0.5 ? 2 * phi : 2 - 2 * phi;
        if (counter_ % 64 == 1)
            for (Biquad& f : filters_) f.set(Shape::lowPass, 200 * std::pow(60.0, t), 0, resonanceNow_.value_or(1.6), sampleRate_);
        const float yL = filters_[0].process(inL), yR = filters_[1].process(inR);
        return {inL + L * (yL - inL), inR + L * (yR - inR)};
    }
    case E::flanger: {
        advance(P);
        offsetStep();
        const double phi = wrap01(lfoPhase_ + lfoOffset_);
        const double ms = 0.3 + 3.7 * (0.5 - 0.5 * double(std::cos(float(twoPi * phi))));
        const StereoSample d = line_.read(std::max(1.0, ms * sampleRate_ / 1000));
        float g = b.live ? feedbackNow_.value_or(0.6f) : 0.0f;
        if (revFB) g = -g;
        line_.write(inL + g * d.l, inR + g * d.r);
        if (!b.live) return {inL, inR};
        const float k = 1 - 0.3f * L;
        return {(inL + L * d.l) * k, (inR + L * d.r) * k};
    }
    case E::phaser: {
        advance(P);
        if (!b.live) return {inL, inR};
        if (counter_ % 64 == 1) {
            offsetStep();
            const double phi = wrap01(lfoPhase_ + lfoOffset_);
            const double f = 300 * std::pow(10.0, 0.5 - 0.5 * std::cos(twoPi * phi));
            const double w0 = twoPi * std::min(f, 0.45 * sampleRate_) / sampleRate_;
            const double alpha = std::sin(w0) / 1.4, a0 = 1 + alpha;
            const float c0 = float((1 - alpha) / a0), c1 = float(-2 * std::cos(w0) / a0);
            if (std::isfinite(c0) && std::isfinite(c1))
                for (Biquad& s : phaser_) s.b0 = s.a2 = c0, s.b1 = s.a1 = c1, s.b2 = 1;
        }
        float g = feedbackNow_.value_or(0.5f);
        if (revFB) g = -g;
        float yL = inL + g * fbL_, yR = inR + g * fbR_;
        for (int s = 0; s < 4; ++s) yL = phaser_[s].process(yL);
        for (int s = 4; s < 8; ++s) yR = phaser_[s].process(yR);
        fbL_ = finiteOr0(yL);
        fbR_ = finiteOr0(yR);
        const float k = 1 - 0.3f * L;
        return {(inL + L * yL) * k, (inR + L * yR) * k};
    }
    case E::chorus: {
        advance(P);
        line_.write(inL, inR);
        if (!b.live) return {inL, inR};
        const double s = std::sin(twoPi * lfoPhase_);
        const float dL = line_.readL(std::max(1.0, (18 + 6 * s) * sampleRate_ / 1000));
        const float dR = line_.readR(std::max(1.0, (18 - 6 * s) * sampleRate_ / 1000));
        return {inL * (1 - 0.35f * L) + 0.7f * L * dL, inR * (1 - 0.35f * L) + 0.7f * L * dR};
    }
    case E::enigmaJet: {
        line_.write(inL + fbL_, inR + fbR_);
        if (!b.live) {
            fbL_ = fbR_ = 0;
            return {inL, inR};
        }
        const double v = timeMs != 0 ? timeMs : FxBeats::beats(beatIndex);
        double dir = b.bt[int(FxParam::reverse)] ? -1 : 1;
        if (v < 0) dir = -dir;
        if (!b.bt[int(FxParam::freeze)]) lfoPhase_ = wrap01(lfoPhase_ + dir / std::max(P, 1.0));
        const double a = -4 * (1 + (double(b.kn[int(FxParam::modulation)]) - 0.5));
        const double base = 0.009 * sampleRate_;
        const double hi = line_.capacity() - 2;
        // The voices sit a third of a cycle apart: one exponential and one cosine and sine give
        // all three (a voice past the cycle's end drops by 2^a).
        const double e0 = std::exp2(a * lfoPhase_), third = std::exp2(a / 3), wrapDrop = std::exp2(-a);
        constexpr double rc = -0.5, rs = 0.86602540378443865;  // cos, sin of 2π/3
        double c = std::cos(twoPi * lfoPhase_), sn = std::sin(twoPi * lfoPhase_), e = e0;
        float sL = 0, sR = 0;
        for (int k = 0; k < 3; ++k) {
            const bool wrapped = lfoPhase_ + k / 3.0 >= 1;
            const StereoSample d = line_.read(std::clamp(base * (wrapped ? e * wrapDrop : e), 1.0, hi));
            const float w = float(0.5 - 0.5 * c);
            const double c2 = c * rc - sn * rs;
            sn = sn * rc + c * rs;
            c = c2;
            e *= third;
            sL += w * d.l;
            sR += w * d.r;
        }
        const float fb = feedbackNow_.value_or(0.35f);
        fbL_ = fb * sL;
        fbR_ = fb * sR;
        const float k = 1 - 0.3f * L;
        return {(inL + 0.67f * L * sL) * k, (inR + 0.67f * L * sR) * k};
    }
    case E::pan: {
        advance(P);
        const float a = b.live ? L * float(std::sin(twoPi * lfoPhase_)) : 0.0f;
        return {inL * std::min(1.0f, 1 - a), inR * std::min(1.0f, 1 + a)};
    }
    case E::trans: {
        advance(2 * P);
        const double s = b.kn[int(FxParam::swing)];
        const double mu = 0.5 * (1 + 0.5 * (s - 0.5));
        const double phi = lfoPhase_;
        const double q = phi < mu ? phi / mu : (phi - mu) / (1 - mu);
        const double t = 0.5 + 0.8 * (double(b.kn[int(FxParam::duty)]) - 0.5);
        const float want = on && q >= t ? 1 - L : 1.0f;
        gateGain_ = toward(gateGain_, want, 0.02f);
        float midT = 1, restT = 1;
        if (slotsLive_) {
            const bool mid = b.bt[int(FxParam::midCut)], hiLo = b.bt[int(FxParam::hiLoCut)];
            if (mid && !hiLo) restT = 0;
            else if (hiLo && !mid) midT = 0;
        }
        transMidShare_ = toward(transMidShare_, midT, 0.002f);
        transRestShare_ = toward(transRestShare_, restT, 0.002f);
        if (transMidShare_ > 0.999f && transRestShare_ > 0.999f) return {inL * gateGain_, inR * gateGain_};
        const float mL = transBand_[2].process(transBand_[0].process(inL));
        const float mR = transBand_[3].process(transBand_[1].process(inR));
        const float gm = 1 + transMidShare_ * (gateGain_ - 1), gr = 1 + transRestShare_ * (gateGain_ - 1);
        return {mL * gm + (inL - mL) * gr, mR * gm + (inR - mR) * gr};
    }
    default: return {inL, inR};
    }
}

// ---- Loop and brake effects ----

StereoSample FxUnit::loops(const Block& b, float inL, float inR) {
    if (!b.live) return {inL, inR};
    const float L = b.L;
    const double P = b.P;
    float* rl = rollL_.get();
    float* rr = rollR_.get();
    auto mix = [&](float wL, float wR) { return StereoSample{inL * (1 - L) + L * wL, inR * (1 - L) + L * wR}; };
    switch (effect) {
    case E::slipRoll:
    case E::roll:
    case E::revRoll: {
        if (!rolling_ || rollLength_ < 1) return {inL, inR};
        if (rollRecorded_ < rollLength_) {
            rl[rollRecorded_] = inL;
            rr[rollRecorded_] = inR;
            ++rollRecorded_;
            return {inL, inR};
        }
        const int idx = effect == E::revRoll ? rollLength_ - 1 - rollPos_ : rollPos_;
        float g = 1;
        const float k = b.kn[int(FxParam::gate)];
        if (slotsLive_ && k < 0.5f)
            g = float(std::clamp((rollLength_ * (1.6 * k + 0.2) - rollPos_) / (0.002 * sampleRate_), 0.0, 1.0));
        if (++rollPos_ >= rollLength_) rollPos_ = 0;
        return mix(g * rl[idx], g * rr[idx]);
    }
    case E::helix: {
        if (helixLength_ < 1) return {inL, inR};
        const double t = b.kn[int(FxParam::timeTrim)];
        const double A = t < 0.5 ? (t + 0.5) * helixLength_ : double(helixLength_);
        const double wrapAt = std::max(A, 1.0);
        if (helixPos_ >= A) helixPos_ = std::fmod(helixPos_, wrapAt);
        const int idx = std::clamp(int(helixPos_), 0, helixLength_ - 1);
        const float wL = rl[idx], wR = rr[idx];
        const float g = L >= 0.999f ? 1.0f : L;
        rl[idx] = wL * g + inL * (1 - g);
        rr[idx] = wR * g + inR * (1 - g);
        const double s = b.kn[int(FxParam::trackSpeed)];
        helixPos_ += helixLength_ / std::max(P, 64.0) * std::exp2(2 * (s - 0.5));
        if (helixPos_ >= A) helixPos_ = std::fmod(helixPos_, wrapAt);
        return mix(wL, wR);
    }
    case E::stretch: {
        if (!rolling_ || rollLength_ < 1) return {inL, inR};
        if (rollRecorded_ < rollLength_) {
            rl[rollRecorded_] = inL;
            rr[rollRecorded_] = inR;
            ++rollRecorded_;
            return {inL, inR};
        }
        const double len = rollLength_;
        const double G = std::max(1.0, std::min(0.06 * sampleRate_, len * 0.5));
        stretchAnchor_ += 0.5;
        if (stretchAnchor_ >= len) stretchAnchor_ -= len;
        const double before = grainPhase_;
        grainPhase_ += 1 / G;
        if (grainPhase_ >= 1) {
            grainPhase_ -= 1;
            grainStart_[0] = stretchAnchor_;
        }
        if (before < 0.5 && grainPhase_ >= 0.5) grainStart_[1] = stretchAnchor_;
        double q = grainPhase_ + 0.5;
        if (q >= 1) q -= 1;
        auto at = [&](double pos) {
            if (pos >= len) pos -= len;
            return std::clamp(int(pos), 0, rollLength_ - 1);
        };
        const int i1 = at(grainStart_[0] + grainPhase_ * G), i2 = at(grainStart_[1] + q * G);
        const double s1 = std::sin(std::numbers::pi * grainPhase_), s2 = std::sin(std::numbers::pi * q);
        const float g1 = float(s1 * s1), g2 = float(s2 * s2);
        float sL = rl[i1] * g1 + rl[i2] * g2, sR = rr[i1] * g1 + rr[i2] * g2;
        repitchMix_ = toward(repitchMix_, b.bt[int(FxParam::repitch)] ? 1.0f : 0.0f, 0.002f);
        if (repitchMix_ > 0.0001f) {
            const int ip = std::clamp(int(stretchAnchor_), 0, rollLength_ - 1);
            sL += repitchMix_ * (rl[ip] - sL);
            sR += repitchMix_ * (rr[ip] - sR);
        }
        return mix(sL, sR);
    }
    case E::vinylBrake: {
        if (!braking_) return {inL, inR};
        brakeSpeed_ = std::max(0.0, brakeSpeed_ - 1 / std::max(P, 1.0));
        brakePos_ += 1 - brakeSpeed_;
        const StereoSample h = history_.read(std::min(std::max(1.0, brakePos_), double(history_.capacity() - 2)));
        brakeRamp_ = std::min(1.0f, brakeRamp_ + float(1 / (0.005 * sampleRate_)));
        const float g = brakeRamp_ * float(std::min(1.0, 4 * brakeSpeed_));
        float vL = h.l * g, vR = h.r * g;
        if (brakeSpeed_ == 0 && b.bt[int(FxParam::repeatOn)]) {
            brakeWait_ += 1;
            if (brakeWait_ >= P * std::exp2(2 * (double(b.kn[int(FxParam::repeatAmount)]) - 0.5))) {
                brakePos_ = 0;
                brakeSpeed_ = 1;
                brakeWait_ = 0;
                brakeRamp_ = 0;
            }
        }
        const float e = b.kn[int(FxParam::echo)];
        if (slotsLive_ && e > 0.5f) {
            const StereoSample d = line_.read(std::min(0.75 * b.Bt, b.D));
            line_.write(vL + 0.5f * d.l, vR + 0.5f * d.r);
            vL += d.l * 2 * (e - 0.5f);
            vR += d.r * 2 * (e - 0.5f);
        }
        return mix(vL, vR);
    }
    default: return {inL, inR};
    }
}

// ---- Reverb, pitch and generated sounds ----

StereoSample FxUnit::voices(const Block& b, float inL, float inR, float xL, float xR) {
    const float L = b.L;
    const double P = b.P;
    switch (effect) {
    case E::reverb: {
        const double p = FxBeats::percents[size_t(std::clamp(beatIndex, 0, 6))] / 100;
        const double room = std::clamp(p + 0.5 * (double(b.kn[int(FxParam::decay)]) - 0.5), 0.0, 1.0);
        const double r = b.kn[int(FxParam::roomSize)];
        preDelayFrames_ += 0.001 * (0.08 * sampleRate_ * 2 * std::max(r - 0.5, 0.0) - preDelayFrames_);
        preDelay_.write(xL, xR);
        StereoSample fed{xL, xR};
        if (preDelayFrames_ >= 1) fed = preDelay_.read(preDelayFrames_);
        const StereoSample w = reverb_.step(0.2f * (fed.l + fed.r) / 2, float(0.28 * room + 0.7), 0.75f);
        return {inL + 1.5f * L * w.l, inR + 1.5f * L * w.r};
    }
    case E::reverbUp:
    case E::reverbDown: {
        const double e = sweepAmount(on, b.kn[int(FxParam::time)], P);
        const double ratio = std::exp2(effect == E::reverbUp ? e : -e);
        const float hL = loopHighPass_[0].process(fbL_), hR = loopHighPass_[1].process(fbR_);
        const float u = 0.2f * ((xL + 0.15f * hL) + (xR + 0.15f * hR)) / 2;
        const StereoSample w = reverb_.step(u, 0.91f, 0.75f);
        const StereoSample sh = shifter_.process(w.l, w.r, ratio);
        fbL_ = finiteOr0(sh.l);
        fbR_ = finiteOr0(sh.r);
        return {inL + 2.1f * L * sh.l, inR + 2.1f * L * sh.r};
    }
    case E::robot: {
        if (!b.live) return {inL, inR};
        const double p = FxBeats::robotPercents[size_t(std::clamp(beatIndex, 0, 6))] / 100;
        const double a = std::clamp(p + 2 * (double(b.kn[int(FxParam::pitch)]) - 0.5), -1.0, 1.0);
        const double f = 150 * std::exp2(a);
        const StereoSample c = robotLine_.read(std::max(1.0, sampleRate_ / f));
        const float k2 = float(0.55 + 0.4 * std::fabs(a));
        robotLine_.write(inL + k2 * c.l, inR + k2 * c.r);
        ringPhase_ = wrap01(ringPhase_ + f / sampleRate_);
        const float s = float(std::sin(twoPi * ringPhase_));
        const float m = float(std::clamp(std::fabs(a) + (double(b.kn[int(FxParam::modulation)]) - 0.5), 0.0, 1.0));
        const float comb = (1 - k2) * 2 * (1 - 0.6f * m);
        const float wL = c.l * comb + 0.6f * m * inL * s, wR = c.r * comb + 0.6f * m * inR * s;
        return {inL * (1 - L) + L * wL, inR * (1 - L) + L * wR};
    }
    case E::pitch: {
        if (!b.live) return {inL, inR};
        const double p = FxBeats::pitchPercents[size_t(std::clamp(beatIndex, 0, 6))] / 100;
        const double ratio = (1 + p * L) * std::exp2(double(b.kn[int(FxParam::pitch)]) - 0.5);
        const StereoSample sh = shifter_.process(inL, inR, ratio);
        const float m = std::min(1.0f, 20 * L);
        return {inL * (1 - m) + sh.l * m, inR * (1 - m) + sh.r * m};
    }
    case E::mobiusSaw:
    case E::mobiusTri: {
        if (!b.live) return {inL, inR};
        const double v = timeMs != 0 ? timeMs : FxBeats::beats(beatIndex);
        double dir = b.bt[int(FxParam::reverse)] ? -1 : 1;
        if (v < 0) dir = -dir;
        const double speed = b.bt[int(FxParam::freeze)]
                                 ? 0.0
                                 : dir / std::max(P, 1.0) * std::exp2(2 * (double(b.kn[int(FxParam::modulation)]) - 0.5));
        shepardPosition_ = wrap01(shepardPosition_ + speed);
        // Partial k sits k octaves up; its fade weight 0.5 − 0.5 cos(2π o / 8) turns by π/4 per
        // partial, so one cosine and sine serve all eight.
        constexpr double rc = std::numbers::sqrt2 / 2, rs = std::numbers::sqrt2 / 2;  // cos, sin of π/4
        double c = std::cos(twoPi * shepardPosition_ / 8), sn = std::sin(twoPi * shepardPosition_ / 8);
        double step = 30 * std::exp2(shepardPosition_) / sampleRate_;
        double sum = 0;
        for (int k = 0; k < 8; ++k) {
            double& ph = shepardPhases_[k];
            ph += step;
            ph -= std::floor(ph);
            const double wave = effect == E::mobiusSaw ? 2 * ph - 1 : 1 - 4 * std::fabs(ph - 0.5);
            sum += (0.5 - 0.5 * c) * wave;
            const double c2 = c * rc - sn * rs;
            sn = sn * rc + c * rs;
            c = c2;
            step *= 2;
        }
        const float tone = float(L * 0.125 * sum);
        float tL = tone, tR = tone;
        const float e = b.kn[int(FxParam::echoLevel)];
        if (slotsLive_ && e > 0.5f) {
            const StereoSample d = line_.read(std::min(0.75 * b.Bt, b.D));
            line_.write(tone + 0.5f * d.l, tone + 0.5f * d.r);
            tL += d.l * 2 * (e - 0.5f);
            tR += d.r * 2 * (e - 0.5f);
        }
        return {inL + tL, inR + tR};
    }
    case E::noise: {
        if (!b.live) return {inL, inR};
        const bool hold = slotsLive_ && effectButton(effect, 1) == FxParam::echoFreeze && b_[1];
        if (!hold)
            lfoPhase_ = wrap01(lfoPhase_ + std::exp2(2 * (double(b.kn[int(FxParam::mod)]) - 0.5)) / std::max(P, 1.0));
        if (counter_ % 64 == 1) {
            const double F = slotsLive_ ? std::exp2(2 * (2 * double(depth) - 1)) : 1.0;
            const double hz = std::min(F * 150 * std::pow(200.0 / 3, lfoPhase_), 18000.0);
            for (Biquad& f : filters_) f.set(Shape::highPass, hz, 0, 0.9, sampleRate_);
        }
        const float w = xorshiftNoise(noiseState_);
        darkMix_ = toward(darkMix_, b.bt[int(FxParam::type)] ? 1.0f : 0.0f, 0.002f);
        darkNoise_ += 0.08f * (w - darkNoise_);
        const float n = w + darkMix_ * (3 * darkNoise_ - w);
        const float s = n * L * 0.3f * float(std::exp2(2 * (double(b.kn[int(FxParam::level)]) - 0.5)));
        return {inL + filters_[0].process(s), inR + filters_[1].process(s)};
    }
    case E::noiseLfo: {
        if (!b.live) return {inL, inR};
        lfoPhase_ = wrap01(lfoPhase_ + 1 / std::max(P, 1.0));
        const double t = lfoPhase_ < 0.5 ? 2 * lfoPhase_ : 2 - 2 * lfoPhase_;
        if (counter_ % 64 == 1)
            for (Biquad& f : filters_) f.set(Shape::bandPass, 300 * std::pow(80.0 / 3, t), 0, 1.2, sampleRate_);
        const float s = L * 0.5f * xorshiftNoise(noiseState_) * float(0.15 + 0.85 * t);
        return {inL + filters_[0].process(s), inR + filters_[1].process(s)};
    }
    default: return {inL, inR};
    }
}

// ---- Release effects ----

StereoSample FxUnit::releaseFrame(const Block& b, float inL, float inR) {
    const double R = b.Bt * FxBeats::values[size_t(std::clamp(releaseBeatIndex, 0, 11))];
    releaseElapsed_ += 1;
    const double n = releaseElapsed_;
    switch (release) {
    case ReleaseEffect::vinylBrake: {
        brakeSpeed_ = std::max(0.0, brakeSpeed_ - 1 / std::max(R, 1.0));
        brakePos_ += 1 - brakeSpeed_;
        const StereoSample h = history_.read(std::min(std::max(1.0, brakePos_), double(history_.capacity() - 2)));
        const float g = float(std::min(4 * brakeSpeed_, 1.0));
        return {h.l * g, h.r * g};
    }
    case ReleaseEffect::echo: {
        const StereoSample e = releaseLine_.read(std::clamp(releaseDelay_, 1.0, double(releaseLine_.capacity() - 4)));
        const bool feeding = n < echoFeed_;
        releaseLine_.write((feeding ? inL : 0.0f) + 0.6f * e.l, (feeding ? inR : 0.0f) + 0.6f * e.r);
        tail = int(8 * sampleRate_);
        const float g = float(std::max(0.0, 1 - n / std::max(echoFeed_, 1.0)));
        return {inL * g + e.l, inR * g + e.r};
    }
    case ReleaseEffect::backSpin: {
        const double x = R > 1 ? n / R : n;
        const double speed = x < 0.25 ? 1 + 8 * x : std::max(0.0, 3 * (1 - (x - 0.25) / 0.75));
        spinSpeed_ = speed;
        spinPos_ += speed + 1;
        const StereoSample h = history_.read(std::clamp(spinPos_, 1.0, double(history_.capacity() - 4)));
        const float g = float(std::min(speed, 1.0));
        return {h.l * g, h.r * g};
    }
    }
    return {inL, inR};
}

}  // namespace sorvane
