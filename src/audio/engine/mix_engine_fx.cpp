// The engine's beat effect rows (a unit and two extra multi-mode units each): their controls,
// the tempo each follows, where they run in the render chain and what they publish; and the
// colour effect routing of the decks.
#include <algorithm>
#include <climits>
#include <cmath>

#include "audio/engine/mix_engine.h"

namespace sorvane {

void MixEngine::buildEffects() {
    for (int row = 0; row < fxRows; ++row) {
        fxUnits_[row] = std::make_unique<FxUnit>(sampleRate_, fxSeconds);
        fxUnits_[row]->target = row + 1;
        fxUnits_[row]->slotParams = true;
        for (auto& slot : fxSlots_[row]) {
            slot = std::make_unique<FxUnit>(sampleRate_, fxSeconds);
            slot->target = row + 1;
        }
    }
    masterColor_ = std::make_unique<BusColorFX>(sampleRate_);
    samplerColor_ = std::make_unique<BusColorFX>(sampleRate_);
    padHeld_.reset(new std::atomic<uint32_t>[size_t(deckCount_)]);
    for (int d = 0; d < deckCount_; ++d) padHeld_[size_t(d)].store(0, std::memory_order_relaxed);
    padPresets_ = PadFxPreset::defaults();
    slipLoopPad_.assign(size_t(deckCount_), -1);
    smartRoll_.assign(size_t(deckCount_), 0.0);
    smartKeySet_.assign(size_t(deckCount_), INT_MIN);
    smartKeyBase_.assign(size_t(deckCount_), 0);
    fxPartL_.reset(new float[maxBlock]());
    fxPartR_.reset(new float[maxBlock]());
    if (!performanceFx_) return;
    for (auto& unit : smartEchoUnits_) {
        unit = std::make_unique<FxUnit>(sampleRate_, 6.0);
        unit->effect = BeatEffect::echo;
        unit->beatIndex = 3;
    }
    for (int d = 0; d < deckCount_; ++d) {
        smartChannels_.push_back(std::make_unique<SmartCFXChannel>(sampleRate_));
        padFx_.push_back(std::make_unique<PadFxDeck>(sampleRate_));
        drumFx_.push_back(std::make_unique<DrumFxDeck>(sampleRate_));
    }
    merge_ = std::make_unique<MergeFxBank>(sampleRate_, maxBlock);
    for (int u = 0; u < 2; ++u) slide_[u] = std::make_unique<SlideFxUnit>(u + 1, sampleRate_);
    for (int u = 0; u < 2; ++u) {
        (void)mergePublished_[u].tryPublish(merge_->unit(u + 1).state());
        (void)slidePublished_[u].tryPublish(slide_[u]->state());
    }
    (void)mergeSettingsPublished_.tryPublish(merge_->settings());
}

FxState MixEngine::fxState(int unit) const {
    if (unit < 1 || unit > fxRows) return FxState();
    return fxPublished_[unit - 1].read();
}

const FxUnit& MixEngine::fxUnitForTesting(int unit, int slot) const {
    const int row = std::clamp(unit, 1, fxRows) - 1;
    if (slot == 2 || slot == 3) return *fxSlots_[row][slot - 2];
    return *fxUnits_[row];
}

double MixEngine::fxBPM(const FxUnit& unit) const {
    if (unit.tapBPM > 0) return unit.tapBPM;
    int deck = unit.target;
    if (deck == 0) {
        if (!explicitMaster_) return 0;
        deck = *explicitMaster_ + 1;
    }
    if (deck == FxTargets::sampler) return sampler_.bpmNow;
    if (deck < 1 || deck > deckCount_) return 0;
    const DeckVoice& v = *decks_[size_t(deck - 1)];
    if (!v.track || !(v.gridBPM > 0)) return 0;
    return v.bpmNow();
}

void MixEngine::processUnit(int row, float* left, float* right, int frames) {
    FxUnit& unit = *fxUnits_[row];
    const double bpm = fxBPM(unit);
    if (unit.isActive()) unit.process(left, right, frames, bpm);
    for (auto& slot : fxSlots_[row])
        if (slot->isActive()) slot->process(left, right, frames, bpm);
}

void MixEngine::processUnitsFor(int target, float* left, float* right, int frames) {
    for (int row = 0; row < fxRows; ++row)
        if (fxUnits_[row]->target == target) processUnit(row, left, right, frames);
}

void MixEngine::applyFxCommand(const EngineCommand& c) {
    using K = FxControl::Kind;
    if (c.kind == CommandKind::fxMode) {
        const int row = c.p.nested.deck - 1;
        if (row < 0 || row >= fxRows) return;
        const bool multi = c.p.nested.flag;
        FxUnit& unit = *fxUnits_[row];
        if (multi != fxMulti_[row]) {
            const BeatEffect stored = fxOtherEffect_[row];
            fxOtherEffect_[row] = unit.effect;
            // Going to single mode recalls the effect's snapshot; going to multi does not.
            if (stored != unit.effect)
                unit.apply(FxControl::select(int(stored)), {deckCount_, multi, fxBPM(unit)});
            if (!multi)
                for (auto& slot : fxSlots_[row]) slot->on = false;
        }
        fxMulti_[row] = multi;
        unit.paramsLive = !multi;
        return;
    }
    const auto& f = c.p.fx;
    const int row = f.unit - 1;
    if (row < 0 || row >= fxRows) return;
    FxUnit& unit = *fxUnits_[row];
    const FxControlContext context{deckCount_, fxMulti_[row], fxBPM(unit)};
    const FxControl& control = f.control;

    if (c.kind == CommandKind::fxSlot) {
        if (f.slot != 2 && f.slot != 3) return;
        FxUnit& slot = *fxSlots_[row][f.slot - 2];
        switch (control.kind) {
        case K::on:
            if (control.flag && !fxMulti_[row]) return;
            [[fallthrough]];
        case K::select:
        case K::depth:
        case K::beat:
        case K::timeStep:
            // Slot units keep no snapshots of their own: a select never recalls one.
            slot.apply(control, {deckCount_, true, fxBPM(unit)});
            return;
        default: return;
        }
    }

    switch (control.kind) {
    case K::releaseHold:
        unit.apply(control, context);
        if (control.flag)
            for (auto& slot : fxSlots_[row]) slot->on = false;
        return;
    case K::selectMulti:
        if (fxMulti_[row]) unit.apply(FxControl::select(control.value), context);
        else if (auto e = beatEffectFromRaw(control.value)) fxOtherEffect_[row] = *e;
        return;
    default: unit.apply(control, context); return;
    }
}

void MixEngine::publishFx() {
    for (int row = 0; row < fxRows; ++row) {
        const FxUnit& u = *fxUnits_[row];
        FxState s;
        s.effect = u.effect;
        s.on = u.on;
        s.depth = u.depth;
        s.beatIndex = u.beatIndex;
        s.target = u.target;
        s.tapBPM = u.tapBPM;
        s.bpm = fxBPM(u);
        s.release = u.release;
        s.releaseBeatIndex = u.releaseBeatIndex;
        s.releaseHeld = u.releaseHeld;
        s.timeMs = u.timeMs;
        s.multi = fxMulti_[row];
        const FxUnit& a = *fxSlots_[row][0];
        const FxUnit& b = *fxSlots_[row][1];
        s.slot2 = {a.effect, a.on, a.depth, a.beatIndex};
        s.slot3 = {b.effect, b.on, b.depth, b.beatIndex};
        s.singleEffect = fxMulti_[row] ? fxOtherEffect_[row] : u.effect;
        s.multiEffect = fxMulti_[row] ? u.effect : fxOtherEffect_[row];
        s.param0 = u.params[0];
        s.param1 = u.params[1];
        s.paramOn0 = u.paramOn[0];
        s.paramOn1 = u.paramOn[1];
        s.snapshotMask = u.snapshotMask();
        s.lastSnapshotEffect = u.lastSavedEffect();
        s.lastSnapshot = u.lastSaved();
        s.snapshotSerial = u.snapshotSerial();
        (void)fxPublished_[row].tryPublish(s);  // skipped while a reader holds the box
    }
}

}  // namespace sorvane
