// The engine's effects beyond the beat effect rows: colour routing and the bus colour effects,
// smart colour effects with their deck parts, pad effects, slide effects, drum-stem effects and
// merge effects; their commands, their place in the deck chain and what they publish.
#include <algorithm>
#include <climits>
#include <cmath>

#include "audio/deck/deck_loops.h"
#include "audio/engine/mix_engine.h"

namespace sorvane {

MergeFxState MixEngine::mergeFxState(int unit) const {
    if (unit < 1 || unit > 2) return MergeFxState();
    return mergePublished_[unit - 1].read();
}

SlideFxState MixEngine::slideFxState(int unit) const {
    if (unit < 1 || unit > 2) return SlideFxState();
    return slidePublished_[unit - 1].read();
}

DrumFxState MixEngine::drumFxState(int deck) const {
    if (deck < 1 || deck > deckCount_ || !performanceFx_) return DrumFxState();
    return drumFx_[size_t(deck - 1)]->state();
}

uint32_t MixEngine::padFxHeld(int deck) const {
    if (deck < 1 || deck > deckCount_) return 0;
    return padHeld_[size_t(deck - 1)].load(std::memory_order_relaxed);
}

void MixEngine::applyEffect(const EngineCommand& c) {
    const auto& n = c.p.nested;
    auto& r = colorRouting_;
    switch (EffectKind(n.sub)) {
    case EffectKind::colorMode:
        if (n.flag && !r.multi) r.seedChannels(deckCount_);
        r.multi = n.flag;
        break;
    case EffectKind::colorOn:
        if (n.deck == 0) r.singleOn = n.flag;
        else if (n.deck >= 1 && n.deck <= deckCount_) r.setOn(n.flag, n.deck - 1);
        break;
    case EffectKind::colorChannelType:
        if (n.deck >= 1 && n.deck <= deckCount_)
            if (auto e = colorEffectFromRaw(n.i0)) r.setType(*e, n.deck - 1);
        break;
    case EffectKind::samplerColor:
        if (std::isfinite(n.f0)) {
            r.samplerKnob = std::clamp(n.f0, 0.0f, 1.0f);
            samplerColor_->knob = r.samplerKnob;
        }
        break;
    case EffectKind::masterColor:
        if (std::isfinite(n.f0)) {
            r.masterKnob = std::clamp(n.f0, 0.0f, 1.0f);
            masterColor_->knob = r.masterKnob;
        }
        break;
    case EffectKind::merge:
    case EffectKind::mergePreset:
    case EffectKind::mergeSampleVolume:
    case EffectKind::mergeSettings:
        if (performanceFx_) applyMerge(c);
        break;
    case EffectKind::slideFx: {
        const auto& e = c.p.effect;
        if (e.unit < 1 || e.unit > 2 || !performanceFx_) break;
        SlideFxControl s;
        s.kind = SlideFxControl::Kind(std::min<int>(e.control, int(SlideFxControl::Kind::effects)));
        s.value = e.a;
        s.flag = e.flag;
        s.x = e.f;
        s.b = e.b;
        s.c = e.c;
        slide_[e.unit - 1]->apply(s);
        break;
    }
    default: break;
    }
    refreshColorRouting();
}

void MixEngine::refreshColorRouting() {
    const ColorFXState s = colorRouting_.state();
    for (int i = 0; i < deckCount_; ++i) {
        DeckVoice& v = *decks_[size_t(i)];
        v.cfxType = int(s.type(i + 1));
        v.cfxBypass = smart_.on || !s.isOn(i + 1);
    }
}

void MixEngine::applyMerge(const EngineCommand& c) {
    const auto& e = c.p.effect;
    MergeFxBank& bank = *merge_;
    switch (EffectKind(e.sub)) {
    case EffectKind::merge: {
        if (e.unit < 1 || e.unit > 2) return;
        MergeFxUnit& u = bank.unit(e.unit);
        switch (MergeFxControl::Kind(e.control)) {
        case MergeFxControl::Kind::deck: {
            const int d = e.a;
            if (d < 1 || d > deckCount_ || (d - e.unit) % 2 != 0 || u.phase != MergeFxUnit::Phase::idle) return;
            if (d != u.deck) {
                u.resetReturn();
                u.deck = d;
            }
            return;
        }
        case MergeFxControl::Kind::on: {
            if (!bank.enabled || u.deck < 1 || u.deck > deckCount_) return;
            if (!e.flag) {
                u.stopWithRelease();
                return;
            }
            const DeckVoice& v = *decks_[size_t(u.deck - 1)];
            std::optional<double> beat;
            if (v.hasGrid() && v.bpmNow() > 0) beat = v.beatPosition(v.position);
            u.start(bank.presets[size_t(u.slot >= 1 && u.slot <= 3 ? u.slot : 0)], beat);
            return;
        }
        case MergeFxControl::Kind::select:
            if (e.a >= 0 && e.a < 4) u.slot = e.a;
            return;
        case MergeFxControl::Kind::knob:
            if (u.phase == MergeFxUnit::Phase::build && std::isfinite(e.f)) u.knob = std::clamp(e.f, 0.0f, 1.0f);
            return;
        case MergeFxControl::Kind::cancel: u.cancel(); return;
        }
        return;
    }
    case EffectKind::mergePreset: {
        MergeFxPreset p;
        p.typeRaw = uint8_t(e.a);
        p.buildRaw = uint8_t(e.a >> 8);
        p.sampleRaw = uint8_t(e.a >> 16);
        p.releaseRaw = uint8_t(e.b);
        p.dropRaw = uint8_t(e.b >> 8);
        p.buildSlotRaw = uint8_t(e.c);
        p.dropSlotRaw = uint8_t(e.c >> 8);
        bank.setPreset(p, e.unit);
        return;
    }
    case EffectKind::mergeSampleVolume:
        if (std::isfinite(e.f)) bank.sampleVolume = std::clamp(e.f, 0.0f, 1.0f);
        return;
    case EffectKind::mergeSettings:
        bank.enabled = e.flag;
        bank.stopAfter = e.a != 0;
        if (!bank.enabled)
            for (int u = 1; u <= 2; ++u) bank.unit(u).cancel();
        return;
    default: return;
    }
}

void MixEngine::endSlipLoopPad(int i) {
    const int pad = slipLoopPad_[size_t(i)];
    if (pad < 0 || (padFx_[size_t(i)]->held() >> pad) & 1) return;
    DeckLoops::slipLoop(*decks_[size_t(i)], 0, false);
    slipLoopPad_[size_t(i)] = -1;
}

void MixEngine::applyPad(const EngineCommand& c) {
    if (!performanceFx_) return;
    switch (c.kind) {
    case CommandKind::padFx: {
        const auto& s = c.p.deckSlot;
        if (s.deck < 1 || s.deck > deckCount_ || s.slot < 0 || s.slot >= PadFxDeck::pads) return;
        const int i = s.deck - 1;
        PadFxDeck& pads = *padFx_[size_t(i)];
        const PadFxPreset& p = padPresets_[size_t(s.slot)];
        pads.press(s.slot, p, s.flag);
        if (p.kind == PadFxPreset::Kind::slipLoop && ((pads.held() >> s.slot) & 1)) {
            const int previous = slipLoopPad_[size_t(i)];
            if (previous >= 0 && previous != s.slot) pads.clearHeld(previous);
            DeckLoops::slipLoop(*decks_[size_t(i)], p.beats, true);
            slipLoopPad_[size_t(i)] = s.slot;
        } else {
            endSlipLoopPad(i);
        }
        return;
    }
    case CommandKind::padFxPreset: {
        const auto& p = c.p.padPreset;
        if (p.slot < 0 || p.slot >= PadFxDeck::pads || p.kind > 3 || !std::isfinite(p.beats) || !(p.beats > 0) ||
            !std::isfinite(p.value))
            return;
        padPresets_[size_t(p.slot)] = {PadFxPreset::Kind(p.kind), p.effect, p.beats, p.value, p.toggle, p.level};
        return;
    }
    case CommandKind::padFxBeat: {
        const int d = c.p.deckInt.deck;
        if (d < 1 || d > deckCount_) return;
        padFx_[size_t(d - 1)]->shiftBeats(std::clamp(c.p.deckInt.value, -12, 12));
        return;
    }
    case CommandKind::padFxEnd: {
        const int d = c.p.deckBool.deck;
        if (d < 1 || d > deckCount_) return;
        padFx_[size_t(d - 1)]->endHeld(c.p.deckBool.on);
        endSlipLoopPad(d - 1);
        return;
    }
    default: return;
    }
}

bool MixEngine::applyGroove(const EngineCommand& c) {
    const auto& n = c.p.nested;
    if (const auto control = GrooveControl::from(c)) {
        // A load for no deck goes back for release off the render thread.
        if (n.deck < 1 || n.deck > deckCount_) return false;
        decks_[size_t(n.deck - 1)]->groove->apply(*control);
        return true;
    }
    if (n.sub < uint8_t(GrooveDrumKind::drumRoll) || n.sub > uint8_t(GrooveDrumKind::drumReleaseSelect)) return false;
    if (n.deck < 1 || n.deck > deckCount_ || !performanceFx_) return true;
    DrumFxDeck& drum = *drumFx_[size_t(n.deck - 1)];
    switch (GrooveDrumKind(n.sub)) {
    case GrooveDrumKind::drumRoll: drum.roll(n.i0, n.i1 != 0, n.flag); break;
    case GrooveDrumKind::drumRelease: drum.release(n.flag); break;
    case GrooveDrumKind::drumReleaseType: drum.setType(n.i0); break;
    case GrooveDrumKind::drumReleaseBeat: drum.stepBeat(n.i0); break;
    case GrooveDrumKind::drumReleaseSelect: drum.selectNext(); break;
    }
    return true;
}

void MixEngine::deckLoaded(int deck) {
    if (deck < 1 || deck > deckCount_ || !performanceFx_) return;
    const int i = deck - 1;
    padFx_[size_t(i)]->endHeld(true);
    endSlipLoopPad(i);
    drumFx_[size_t(i)]->endAll();
}

double MixEngine::deckFxBPM(int i) const {
    const DeckVoice& v = *decks_[size_t(i)];
    return v.hasGrid() ? v.bpmNow() : 0;
}

bool MixEngine::deckEffectsActive(int i) const {
    if (!performanceFx_) return false;
    for (int u = 1; u <= 2; ++u)
        if (merge_->unit(u).deck == i + 1 && merge_->unit(u).isActive()) return true;
    return false;
}

void MixEngine::deckEffects(int i, float* left, float* right, const float* level, int n) {
    if (!performanceFx_) {
        processUnitsFor(i + 1, left, right, n);
        return;
    }
    DeckVoice& v = *decks_[size_t(i)];
    const double bpm = deckFxBPM(i);
    SmartCFXChannel& smart = *smartChannels_[size_t(i)];
    if (smart_.on || smart.isActive())
        smart.process(left, right, n, SmartCFXPreset(std::clamp(smart_.preset, 0, kSmartCFXPresetCount - 1)),
                      smart_.on ? v.cfxSigned : 0.0f, bpm);
    if (padFx_[size_t(i)]->isActive()) padFx_[size_t(i)]->process(left, right, n, bpm);
    // Slide unit 1 serves decks 1 and 3, unit 2 decks 2 and 4.
    if (i < 4) slide_[i % 2]->process(i / 2, left, right, n, bpm);
    // The smart fader's echo swells on deck 1 or 2 while it is faded out, at the shared tempo.
    if (i < 2) {
        FxUnit& echo = *smartEchoUnits_[i];
        echo.on = smartEcho_[i].on;
        echo.depth = smartEcho_[i].depth;
        if (echo.isActive()) echo.process(left, right, n, smartFaderTempo_ > 0 ? smartFaderTempo_ : bpm);
    }
    processUnitsFor(i + 1, left, right, n);
    if (drumFx_[size_t(i)]->isActive()) drumFx_[size_t(i)]->process(left, right, n, bpm);
    for (int u = 1; u <= 2; ++u) {
        MergeFxUnit& unit = merge_->unit(u);
        if (unit.deck != i + 1 || !unit.isActive()) continue;
        const bool stop = unit.process(left, right, n, level, bpm, merge_->stopAfter, merge_->sampleVolume, &sampler_);
        if (stop && (v.playing || v.previewing)) v.apply(EngineCommand::deckOnly(CommandKind::playPause, i + 1), tuning_);
    }
}

void MixEngine::smartDeckParts() {
    if (!performanceFx_) return;
    const auto preset = SmartCFXPreset(std::clamp(smart_.preset, 0, kSmartCFXPresetCount - 1));
    for (int i = 0; i < deckCount_; ++i) {
        DeckVoice& v = *decks_[size_t(i)];
        const float amount = smart_.on ? v.cfxSigned : 0.0f;
        const float a = std::min(std::fabs(amount), 1.0f);
        // Roll.
        const double roll = slipLoopPad_[size_t(i)] >= 0 ? 0 : SmartCFX::rollBeats(preset, a);
        double& now = smartRoll_[size_t(i)];
        if (roll != now) {
            if (roll > 0) {
                if (v.hasTrack() && v.playing && v.hasGrid()) {
                    DeckLoops::slipLoop(v, roll, true);
                    now = roll;
                }
            } else {
                DeckLoops::slipLoop(v, 0, false);
                now = 0;
            }
        }
        // Key.
        int& set = smartKeySet_[size_t(i)];
        if (preset == SmartCFXPreset::cyberPitch && smart_.on && a >= SmartCFX::deckPartThreshold) {
            if (set == INT_MIN) smartKeyBase_[size_t(i)] = v.keyShift;
            const int k = std::clamp(smartKeyBase_[size_t(i)] + SmartCFX::keySemitones(preset, amount), -12, 12);
            v.keyShift = k;
            set = k;
        } else if (set != INT_MIN) {
            if (v.keyShift == set) v.keyShift = std::clamp(smartKeyBase_[size_t(i)], -12, 12);
            set = INT_MIN;
        }
    }
}

}  // namespace sorvane

namespace sorvane {

bool MixEngine::sendGroove(int deck, const GrooveControl& control) {
    if (control.kind == GrooveControl::Kind::load) {
        Ref<DrumLoop> loop = Ref<DrumLoop>::retain(control.loop);
        return loadDrumLoop(loop, deck, control.slot, control.flag);
    }
    if (control.kind == GrooveControl::Kind::unload) {
        if (deck < 1 || deck > deckCount_) return false;
        GrooveUnit& unit = *decks_[size_t(deck - 1)]->groove;
        if (!unit.hasRoom()) return false;
        GrooveControl c = control;
        c.counted = true;
        unit.noteSent();
        if (push(c.command(deck))) return true;
        unit.noteDropped();
        return false;
    }
    return send(control.command(deck));
}

bool MixEngine::loadDrumLoop(const Ref<DrumLoop>& loop, int deck, int slot, bool lock) {
    if (!loop || deck < 1 || deck > deckCount_) return false;
    GrooveUnit& unit = *decks_[size_t(deck - 1)]->groove;
    if (!unit.hasRoom()) return false;
    GrooveControl c = GrooveControl::load(slot, loop.get(), lock);
    c.counted = true;
    loop->retain();  // the command's reference
    unit.noteSent();
    if (push(c.command(deck))) return true;
    unit.noteDropped();
    loop->release();
    return false;
}

GrooveState MixEngine::grooveState(int deck) const {
    if (deck < 1 || deck > deckCount_) return GrooveState();
    return decks_[size_t(deck - 1)]->groove->state();
}

Result<Ref<DrumLoop>, DrumCapture::Refusal> MixEngine::captureDrumLoop(int deck, int beats, DrumCapture::Source source,
                                                                       const StemSet* stems) const {
    const Ref<TrackBuffer> track = loadedTrack(deck);
    if (!track) return fail(DrumCapture::Refusal::noTrack);
    const DeckSnapshot s = snapshot(deck);
    if (!s.loaded || !(s.gridBPM > 0)) return fail(DrumCapture::Refusal::noGrid);
    const double rate = track->sampleRate();
    Ref<BeatMap> map = beatMap(deck);
    const DrumCapture::Grid grid = map ? DrumCapture::Grid::map(std::move(map), rate)
                                       : DrumCapture::Grid::constant(s.gridBPM, s.gridFirstBeat, rate);
    const double from = (s.loopActive && s.loopStart >= 0 ? s.loopStart : s.position) * rate;
    return DrumCapture::cut(track, stems, source, grid, from, beats);
}

}  // namespace sorvane
