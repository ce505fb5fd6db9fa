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
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/deck/track_buffer.h"
#include "audio/dsp/metronome.h"
#include "audio/dsp/time_stretcher.h"
#include "audio/engine/engine_command.h"
#include "audio/engine/rt_lock.h"
#include "audio/engine/spsc_queue.h"
#include "audio/fx/merge_voices.h"
#include "audio/sampler/osc_sampler.h"
#include "audio/sampler/sampler_types.h"
#include "audio/sampler/sequence_data.h"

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
// An oscillator sound switched on or off (index 0 ... 3).
EngineCommand samplerOscCommand(int index, bool on);
// Restores a saved sequence slot (its length and bank), then its events one by one.
EngineCommand samplerSeqLoadCommand(int index, double lengthBeats, int bank);
EngineCommand samplerSeqLoadEventCommand(int index, double beat, int position);
// Asks the render side for a copy of its current pattern, answered under `request`.
EngineCommand samplerExportCommand(uint64_t request);

// The pattern the render side last handed to an export, as the exporting thread reads it.
struct ExportedSequence {
    int64_t index = -1;
    double lengthBeats = 4;
    int64_t bank = 0;
    double bpm = 120;
    int64_t muteMask = 0;
    std::vector<std::pair<double, int64_t>> hits;  // beat, position, in stored order
};

class PerformanceUnit final : public SlotSounds {
public:
    static constexpr int slotCount = SamplerSizes::slotCount;
    static constexpr int voiceCount = SamplerSizes::voiceCount;

    static constexpr int sequenceSlots = 8;
    static constexpr int eventCapacity = 4096;
    // Room for references the graveyard ring could not take; the main side throttles slot loads
    // so that it is never exhausted.
    static constexpr int overflowCapacity = 1024;
    // The most references one load or unload can give up: the voice's old tail, its sound and
    // the slot's buffer.
    static constexpr int retirementsPerLoad = 3;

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
    // The metronome click of the sequencer goes to the pair `clickL`/`clickR` when given.
    template <class ChannelFX, class PostFader>
    void render(int frames, float* outL, float* outR, float* cueL, float* cueR, double masterBPM, double masterPhase,
                ChannelFX&& channelFX, PostFader&& postFader, float* clickL = nullptr, float* clickR = nullptr) {
        const int n = beginBlock(frames, masterBPM, masterPhase);
        channelFX(bufL_.get(), bufR_.get(), n);
        applyGain(n, cueL, cueR);
        postFader(bufL_.get(), bufR_.get(), n);
        endBlock(n, outL, outR, clickL, clickR);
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
    // Counts completed exports; read with acquire ordering before the exported copy.
    int64_t exportSerial() const { return exportSerial_.load(std::memory_order_acquire); }
    // The request the last export answered.
    uint64_t exportAnswered() const { return exportAnswered_.load(std::memory_order_acquire); }
    // The exported copy; valid once `exportAnswered` shows the caller's own request and until
    // that caller sends another.
    ExportedSequence exported() const;
    // Slot loads and unloads the engine counted (their flag set) applied so far, and references
    // waiting in the overflow room.
    uint64_t loadsApplied() const { return loadsApplied_.load(std::memory_order_acquire); }
    int overflowUsed() const { return overflowUsed_.load(std::memory_order_acquire); }

    // ---- Main thread: the single consumer of the sequence events ----
    std::optional<SamplerEvent> popEvent() { return events_.pop(); }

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
    int metronomeSound = 0;  // the click sound 0 ... 2, from the audio preferences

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
    const OscSampler& osc() const { return osc_; }
    const SequenceData& working() const { return working_; }
    const SequenceData& savedSequence(int i) const { return saved_[size_t(i)]; }
    double seqBeat() const { return seqBeat_; }
    bool sequencePlaying() const { return seqPlaying_; }
    bool sequenceRecording() const { return recording_; }

private:
    int beginBlock(int frames, double masterBPM, double masterPhase);
    void applyGain(int frames, float* cueL, float* cueR);
    void endBlock(int frames, float* outL, float* outR, float* clickL, float* clickR);
    void tempo(int frames, double masterBPM, double masterPhase);
    void retire(const RefCounted* object) const;
    void flushOverflow() const;
    void loadSlot(int s, const TrackBuffer* track);
    void fadeOut(Voice& v);
    void switchVoice(Voice& v, int s);
    void play(int s);
    void stopSlot(int s);
    void fadeAllVoices();
    void stopAll();
    void endMain(Voice& v);
    void endTail(Voice& v);
    double rateOf(const Slot& s) const;
    void renderVoice(Voice& v, int frames);
    // The sequencer (sampler_sequencer.cpp).
    bool applySequencer(const EngineCommand& command);
    void record(int slot);
    void startSequence();
    void playSelected();
    void callSequence(int i);
    void sequencerBlock(int frames, double beatsPerFrame);
    void renderClick(int frames, float* left, float* right);
    void exportSequence(uint64_t request);
    void pushEvent(const SamplerEvent& e);

    double sampleRate_;
    int maxBlock_;
    SPSCQueue<RefCounted*>* graveyard_;
    std::array<Slot, slotCount> slots_;
    std::array<Voice, voiceCount> voices_;
    std::array<std::unique_ptr<TimeStretcher>, voiceCount> stretchers_;
    std::unique_ptr<float[]> bufL_, bufR_;
    int64_t bank_ = 0;
    float gainKnob_ = 0.5f;
    float volume_ = 1;
    float outputSmoothed_ = 1;
    bool cue_ = false;
    bool quantize_ = true;
    double beatsPerFrame_ = 0;
    OscSampler osc_;
    PublishedBox<SamplerState> published_;
    SPSCQueue<SamplerEvent> events_{eventCapacity};

    // Retirement overflow: render thread writes, the count is read by the main side.
    mutable std::unique_ptr<RefCounted*[]> overflow_;
    mutable std::atomic<int> overflowUsed_{0};
    std::atomic<uint64_t> loadsApplied_{0};

    // The sequencer.
    SequenceData working_;
    std::array<SequenceData, sequenceSlots> saved_;
    std::array<bool, sequenceSlots> savedFlags_{};
    int64_t selected_ = 0;
    int64_t source_ = -1;
    bool dirty_ = false;
    bool seqPlaying_ = false;
    bool armed_ = false;
    bool recording_ = false;
    double seqBeat_ = 0;
    int64_t seqPass_ = 0;
    int64_t lengthBars_ = 1;
    int64_t muteMask_ = 0;
    bool metronome_ = false;
    int64_t metronomeLevel_ = 2;
    int64_t clickDelay_ = -1;
    bool clickAccent_ = false;
    MetronomeClick click_;
    SequenceData exported_;
    int64_t exportedIndex_ = -1;
    double exportedBPM_ = 120;
    int64_t exportedMute_ = 0;
    std::atomic<int64_t> exportSerial_{0};
    std::atomic<uint64_t> exportAnswered_{0};
};

}  // namespace sorvane
