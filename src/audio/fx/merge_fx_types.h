#pragma once
// The vocabulary of the merge effects: the eight effect types with their default combinations,
// the four kinds of component a preset combines (build effect, build sample, release, drop
// sample), the compact preset record, the published settings, the sample-volume law and the
// release timing. Plain values, used on the render thread and elsewhere alike.
#include <cstdint>
#include <optional>
#include <span>

namespace sorvane {

enum class MergeFxType : int { snareRiser = 0, rollRiser, jetRiser, spaceRiser, filterDrop, spaceDrop, zipDrop, echoDrop };
enum class MergeBuildFx : int { filterEcho = 0, jetEcho, spaceUp, spaceDown, rollUp, zipDown, longDownEcho, brakeDownEcho, echo, roll };
enum class MergeBuildSample : int {
    mobiusUpSaw = 0, mobiusLfoUpSaw, mobiusDownSaw, repeatSnare9, repeatUpSnare9, repeatSnare8, repeatUpSnare8,
    repeatClap, repeatCymbal, repeatSample, repeatUpSample, noise, none
};
enum class MergeReleaseFx : int {
    echoOut = 0, upEchoOut, downEchoOut, reverbOut, vinylBrakeEcho, none, crashCymbal, snare, boomDownLifter1,
    boomDownLifter2, noiseDownLifter1, noiseDownLifter2, impactKick, impactSnare, shortBoom
};
enum class MergeDropSample : int {
    crashCymbal = 0, snare, boomDownLifter1, boomDownLifter2, noiseDownLifter1, noiseDownLifter2, impactKick,
    impactSnare, shortBoom, needleScratchNoise, horn, rewind, sampler, none
};
enum class MergeSound : uint8_t {
    snare9 = 0, snare8, clap, cymbal, crash, snare, boomDown1, boomDown2, noiseDown1, noiseDown2, impactKick,
    impactSnare, shortBoom, needleScratch, horn, rewind
};
inline constexpr int kMergeSoundCount = 16;

namespace MergeFx {
const char* name(MergeFxType t);
const char* name(MergeBuildFx b);
const char* name(MergeBuildSample s);
const char* name(MergeReleaseFx r);
const char* name(MergeDropSample d);

std::optional<MergeFxType> typeFromRaw(int raw);
std::optional<MergeBuildFx> buildFromRaw(int raw);
std::optional<MergeBuildSample> sampleFromRaw(int raw);
std::optional<MergeReleaseFx> releaseFromRaw(int raw);
std::optional<MergeDropSample> dropFromRaw(int raw);
std::optional<MergeSound> soundFromRaw(int raw);

std::span<const MergeBuildFx> buildOrder();
std::span<const MergeBuildSample> sampleOrder();
std::span<const MergeReleaseFx> releaseOrder();
std::span<const MergeDropSample> dropOrder();

inline bool usesSamplerSlot(MergeBuildSample s) {
    return s == MergeBuildSample::repeatSample || s == MergeBuildSample::repeatUpSample;
}
inline bool usesSamplerSlot(MergeDropSample d) { return d == MergeDropSample::sampler; }
std::optional<MergeSound> oneShot(MergeReleaseFx r);
std::optional<MergeSound> sound(MergeDropSample d);
inline constexpr MergeFxType slotDefaults[4] = {MergeFxType::snareRiser, MergeFxType::spaceRiser, MergeFxType::spaceDrop,
                                                MergeFxType::echoDrop};
}  // namespace MergeFx

struct MergeFxPreset {
    static constexpr uint8_t noSlot = 255;
    static constexpr int slotCount = 64;

    uint8_t typeRaw = 0, buildRaw = 0, sampleRaw = 3, releaseRaw = 13, dropRaw = 13;
    uint8_t buildSlotRaw = noSlot, dropSlotRaw = noSlot;

    static MergeFxPreset make(MergeFxType t, MergeBuildFx b, MergeBuildSample s, MergeReleaseFx r, MergeDropSample d);
    static MergeFxPreset defaultPreset(MergeFxType t);

    // Resolving readers: a bad byte reads as the type's default component.
    MergeFxType type() const;
    MergeBuildFx build() const;
    MergeBuildSample sample() const;
    MergeReleaseFx release() const;
    MergeDropSample drop() const;
    std::optional<int> buildSlot() const { return buildSlotRaw < slotCount ? std::optional<int>(buildSlotRaw) : std::nullopt; }
    std::optional<int> dropSlot() const { return dropSlotRaw < slotCount ? std::optional<int>(dropSlotRaw) : std::nullopt; }
    void setBuild(MergeBuildFx b) { buildRaw = uint8_t(b); }
    void setSample(MergeBuildSample s) { sampleRaw = uint8_t(s); }
    void setRelease(MergeReleaseFx r) { releaseRaw = uint8_t(r); }
    void setDrop(MergeDropSample d) { dropRaw = uint8_t(d); }
    void setBuildSlot(std::optional<int> s) { buildSlotRaw = s && *s >= 0 && *s < slotCount ? uint8_t(*s) : noSlot; }
    void setDropSlot(std::optional<int> s) { dropSlotRaw = s && *s >= 0 && *s < slotCount ? uint8_t(*s) : noSlot; }
    bool operator==(const MergeFxPreset&) const = default;
};

struct MergeFxSettings {
    bool enabled = false;
    bool stopAfter = false;
    float sampleVolume = 0.5f;
    MergeFxPreset slot0 = MergeFxPreset::defaultPreset(MergeFx::slotDefaults[0]);
    MergeFxPreset slot1 = MergeFxPreset::defaultPreset(MergeFx::slotDefaults[1]);
    MergeFxPreset slot2 = MergeFxPreset::defaultPreset(MergeFx::slotDefaults[2]);
    MergeFxPreset slot3 = MergeFxPreset::defaultPreset(MergeFx::slotDefaults[3]);
    const MergeFxPreset& preset(int n) const { return n == 1 ? slot1 : n == 2 ? slot2 : n == 3 ? slot3 : slot0; }
    bool operator==(const MergeFxSettings&) const = default;
};

namespace MergeFxSampleVolume {
inline constexpr float baseLevel = 0.5f;
int step(float knob);
double decibels(float knob);
float gain(float knob);
float level(float knob);
}  // namespace MergeFxSampleVolume

namespace MergeFxRelease {
inline constexpr float endLevel = 1.778e-4f;
inline constexpr double endHold = 0.25;
double dropSeconds(MergeReleaseFx r, double beatSeconds);
std::optional<double> oneShotDropSeconds(MergeDropSample d);
}  // namespace MergeFxRelease

}  // namespace sorvane
