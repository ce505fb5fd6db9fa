#pragma once
// Merge effects: a one-knob transition over a deck. While a unit is on, turning its knob away
// from the centre builds tension (beat effects, a filter or jet sweep and a build sample locked
// to the deck's beats); switching it off releases (an echo, reverb, brake or one-shot takes the
// deck's sound away), a drop sample fires, and once the output has died away the unit ends and
// either stops the deck or brings its sound back. Render thread only; allocated at construction.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/dsp/biquad.h"
#include "audio/fx/color_fx_processor.h"
#include "audio/fx/fx_unit.h"
#include "audio/fx/merge_fx_types.h"
#include "audio/fx/merge_voices.h"

namespace sorvane {

struct MergeFxState {
    enum class Phase : uint8_t { idle = 0, build = 1, release = 2 };
    int deck = 1;
    Phase phase = Phase::idle;
    int slot = 0;
    float knob = 0.5f;
    bool dropPending = false;
    bool returning = false;
    bool on() const { return phase == Phase::build; }
    static std::optional<Phase> phaseFromRaw(int raw) {
        return raw >= 0 && raw <= 2 ? std::optional<Phase>(Phase(raw)) : std::nullopt;
    }
    bool operator==(const MergeFxState&) const = default;
};

struct MergeFxControl {
    enum class Kind : uint8_t { deck, on, select, knob, cancel };
    Kind kind = Kind::cancel;
    int value = 0;
    bool flag = false;
    float knob = 0.5f;
    static MergeFxControl deckOf(int d) { return {Kind::deck, d}; }
    static MergeFxControl on(bool b) { return {Kind::on, 0, b}; }
    static MergeFxControl select(int s) { return {Kind::select, s}; }
    static MergeFxControl knobAt(float k) { return {Kind::knob, 0, false, k}; }
    static MergeFxControl cancel() { return {Kind::cancel}; }
};

class MergeFxUnit {
public:
    using Phase = MergeFxState::Phase;

    MergeFxUnit(double sampleRate, int unit, int maxBlock);
    MergeFxUnit(const MergeFxUnit&) = delete;
    MergeFxUnit& operator=(const MergeFxUnit&) = delete;

    bool isActive() const;
    void start(const MergeFxPreset& preset, std::optional<double> beat);
    void stopWithRelease();
    void cancel();
    void hotCue();
    // Processes a block of the deck in place; `level` is the channel level per frame. Returns
    // true when the deck is to be stopped now.
    bool process(float* left, float* right, int frames, const float* level, double bpm, bool stopAfter,
                 float sampleVolume, const SlotSounds* slots);
    // A move to another deck or a load on the deck: the dry fade-in starts over.
    void resetReturn();
    // A track loaded on the deck: the fade-in step starts over.
    void trackLoaded();
    MergeFxState state() const { return {deck, phase, slot, knob, dropPending, returning}; }

    int unit() const { return unit_; }
    int deck;
    int slot = 0;
    float knob = 0.5f;
    Phase phase = Phase::idle;
    MergeFxPreset preset = MergeFxPreset::defaultPreset(MergeFxType::snareRiser);
    float amount = 0;
    bool dropPending = false;
    bool returning = false;
    float dryGain = 1;
    float heldLevel = 1;
    double releaseFrames = 0;
    double beatPos = 0;
    const FxUnit& fxA() const { return fxA_; }
    const FxUnit& fxB() const { return fxB_; }
    const FxUnit& relA() const { return relA_; }
    const FxUnit& relB() const { return relB_; }
    const HitVoice& hit(int i) const { return hits_[size_t(i)]; }
    const HitVoice& dropVoice() const { return dropVoice_; }

private:
    void configureBuild();
    void buildColour(float* left, float* right, int frames);
    void buildSample(float* left, float* right, int frames, const float* level, const SlotSounds* slots,
                     double beatFrames, float g);
    void startHit(MergeSound sound, float gain, double pitch);
    void startSlotHit(const SlotSounds* slots, float gain, double pitch);
    void beginReturn();
    float defaultDryStep() const { return float(1.0 / (0.02 * sampleRate_)); }

    double sampleRate_;
    int unit_;
    int maxBlock_;
    FxUnit fxA_, fxB_, relA_, relB_;
    ColorFXProcessor color_;
    Biquad filter_[2];
    float filterSet_ = -1;
    std::array<HitVoice, 2> hits_;
    bool hitToggle_ = false;
    HitVoice dropVoice_;
    std::array<SlotVoice, 2> slotHits_;
    SlotVoice dropSlotVoice_;
    bool slotToggle_ = false;
    double shepardPos_ = 0;
    std::array<double, 8> shepardPhases_{};
    double lfo_ = 0;
    int64_t lastSub_ = 0;
    double lastSubSize_ = 0;
    bool firstHit_ = false;
    uint32_t noiseSeed_ = 0x9E3779B9u;
    float oneShotVolume_ = 0.5f;
    float dryStep_;
    bool stopPending_ = false;
    double dropDelay_ = -1;
    double dropElapsed_ = 0;
    double quietFrames_ = 0;
    std::unique_ptr<float[]> dryL_, dryR_, level_;
};

class MergeFxBank {
public:
    MergeFxBank(double sampleRate, int maxBlock);
    MergeFxUnit& unit(int n) { return *units_[size_t(n - 1)]; }
    const MergeFxUnit& unit(int n) const { return *units_[size_t(n - 1)]; }
    void setPreset(const MergeFxPreset& preset, int slot);
    MergeFxSettings settings() const;

    bool enabled = false;
    bool stopAfter = false;
    float sampleVolume = 0.5f;
    std::array<MergeFxPreset, 4> presets;

private:
    std::array<std::unique_ptr<MergeFxUnit>, 2> units_;
};

}  // namespace sorvane
