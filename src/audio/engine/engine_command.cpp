#include "audio/engine/engine_command.h"

#include <algorithm>

#include "audio/deck/deck_units.h"
#include "audio/engine/ref_counted.h"
#include "audio/fx/merge_fx.h"
#include "audio/fx/pad_fx.h"
#include "audio/fx/slide_fx.h"

namespace sorvane {

const char* commandName(CommandKind kind) {
    static const char* const names[] = {
#define SORVANE_X(name) #name,
        SORVANE_ENGINE_COMMANDS(SORVANE_X)
#undef SORVANE_X
    };
    const auto i = size_t(kind);
    return i < std::size(names) ? names[i] : "unknown";
}

int EngineCommand::deck() const {
    switch (kind) {
    case CommandKind::copyDeck: return p.pair.to;
    case CommandKind::crossfader:
    case CommandKind::quantizeSettings:
    case CommandKind::smartFader:
    case CommandKind::padFxPreset:
    case CommandKind::setSyncType:
    case CommandKind::setSmartCue:
    case CommandKind::setGateCue:
    case CommandKind::setOctaveSync:
    case CommandKind::mixerSettings:
    case CommandKind::masterLevel:
    case CommandKind::headphoneMix:
    case CommandKind::fx:
    case CommandKind::fxMode:
    case CommandKind::fxSlot:
    case CommandKind::smartCFX:
    case CommandKind::smartCFXPreset:
    case CommandKind::colorFXType:
    case CommandKind::colorFXParam:
    case CommandKind::effect:
    case CommandKind::sampler:
    case CommandKind::extras:
    case CommandKind::mixPoint:
    case CommandKind::stemSettings:
    case CommandKind::audioPrefs:
    case CommandKind::stemFx: return 0;
    default: return p.deckOnly.deck;
    }
}

RefCounted* EngineCommand::reference() const {
    switch (kind) {
    case CommandKind::load:
    case CommandKind::setBeatMap: return p.deckRef.object;
    case CommandKind::stems:
        return p.nested.sub == uint8_t(StemControlKind::load) ? p.nested.object : nullptr;
    case CommandKind::sampler:
        return p.nested.sub == kSamplerLoad ? p.nested.object : nullptr;
    case CommandKind::groove:
        return p.nested.sub == kGrooveLoad ? p.nested.object : nullptr;
    case CommandKind::audioPrefs:
        return p.nested.sub == uint8_t(AudioPrefsKind::preview) && p.nested.flag ? p.nested.object : nullptr;
    default: return nullptr;
    }
}

void EngineCommand::releaseReference() const {
    if (RefCounted* r = reference()) r->release();
}

EngineCommand EngineCommand::deckOnly(CommandKind k, int deck) {
    EngineCommand c;
    c.kind = k;
    c.p.deckOnly = {deck};
    return c;
}
EngineCommand EngineCommand::deckDouble(CommandKind k, int deck, double v) {
    EngineCommand c;
    c.kind = k;
    c.p.deckDouble = {deck, v};
    return c;
}
EngineCommand EngineCommand::deckRange(CommandKind k, int deck, double start, double end) {
    EngineCommand c;
    c.kind = k;
    c.p.deckRange = {deck, start, end};
    return c;
}
EngineCommand EngineCommand::deckBool(CommandKind k, int deck, bool on) {
    EngineCommand c;
    c.kind = k;
    c.p.deckBool = {deck, on};
    return c;
}
EngineCommand EngineCommand::deckInt(CommandKind k, int deck, int v) {
    EngineCommand c;
    c.kind = k;
    c.p.deckInt = {deck, v};
    return c;
}
EngineCommand EngineCommand::deckFloat(CommandKind k, int deck, float v) {
    EngineCommand c;
    c.kind = k;
    c.p.deckFloat = {deck, v};
    return c;
}
EngineCommand EngineCommand::deckSlot(CommandKind k, int deck, int slot, bool flag) {
    EngineCommand c;
    c.kind = k;
    c.p.deckSlot = {deck, slot, flag};
    return c;
}
EngineCommand EngineCommand::deckSlotDouble(CommandKind k, int deck, int slot, double v) {
    EngineCommand c;
    c.kind = k;
    c.p.deckSlotDouble = {deck, slot, v};
    return c;
}
EngineCommand EngineCommand::deckSlotRange(CommandKind k, int deck, int slot, double start, double end) {
    EngineCommand c;
    c.kind = k;
    c.p.deckSlotRange = {deck, slot, start, end};
    return c;
}
EngineCommand EngineCommand::load(int deck, RefCounted* track) {
    EngineCommand c;
    c.kind = CommandKind::load;
    c.p.deckRef = {deck, track};
    return c;
}
EngineCommand EngineCommand::setBeatMap(int deck, RefCounted* map) {
    EngineCommand c;
    c.kind = CommandKind::setBeatMap;
    c.p.deckRef = {deck, map};
    return c;
}
EngineCommand EngineCommand::eq(int deck, int band, float knob) {
    EngineCommand c;
    c.kind = CommandKind::eq;
    c.p.deckSlotFloat = {deck, band, knob};
    return c;
}
EngineCommand EngineCommand::setGrid(int deck, double bpm, double firstBeat, double firstDownbeat) {
    EngineCommand c;
    c.kind = CommandKind::setGrid;
    c.p.grid = {deck, bpm, firstBeat, firstDownbeat};
    return c;
}
EngineCommand EngineCommand::copyDeck(int from, int to) {
    EngineCommand c;
    c.kind = CommandKind::copyDeck;
    c.p.pair = {from, to};
    return c;
}
EngineCommand EngineCommand::crossfader(float position) { return globalFloat(CommandKind::crossfader, position); }
EngineCommand EngineCommand::masterLevel(float knob) { return globalFloat(CommandKind::masterLevel, knob); }
EngineCommand EngineCommand::headphoneMix(float mix, float level) {
    EngineCommand c;
    c.kind = CommandKind::headphoneMix;
    c.p.floats = {mix, level};
    return c;
}
EngineCommand EngineCommand::crossfaderAssign(int deck, int side) {
    return deckInt(CommandKind::crossfaderAssign, deck, side);
}
EngineCommand EngineCommand::mixerSettings(const MixerSettings& s) {
    EngineCommand c;
    c.kind = CommandKind::mixerSettings;
    c.p.mixer = s;
    return c;
}
EngineCommand EngineCommand::quantizeSettings(const QuantizeSettings& s) {
    EngineCommand c;
    c.kind = CommandKind::quantizeSettings;
    c.p.quantize = s;
    return c;
}
EngineCommand EngineCommand::smartFader(const SmartFaderSettings& s) {
    EngineCommand c;
    c.kind = CommandKind::smartFader;
    c.p.smartFader = s;
    return c;
}
EngineCommand EngineCommand::global(CommandKind k) {
    EngineCommand c;
    c.kind = k;
    return c;
}
EngineCommand EngineCommand::globalBool(CommandKind k, bool v) {
    EngineCommand c;
    c.kind = k;
    c.p.b = v;
    return c;
}
EngineCommand EngineCommand::globalInt(CommandKind k, int v) {
    EngineCommand c;
    c.kind = k;
    c.p.i = v;
    return c;
}
EngineCommand EngineCommand::globalFloat(CommandKind k, float v) {
    EngineCommand c;
    c.kind = k;
    c.p.f = v;
    return c;
}
EngineCommand EngineCommand::nested(CommandKind k, int deck, uint8_t sub) {
    EngineCommand c;
    c.kind = k;
    c.p.nested = {};
    c.p.nested.deck = deck;
    c.p.nested.sub = sub;
    return c;
}
EngineCommand EngineCommand::extras(ExtrasKind sub) { return nested(CommandKind::extras, 0, uint8_t(sub)); }

EngineCommand EngineCommand::perf(int deck, uint8_t sub, bool flag, int i0, int i1, double d0) {
    EngineCommand c = nested(CommandKind::perf, deck, sub);
    c.p.nested.flag = flag;
    c.p.nested.i0 = i0;
    c.p.nested.i1 = i1;
    c.p.nested.d0 = d0;
    return c;
}

EngineCommand EngineCommand::perfRange(int deck, uint8_t sub, double startSeconds, double endSeconds, int effect,
                                       int beat) {
    EngineCommand c = nested(CommandKind::perf, deck, sub);
    c.p.perfRange.start = startSeconds;
    c.p.perfRange.end = endSeconds;
    c.p.perfRange.effect = effect;
    c.p.perfRange.beat = beat;
    return c;
}

EngineCommand EngineCommand::jogCutter(int deck, bool on) {
    EngineCommand c = extras(ExtrasKind::jogCutter);
    c.p.nested.deck = deck;
    c.p.nested.flag = on;
    return c;
}

EngineCommand EngineCommand::jogCutterMove(int deck, int unitValue) {
    EngineCommand c = extras(ExtrasKind::jogCutterMove);
    c.p.nested.deck = deck;
    c.p.nested.i0 = unitValue;
    return c;
}

EngineCommand EngineCommand::mute(int deck, bool on) {
    EngineCommand c = extras(ExtrasKind::mute);
    c.p.nested.deck = deck;
    c.p.nested.flag = on;
    return c;
}
EngineCommand EngineCommand::masterCue(bool on) {
    EngineCommand c = extras(ExtrasKind::masterCue);
    c.p.nested.flag = on;
    return c;
}
EngineCommand EngineCommand::booth(const BoothSettings& b) {
    EngineCommand c = extras(ExtrasKind::booth);
    c.p.nested.flag = b.mono;
    c.p.nested.i0 = b.limiterFollowsMaster ? 1 : 0;
    return c;
}
EngineCommand EngineCommand::vinylSpeedAdjust(double touchBrake, double releaseStart) {
    EngineCommand c = extras(ExtrasKind::vinylSpeedAdjust);
    c.p.nested.d0 = touchBrake;
    c.p.nested.f0 = float(releaseStart);
    return c;
}
EngineCommand EngineCommand::vinylSpeedSteps(int pair, int touchBrake, int releaseStart) {
    EngineCommand c = extras(ExtrasKind::vinylSpeedSteps);
    c.p.nested.deck = pair;
    c.p.nested.i0 = touchBrake;
    c.p.nested.i1 = releaseStart;
    return c;
}
EngineCommand EngineCommand::jogSampler(bool on) {
    EngineCommand c = extras(ExtrasKind::jogSampler);
    c.p.nested.flag = on;
    return c;
}
EngineCommand EngineCommand::pcMasterOut(bool on) {
    EngineCommand c = extras(ExtrasKind::pcMasterOut);
    c.p.nested.flag = on;
    return c;
}
EngineCommand EngineCommand::autoGain(int deck, float db) {
    EngineCommand c = nested(CommandKind::deckAnalysis, deck, uint8_t(DeckAnalysisKind::autoGain));
    c.p.nested.f0 = db;
    return c;
}
EngineCommand EngineCommand::metronomeLevel(int deck, int level) {
    EngineCommand c = nested(CommandKind::deckAnalysis, deck, uint8_t(DeckAnalysisKind::metronome));
    c.p.nested.i0 = level;
    return c;
}
EngineCommand EngineCommand::metronome(float volume, int sound, bool headphones) {
    EngineCommand c = nested(CommandKind::audioPrefs, 0, uint8_t(AudioPrefsKind::metronome));
    c.p.nested.f0 = volume;
    c.p.nested.i0 = sound;
    c.p.nested.flag = headphones;
    return c;
}
EngineCommand EngineCommand::stemSettings(bool fourStems, bool solo, bool resetOnLoad) {
    EngineCommand c = nested(CommandKind::stemSettings, 0, 0);
    c.p.nested.i0 = StemSettings{fourStems, solo, resetOnLoad}.bits();
    return c;
}

EngineCommand EngineCommand::fx(int unit, const FxControl& control) { return fxSlot(unit, 0, control); }
EngineCommand EngineCommand::fxSlot(int unit, int slot, const FxControl& control) {
    EngineCommand c;
    c.kind = slot == 0 ? CommandKind::fx : CommandKind::fxSlot;
    c.p.fx = {int8_t(std::clamp(unit, -1, 100)), int8_t(std::clamp(slot, -1, 100)), control};
    return c;
}
EngineCommand EngineCommand::fxMode(int unit, bool multi) {
    EngineCommand c = nested(CommandKind::fxMode, unit, 0);
    c.p.nested.flag = multi;
    return c;
}
EngineCommand EngineCommand::colorMode(bool multi) {
    EngineCommand c = nested(CommandKind::effect, 0, uint8_t(EffectKind::colorMode));
    c.p.nested.flag = multi;
    return c;
}
EngineCommand EngineCommand::colorOn(int deck, bool on) {
    EngineCommand c = nested(CommandKind::effect, deck, uint8_t(EffectKind::colorOn));
    c.p.nested.flag = on;
    return c;
}
EngineCommand EngineCommand::colorChannelType(int deck, int type) {
    EngineCommand c = nested(CommandKind::effect, deck, uint8_t(EffectKind::colorChannelType));
    c.p.nested.i0 = type;
    return c;
}
EngineCommand EngineCommand::samplerColor(float knob) {
    EngineCommand c = nested(CommandKind::effect, 0, uint8_t(EffectKind::samplerColor));
    c.p.nested.f0 = knob;
    return c;
}
EngineCommand EngineCommand::masterColor(float knob) {
    EngineCommand c = nested(CommandKind::effect, 0, uint8_t(EffectKind::masterColor));
    c.p.nested.f0 = knob;
    return c;
}


namespace {
EngineCommand effectArgs(EffectKind sub, int unit, int control, bool flag, int a, int b, int c, float f) {
    EngineCommand e;
    e.kind = CommandKind::effect;
    e.p.effect = {unit, uint8_t(sub), uint8_t(control), flag, a, b, c, f};
    return e;
}
}  // namespace

EngineCommand EngineCommand::merge(int unit, const MergeFxControl& m) {
    return effectArgs(EffectKind::merge, unit, int(m.kind), m.flag, m.value, 0, 0, m.knob);
}
EngineCommand EngineCommand::mergePreset(int slot, const MergeFxPreset& p) {
    return effectArgs(EffectKind::mergePreset, slot, 0, false, p.typeRaw | p.buildRaw << 8 | p.sampleRaw << 16,
                      p.releaseRaw | p.dropRaw << 8, p.buildSlotRaw | p.dropSlotRaw << 8, 0);
}
EngineCommand EngineCommand::mergeSampleVolume(float volume) {
    return effectArgs(EffectKind::mergeSampleVolume, 0, 0, false, 0, 0, 0, volume);
}
EngineCommand EngineCommand::mergeSettings(bool enabled, bool stopAfter) {
    return effectArgs(EffectKind::mergeSettings, 0, 0, enabled, stopAfter ? 1 : 0, 0, 0, 0);
}
EngineCommand EngineCommand::slideFx(int unit, const SlideFxControl& s) {
    return effectArgs(EffectKind::slideFx, unit, int(s.kind), s.flag, s.value, s.b, s.c, s.x);
}
EngineCommand EngineCommand::smartCFX(bool on) { return globalBool(CommandKind::smartCFX, on); }
EngineCommand EngineCommand::smartCFXPreset(int preset) { return globalInt(CommandKind::smartCFXPreset, preset); }
EngineCommand EngineCommand::padFx(int deck, int slot, bool down) { return deckSlot(CommandKind::padFx, deck, slot, down); }
EngineCommand EngineCommand::padFxPreset(int slot, const PadFxPreset& p) {
    EngineCommand c;
    c.kind = CommandKind::padFxPreset;
    c.p.padPreset = {slot, uint8_t(p.kind), p.toggle, p.effect, p.value, p.level, p.beats};
    return c;
}
EngineCommand EngineCommand::padFxBeat(int deck, int delta) { return deckInt(CommandKind::padFxBeat, deck, delta); }
EngineCommand EngineCommand::padFxEnd(int deck, bool latched) { return deckBool(CommandKind::padFxEnd, deck, latched); }
EngineCommand EngineCommand::drumRoll(int deck, int beatIndex, bool trans, bool down) {
    EngineCommand c = nested(CommandKind::groove, deck, uint8_t(GrooveDrumKind::drumRoll));
    c.p.nested.i0 = beatIndex;
    c.p.nested.i1 = trans ? 1 : 0;
    c.p.nested.flag = down;
    return c;
}
EngineCommand EngineCommand::drumRelease(int deck, bool down) {
    EngineCommand c = nested(CommandKind::groove, deck, uint8_t(GrooveDrumKind::drumRelease));
    c.p.nested.flag = down;
    return c;
}
EngineCommand EngineCommand::drumReleaseType(int deck, int type) {
    EngineCommand c = nested(CommandKind::groove, deck, uint8_t(GrooveDrumKind::drumReleaseType));
    c.p.nested.i0 = type;
    return c;
}
EngineCommand EngineCommand::drumReleaseBeat(int deck, int delta) {
    EngineCommand c = nested(CommandKind::groove, deck, uint8_t(GrooveDrumKind::drumReleaseBeat));
    c.p.nested.i0 = delta;
    return c;
}
EngineCommand EngineCommand::drumReleaseSelect(int deck) {
    return nested(CommandKind::groove, deck, uint8_t(GrooveDrumKind::drumReleaseSelect));
}
EngineCommand EngineCommand::stemFx(int mask) { return globalInt(CommandKind::stemFx, mask); }

}  // namespace sorvane
