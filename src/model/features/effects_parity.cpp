#include "model/features/effects_parity.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "audio/engine/mix_engine.h"
#include "control/decks/effects_store.h"
#include "model/app/model_seams.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {

DefaultsArray presetBytes(const MergeFxPreset& p) {
    return {int64_t(p.typeRaw),  int64_t(p.buildRaw),     int64_t(p.sampleRaw),  int64_t(p.releaseRaw),
            int64_t(p.dropRaw), int64_t(p.buildSlotRaw), int64_t(p.dropSlotRaw)};
}

}  // namespace

EffectsParityModel::EffectsParityModel(Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), padFx_(PadFxPreset::defaults().begin(), PadFxPreset::defaults().end()) {}

void EffectsParityModel::send(const EngineCommand& command) {
    if (engine_) engine_->send(command);
}

void EffectsParityModel::attach(EnginePort* engine) {
    engine_ = engine;
    setAside_ = false;
    restore();
    restorePadFx();
    if (setAside_ && onNotice) onNotice(ui("fx.stored.unreadable"));
}

void EffectsParityModel::setUnit(const std::optional<std::string>& name) {
    cfxUnit_ = ColorFxSingleSetting::userKey(name);
    // The buttons' factory effects come from the unit's profile or mapping file; a unit without
    // buttons of its own plays FILTER on its one button.
    if (!ColorFxSingleSetting::hasOwnCfxButtons(name)) cfxDefaults_ = {ColorEffect::filter};
    else cfxDefaults_.clear();
    playSingle();
    emit changed();
}

void EffectsParityModel::tick() {
    if (!engine_) return;
    const auto mix = engine_->mixEngine();
    if (!mix) return;
    bool any = false;
    const ColorFXState state = mix->colorFXState();
    if (!(state == color_)) {
        if (state.singleType != color_.singleType) followSingle(state.singleType);
        if (state.param != color_.param && onColorParam) onColorParam(state.param);
        color_ = state;
        any = true;
    }
    const std::array<MergeFxState, 2> merge{mix->mergeFxState(1), mix->mergeFxState(2)};
    if (!(merge == merge_)) {
        merge_ = merge;
        any = true;
    }
    const MergeFxSettings settings = mix->mergeFxSettings();
    if (!(settings == mergeSettings_)) {
        mergeSettings_ = settings;
        any = true;
    }
    if (any) emit changed();
}

// ---- Colour effects ----

void EffectsParityModel::colorMode(bool multi) {
    send(EngineCommand::colorMode(multi));
    saveSoon();
}

void EffectsParityModel::colorOn(int deck, bool on) {
    send(EngineCommand::colorOn(deck, on));
    saveSoon();
}

void EffectsParityModel::colorType(int deck, ColorEffect effect) {
    send(EngineCommand::colorChannelType(deck, int(effect)));
    saveSoon();
}

std::vector<ColorEffect> EffectsParityModel::cfxButtons() const { return cfxSingle_.buttons(cfxUnit_, cfxDefaults_); }

void EffectsParityModel::setSingleMode(ColorFxSingleSetting::Mode mode) {
    cfxSingle_.mode = mode;
    playSingle();
    save();
    emit changed();
}

void EffectsParityModel::selectSingle(int index) {
    cfxSingle_.select(index, cfxUnit_, cfxDefaults_);
    playSingle();
    save();
    emit changed();
}

void EffectsParityModel::setSingleUser(ColorEffect effect, int button) {
    cfxSingle_.setUser(effect, button, cfxUnit_, cfxDefaults_);
    playSingle();
    save();
    emit changed();
}

void EffectsParityModel::playSingle() {
    if (onSingleEffect) onSingleEffect(cfxSingle_.playing(cfxUnit_, cfxDefaults_));
}

void EffectsParityModel::followSingle(ColorEffect effect) {
    const auto buttons = cfxButtons();
    const auto it = std::find(buttons.begin(), buttons.end(), effect);
    if (it != buttons.end()) {
        const int i = int(it - buttons.begin());
        if (i != cfxSingle_.selectedButton(cfxUnit_, cfxDefaults_)) {
            cfxSingle_.select(i, cfxUnit_, cfxDefaults_);
            save();
        }
    }
    if (onSingleEffect) onSingleEffect(effect);
}

// ---- Merge effects ----

void EffectsParityModel::setMergeEnabled(bool on) {
    mergeEnabled_ = on;
    mergeSettingsChanged();
}

void EffectsParityModel::setMergeStopAfter(bool on) {
    mergeStopAfter_ = on;
    mergeSettingsChanged();
}

void EffectsParityModel::mergeSettingsChanged() {
    send(EngineCommand::mergeSettings(mergeEnabled_, mergeStopAfter_));
    save();
    emit changed();
}

void EffectsParityModel::mergeToggle(int unit) {
    if (unit < 1 || unit > int(merge_.size())) return;
    const bool shift = shiftHeld && shiftHeld();
    if (!engine_) return;
    if (shift) send(EngineCommand::merge(unit, MergeFxControl::cancel()));
    else send(EngineCommand::merge(unit, MergeFxControl::on(merge_[size_t(unit - 1)].phase != MergeFxState::Phase::build)));
}

void EffectsParityModel::mergeSelect(int unit, int slot) {
    send(EngineCommand::merge(unit, MergeFxControl::select(slot)));
    saveSoon();
}

void EffectsParityModel::mergeDeck(int unit, int deck) {
    send(EngineCommand::merge(unit, MergeFxControl::deckOf(deck)));
    saveSoon();
}

void EffectsParityModel::mergeKnob(int unit, float value) { send(EngineCommand::merge(unit, MergeFxControl::knobAt(value))); }

void EffectsParityModel::setMergeVolume(float value) {
    send(EngineCommand::mergeSampleVolume(value));
    saveSoon();
}

void EffectsParityModel::setPreset(int slot, const MergeFxPreset& preset) {
    if (slot < 0 || slot > 3 || mergeLocked_.count(slot)) return;
    send(EngineCommand::mergePreset(slot, preset));
    saveSoon();
}

void EffectsParityModel::resetPreset(int slot) {
    const auto type = MergeFx::typeFromRaw(mergeSettings_.preset(slot).typeRaw).value_or(MergeFxType::snareRiser);
    setPreset(slot, MergeFxPreset::defaultPreset(type));
}

void EffectsParityModel::toggleLock(int slot) {
    if (!mergeLocked_.erase(slot)) mergeLocked_.insert(slot);
    save();
    emit changed();
}

std::vector<SamplerSlotChoice> EffectsParityModel::loadedSamplerSlots() const {
    std::vector<SamplerSlotChoice> out;
    if (!engine_) return out;
    for (int slot = 0; slot < MixEngine::samplerSlots; ++slot) {
        const SamplerSlotInfo info = engine_->samplerSlot(slot);
        if (info.loaded) out.push_back({slot, info.title});
    }
    return out;
}

// ---- PAD FX ----

std::optional<PadFxPreset> EffectsParityModel::padFxPreset(int slot) const {
    if (slot < 0 || size_t(slot) >= padFx_.size()) return std::nullopt;
    return padFx_[size_t(slot)];
}

void EffectsParityModel::setPadFxEditing(bool on) {
    if (on == padFxEditing_) return;
    padFxEditing_ = on;
    emit changed();
}

void EffectsParityModel::setPadFx(int slot, const PadFxPreset& preset) {
    PadFxBank bank(padFx_);
    const auto stored = bank.edit(slot, preset);
    if (!stored) return;
    padFx_ = bank.pads;
    send(EngineCommand::padFxPreset(slot, *stored));
    savePadFx();
    emit changed();
}

// ---- Beat effect parameters ----

void EffectsParityModel::fxParam(int unit, int index, float value) { send(EngineCommand::fx(unit, FxControl::param(index, value))); }

void EffectsParityModel::fxParamOn(int unit, int index, bool on) { send(EngineCommand::fx(unit, FxControl::paramOn(index, on))); }

void EffectsParityModel::snapshot(int unit, const FxState& state) {
    if (state.multi || !engine_) return;
    const uint32_t serial = engine_->fxState(unit).snapshotSerial;
    send(EngineCommand::fx(unit, FxControl::snapshot()));
    // Polls on the main thread until the engine publishes a new serial, for at most a second.
    auto* timer = new QTimer(this);
    timer->setInterval(kSnapshotPollMs);
    auto polls = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, polls, unit, serial] {
        const FxState now = engine_ ? engine_->fxState(unit) : FxState();
        if (engine_ && now.snapshotSerial != serial) {
            keepSnapshot(unit, now);
            timer->deleteLater();
            timer->stop();
            return;
        }
        if (++*polls >= kSnapshotPolls) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// ---- Persistence ----

void EffectsParityModel::saveSoon() {
    if (restoring_) return;
    // Each change schedules its own save; they are not merged.
    ++pendingSaves_;
    QTimer::singleShot(kSaveDelayMs, this, [this] {
        --pendingSaves_;
        tick();
        save();
    });
}

void EffectsParityModel::save() {
    if (restoring_ || !restored_) return;
    DefaultsDictionary d = defaults_.dictionaryValue("effectsParity").value_or(DefaultsDictionary{});
    d["cfxMulti"] = color_.multi;
    d["cfxTypes"] = DefaultsArray{int64_t(color_.type(1)), int64_t(color_.type(2)), int64_t(color_.type(3)),
                                  int64_t(color_.type(4))};
    d.erase("cfxOn");
    d.erase("cfxChannelsOn");
    d["cfxSingle"] = cfxSingle_.persisted();
    d["mfxEnabled"] = mergeEnabled_;
    d["mfxStopAfter"] = mergeStopAfter_;
    d["mfxVolume"] = double(mergeSettings_.sampleVolume);
    d["mfxPresets"] = DefaultsArray{presetBytes(mergeSettings_.slot0), presetBytes(mergeSettings_.slot1),
                                    presetBytes(mergeSettings_.slot2), presetBytes(mergeSettings_.slot3)};
    DefaultsArray locked;
    for (int s : mergeLocked_) locked.emplace_back(int64_t(s));
    d["mfxLocked"] = locked;
    d["mfxDecks"] = DefaultsArray{int64_t(merge_[0].deck), int64_t(merge_[1].deck)};
    d["mfxSlots"] = DefaultsArray{int64_t(merge_[0].slot), int64_t(merge_[1].slot)};
    defaults_.set("effectsParity", d);
}

bool EffectsParityModel::keepAside(const char* asideKey, const std::string& key, const DefaultsValue& value) {
    DefaultsDictionary aside = defaults_.dictionaryValue(asideKey).value_or(DefaultsDictionary{});
    // An earlier run's value under the same name stays; this one takes the next free name.
    std::string name = key;
    for (int n = 2; aside.count(name) && !(aside[name] == value); ++n) name = key + "." + std::to_string(n);
    aside[name] = value;
    defaults_.set(asideKey, aside);
    return true;
}

void EffectsParityModel::restore() {
    if (!engine_) return;
    restoring_ = true;
    DefaultsDictionary stored;
    if (const auto value = defaults_.object("effectsParity")) {
        if (const auto* d = std::get_if<DefaultsDictionary>(&value->v)) stored = *d;
        else setAside_ = keepAside(kUnreadableKey, "effectsParity", *value);
    }
    for (const std::string& key : EffectsRestore::unreadableKeys(stored)) {
        setAside_ = keepAside(kUnreadableKey, key, stored[key]);
        stored.erase(key);
    }
    for (const EngineCommand& c : EffectsRestore::commands(stored)) send(c);
    std::optional<ColorEffect> legacy;
    const DefaultsDictionary effects = defaults_.dictionaryValue("effects").value_or(DefaultsDictionary{});
    if (const int64_t* cfx = dictionaryEntry<int64_t>(effects, "cfx"); cfx && *cfx >= 0 && *cfx < kColorEffectCount)
        legacy = ColorEffect(int(*cfx));
    const DefaultsDictionary* single = dictionaryEntry<DefaultsDictionary>(stored, "cfxSingle");
    cfxSingle_ = ColorFxSingleSetting(single ? std::optional<DefaultsDictionary>(*single) : std::nullopt, legacy);
    playSingle();
    const auto locked = EffectsRestore::lockedSlots(stored);
    mergeLocked_ = std::set<int>(locked.begin(), locked.end());
    const bool* enabled = dictionaryEntry<bool>(stored, "mfxEnabled");
    const bool* stopAfter = dictionaryEntry<bool>(stored, "mfxStopAfter");
    setMergeEnabled(enabled && *enabled);
    setMergeStopAfter(stopAfter && *stopAfter);
    send(EngineCommand::mergeSettings(mergeEnabled_, mergeStopAfter_));
    restoring_ = false;
    restored_ = true;
    tick();
    emit changed();
}

void EffectsParityModel::restorePadFx() {
    const auto value = defaults_.object("padFxPresets");
    if (!value) return;
    const auto lists = PadFxBank::numberLists(*value);
    bool setAside = false;
    if (!lists) {
        setAside = keepAside(kUnreadablePadsKey, "padFxPresets", *value);
    } else if (auto bank = PadFxBank::restored(lists)) {
        // Entries the bank could not take fall back to their defaults; the stored list is kept aside
        // before the next save replaces it.
        for (size_t i = 0; i < lists->size() && i < bank->pads.size(); ++i)
            if (!PadFxPreset::fromPersisted((*lists)[i])) setAside = true;
        if (setAside) keepAside(kUnreadablePadsKey, "padFxPresets", *value);
        padFx_ = bank->pads;
        for (size_t slot = 0; slot < padFx_.size(); ++slot) send(EngineCommand::padFxPreset(int(slot), padFx_[slot]));
        emit changed();
    }
    setAside_ = setAside_ || setAside;
}

void EffectsParityModel::savePadFx() {
    if (!restored_) return;
    defaults_.set("padFxPresets", PadFxBank(padFx_).persisted());
}

void EffectsParityModel::keepSnapshot(int unit, const FxState& state) {
    const std::string key = "snap" + std::to_string(unit);
    DefaultsDictionary d = defaults_.dictionaryValue("effectsParity").value_or(DefaultsDictionary{});
    DefaultsDictionary snaps;
    if (const auto* stored = dictionaryEntry<DefaultsDictionary>(d, key)) snaps = *stored;
    DefaultsArray numbers;
    for (double x : state.lastSnapshot.persisted()) numbers.emplace_back(x);
    snaps[std::to_string(int(state.lastSnapshotEffect))] = numbers;
    d[key] = snaps;
    defaults_.set("effectsParity", d);
}

}  // namespace sorvane
