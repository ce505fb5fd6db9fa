#pragma once
// The merge effects' short sounds: `HitVoice` synthesises each of the sixteen merge sounds
// (snares, claps, cymbals, risers, booms, impacts) from oscillators and filtered noise, sample by
// sample; `SlotVoice` plays a sampler slot's sound instead. Both allocate nothing after
// construction and run on the render thread.
#include <cstdint>
#include <optional>

#include "audio/dsp/biquad.h"
#include "audio/engine/ref_counted.h"
#include "audio/fx/merge_fx_types.h"

namespace sorvane {

class HitVoice {
public:
    HitVoice(double sampleRate, uint32_t seed);

    void start(MergeSound sound, float gain, double pitch);
    float next();
    bool active() const { return active_; }
    int frames() const { return frames_; }
    double pitch() const { return pitch_; }
    void stop() { active_ = false; }
    static double seconds(MergeSound s);

private:
    float noise();
    void setPass(Biquad& b, Biquad::Shape shape, double frequency, double q);

    double sampleRate_;
    MergeSound sound_ = MergeSound::snare9;
    int frame_ = 0;
    int frames_ = 0;
    float gain_ = 0;
    double pitch_ = 1;
    double phase1_ = 0, phase2_ = 0, phase3_ = 0;
    uint32_t noiseState_;
    Biquad bp_, hp_;
    bool active_ = false;
};

// A sampler slot's sound as the sampler lends it to the render thread: the buffers stay valid for
// the render call in which they were handed out, and for as long as a voice holds the sound
// (`SlotSounds::hold`), even when the slot is reloaded meanwhile. The identity changes when the
// slot is reloaded.
struct SlotSound {
    const void* identity = nullptr;
    const RefCounted* owner = nullptr;  // what `hold` keeps alive; none: the lender keeps it
    const float* left = nullptr;
    const float* right = nullptr;
    int64_t frames = 0;
    double start = 0;
    float gain = 1;
};

// Where slot voices find slot sounds (the sampler). Called on the render thread.
class SlotSounds {
public:
    virtual ~SlotSounds() = default;
    // Slots 0 ... 63 with a sound of at least 4 frames and both buffers; none otherwise.
    virtual std::optional<SlotSound> slotSound(int slot) const = 0;
    // A voice keeps a lent sound alive while it plays it, and lets go when it is done. Letting
    // go never frees on the render thread: the lender hands the sound back for release.
    virtual void hold(const SlotSound&) const {}
    virtual void letGo(const SlotSound&) const {}
};

class SlotVoice {
public:
    SlotVoice() = default;
    SlotVoice(const SlotVoice&) = delete;
    SlotVoice& operator=(const SlotVoice&) = delete;

    // Starts a slot's sound lent by `lender` (or nothing; without a lender nothing plays) and
    // sends the playing one into a 96-frame fade-out. The voice holds each sound it plays until
    // it ends, so a slot reloaded meanwhile never cuts it off.
    void start(int slot, const std::optional<SlotSound>& sound, float gain, double pitch, const SlotSounds* lender);
    // Adds the voice over `frames`; `level` per frame when given, else `held`.
    void render(float* left, float* right, int frames, const float* level, float held);
    bool sounding() const { return main_.has_value() || tail_.has_value(); }
    // Silences the voice at once and lets go of its sounds.
    void drop();

private:
    void endMain();
    void endTail();

    const SlotSounds* lender_ = nullptr;
    std::optional<SlotSound> main_, tail_;
    double position_ = 0, rate_ = 1;
    float gain_ = 0, fadeIn_ = 0;
    double tailPosition_ = 0, tailRate_ = 1;
    float tailGain_ = 0, tailLevel_ = 0;
};

}  // namespace sorvane
