#pragma once
// One deck's player: the borrowed track, the play head, cues, loops, tempo, key, slip, jog, the
// channel EQ or isolator and the grid. Built once by the engine; afterwards only the render
// thread touches it. It never allocates, retains or releases after construction.
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/deck/auto_beat_loop.h"
#include "audio/deck/beat_map.h"
#include "audio/dsp/biquad.h"
#include "audio/fx/color_fx_processor.h"
#include "audio/dsp/crateline_eq.h"
#include "audio/deck/deck_perf.h"
#include "audio/deck/deck_units.h"
#include "audio/engine/engine_command.h"
#include "audio/engine/engine_settings.h"
#include "audio/sampler/groove_unit.h"
#include "audio/dsp/jog_cutter_tables.h"
#include "audio/dsp/metronome.h"

namespace sorvane {

class TrackBuffer;
class TimeStretcher;

enum class DeckRefusal : uint8_t {
    none = 0,
    slipWhileSlicer = 1,
    keyResetNeedsMasterTempo = 2,
    jogCutterNoTrack = 3,
    jogCutterDVS = 4,
};

// A buffer of 4096 floats for the deck's metronome click, zeroed at creation.
struct DeckClickScratch {
    std::unique_ptr<float[]> samples{new float[4096]()};
};

struct DeckVoice {
    static constexpr int kNoHotCue = INT_MIN;

    struct PlayState {
        double position = 0, loopStart = -1, loopEnd = -1, tempo = 0, tempoRange = 0.1;
        bool loopActive = false, activeLoop = false, slip = false, quantize = true, keyLock = false;
        int keyShift = 0;
    };
    struct SlipLoop {
        double start, end;
        bool active;
    };

    double sampleRate;
    const TrackBuffer* track = nullptr;
    const float* left = nullptr;
    const float* right = nullptr;
    int64_t frames = 0;
    double position = 0;
    bool playing = false;
    int64_t playSerial = 0;
    bool previewing = false;
    int previewSlot = -1;
    double cuePoint = 0;
    double hotCues[16];
    double tempo = 0;
    double tempoRange = 0.1;
    double bend = 0;
    double bendDiff = 0;
    bool jogTouched = false;
    bool vinyl = true;
    int scratchTicks = 0;
    double scratchVelocity = 0;
    double lastRate = 0;
    float gain = 1;
    float trimLinear = 1;
    float autoGainLinear = 1;
    MetronomeClick metronome;
    double eqKnob[3] = {0.5, 0.5, 0.5};  // low, mid, high
    bool eqDirty = true;
    CratelineEQ clEq;
    bool clEqLive = false;
    bool isolator = false;
    bool eqTypeNVS2 = true;
    int bandOffMask = 0;
    ThreeBandSplit isoL{}, isoR{};
    float isoGain[3] = {1, 1, 1};
    float isoGainNow[3] = {1, 1, 1};
    bool isolatorSplitSet = false;
    ThreeBandSplit isoFxL{}, isoFxR{};
    bool fxSplitting = false;
    float prePeak = 0;
    double cfxKnob = 0.5;
    float cfxSigned = 0;
    double cfxSmoothed = 0.5;
    double cfxApplied = -1;
    int cfxMode = 0;
    int cfxType = 0;
    bool cfxBypass = false;
    float cfxParam = 0.5f;
    Biquad cfxFilters[2];
    double eqFrequencies[3];
    double secondsPerTick;
    double bendPerTick;
    double searchSecondsPerTick;
    EngineTuning::EqRange eqRange;
    double gainBoostDB;
    float fader = 1;
    float faderSmoothed = 1;
    float gainSmoothed = 1;
    float motion = 0;
    bool headphoneCue = false;
    float peak = 0;
    double gridBPM = 0;
    double calledMemoryCue = -1;
    int memoryRefusals = 0;
    DeckRefusal refusal = DeckRefusal::none;
    int64_t refusalSerial = 0;
    bool linkBpmOnly = false;
    double gridFirstBeat = 0;
    double gridFirstDownbeat = 0;
    std::optional<BeatTable> map;
    const BeatMap* mapObject = nullptr;
    uint64_t beatMapID = 0;
    double mapBeatFrames = 0;
    double memoryCues[16];
    bool loopActive = false;
    double loopStart = -1;
    double loopEnd = -1;
    bool loopInPending = false;
    int loopAdjust = 0;
    bool activeLoop = false;
    bool slip = false;
    bool slipping = false;
    double slipPosition = 0;
    bool slipForced = false;
    std::optional<SlipLoop> slipLoopSaved;
    bool slipLoopResume = false;
    int slipHotCue = -1;
    bool slipPaused = false;
    bool reverse = false;
    double reverseFramesLeft = -1;
    double reverseGhost = -1;
    double vinylBrakeSeconds = 0;
    double vinylStartSeconds = 0;
    double speedRamp = 1;
    bool braking = false;
    bool touchCoast = false;
    double hotLoopEnds[16];
    double memoryLoopEnds[16];
    bool synced = false;
    std::optional<double> syncRate;
    double syncMultiplier = 1;
    bool syncRateChosen = false;
    double appliedSyncMultiplier = 1;
    bool isMaster = false;
    bool beatSynced = false;
    bool justStarted = false;
    bool quantize = true;
    bool keyLock = false;
    int keyShift = 0;
    bool keySync = false;
    int keyTonic = -1;
    bool keyMinor = false;
    bool smartCue = false;
    bool gateCue = false;
    double cueStandbyFrame = -1;
    uint32_t jumpSerial = 0;
    // Counts the commands that moved the play position at a stroke (cues, hot cues, seeks, beat
    // jumps; not the jog's or the search's gradual moves). With `jumpSerial` it tells tempo sync
    // that the master's beats jumped.
    uint32_t commandJumps = 0;
    bool jogSampler = true;
    double jogSamplerFrame = -1;
    QuantizeSettings quantizeSettings;
    double smartLowKnob = 0.5;
    double pendingJumpAt = -1;
    double pendingJumpTo = -1;
    double pendingLoopStart = -1;
    double pendingLoopEnd = -1;
    std::unique_ptr<TimeStretcher> stretcher;
    DeckClickScratch clickScratch;
    bool stretching = false;
    JogCutter cutter;
    bool scanning = false;
    bool scanReverse = false;
    double scanMarker = -1;
    bool scanHalted = false;
    bool cutterScratch = false;
    double cutterRate = 0;
    bool cutterMuted = false;
    JogCutterAttenuator cutterAtt;
    JogCutterMaster cutterMaster;
    int lastOperatedHotCue = kNoHotCue;
    int activeHotLoop = -1;
    AutoBeatLoopCueState r21cbAutoBeat;
    DeckStems stems;
    DeckDVSDrive dvs;
    std::unique_ptr<GrooveUnit> groove;
    std::unique_ptr<ColorFXProcessor> colorFX;
    DeckPerf perf;
    int64_t loadSerial = 0;
    int64_t seekSerial = 0;
    int64_t memoryCallSerial = 0;
    int64_t scanSerial = 0;
    int64_t doubleSerial = 0;

    DeckVoice(double sampleRate, const EngineTuning& tuning);
    ~DeckVoice();
    DeckVoice(const DeckVoice&) = delete;
    DeckVoice& operator=(const DeckVoice&) = delete;

    // ---- Attachment (render thread) ----
    void attach(const TrackBuffer* track);
    const TrackBuffer* detach();
    void attachMap(const BeatMap* map);
    const BeatMap* detachMap();
    RefCounted* attachStems(RefCounted* set);
    RefCounted* detachStems();
    void adopt(const PlayState& state);
    void refused(DeckRefusal r);
    void apply(const EngineCommand& command, const EngineTuning& tuning);
    void clearTrackState();

    // One block of audio into left/right (frames <= 4096). The effect-send outputs may be null.
    // Returns whether a part was split off into the send outputs.
    bool render(int frames, float* left, float* right, float* click, float* fxLeft, float* fxRight, int fxMask);

    // ---- Derived values ----
    bool hasTrack() const { return track != nullptr; }
    bool hasGrid() const { return gridBPM > 0 && hasTrack(); }
    double tempoRate() const;
    double bpmNow() const { return tempoRate() * gridBPM; }
    double heldBend() const;
    bool pitchLocked() const { return keyLock || keyShift != 0; }
    double soundingSemitones() const;
    int hotCueMask() const;
    int memoryCueCount() const;
    double beatPhase() const { return beatPosition(position); }
    double syncPlayHeadBeat() const;
    bool syncPlayHeadValid() const;
    double gridFirstDownbeatFrames() const;
    struct PublishedGrid {
        double loopBeats, localBeat, localDownbeat;
    };
    PublishedGrid publishedGrid() const;
    bool metronomeSounding() const { return metronome.level > 0 || metronome.active(); }

    // ---- Beat arithmetic ----
    double beatLength() const;
    double beatPosition(double frame) const;
    double frameOfBeat(double beat) const;
    double beats(double from, double to) const { return beatPosition(to) - beatPosition(from); }
    double frame(double f, double plusBeats) const { return frameOfBeat(beatPosition(f) + plusBeats); }

    // ---- Helpers shared by the deck parts ----
    double clampToTrack(double f) const;
    void setPlaying(bool on);
    void startSlipHere();

    // Quantize helpers (loops and quantize extend these).
    double nearestBeat(double f) const;
    double nearestSnap(double f) const;
    bool quantizedJump(double to, double beats, double loopEnd);

    // ---- Render path pieces ----
    // Hands the groove player the block's play state; whether it sounds in this block.
    bool groovePrepare(double rate);
    // Once per block: the censor section the block touches becomes live.
    void censorPrepare(double rate, int frames);
    // A sample pair inside the live censor section.
    void censored(float& l, float& r) const;
    // The cubic read of the track at a fractional frame, mixed with the stems of `stemSource`
    // where its chunk is ready.
    void readAt(double x, float& l, float& r, const StemSource* stemSource = nullptr) const;

    // Jog cutter and scan steps of the block, which the cutter's transport fills in: the check at
    // a block's start, whether the mute ramp runs in the block, the block step after it, and the
    // next scan jump.
    void checkJogCutter();
    bool cutterPrepare(int frames);
    void jogCutterBlock(int frames);
    void updateScanPosition();

    // ---- Jog, scan and the jog cutter (deck_jog.cpp) ----
    void jogTouch(bool down);
    void startScan(bool reverse);
    void msSearch(bool reverse);
    void setJogCutter(bool on);
    void jogCutterMove(int index);
    bool cutterMutedAfterBlock(int frames) const;
    void cutterScratchEvent(bool spin, double speed);
    void cutterStopScratchUnit(bool release);
    void cutterJumpToLastOperatedCue();

    // ---- Transport, hot cues, memory cues ----
    void playPause();
    void cue(bool down);
    void hotCuePressed(int slot, bool down);
    void hotCueLaunch(int slot);
    void callMemoryCue(int direction);
    bool hasMemoryCue(double s, double e) const;
    void insertMemoryCue(double s, double e);
    void removeMemoryCue(double near, double within, bool calledUp);
    void setReverse(bool on);
    void realignAfterReverse();
    void placeRealTimeCue(double frame);

private:
    void applyTransport(const EngineCommand& c);
    void applyLevels(const EngineCommand& c);
    void updateFilters();
    void applyPerf(const EngineCommand& c);
    void applyJog(const EngineCommand& c);
    double blockRate(int frames);
    double timecodeRate(const double*& frameRates);
    void readSplit(double x, const StemSource& s, const StemSource& fx, float& l, float& r, float& sl,
                   float& sr) const;
};

}  // namespace sorvane
