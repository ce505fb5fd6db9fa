#pragma once
// The vocabulary of the beat effects: the effect kinds with their names, parameter knobs and
// buttons, beat values and limits, free time steps, stored parameter snapshots and the state a
// unit publishes. Plain values and tables only, safe on the render thread (the labels that build
// strings are for other threads).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace sorvane {

enum class BeatEffect : int {
    delay = 0, echo, spiral, reverb, revDelay, mtDelay, upEcho, downEcho, trans, pan, filter, flanger,
    phaser, slipRoll, roll, revRoll, robot, pitch, enigmaJet, mobiusSaw, mobiusTri, lowCutEcho, pingPong,
    helix, vinylBrake, stretch, bpfEcho, noise, spiralUp, reverbUp, hpfEcho, lpfEcho, crushEcho, spiralDown,
    reverbDown, chorus, noiseLfo, pitchEcho
};
inline constexpr int kBeatEffectCount = 38;

enum class FxParam : int {
    feedback = 0, filter, resonance, lrDelay, pan, swing, pitch, roomSize, decay, duty, gate, modulation,
    echoLevel, timeTrim, trackSpeed, taps, repeatAmount, echo, eq, level, mod, echoSel, time, subParam1,
    subParam2, lpf, hpf, loCut, hiCut, reverse, freeze, midCut, hiLoCut, reverseFeedback, reverseLFO,
    repeatOn, bpf, repitch, type, echoFreeze, lowFilter, highFilter
};
inline constexpr int kFxParamCount = 42;

// What the level/depth knob does: the wet level, or a frequency or main sweep control.
enum class FxDepthRole : int { level = 0, freq, main };

enum class ReleaseEffect : int { vinylBrake = 0, echo, backSpin };

std::optional<BeatEffect> beatEffectFromRaw(int raw);
const char* beatEffectName(BeatEffect e);
std::optional<FxParam> fxParamFromRaw(int raw);
const char* fxParamLabel(FxParam p);
inline bool fxParamIsButton(FxParam p) { return int(p) >= 25; }
std::string fxParamHelpKey(FxParam p);
std::optional<ReleaseEffect> releaseEffectFromRaw(int raw);
const char* releaseEffectName(ReleaseEffect r);

// Per-effect properties.
FxDepthRole depthRole(BeatEffect e);
std::optional<FxParam> effectKnob(BeatEffect e, int slot);    // slot 0 or 1
std::optional<FxParam> effectButton(BeatEffect e, int slot);  // slot 0 or 1
std::optional<FxParam> effectParameter(BeatEffect e, int slot);  // 0, 1 knobs; 2, 3 buttons
inline bool inBeatFxList(BeatEffect e) { return int(e) < 35; }
// delay ... reverbDown, the effects a panel lists.
std::span<const BeatEffect> beatFxList();
inline bool singleModeOnly(BeatEffect e) { return e == BeatEffect::pitchEcho; }
inline bool usesPercent(BeatEffect e) { return e == BeatEffect::reverb; }
inline bool signedBeats(BeatEffect e) {
    return e == BeatEffect::enigmaJet || e == BeatEffect::mobiusSaw || e == BeatEffect::mobiusTri;
}
inline constexpr int kDefaultBeatIndex = 5;

namespace FxBeats {
inline constexpr std::array<double, 12> values{1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 3.0 / 4, 1, 2, 4, 8, 16, 32, 64};
inline constexpr std::array<double, 7> percents{1, 10, 25, 50, 75, 90, 100};
inline constexpr std::array<double, 7> pitchPercents{-50, -37, -25, 0, 26, 50, 100};
inline constexpr std::array<double, 7> robotPercents{-50, -37, -25, 0, 26, 50, 100};

double beats(int index);
double value(int index, BeatEffect e);
std::string label(int index);
std::string label(int index, BeatEffect e);
int minIndex(BeatEffect e);
int maxIndex(BeatEffect e);
int panelMaxIndex(BeatEffect e);
std::optional<int> defaultIndex(BeatEffect e);
int startIndex(BeatEffect e);
inline bool hasBeats(BeatEffect e) { return int(e) < 26 || int(e) > 34; }
bool allowed(int index, BeatEffect e);
int snap(int index, int from, BeatEffect e);
}  // namespace FxBeats

namespace FxTime {
std::optional<std::pair<double, double>> range(BeatEffect e);
std::optional<double> step(double from, int ticks, BeatEffect e);
struct IndexTime {
    int index;
    double ms;
};
// Sorts `values` by time (in place).
std::optional<int> beatFromTime(double ms, bool up, std::span<IndexTime> values);
}  // namespace FxTime

struct FxSnapshot {
    int32_t beatIndex = kDefaultBeatIndex;
    float p0 = 0.5f, p1 = 0.5f;
    bool on0 = false, on1 = false;
    bool saved = false;

    std::vector<double> persisted() const;
    static std::optional<FxSnapshot> fromPersisted(const std::vector<double>& numbers);
    bool operator==(const FxSnapshot&) const = default;
};

struct FxSlotState {
    BeatEffect effect = BeatEffect::echo;
    bool on = false;
    float depth = 0.5f;
    int beatIndex = kDefaultBeatIndex;
    bool operator==(const FxSlotState&) const = default;
};

struct FxState {
    BeatEffect effect = BeatEffect::delay;
    bool on = false;
    float depth = 0.5f;
    int beatIndex = kDefaultBeatIndex;
    int target = 1;
    double tapBPM = 0;
    double bpm = 0;
    ReleaseEffect release = ReleaseEffect::vinylBrake;
    int releaseBeatIndex = 4;
    bool releaseHeld = false;
    double timeMs = 0;
    bool multi = false;
    FxSlotState slot2{BeatEffect::echo, false, 0.5f, kDefaultBeatIndex};
    FxSlotState slot3{BeatEffect::reverb, false, 0.5f, kDefaultBeatIndex};
    BeatEffect singleEffect = BeatEffect::delay;
    BeatEffect multiEffect = BeatEffect::delay;
    float param0 = 0.5f, param1 = 0.5f;
    bool paramOn0 = false, paramOn1 = false;
    uint64_t snapshotMask = 0;
    BeatEffect lastSnapshotEffect = BeatEffect::delay;
    FxSnapshot lastSnapshot;
    uint32_t snapshotSerial = 0;

    bool hasSnapshot() const { return int(effect) < 64 && ((snapshotMask >> int(effect)) & 1) != 0; }
    bool operator==(const FxState&) const = default;
};

}  // namespace sorvane
