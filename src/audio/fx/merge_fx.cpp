#include "audio/fx/merge_fx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sorvane {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
using B = MergeBuildFx;
using S = MergeBuildSample;

void makeFresh(FxUnit& u) {
    u.makeFresh();
    u.depth = 0;
}
}  // namespace

MergeFxUnit::MergeFxUnit(double sampleRate, int unit, int maxBlock)
    : deck(unit),
      sampleRate_(sampleRate),
      unit_(unit),
      maxBlock_(std::max(maxBlock, 1)),
      fxA_(sampleRate, 5),
      fxB_(sampleRate, 5),
      relA_(sampleRate, 5),
      relB_(sampleRate, 5),
      color_(sampleRate),
      // The two units' noise differs by their number.
      hits_{HitVoice(sampleRate, (uint32_t(unit) + 0x9E3779B9u) | 1u), HitVoice(sampleRate, (uint32_t(unit) + 0x7F4A7C15u) | 1u)},
      dropVoice_(sampleRate, (uint32_t(unit) + 0x2545F491u) | 1u),
      dryStep_(defaultDryStep()),
      dryL_(new float[size_t(maxBlock_)]()),
      dryR_(new float[size_t(maxBlock_)]()),
      level_(new float[size_t(maxBlock_)]()) {
    for (FxUnit* u : {&fxA_, &fxB_, &relA_, &relB_}) u->depth = 0;
}

bool MergeFxUnit::isActive() const {
    return phase != Phase::idle || dropPending || fxA_.isActive() || fxB_.isActive() || relA_.isActive() ||
           relB_.isActive() || hits_[0].active() || hits_[1].active() || dropVoice_.active() || dryGain < 1 ||
           slotHits_[0].sounding() || slotHits_[1].sounding() || dropSlotVoice_.sounding();
}

void MergeFxUnit::resetReturn() {
    dryStep_ = defaultDryStep();
    returning = false;
    dryGain = 1;
}

void MergeFxUnit::trackLoaded() {
    dryStep_ = defaultDryStep();
    returning = dryGain < 1;
}

// The deck's own sound fades back in over 20 ms; the published flag shows it while it does.
void MergeFxUnit::beginReturn() {
    dryGain = 0;
    dryStep_ = defaultDryStep();
    returning = true;
}

void MergeFxUnit::start(const MergeFxPreset& p, std::optional<double> beat) {
    if (phase == Phase::build) return;
    if (phase == Phase::release) {
        relA_.on = false;
        relB_.on = false;
        dropPending = false;
        stopPending_ = false;
        beginReturn();
    } else {
        dryStep_ = defaultDryStep();
        returning = dryGain < 1;
    }
    preset = p;
    phase = Phase::build;
    beatPos = beat && std::isfinite(*beat) ? *beat - std::floor(*beat) : 0;
    lastSubSize_ = 0;
    lfo_ = 0;
    shepardPos_ = 0;
    shepardPhases_.fill(0);
    amount = 0;
    makeFresh(fxA_);
    makeFresh(fxB_);
    configureBuild();
    const B b = preset.build();
    fxA_.on = b != B::rollUp && b != B::roll;
    fxB_.on = b == B::brakeDownEcho;
    firstHit_ = true;
}

void MergeFxUnit::stopWithRelease() {
    if (phase != Phase::build) return;
    phase = Phase::release;
    knob = 0.5f;
    fxA_.on = false;
    fxB_.on = false;
    releaseFrames = 0;
    dropPending = true;
    stopPending_ = true;
    dropElapsed_ = 0;
    quietFrames_ = 0;
    dropDelay_ = -1;
    makeFresh(relA_);
    makeFresh(relB_);
    relA_.paramsLive = true;
    relB_.paramsLive = true;
    relA_.feedbackOverride.reset();
    relB_.feedbackOverride.reset();
    auto echo = [this](BeatEffect e, float feedback) {
        relA_.effect = e;
        relA_.beatIndex = 3;
        relA_.feedbackOverride = feedback;
        relA_.depth = 1;
        relA_.on = true;
    };
    using R = MergeReleaseFx;
    const R r = preset.release();
    switch (r) {
    case R::echoOut: echo(BeatEffect::echo, 0.72f); break;
    case R::upEchoOut: echo(BeatEffect::upEcho, 0.72f); break;
    case R::downEchoOut: echo(BeatEffect::downEcho, 0.72f); break;
    case R::reverbOut:
        relA_.effect = BeatEffect::reverb;
        relA_.beatIndex = 7;
        relA_.depth = 0.6f;
        relA_.on = true;
        break;
    case R::vinylBrakeEcho:
        echo(BeatEffect::echo, 0.63f);
        relB_.effect = BeatEffect::vinylBrake;
        relB_.beatIndex = 5;
        relB_.depth = 1;
        relB_.on = true;
        break;
    case R::none: break;
    default:
        if (auto s = MergeFx::oneShot(r)) startHit(*s, 0.7f * oneShotVolume_, 1);
        break;
    }
}

void MergeFxUnit::cancel() {
    if (phase == Phase::release) beginReturn();
    else {
        dryStep_ = defaultDryStep();
        returning = dryGain < 1;
    }
    phase = Phase::idle;
    knob = 0.5f;
    amount = 0;
    dropPending = false;
    stopPending_ = false;
    for (FxUnit* u : {&fxA_, &fxB_, &relA_, &relB_}) makeFresh(*u);
    for (auto& h : hits_) h.stop();
    dropVoice_.stop();
    for (auto& v : slotHits_) v.drop();
    dropSlotVoice_.drop();
}

void MergeFxUnit::hotCue() {
    dropPending = false;
    if (phase == Phase::release) {
        stopPending_ = false;
        relA_.on = false;
        relB_.on = false;
        phase = Phase::idle;
        beginReturn();
        return;
    }
    dryStep_ = defaultDryStep();
    returning = dryGain < 1;
}

void MergeFxUnit::configureBuild() {
    const float a = amount;
    const float c = 0.6f * a;
    for (FxUnit* u : {&fxA_, &fxB_}) {
        u->paramsLive = true;
        u->feedbackOverride.reset();
    }
    auto set = [](FxUnit& u, BeatEffect e, int index, float depth) {
        if (u.effect != e) u.effect = e;
        u.beatIndex = index;
        u.depth = depth;
    };
    switch (preset.build()) {
    case B::filterEcho:
    case B::jetEcho:
    case B::echo: set(fxA_, BeatEffect::echo, 3, c); break;
    case B::spaceUp: set(fxA_, BeatEffect::reverbUp, 5, c * 1.2f / 2.1f); break;
    case B::spaceDown: set(fxA_, BeatEffect::reverbDown, 5, c * 1.2f / 2.1f); break;
    case B::rollUp:
        set(fxA_, BeatEffect::roll, a < 0.4f ? 5 : a < 0.6f ? 3 : a < 0.8f ? 2 : 1, 1);
        fxA_.on = phase == Phase::build && a >= 0.2f;
        break;
    case B::roll:
        set(fxA_, BeatEffect::roll, 3, 1);
        fxA_.on = phase == Phase::build && a >= 0.2f;
        break;
    case B::zipDown: set(fxA_, BeatEffect::pitch, 0, a); break;
    case B::longDownEcho:
        set(fxA_, BeatEffect::downEcho, 5, c);
        fxA_.feedbackOverride = 0.81f;
        break;
    case B::brakeDownEcho:
        set(fxA_, BeatEffect::pitch, 0, c);
        set(fxB_, BeatEffect::downEcho, 3, c);
        break;
    }
}

void MergeFxUnit::buildColour(float* left, float* right, int n) {
    if (phase != Phase::build || !(amount > 0.01f)) return;
    const bool right_ = knob >= 0.5f;
    switch (preset.build()) {
    case B::filterEcho: {
        const float signedAmount = right_ ? amount : -amount;
        if (signedAmount != filterSet_) {
            if ((filterSet_ < 0) != (signedAmount < 0)) filter_[0] = filter_[1] = Biquad();
            filterSet_ = signedAmount;
            const double f = right_ ? 20 * std::pow(250.0, double(amount)) : 20000 * std::pow(0.0125, double(amount));
            Biquad design = filter_[0];
            design.set(right_ ? Biquad::Shape::highPass : Biquad::Shape::lowPass, f, 0, 1.2, sampleRate_);
            for (Biquad& s : filter_) {
                s.b0 = design.b0, s.b1 = design.b1, s.b2 = design.b2, s.a1 = design.a1, s.a2 = design.a2;
            }
        }
        for (int i = 0; i < n; ++i) {
            left[i] = filter_[0].process(left[i]);
            right[i] = filter_[1].process(right[i]);
        }
        return;
    }
    case B::jetEcho: color_.jetSweep(left, right, n, right_ ? 0.5f * amount : -0.5f * amount); return;
    default: return;
    }
}

void MergeFxUnit::startHit(MergeSound sound, float gain, double pitch) {
    hits_[hitToggle_ ? 1 : 0].start(sound, gain, pitch);
    hitToggle_ = !hitToggle_;
}

void MergeFxUnit::startSlotHit(const SlotSounds* slots, float gain, double pitch) {
    const auto slot = preset.buildSlot();
    std::optional<SlotSound> sound;
    if (slot && slots) sound = slots->slotSound(*slot);
    slotHits_[slotToggle_ ? 1 : 0].start(slot.value_or(-1), sound, gain, pitch, slots);
    slotToggle_ = !slotToggle_;
}

void MergeFxUnit::buildSample(float* left, float* right, int n, const float* level, const SlotSounds* slots,
                              double beatFrames, float g) {
    const float f = 0.7f * g;
    const S kind = preset.sample();
    const double h = amount < 0.25f ? 1 : amount < 0.5f ? 0.5 : amount < 0.75f ? 0.25 : 0.125;
    if (h != lastSubSize_) {
        lastSubSize_ = h;
        lastSub_ = int64_t(std::floor(beatPos / h));
    }
    auto boundary = [&](int i) {
        const int64_t sub = int64_t(std::floor((beatPos + double(i) / beatFrames) / h));
        if (sub > lastSub_) {
            lastSub_ = sub;
            return true;
        }
        return false;
    };
    switch (kind) {
    case S::repeatSnare9:
    case S::repeatUpSnare9:
    case S::repeatSnare8:
    case S::repeatUpSnare8:
    case S::repeatClap:
    case S::repeatCymbal: {
        const MergeSound sound = kind == S::repeatSnare9 || kind == S::repeatUpSnare9   ? MergeSound::snare9
                                 : kind == S::repeatSnare8 || kind == S::repeatUpSnare8 ? MergeSound::snare8
                                 : kind == S::repeatClap                                ? MergeSound::clap
                                                                                        : MergeSound::cymbal;
        const double pitch = kind == S::repeatUpSnare9 || kind == S::repeatUpSnare8 ? std::exp2(double(amount)) : 1.0;
        if (firstHit_) {
            firstHit_ = false;
            startHit(sound, f, pitch);
        }
        for (int i = 0; i < n; ++i) {
            if (boundary(i)) startHit(sound, f, pitch);
            const float out = (hits_[0].next() + hits_[1].next()) * level[i];
            left[i] += out;
            right[i] += out;
        }
        break;
    }
    case S::repeatSample:
    case S::repeatUpSample: {
        const double pitch = kind == S::repeatUpSample ? std::exp2(double(amount)) : 1.0;
        if (firstHit_) {
            firstHit_ = false;
            startSlotHit(slots, f, pitch);
        }
        int from = 0;
        for (int i = 0; i < n; ++i) {
            if (!boundary(i)) continue;
            for (auto& v : slotHits_) v.render(left + from, right + from, i - from, level + from, 0);
            from = i;
            startSlotHit(slots, f, pitch);
        }
        for (auto& v : slotHits_) v.render(left + from, right + from, n - from, level + from, 0);
        break;
    }
    case S::noise:
        for (int i = 0; i < n; ++i) {
            noiseSeed_ = noiseSeed_ * 1664525u + 1013904223u;
            const float v = float(double(int32_t(noiseSeed_)) * (1.0 / 2147483648.0));
            const float out = (0.7f * amount + 0.3f) * g * v * 0.15f * level[i];
            left[i] += out;
            right[i] += out;
        }
        break;
    case S::mobiusUpSaw:
    case S::mobiusLfoUpSaw:
    case S::mobiusDownSaw: {
        const double dir = kind == S::mobiusDownSaw ? -1 : 1;
        const double step = dir / (beatFrames * (4 - 3.5 * double(amount)));
        const double lfoStep = 1 / (beatFrames * (1 - 0.75 * double(amount)));
        for (int i = 0; i < n; ++i) {
            shepardPos_ += step;
            shepardPos_ -= std::floor(shepardPos_);
            const double base = std::exp2(shepardPos_) * 30 / sampleRate_;
            double s = 0;
            double octave = 1;
            for (size_t k = 0; k < 8; ++k, octave *= 2) {
                double& ph = shepardPhases_[k];
                ph += base * octave;
                ph -= std::floor(ph);
                s += (0.5 - 0.5 * std::cos(kTwoPi * (shepardPos_ + double(k)) / 8)) * (2 * ph - 1);
            }
            double sample = double(g) * s * 0.25 * 0.3;
            if (kind == S::mobiusLfoUpSaw) {
                lfo_ += lfoStep;
                lfo_ -= std::floor(lfo_);
                sample *= 0.5 + 0.5 * std::sin(kTwoPi * lfo_);
            }
            const float out = float(sample) * level[i];
            left[i] += out;
            right[i] += out;
        }
        break;
    }
    case S::none: break;
    }
    beatPos += double(n) / beatFrames;
}

bool MergeFxUnit::process(float* left, float* right, int frames, const float* levelIn, double bpm, bool stopAfter,
                          float sampleVolume, const SlotSounds* slots) {
    if (!left || !right || frames <= 0 || !levelIn) return false;
    const double tempo = std::isfinite(bpm) && bpm > 20 ? bpm : 120;
    const int n = std::min(frames, maxBlock_);
    const double beat = 60 / tempo * sampleRate_;
    // A level that is not finite counts as silence.
    float* level = level_.get();
    for (int i = 0; i < n; ++i) level[i] = std::isfinite(levelIn[i]) ? levelIn[i] : 0.0f;
    oneShotVolume_ = MergeFxSampleVolume::level(sampleVolume);

    // Amount.
    const float t = phase == Phase::build ? std::min(2 * std::fabs(knob - 0.5f), 1.0f) : 0.0f;
    amount += 0.3f * (t - amount);
    if (std::fabs(amount - t) < 0.001f) amount = t;

    // The deck's own sound fading back in.
    if (dryGain < 1) {
        const float step = std::isfinite(dryStep_) && dryStep_ > 0 ? dryStep_ : 1.0f;
        returning = true;
        for (int i = 0; i < n; ++i) {
            left[i] *= dryGain;
            right[i] *= dryGain;
            dryGain = std::min(1.0f, dryGain + step);
        }
        if (dryGain >= 1) {
            dryStep_ = defaultDryStep();
            returning = false;
        }
    }

    if (phase == Phase::build) {
        configureBuild();
        if (fxA_.isActive()) fxA_.process(left, right, n, tempo);
        if (fxB_.isActive()) fxB_.process(left, right, n, tempo);
        buildColour(left, right, n);
        buildSample(left, right, n, level, slots, beat, oneShotVolume_ * (0.75f * amount + 0.25f));
        heldLevel = std::clamp(level[n - 1], 0.0f, 4.0f);
    } else {
        if (fxA_.isActive()) fxA_.process(left, right, n, tempo);
        if (fxB_.isActive()) fxB_.process(left, right, n, tempo);
        if (hits_[0].active() || hits_[1].active())
            for (int i = 0; i < n; ++i) {
                const float out = (hits_[0].next() + hits_[1].next()) * heldLevel;
                left[i] += out;
                right[i] += out;
            }
        for (auto& v : slotHits_)
            if (v.sounding()) v.render(left, right, n, nullptr, heldLevel);
    }

    bool stop = false;
    if (phase == Phase::release) {
        float* dryL = dryL_.get();
        float* dryR = dryR_.get();
        std::memcpy(dryL, left, size_t(n) * sizeof(float));
        std::memcpy(dryR, right, size_t(n) * sizeof(float));
        if (relB_.isActive()) relB_.process(left, right, n, tempo);
        if (releaseFrames + n >= beat) relA_.on = false;
        if (relA_.isActive()) relA_.process(left, right, n, tempo);
        if (preset.release() != MergeReleaseFx::vinylBrakeEcho)
            for (int i = 0; i < n; ++i) {
                const float h = float(std::min((releaseFrames + i) / beat, 1.0));
                left[i] -= dryL[i] * h;
                right[i] -= dryR[i] * h;
            }
        // A sample that is not finite is never quiet.
        float p = 0;
        for (int i = 0; i < n; ++i) {
            const float m = std::max(std::fabs(left[i]), std::fabs(right[i]));
            p = std::isfinite(left[i]) && std::isfinite(right[i]) ? std::max(p, m) : INFINITY;
        }
        releaseFrames += n;
        quietFrames_ = std::isfinite(p) && p <= MergeFxRelease::endLevel ? quietFrames_ + n : 0;
        if (quietFrames_ >= MergeFxRelease::endHold * sampleRate_ || releaseFrames >= 60 * sampleRate_) {
            phase = Phase::idle;
            relA_.on = false;
            relB_.on = false;
            stop = stopPending_ && stopAfter;
            stopPending_ = false;
            if (stop) {
                dryGain = 1;
                dryStep_ = defaultDryStep();
                returning = false;
            } else {
                beginReturn();
            }
        }
    } else {
        if (relB_.isActive()) relB_.process(left, right, n, tempo);
        if (relA_.isActive()) relA_.process(left, right, n, tempo);
    }

    if (dropPending) {
        if (dropDelay_ < 0) dropDelay_ = sampleRate_ * MergeFxRelease::dropSeconds(preset.release(), beat / sampleRate_);
        dropElapsed_ += n;
        if (dropDelay_ <= dropElapsed_) {
            dropPending = false;
            const MergeDropSample d = preset.drop();
            if (auto s = MergeFx::sound(d)) {
                dropVoice_.start(*s, oneShotVolume_, 1);
            } else if (d != MergeDropSample::none) {
                const auto slot = preset.dropSlot();
                std::optional<SlotSound> sound;
                if (slot && slots) sound = slots->slotSound(*slot);
                dropSlotVoice_.start(slot.value_or(-1), sound, oneShotVolume_, 1, slots);
            }
        }
    }
    if (dropVoice_.active())
        for (int i = 0; i < n; ++i) {
            const float out = dropVoice_.next() * heldLevel;
            left[i] += out;
            right[i] += out;
        }
    if (dropSlotVoice_.sounding()) dropSlotVoice_.render(left, right, n, nullptr, heldLevel);

    for (int i = 0; i < n; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) left[i] = right[i] = 0;
    return stop;
}

MergeFxBank::MergeFxBank(double sampleRate, int maxBlock) {
    for (int i = 0; i < 2; ++i) units_[size_t(i)] = std::make_unique<MergeFxUnit>(sampleRate, i + 1, maxBlock);
    for (size_t i = 0; i < 4; ++i) presets[i] = MergeFxPreset::defaultPreset(MergeFx::slotDefaults[i]);
}

void MergeFxBank::setPreset(const MergeFxPreset& p, int slot) {
    if (slot < 0 || slot > 3 || !MergeFx::typeFromRaw(p.typeRaw)) return;
    MergeFxPreset stored = p;
    stored.setBuild(p.build());
    stored.setSample(p.sample());
    stored.setRelease(p.release());
    stored.setDrop(p.drop());
    presets[size_t(slot)] = stored;
}

MergeFxSettings MergeFxBank::settings() const {
    return {enabled, stopAfter, sampleVolume, presets[0], presets[1], presets[2], presets[3]};
}

}  // namespace sorvane
