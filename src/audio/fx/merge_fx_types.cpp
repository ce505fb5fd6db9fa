#include "audio/fx/merge_fx_types.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace MergeFx {

namespace {
template <typename E>
std::optional<E> fromRaw(int raw, int count) {
    if (raw < 0 || raw >= count) return std::nullopt;
    return E(raw);
}
}  // namespace

const char* name(MergeFxType t) {
    static const char* const n[] = {"SNARE RISER", "ROLL RISER", "JET RISER",  "SPACE RISER",
                                    "FILTER DROP", "SPACE DROP", "ZIP DROP",   "ECHO DROP"};
    return n[size_t(t)];
}
const char* name(MergeBuildFx b) {
    static const char* const n[] = {"FILTER ECHO", "JET ECHO",       "SPACE UP",        "SPACE DOWN", "ROLL UP",
                                    "ZIP DOWN",    "LONG DOWN ECHO", "BRAKE DOWN ECHO", "ECHO",       "ROLL"};
    return n[size_t(b)];
}
const char* name(MergeBuildSample s) {
    static const char* const n[] = {"MOBIUS UP SAW",   "MOBIUS LFO UP SAW", "MOBIUS DOWN SAW",  "REPEAT SNARE9",
                                    "REPEAT UP SNARE9", "REPEAT SNARE8",    "REPEAT UP SNARE8", "REPEAT CLAP",
                                    "REPEAT CYMBAL",   "REPEAT SAMPLE",     "REPEAT UP SAMPLE", "NOISE",
                                    "NONE"};
    return n[size_t(s)];
}
const char* name(MergeReleaseFx r) {
    static const char* const n[] = {"ECHO OUT",         "UP ECHO OUT",        "DOWN ECHO OUT",      "REVERB OUT",
                                    "VINYL BRAKE ECHO", "NONE",               "CRASH CYMBAL",       "SNARE",
                                    "BOOM DOWN LIFTER1", "BOOM DOWN LIFTER2", "NOISE DOWN LIFTER1", "NOISE DOWN LIFTER2",
                                    "IMPACT KICK",      "IMPACT SNARE",       "SHORT BOOM"};
    return n[size_t(r)];
}
const char* name(MergeDropSample d) {
    static const char* const n[] = {"CRASH CYMBAL",       "SNARE",              "BOOM DOWN LIFTER1", "BOOM DOWN LIFTER2",
                                    "NOISE DOWN LIFTER1", "NOISE DOWN LIFTER2", "IMPACT KICK",       "IMPACT SNARE",
                                    "SHORT BOOM",         "NEEDLE SCRATCH NOISE", "HORN",            "REWIND",
                                    "SAMPLER",            "NONE"};
    return n[size_t(d)];
}

std::optional<MergeFxType> typeFromRaw(int raw) { return fromRaw<MergeFxType>(raw, 8); }
std::optional<MergeBuildFx> buildFromRaw(int raw) { return fromRaw<MergeBuildFx>(raw, 10); }
std::optional<MergeBuildSample> sampleFromRaw(int raw) { return fromRaw<MergeBuildSample>(raw, 13); }
std::optional<MergeReleaseFx> releaseFromRaw(int raw) { return fromRaw<MergeReleaseFx>(raw, 15); }
std::optional<MergeDropSample> dropFromRaw(int raw) { return fromRaw<MergeDropSample>(raw, 14); }
std::optional<MergeSound> soundFromRaw(int raw) { return fromRaw<MergeSound>(raw, kMergeSoundCount); }

std::span<const MergeBuildFx> buildOrder() {
    using B = MergeBuildFx;
    static const B order[] = {B::echo, B::filterEcho, B::jetEcho, B::spaceUp, B::spaceDown,
                              B::roll, B::rollUp, B::zipDown, B::longDownEcho, B::brakeDownEcho};
    return order;
}
std::span<const MergeBuildSample> sampleOrder() {
    using S = MergeBuildSample;
    static const S order[] = {S::mobiusUpSaw, S::mobiusLfoUpSaw, S::mobiusDownSaw, S::noise, S::repeatSnare9,
                              S::repeatUpSnare9, S::repeatSnare8, S::repeatUpSnare8, S::repeatClap,
                              S::repeatCymbal, S::repeatSample, S::repeatUpSample, S::none};
    return order;
}
std::span<const MergeReleaseFx> releaseOrder() {
    using R = MergeReleaseFx;
    static const R order[] = {R::none, R::echoOut, R::upEchoOut, R::downEchoOut, R::reverbOut,
                              R::vinylBrakeEcho, R::crashCymbal, R::snare, R::boomDownLifter1,
                              R::boomDownLifter2, R::noiseDownLifter1, R::noiseDownLifter2, R::impactKick,
                              R::impactSnare, R::shortBoom};
    return order;
}
std::span<const MergeDropSample> dropOrder() {
    using D = MergeDropSample;
    static const D order[] = {D::needleScratchNoise, D::horn, D::rewind, D::shortBoom, D::sampler, D::none};
    return order;
}

std::optional<MergeSound> oneShot(MergeReleaseFx r) {
    const int raw = int(r);
    if (raw < 6 || raw > 14) return std::nullopt;
    return MergeSound(raw - 2);
}

std::optional<MergeSound> sound(MergeDropSample d) {
    const int raw = int(d);
    if (raw > 11) return std::nullopt;
    return MergeSound(raw + 4);
}

}  // namespace MergeFx

MergeFxPreset MergeFxPreset::make(MergeFxType t, MergeBuildFx b, MergeBuildSample s, MergeReleaseFx r,
                                  MergeDropSample d) {
    MergeFxPreset p;
    p.typeRaw = uint8_t(t);
    p.buildRaw = uint8_t(b);
    p.sampleRaw = uint8_t(s);
    p.releaseRaw = uint8_t(r);
    p.dropRaw = uint8_t(d);
    return p;
}

MergeFxPreset MergeFxPreset::defaultPreset(MergeFxType t) {
    using T = MergeFxType;
    using B = MergeBuildFx;
    using S = MergeBuildSample;
    using R = MergeReleaseFx;
    using D = MergeDropSample;
    switch (t) {
    case T::snareRiser: return make(t, B::filterEcho, S::repeatSnare9, R::impactSnare, D::none);
    case T::rollRiser: return make(t, B::roll, S::mobiusUpSaw, R::boomDownLifter1, D::none);
    case T::jetRiser: return make(t, B::jetEcho, S::noise, R::vinylBrakeEcho, D::needleScratchNoise);
    case T::spaceRiser: return make(t, B::spaceUp, S::mobiusLfoUpSaw, R::upEchoOut, D::none);
    case T::filterDrop: return make(t, B::filterEcho, S::noise, R::echoOut, D::none);
    case T::spaceDrop: return make(t, B::spaceDown, S::none, R::vinylBrakeEcho, D::none);
    case T::zipDrop: return make(t, B::zipDown, S::mobiusDownSaw, R::impactKick, D::none);
    case T::echoDrop: return make(t, B::brakeDownEcho, S::none, R::vinylBrakeEcho, D::rewind);
    }
    return make(T::snareRiser, B::filterEcho, S::repeatSnare9, R::impactSnare, D::none);
}

MergeFxType MergeFxPreset::type() const { return MergeFx::typeFromRaw(typeRaw).value_or(MergeFxType::snareRiser); }
// The defaults are valid by construction, so each fallback ends at once.
MergeBuildFx MergeFxPreset::build() const {
    return MergeFx::buildFromRaw(buildRaw).value_or(MergeBuildFx(defaultPreset(type()).buildRaw));
}
MergeBuildSample MergeFxPreset::sample() const {
    return MergeFx::sampleFromRaw(sampleRaw).value_or(MergeBuildSample(defaultPreset(type()).sampleRaw));
}
MergeReleaseFx MergeFxPreset::release() const {
    return MergeFx::releaseFromRaw(releaseRaw).value_or(MergeReleaseFx(defaultPreset(type()).releaseRaw));
}
MergeDropSample MergeFxPreset::drop() const {
    return MergeFx::dropFromRaw(dropRaw).value_or(MergeDropSample(defaultPreset(type()).dropRaw));
}

namespace MergeFxSampleVolume {
int step(float knob) {
    const float k = std::isfinite(knob) ? std::clamp(knob, 0.0f, 1.0f) : 0.5f;
    return int(std::nearbyint(double(k) * 1023.0));  // the default rounding mode: halves to even
}
double decibels(float knob) {
    const int s = step(knob);
    return s >= 512 ? (s - 512) * 12.0 / 511.0 : (s - 511) * 12.0 / 511.0;
}
float gain(float knob) { return float(std::pow(10.0, decibels(knob) / 20.0)); }
float level(float knob) { return baseLevel * gain(knob); }
}  // namespace MergeFxSampleVolume

namespace MergeFxRelease {
double dropSeconds(MergeReleaseFx r, double beatSeconds) {
    using R = MergeReleaseFx;
    switch (r) {
    case R::echoOut:
    case R::upEchoOut:
    case R::downEchoOut:
    case R::reverbOut: return std::isfinite(beatSeconds) && beatSeconds > 0 ? 2 * beatSeconds : 1;
    case R::vinylBrakeEcho: return 1;
    case R::none: return 0;
    case R::crashCymbal: return 1.8;
    case R::snare: return 0.72;
    case R::boomDownLifter1: return 2.0;
    case R::boomDownLifter2: return 1.6;
    case R::noiseDownLifter1: return 2.2;
    case R::noiseDownLifter2: return 3.6;
    case R::impactKick: return 1.5;
    case R::impactSnare: return 2.5;
    case R::shortBoom: return 0.72;
    }
    return 0;
}
std::optional<double> oneShotDropSeconds(MergeDropSample d) {
    static const double s[] = {1.8, 0.72, 2.0, 1.6, 2.2, 3.6, 1.5, 2.5, 0.72};
    const int raw = int(d);
    if (raw < 0 || raw > 8) return std::nullopt;
    return s[raw];
}
}  // namespace MergeFxRelease

}  // namespace sorvane
