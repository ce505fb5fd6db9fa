#pragma once
// One change to the engine, as a fixed 48-byte plain value: a case tag and a payload. The few
// cases that carry an object carry a retained raw reference whose ownership moves with the value.
#include <cstdint>
#include <type_traits>

#include "audio/engine/engine_settings.h"
#include "audio/fx/fx_control.h"
#include "audio/output/output_stage.h"

namespace sorvane {

class RefCounted;
class TrackBuffer;
class BeatMap;
struct PadFxPreset;
struct MergeFxPreset;
struct MergeFxControl;
struct SlideFxControl;

#define SORVANE_ENGINE_COMMANDS(X)                                                                              \
    X(load) X(unload) X(loadCue) X(loadLoop) X(playPause) X(cue) X(stutter) X(jumpToStart) X(hotCue)            \
    X(deleteHotCue) X(tempo) X(tempoRange) X(jogTouch) X(jogScratch) X(jogBend) X(jogSearch) X(scan)           \
    X(msSearch) X(vinyl) X(gain) X(eq) X(fader) X(crossfader) X(headphoneCue) X(seek) X(setGrid) X(setBeatMap) \
    X(toggleSync) X(setSync) X(setMaster) X(beatLoop) X(loopIn) X(loopOut) X(reloopExit) X(loopResize)         \
    X(beatJump) X(setMemoryCue) X(deleteMemoryCue) X(callMemoryCue) X(goToMemoryCue) X(armLoop)                \
    X(removeMemoryCue) X(faderStart) X(jogResolution) X(setQuantize) X(quantizeSettings) X(smartFader)         \
    X(padFx) X(padFxPreset) X(padFxBeat) X(padFxEnd) X(placeHotCue) X(placeMemoryCue) X(clearCues) X(colorFX)  \
    X(keyLock) X(exitLoop) X(nudgeSeconds) X(clearHotCues) X(cycleTempoRange) X(tempoRangeKeepingPosition)     \
    X(setSyncRate) X(slip) X(reverse) X(slipReverse) X(toggleActiveLoop) X(placeHotLoop) X(placeMemoryLoop)    \
    X(setKey) X(keyShift) X(semitone) X(keySync) X(keyReset) X(copyDeck) X(setSyncType) X(setSmartCue)         \
    X(setGateCue) X(setOctaveSync) X(mixerSettings) X(masterLevel) X(headphoneMix) X(crossfaderAssign)         \
    X(bandOff) X(fx) X(fxMode) X(fxSlot) X(smartCFX) X(smartCFXPreset) X(colorFXType) X(colorFXParam)          \
    X(effect) X(perf) X(sampler) X(deckAnalysis) X(extras) X(mixPoint) X(stems) X(stemSettings) X(groove)      \
    X(audioPrefs) X(stemFx)

enum class CommandKind : uint8_t {
#define SORVANE_X(name) name,
    SORVANE_ENGINE_COMMANDS(SORVANE_X)
#undef SORVANE_X
};
inline constexpr int kEngineCommandCases = 101;
const char* commandName(CommandKind kind);

// Sub-cases of the nested vocabularies this engine applies itself.
enum class ExtrasKind : uint8_t {
    mic, pcMasterOut, booth, vinylSpeedAdjust, vinylSpeedSteps, masterCue, mute, jogSampler, jogCutter,
    jogCutterMove, jogCutterBank, jogCutterSettings, exportSequence
};
enum class StemControlKind : uint8_t { load, press, setOn, solo, level, unload, reset };
enum class DeckAnalysisKind : uint8_t { autoGain, metronome };
enum class AudioPrefsKind : uint8_t { metronome, preview };
// Other nested vocabularies (effects, sampler, groove, performance pads, mix point link) are
// carried opaquely: `sub` is their case number; the sub-cases that carry a reference are listed
// in `carriesReference`.
inline constexpr uint8_t kSamplerLoad = 0;
// Cases of the effect command family (`effect`), in their order; merge and slide cases follow.
enum class EffectKind : uint8_t {
    colorMode, colorOn, colorChannelType, merge, mergePreset, mergeSampleVolume, mergeSettings, samplerColor,
    masterColor, slideFx
};
inline constexpr uint8_t kGrooveLoad = 0;
// The drum-stem effect cases of the groove command.
enum class GrooveDrumKind : uint8_t { drumRoll = 20, drumRelease, drumReleaseType, drumReleaseBeat, drumReleaseSelect };

struct EngineCommand {
    struct DeckOnly { int32_t deck; };
    struct DeckRef { int32_t deck; RefCounted* object; };
    struct DeckDouble { int32_t deck; double value; };
    struct DeckRange { int32_t deck; double start, end; };
    struct DeckBool { int32_t deck; bool on; };
    struct DeckInt { int32_t deck; int32_t value; };
    struct DeckFloat { int32_t deck; float value; };
    struct DeckSlot { int32_t deck; int32_t slot; bool flag; };
    struct DeckSlotFloat { int32_t deck; int32_t slot; float value; };
    struct DeckSlotDouble { int32_t deck; int32_t slot; double value; };
    struct DeckSlotRange { int32_t deck; int32_t slot; double start, end; };
    struct Grid { int32_t deck; double bpm, firstBeat, firstDownbeat; };
    struct Pair { int32_t from, to; };
    struct FloatPair { float a, b; };
    // Nested vocabularies: deck (or unit), case, and a few arguments.
    struct Nested {
        int32_t deck;
        uint8_t sub;
        bool flag;
        int32_t i0;
        int32_t i1;
        float f0;
        double d0;
        RefCounted* object;
    };
    // Performance cases with a range in seconds (censorPlace, setLoop); deck and sub sit where
    // they sit in `Nested`.
    struct PerfRange {
        int32_t deck;
        uint8_t sub;
        int32_t effect;
        int32_t beat;
        double start, end;
    };
    // A merge or slide unit's control (deck and sub sit where they sit in `Nested`): the
    // control's case, a flag, three integers and a number.
    struct EffectArgs {
        int32_t unit;
        uint8_t sub;
        uint8_t control;
        bool flag;
        int32_t a, b, c;
        float f;
    };
    // One pad's effect assignment for the engine's pad table.
    struct PadPreset {
        int32_t slot;
        uint8_t kind;
        bool toggle;
        int32_t effect;
        float value;
        float level;
        double beats;
    };
    union Payload {
        EffectArgs effect;
        PadPreset padPreset;
        DeckOnly deckOnly;
        DeckRef deckRef;
        DeckDouble deckDouble;
        DeckRange deckRange;
        DeckBool deckBool;
        DeckInt deckInt;
        DeckFloat deckFloat;
        DeckSlot deckSlot;
        DeckSlotFloat deckSlotFloat;
        DeckSlotDouble deckSlotDouble;
        DeckSlotRange deckSlotRange;
        Grid grid;
        Pair pair;
        float f;
        FloatPair floats;
        bool b;
        int32_t i;
        MixerSettings mixer;
        QuantizeSettings quantize;
        SmartFaderSettings smartFader;
        Nested nested;
        PerfRange perfRange;
        // A beat effect unit row's control: unit 1 or 2, slot 0 for the row's unit, 2 or 3 for
        // its extra multi-mode units.
        struct FxRow {
            int8_t unit;
            int8_t slot;
            FxControl control;
        } fx;
        unsigned char raw[40];
    };

    CommandKind kind = CommandKind::playPause;
    Payload p{};

    // The deck the command addresses: `to` for copyDeck, 0 for global cases.
    int deck() const;
    // The retained reference this command carries, if any.
    RefCounted* reference() const;
    // Drops the carried reference (for a command that could not be queued).
    void releaseReference() const;

    // Builders for the common cases.
    static EngineCommand deckOnly(CommandKind k, int deck);
    static EngineCommand deckDouble(CommandKind k, int deck, double v);
    static EngineCommand deckRange(CommandKind k, int deck, double start, double end);
    static EngineCommand deckBool(CommandKind k, int deck, bool on);
    static EngineCommand deckInt(CommandKind k, int deck, int v);
    static EngineCommand deckFloat(CommandKind k, int deck, float v);
    static EngineCommand deckSlot(CommandKind k, int deck, int slot, bool flag);
    static EngineCommand deckSlotDouble(CommandKind k, int deck, int slot, double v);
    static EngineCommand deckSlotRange(CommandKind k, int deck, int slot, double start, double end);
    static EngineCommand load(int deck, RefCounted* retainedTrack);
    static EngineCommand setBeatMap(int deck, RefCounted* retainedMap);
    static EngineCommand eq(int deck, int band, float knob);
    static EngineCommand setGrid(int deck, double bpm, double firstBeat, double firstDownbeat);
    static EngineCommand copyDeck(int from, int to);
    static EngineCommand crossfader(float position);
    static EngineCommand masterLevel(float knob);
    static EngineCommand headphoneMix(float mix, float level);
    static EngineCommand crossfaderAssign(int deck, int side);
    static EngineCommand mixerSettings(const MixerSettings& s);
    static EngineCommand quantizeSettings(const QuantizeSettings& s);
    static EngineCommand smartFader(const SmartFaderSettings& s);
    static EngineCommand global(CommandKind k);
    static EngineCommand globalBool(CommandKind k, bool v);
    static EngineCommand globalInt(CommandKind k, int v);
    static EngineCommand globalFloat(CommandKind k, float v);
    static EngineCommand nested(CommandKind k, int deck, uint8_t sub);
    static EngineCommand extras(ExtrasKind sub);
    // A performance pad case (`sub`, a DeckPerfKind) with its flag and integer arguments.
    static EngineCommand perf(int deck, uint8_t sub, bool flag = false, int i0 = 0, int i1 = 0, double d0 = 0);
    static EngineCommand perfRange(int deck, uint8_t sub, double startSeconds, double endSeconds, int effect = 0,
                                   int beat = 0);
    static EngineCommand jogCutter(int deck, bool on);
    static EngineCommand jogCutterMove(int deck, int unitValue);
    // Nested cases the engine applies itself.
    static EngineCommand mute(int deck, bool on);
    static EngineCommand masterCue(bool on);
    static EngineCommand booth(const BoothSettings& settings);
    static EngineCommand vinylSpeedAdjust(double touchBrakeSeconds, double releaseStartSeconds);
    static EngineCommand vinylSpeedSteps(int pair, int touchBrakeStep, int releaseStartStep);
    static EngineCommand jogSampler(bool on);
    static EngineCommand pcMasterOut(bool on);
    static EngineCommand autoGain(int deck, float db);
    static EngineCommand metronomeLevel(int deck, int level);
    static EngineCommand metronome(float volume, int sound, bool headphones);
    static EngineCommand stemSettings(bool fourStems, bool solo, bool resetOnLoad);
    // Beat effects and colour routing.
    static EngineCommand fx(int unit, const FxControl& control);
    static EngineCommand fxSlot(int unit, int slot, const FxControl& control);
    static EngineCommand fxMode(int unit, bool multi);
    static EngineCommand colorMode(bool multi);
    static EngineCommand colorOn(int deck, bool on);
    static EngineCommand colorChannelType(int deck, int type);
    static EngineCommand samplerColor(float knob);
    static EngineCommand masterColor(float knob);
    static EngineCommand merge(int unit, const MergeFxControl& control);
    static EngineCommand mergePreset(int slot, const MergeFxPreset& preset);
    static EngineCommand mergeSampleVolume(float volume);
    static EngineCommand mergeSettings(bool enabled, bool stopAfter);
    static EngineCommand slideFx(int unit, const SlideFxControl& control);
    static EngineCommand smartCFX(bool on);
    static EngineCommand smartCFXPreset(int preset);
    // Pad effects: a pad (0 ... 31) pressed or released, the pad table, beat steps, held ends.
    static EngineCommand padFx(int deck, int slot, bool down);
    static EngineCommand padFxPreset(int slot, const PadFxPreset& preset);
    static EngineCommand padFxBeat(int deck, int delta);
    static EngineCommand padFxEnd(int deck, bool latched);
    // Drum-stem effects and the stem effect mask.
    static EngineCommand drumRoll(int deck, int beatIndex, bool trans, bool down);
    static EngineCommand drumRelease(int deck, bool down);
    static EngineCommand drumReleaseType(int deck, int type);
    static EngineCommand drumReleaseBeat(int deck, int delta);
    static EngineCommand drumReleaseSelect(int deck);
    static EngineCommand stemFx(int mask);
};

static_assert(sizeof(EngineCommand) == 48, "an engine command fills one 48-byte slot");
static_assert(std::is_trivially_copyable_v<EngineCommand>, "engine commands are plain values");

}  // namespace sorvane
