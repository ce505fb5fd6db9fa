#pragma once
// The real-time mixing engine: deck voices, mixer state and buses, built once at a sample rate.
// Any thread controls it through commands; the render thread runs `render` and publishes state.
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <filesystem>
#include <optional>
#include <vector>

#include "audio/deck/beat_map.h"
#include "platform/audio_encoder.h"
#include "audio/dsp/crateline_eq.h"
#include "audio/deck/deck_perf_state.h"
#include "audio/deck/deck_snapshot.h"
#include "audio/deck/deck_voice.h"
#include "audio/deck/mix_point_link.h"
#include "audio/engine/engine_command.h"
#include "audio/engine/engine_settings.h"
#include "audio/engine/preview_voice.h"
#include "audio/input/live_ring.h"
#include "audio/input/mic_channel.h"
#include "audio/output/output_stage.h"
#include "audio/output/readouts.h"
#include "audio/output/record_tap.h"
#include "audio/engine/ref_counted.h"
#include "audio/engine/rt_lock.h"
#include "audio/engine/spsc_queue.h"
#include "audio/deck/track_buffer.h"
#include "audio/engine/transport_unit.h"
#include "audio/fx/color_routing.h"
#include "audio/fx/drum_fx.h"
#include "audio/fx/fx_unit.h"
#include "audio/sampler/performance_unit.h"
#include "audio/sampler/capture.h"
#include "audio/sampler/drum_capture.h"
#include "audio/sampler/groove_unit.h"
#include "audio/sampler/sampler_types.h"
#include "audio/sampler/sequence_pattern.h"
#include "audio/fx/merge_fx.h"
#include "audio/fx/pad_fx.h"
#include "audio/fx/slide_fx.h"
#include "audio/fx/smart_cfx.h"

namespace sorvane {

class JogCutterBank;
struct JogCutterTable;

class MixEngine {
public:
    static constexpr int hotCueSlots = 16;
    static constexpr int memorySaveLimit = 10;
    static constexpr int maxBlock = 4096;
    static constexpr int commandCapacity = 4096;
    static constexpr int retirementCapacity = 256;

    // `performanceEffects`: the smart colour channels, pad, drum-stem, slide and merge effects and
    // the smart fader's echo, several hundred megabytes of effect memory at 48 kHz; an engine
    // without them (tests and tools that do not play them) ignores their commands.
    MixEngine(double sampleRate, int deckCount, const EngineTuning& tuning = EngineTuning(),
              bool performanceEffects = false);
    bool hasPerformanceEffects() const { return performanceFx_; }
    ~MixEngine();
    MixEngine(const MixEngine&) = delete;
    MixEngine& operator=(const MixEngine&) = delete;

    double sampleRate() const { return sampleRate_; }
    int deckCount() const { return deckCount_; }
    const EngineTuning& tuning() const { return tuning_; }

    // ---- Any thread ----
    // Queues a command; a command that finds the ring full, or carries an object of the wrong
    // kind (a load without a track, a map that is no beat map, a jog cutter bank this engine did
    // not install), is dropped and releases what it carries. Returns whether it was queued.
    bool send(const EngineCommand& command);
    bool load(const Ref<TrackBuffer>& track, int deck);
    bool unload(int deck);
    // No map detaches the deck's map.
    bool setBeatMap(const Ref<BeatMap>& map, int deck);
    bool installJogCutterTables(const std::vector<JogCutterTable>& tables);
    bool loadStems(const Ref<RefCounted>& stemSet, int deck);
    bool unloadStems(int deck);
    bool preview(const Ref<TrackBuffer>& track, double fromSeconds);
    // The other pre-listen controls: `value` is the seek time or the volume, `flag` the
    // headphone choice.
    bool previewControl(PreviewControlKind kind, double value = 0, bool flag = false);
    std::function<void(const EngineCommand&)> commandTap;

    // The sampler (slots 0 ... 63; others are ignored). Loading and unloading change the slot
    // registers at once and the sound when the render thread applies the commands; a load
    // resets the slot's settings on the render side, so they follow it.
    //
    // A load and its settings go to the render side as one batch: when the command ring has no
    // room for all of it, or too many loads wait to be applied, nothing is sent, the registers
    // keep what they had and the answer says so.
    static constexpr int samplerSlots = SamplerSizes::slotCount;
    static constexpr int samplerBanks = SamplerSizes::bankCount;
    static constexpr int sequenceSlots = SamplerSizes::sequenceSlots;
    static constexpr std::array<int, 5> sequenceBars{1, 2, 4, 8, 16};
    SamplerSend samplerLoad(const Ref<TrackBuffer>& track, int slot, std::optional<SamplerSlotInfo> info = std::nullopt);
    SamplerSend samplerUnload(int slot);
    // Edits a loaded slot's description (brought within limits) and sends its settings; an
    // empty slot changes nothing. `change` runs under the registers' lock: it must not call the
    // sampler operations.
    SamplerSend samplerEdit(int slot, const std::function<void(SamplerSlotInfo&)>& change);
    // A copy of a slot's description (a fresh one for a slot out of range) and its buffer.
    SamplerSlotInfo samplerSlot(int slot) const;
    Ref<TrackBuffer> samplerTrack(int slot) const;
    SamplerState samplerState() const { return sampler_.state(); }
    // The first empty slot from the bank on (wrapping over the banks), and the first slot of the
    // first wholly empty half-bank (8 slots) from the bank on.
    std::optional<int> firstEmptySamplerSlot(int bank) const;
    std::optional<int> firstEmptySamplerHalfBank(int bank) const;
    // The buffer last loaded onto a deck (1 ... deck count).
    Ref<TrackBuffer> loadedTrack(int deck) const;
    // The sequence events waiting, oldest first; one caller at a time (the refresh tick).
    std::vector<SamplerEvent> drainSamplerEvents();

    // The sequence export: the render side hands a copy of its current pattern to the calling
    // (background) thread, which waits at most `timeoutSeconds`; none when it did not answer.
    // One export runs at a time, and each waits for the answer to its own request.
    std::optional<SequencePattern> exportSequence(double timeoutSeconds);
    int64_t sequenceExportSerial() const { return sampler_.exportSerial(); }
    // The pattern rendered at the engine rate with 64 frames of tail, from the slots' samples
    // and descriptions; none when the pattern cannot be rendered.
    Ref<TrackBuffer> patternTrack(const SequencePattern& pattern, const std::filesystem::path& url) const;
    // A stereo 32-bit float WAV of the buffer at its rate.
    static Status<EncodeError> writeWAV(const TrackBuffer& track, const std::filesystem::path& to);

    // Captures (any thread but the render thread): the deck's slicer sections, or one of them
    // (`section` 0 ... 7), or its active loop, cut into new buffers and loaded into the first
    // free slots (a half-bank for all eight sections) or into `into`; answers the slots filled.
    Result<std::vector<int>, CaptureError> capture(int deck, std::optional<int> section = std::nullopt);
    Result<std::vector<int>, CaptureError> capture(int deck, std::optional<int> section, int into, bool overwrite);
    // Writes the slots' captured buffers as WAV files in the folder and points the slots at them
    // (a slot changed meanwhile leaves no file behind). Every slot is either saved or failed.
    struct CaptureSaves {
        std::vector<std::pair<int, std::filesystem::path>> saved;
        std::vector<std::pair<int, std::string>> failed;  // the slot and why
    };
    CaptureSaves saveCaptures(const std::vector<int>& slots, const std::filesystem::path& folder,
                              std::chrono::system_clock::time_point at);
    // Points a slot's description at a file while the slot still holds `buffer`; sends nothing.
    bool samplerRepoint(int slot, const std::filesystem::path& url, const TrackBuffer* buffer);
    // Loads a slot's sample onto a deck with the slot's tempo as its grid, looping a loop slot
    // and starting anything but a gate slot.
    bool sampleScratch(int deck, int slot);

    // The groove units. A load holds one reference to the loop; false when it was not sent (the
    // ring is full, or the unit's retirement ring could not take what it may give back: try
    // again after the next collection). Other controls go as any command.
    bool loadDrumLoop(const Ref<DrumLoop>& loop, int deck, int slot, bool lock);
    bool sendGroove(int deck, const GrooveControl& control);
    // The deck's published groove state; the default for a deck out of range.
    GrooveState grooveState(int deck) const;
    // A loop of `beats` cut from the deck's track from its loop start (an active loop) or play
    // position, out of the drum stem (`stems`, the deck's set) or the original audio.
    Result<Ref<DrumLoop>, DrumCapture::Refusal> captureDrumLoop(int deck, int beats, DrumCapture::Source source,
                                                                const StemSet* stems) const;

    // Main thread: releases what the render thread retired.
    void collectGarbage();

    // Readers.
    DeckSnapshot snapshot(int deck) const;
    Ref<BeatMap> beatMap(int deck) const;
    SmartFaderSettings smartFaderSettings() const {
        return SmartFaderSettings::fromBits(smartFaderBits_.load(std::memory_order_relaxed));
    }
    int crossfaderSide(int deck) const;
    bool deckMuted(int deck) const;
    bool masterCueOn() const { return transport_.masterCuePublished.load(std::memory_order_relaxed); }
    float masterPeak() const;
    struct SmartCFXState {
        bool on = false;
        int preset = 0;
        bool operator==(const SmartCFXState&) const = default;
    };
    SmartCFXState smartCFXState() const { return smartPublished_.read(); }
    ColorFXState colorFXState() const { return colorPublished_.read(); }
    // Merge effect unit 1 or 2 (a new state for any other unit) and the merge settings.
    MergeFxState mergeFxState(int unit) const;
    MergeFxSettings mergeFxSettings() const { return mergeSettingsPublished_.read(); }
    // Slide effect unit 1 or 2 (a new state for any other unit).
    SlideFxState slideFxState(int unit) const;
    // A deck's drum effect section (a new state for a deck out of range) and the stem effect mask.
    DrumFxState drumFxState(int deck) const;
    StemFxState stemFxState() const { return StemFxState::fromWord(stemFxPublished_.load(std::memory_order_relaxed)); }
    // The pads held on a deck's pad effects (0 for a deck out of range).
    uint32_t padFxHeld(int deck) const;
    struct MetronomeSettings {
        float volume = 1;
        int sound = 0;
        bool headphones = false;
        bool operator==(const MetronomeSettings&) const = default;
    };
    MetronomeSettings metronomeSettings() const;
    StemSettings stemSettings() const { return StemSettings::fromBits(stemSettingsBits_.load(std::memory_order_relaxed)); }
    // Tempo master and sync. `currentMaster` is the master deck's index (0-based), render side;
    // `nextSyncRate` is the multiplier the sync rate button moves a deck (1-based) to next, from
    // the published snapshots.
    std::optional<int> currentMaster() const;
    double nextSyncRate(int deck) const;
    // The smart fader's shared tempo (0 until first set) and its echo control for deck 1 or 2.
    double smartFaderTempo() const { return std::bit_cast<double>(smartFaderTempoBits_.load(std::memory_order_relaxed)); }
    struct SmartEcho {
        int target = 0;
        float depth = 0;
        bool on = false;
        bool operator==(const SmartEcho&) const = default;
    };
    SmartEcho smartEcho(int deck) const { return deck == 1 || deck == 2 ? smartEchoPublished_[deck - 1].read() : SmartEcho{}; }
    // A deck's performance pad state as last published; a fresh state for a deck out of range.
    DeckPerformanceState performanceState(int deck) const;
    const OnAirReadout& onAirReadout() const { return onAirReadout_; }
    RecordTap& recordTap() { return recordTap_; }
    const MixerReadout& mixerReadout() const { return mixerReadout_; }
    PreviewState previewState() const { return preview_.state(); }
    MixPointLinkState mixPointLinkState() const { return mixPoint_->state(); }
    MicMeter micMeter() const { return mic_->meter(); }
    // The microphone input writes this ring; the microphone channel reads it on the render thread.
    const std::shared_ptr<LiveRing>& micRing() const { return micRing_; }
    // The render loop writes the master into this ring while PC master out is on; the PC master
    // output reads it.
    const std::shared_ptr<LiveRing>& pcMasterRing() const { return pcMasterRing_; }
    // The state the render thread last published for beat effect unit 1 or 2 (a new state for
    // any other unit).
    FxState fxState(int unit) const;
    static constexpr int fxRows = 2;
    static constexpr double fxSeconds = 17;

    // ---- Render thread ----
    // channels: channelCount buffer pointers (0/1 master, 2/3 headphones, 4/5 booth). deckOutputs,
    // when given, holds 2 x (deckCount + 2) pointers: a pair per deck, the sampler pair and the
    // pre-listen pair.
    void render(int frames, float* const* channels, int channelCount, float* const* deckOutputs);

    // The channel fader's gain at smoothed position f (0 ... 1) under fader curve `curve` (0 to 2
    // read `tables`, MixerSettings::channelFaderTables; 3 is the smart fader's; others pass f).
    static float channelFaderGain(const float* tables, int curve, float f);

    // For tests and tools that inspect the render side between render calls.
    const DeckVoice& voiceForTesting(int deck) const { return *decks_[size_t(deck - 1)]; }
    const MixerSettings& mixerForTesting() const { return mixer_; }
    const MicChannel& micForTesting() const { return *mic_; }
    const PreviewVoice& previewForTesting() const { return preview_; }
    const PerformanceUnit& samplerForTesting() const { return sampler_; }
    // Beat effect unit `unit` (1 or 2), slot 0 for the row's unit, 2 or 3 for its extra units.
    const FxUnit& fxUnitForTesting(int unit, int slot = 0) const;
    const PadFxDeck& padFxForTesting(int deck) const { return *padFx_[size_t(deck - 1)]; }
    const SmartCFXChannel& smartForTesting(int deck) const { return *smartChannels_[size_t(deck - 1)]; }
    const MergeFxUnit& mergeForTesting(int unit) const { return merge_->unit(unit); }
    const BusColorFX& masterColorForTesting() const { return *masterColor_; }
    const FxUnit& micFxForTesting() const { return mic_->fx(); }
    const FxUnit& smartEchoForTesting(int deck) const { return *smartEchoUnits_[deck == 2 ? 1 : 0]; }
    // Blocks rendered so far and the frame count of the last one.
    int64_t blocksRendered() const { return blocksRendered_.load(std::memory_order_relaxed); }
    int lastBlockFrames() const { return lastBlockFrames_.load(std::memory_order_relaxed); }

private:
    void applyCommand(const EngineCommand& command);
    void renderBlock(int frames, float* const* channels, int channelCount, int offset, float* const* deckOutputs);
    void renderBooth(float* left, float* right, int frames);
    void publish();
    bool push(const EngineCommand& command);
    bool admits(const EngineCommand& command) const;
    void retire(SPSCQueue<RefCounted*>& ring, const RefCounted* object);
    void masterLeaves(int deckIndex);
    void updateSync();
    void syncDeck(int index, double masterTempo, double masterBeat, bool masterRuns, bool realign);
    // Whether the beats that deck `master` (0-based; none: no master deck) leads with left their
    // steady course since the last block: another master, a master that jumped, or one that
    // just started. Followers then jump onto its beat rather than bend their tempo to reach it.
    bool masterBeatsMoved(std::optional<int> master, bool runs);
    // Whether a command of this kind that moved a deck's position moved it at a stroke.
    static bool jumpsByCommand(CommandKind kind);
    void updateSmartFader();
    float smartFaderWeight(int index) const;
    void applySmartFader(const SmartFaderSettings& s);
    std::optional<int> keyReference(std::optional<int> except) const;
    void matchKey(int index, int reference);
    // Beat effects and colour routing (mix_engine_fx.cpp).
    void buildEffects();
    void applyFxCommand(const EngineCommand& command);
    void applyEffect(const EngineCommand& command);
    void refreshColorRouting();
    double fxBPM(const FxUnit& unit) const;
    void processUnit(int row, float* left, float* right, int frames);
    void processUnitsFor(int target, float* left, float* right, int frames);
    void publishFx();
    // The deck chain after the channel fader: smart colour, pad, slide, beat, drum and merge
    // effects (mix_engine_fx.cpp).
    void deckEffects(int index, float* left, float* right, const float* level, int frames);
    bool deckEffectsActive(int index) const;
    void smartDeckParts();
    void applyMerge(const EngineCommand& command);
    void applyPad(const EngineCommand& command);
    bool applyGroove(const EngineCommand& command);
    void deckLoaded(int deck);
    void endSlipLoopPad(int index);
    double deckFxBPM(int index) const;
    DeckVoice* voice(int deck) { return deck >= 1 && deck <= deckCount_ ? decks_[size_t(deck - 1)].get() : nullptr; }

    const double sampleRate_;
    const int deckCount_;
    const bool performanceFx_;
    const EngineTuning tuning_;

    SPSCQueue<EngineCommand> commands_{commandCapacity};
    UnfairLock producerLock_;
    SPSCQueue<RefCounted*> graveyard_{retirementCapacity};
    SPSCQueue<RefCounted*> mapGraveyard_{retirementCapacity};
    SPSCQueue<RefCounted*> stemGraveyard_{retirementCapacity};

    mutable std::mutex sentMapsLock_;
    std::map<int, uint64_t> sentMaps_;  // deck -> identifier of the map last sent (held weakly)
    mutable std::mutex jogCutterBanksLock_;
    std::vector<std::shared_ptr<JogCutterBank>> jogCutterBanks_;
    std::atomic<int> stemSettingsBits_{5};

    std::vector<std::unique_ptr<DeckVoice>> decks_;
    std::vector<std::unique_ptr<DeckPublished>> published_;

    std::unique_ptr<float[]> scratchL_, scratchR_, deckOutL_, deckOutR_, deckLevel_, xfA_, xfB_;
    std::unique_ptr<float[]> spareL_, spareR_;  // the master pair when a caller gives none
    std::vector<std::unique_ptr<float[]>> clickBuffers_;
    MetronomeSettings metronome_;
    SmartCFXState smart_;
    ColorFXRouting colorRouting_;
    PublishedBox<SmartCFXState> smartPublished_;
    PublishedBox<ColorFXState> colorPublished_;
    std::unique_ptr<BusColorFX> masterColor_, samplerColor_;
    std::vector<std::unique_ptr<SmartCFXChannel>> smartChannels_;
    std::vector<std::unique_ptr<PadFxDeck>> padFx_;
    std::unique_ptr<std::atomic<uint32_t>[]> padHeld_;
    std::array<PadFxPreset, PadFxDeck::pads> padPresets_;
    std::vector<int> slipLoopPad_;
    std::vector<double> smartRoll_;
    std::vector<int> smartKeySet_;  // the key shift the smart effect set, INT_MIN when none
    std::vector<int> smartKeyBase_;
    std::unique_ptr<MergeFxBank> merge_;
    PublishedBox<MergeFxState> mergePublished_[2];
    PublishedBox<MergeFxSettings> mergeSettingsPublished_;
    std::unique_ptr<SlideFxUnit> slide_[2];
    PublishedBox<SlideFxState> slidePublished_[2];
    std::vector<std::unique_ptr<DrumFxDeck>> drumFx_;
    int stemFxMask_ = 0;
    int stemFxInForce_ = 0;
    std::atomic<int> stemFxPublished_{0};
    std::unique_ptr<float[]> fxPartL_, fxPartR_;

    std::unique_ptr<FxUnit> fxUnits_[fxRows];
    std::unique_ptr<FxUnit> fxSlots_[fxRows][2];
    bool fxMulti_[fxRows] = {false, false};
    BeatEffect fxOtherEffect_[fxRows] = {BeatEffect::delay, BeatEffect::delay};
    PublishedBox<FxState> fxPublished_[fxRows];
    std::atomic<uint64_t> metronomeBits_{0};
    void publishMetronome();

    RecordTap recordTap_;
    OnAirReadout onAirReadout_;
    MixerReadout mixerReadout_;
    TransportUnit transport_;

    float crossfader_ = 0.5f;
    float crossfaderSmoothed_ = 0.5f;
    std::optional<int> explicitMaster_;
    // The master deck the last block followed, its jump count then, and whether it ran.
    struct MasterWatch {
        int deck = -1;
        uint32_t jumps = 0;
        bool ran = false;
    } masterWatch_;
    bool bpmSyncOnly_ = false;
    bool quantizeAll_ = false;
    bool allowOctaveSync_ = false;
    SmartFaderSettings smartFader_;
    double smartFaderTempo_ = 0;
    std::atomic<uint64_t> smartFaderTempoBits_{0};
    double smartShare_[2] = {-1, -1};
    bool smartEchoArmed_[2] = {false, false};
    SmartEcho smartEcho_[2];
    PublishedBox<SmartEcho> smartEchoPublished_[2];
    std::unique_ptr<FxUnit> smartEchoUnits_[2];
    std::vector<std::unique_ptr<DeckPerfPublished>> perfPublished_;
    std::atomic<uint64_t> smartFaderBits_{0};
    MixerSettings mixer_;
    float masterLevel_ = 1;
    float masterLevelSmoothed_ = 1;
    BoothSettings booth_;
    ClGainRamp boothStereo_;
    CratelineLimiter masterLimiter_;
    CratelineLimiter boothLimiter_;
    float hpMix_ = 0;
    float hpLevel_ = 1;
    CratelineMixerLaw::HeadphoneGains hpGains_{1, 0};
    int assign_[4] = {-1, 1, 0, 0};
    std::atomic<int> assignShown_[4];
    std::atomic<uint32_t> masterPeakBits_{0};
    float masterPeakHeld_ = 0;
    bool pcMasterOn_ = false;
    std::shared_ptr<LiveRing> micRing_;
    std::shared_ptr<LiveRing> pcMasterRing_;
    std::unique_ptr<MicChannel> mic_;
    PreviewVoice preview_;
    std::unique_ptr<MixPointLinkUnit> mixPoint_;
    PerformanceUnit sampler_;
    mutable std::mutex samplerInfoLock_;
    std::array<SamplerSlotInfo, SamplerSizes::slotCount> samplerInfos_;
    std::array<Ref<TrackBuffer>, SamplerSizes::slotCount> samplerTracks_;
    std::vector<Ref<TrackBuffer>> deckTracks_;
    std::atomic<uint64_t> samplerLoadsSent_{0};
    std::mutex sequenceExportLock_;
    uint64_t exportRequests_ = 0;  // under sequenceExportLock_
    // Whether one more load or unload may go out without overrunning the render side's room
    // for retired buffers.
    bool samplerHasRoom() const;
    // Pushes all the commands or none, under the producer lock.
    bool pushAll(const EngineCommand* commands, int count);
    void noteLoaded(const Ref<TrackBuffer>& track, int deck);
    Result<std::vector<int>, CaptureError> captureInto(int deck, std::optional<int> section, std::optional<int> into,
                                                       bool overwrite);
    void renderSampler(int frames, float* outL, float* outR, float* cueL, float* cueR, float* clickL, float* clickR);
    std::vector<DeckVoice*> deckPointers_;
    void applyPreview(const EngineCommand& command);
    double currentMasterBPM() const;
    std::atomic<int64_t> blocksRendered_{0};
    std::atomic<int> lastBlockFrames_{0};
};

}  // namespace sorvane
