#pragma once
// The sampler: 64 slots in 4 banks of 16, each holding a sample in memory with its play settings,
// played on 16 voices (slot s always on voice s mod 16) into the sampler bus, which passes its
// colour effect, gain knob and volume fader and its post-fader effects into the master. It also
// keeps the sampler's own tempo and beat phase, which synced decks follow while the sampler is
// the sync master. The engine owns one and runs it on the render thread.
//
// Samples are shared with the render thread by reference counting: a slot holds one reference to
// its buffer, and every voice (and every effect voice the sampler lends a sound to) holds one of
// its own while it plays, so a slot reloaded mid-play never pulls the buffer from under a voice.
// References the render thread gives up go to the engine's graveyard ring and are released on
// the main thread; nothing here allocates, frees, locks or waits while rendering.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/deck/track_buffer.h"
#include "audio/engine/engine_command.h"
#include "audio/engine/rt_lock.h"
#include "audio/engine/spsc_queue.h"
#include "audio/fx/merge_voices.h"
#include "audio/sampler/sampler_types.h"

namespace sorvane {

// The sampler's commands, in their fixed order (the order is their number in `Nested::sub`).
enum class SamplerControlKind : uint8_t {
    load, unload, play, release, stop, slotMode, slotGate, slotGain, slotSync, slotKeyLock, slotBPM, slotStart,
    bank, gain, volume, cue, quantize, bpmSync, bpm, master, osc, oscVolume, oscParameter, seqSelect, seqDelete,
    seqCall, seqLength, seqMute, seqErase, slotMute, metronome, metronomeLevel, seqLoad, seqLoadEvent, stopAll,
    seqRec, seqPlay, seqStop, seqSave
};

// A sampler command with a flag (bpmSync, master, cue, quantize) or a value (bpm, gain, volume,
// bank).
EngineCommand samplerCommand(SamplerControlKind kind, bool flag = false, double value = 0);
// A command for one slot, with its flag (slotMode: loop, slotGate, slotSync, slotKeyLock,
// slotMute) or value (slotGain in dB, slotBPM, slotStart in seconds).
EngineCommand samplerSlotCommand(SamplerControlKind kind, int slot, bool flag = false, double value = 0);
// Loads a buffer into a slot; the command carries one retained reference to it.
EngineCommand samplerLoadCommand(int slot, const TrackBuffer* retainedTrack);

class PerformanceUnit final : public SlotSounds {
public:
    static constexpr int slotCount = SamplerSizes::slotCount;
    static constexpr int voiceCount = SamplerSizes::voiceCount;

    // `graveyard` receives every buffer reference the render thread gives up.
    PerformanceUnit(double sampleRate, int maxBlock, SPSCQueue<RefCounted*>* graveyard);
    ~PerformanceUnit() override;  // releases what it still holds (the render thread has stopped)
    PerformanceUnit(const PerformanceUnit&) = delete;
    PerformanceUnit& operator=(const PerformanceUnit&) = delete;

    // ---- Render thread ----
    // Applies a sampler command (taking over the reference a load carries); true when the engine
    // must drop its explicitly chosen master deck (the sampler has just become the master).
    bool apply(const EngineCommand& command);

    // One block of at most `maxBlock` frames, after the decks: the tempo in force and the beat
    // phase (with `bpmSync` on and another master, following `masterPhase`, the master's beat at
    // the end of the block; otherwise free at the sampler's own tempo), the voices into the
    // sampler bus, `channelFX` on the bus, the gain knob and volume fader (the headphone pair,
    // when given and the sampler's cue is on, gets the bus after the gain knob only), then
    // `postFader`, and the bus added into the output pair. The stages take (left, right, frames).
    template <class ChannelFX, class PostFader>
    void render(int frames, float* outL, float* outR, float* cueL, float* cueR, double masterBPM, double masterPhase,
                ChannelFX&& channelFX, PostFader&& postFader) {
        const int n = beginBlock(frames, masterBPM, masterPhase);
        channelFX(bufL_.get(), bufR_.get(), n);
        applyGain(n, cueL, cueR);
        postFader(bufL_.get(), bufR_.get(), n);
        endBlock(n, outL, outR);
    }
    // Without a bus: only the tempo and phase move (an engine that renders no sampler).
    void advance(int frames, double masterBPM, double masterPhase);
    // Copies the state for readers; skipped while a reader holds it.
    void publish();

    // Lends a slot's sound to the effects (the merge effects' slot voices).
    std::optional<SlotSound> slotSound(int slot) const override;
    void hold(const SlotSound& sound) const override;
    void letGo(const SlotSound& sound) const override;

    // ---- Any thread ----
    SamplerState state() const { return published_.read(); }

    // ---- Main thread, once the render thread has stopped ----
    // Silences every voice and hands back what they hold.
    void releaseVoices();

    // Render-side state, read by the engine and by tests.
    bool syncMaster = false;  // the sampler leads tempo sync
    bool bpmSync = false;     // the sampler follows the master's tempo
    double ownBPM = 120;
    double bpmNow = 120;
    double phase = 0;  // beats
    double loopQuantizeBeats = 1;
    float peak = 0;

    struct Slot {
        const TrackBuffer* track = nullptr;  // one reference held
        const float* left = nullptr;
        const float* right = nullptr;
        int64_t frames = 0;
        bool loop = false;
        bool gate = false;
        float gain = 1;
        bool sync = false;
        bool keyLock = false;
        double bpm = 0;
        double start = 0;
        bool muted = false;
    };
    struct Voice {
        int slot = -1;
        const TrackBuffer* track = nullptr;  // one reference held while it plays
        double position = 0;
        float gain = 0;
        int pending = -1;
        int64_t delay = 0;
        int tailSlot = -1;
        const TrackBuffer* tailTrack = nullptr;  // one reference held while it fades
        float tailSlotGain = 1;
        double tailPosition = 0;
        double tailRate = 1;
        float tailGain = 0;
        float peak = 0;
        float muteGain = 1;
    };
    const Slot& slot(int s) const { return slots_[size_t(s)]; }
    const Voice& voice(int v) const { return voices_[size_t(v)]; }
    float gainKnob() const { return gainKnob_; }
    float volume() const { return volume_; }

private:
    int beginBlock(int frames, double masterBPM, double masterPhase);
    void applyGain(int frames, float* cueL, float* cueR);
    void endBlock(int frames, float* outL, float* outR);
    void tempo(int frames, double masterBPM, double masterPhase);
    void retire(const RefCounted* object) const;
    void loadSlot(int s, const TrackBuffer* track);
    void fadeOut(Voice& v);
    void switchVoice(Voice& v, int s);
    void play(int s);
    void stopSlot(int s);
    void stopAll();
    void endMain(Voice& v);
    void endTail(Voice& v);
    double rateOf(const Slot& s) const;
    void renderVoice(Voice& v, int frames);

    double sampleRate_;
    int maxBlock_;
    SPSCQueue<RefCounted*>* graveyard_;
    std::array<Slot, slotCount> slots_;
    std::array<Voice, voiceCount> voices_;
    std::unique_ptr<float[]> bufL_, bufR_;
    int64_t bank_ = 0;
    float gainKnob_ = 0.5f;
    float volume_ = 1;
    float outputSmoothed_ = 1;
    bool cue_ = false;
    bool quantize_ = true;
    double beatsPerFrame_ = 0;
    PublishedBox<SamplerState> published_;
};

}  // namespace sorvane
