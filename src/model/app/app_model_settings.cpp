// The persisted deck, mixer, effect and display settings: read once at start, stored on every
// assignment, and most of them sent to the engine at once.
#include <algorithm>

#include "control/router/beat_fx_mode_launch.h"
#include "control/decks/crateline_deck_settings.h"
#include "model/app/app_model.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {

template <class T>
std::optional<T> entry(const DefaultsDictionary& d, const char* key) {
    if (const T* v = dictionaryEntry<T>(d, key)) return *v;
    return std::nullopt;
}

std::optional<double> numberEntry(const DefaultsDictionary& d, const char* key) {
    if (auto v = entry<double>(d, key)) return v;
    if (auto v = entry<int64_t>(d, key)) return double(*v);
    return std::nullopt;
}

std::optional<float> floatValue(const Defaults& defaults, const char* key) {
    if (auto v = defaults.doubleValue(key); v && std::isfinite(*v)) return float(*v);
    return std::nullopt;
}

int clampInt(int64_t v, int lo, int hi) { return int(std::clamp<int64_t>(v, lo, hi)); }

// A stored list of lists of integers; none when the value, or any entry, is of another type.
std::optional<std::vector<std::vector<int64_t>>> intLists(const Defaults& defaults, const char* key) {
    const auto stored = defaults.arrayValue(key);
    if (!stored) return std::nullopt;
    std::vector<std::vector<int64_t>> lists;
    for (const auto& list : *stored) {
        const DefaultsArray* a = std::get_if<DefaultsArray>(&list.v);
        if (!a) return std::nullopt;
        std::vector<int64_t> values;
        for (const auto& v : *a) {
            const int64_t* i = std::get_if<int64_t>(&v.v);
            if (!i) return std::nullopt;
            values.push_back(*i);
        }
        lists.push_back(std::move(values));
    }
    return lists;
}

// A stored list of truth values; none when the value, or any entry, is of another type.
std::optional<std::vector<bool>> boolList(const Defaults& defaults, const char* key) {
    const auto stored = defaults.arrayValue(key);
    if (!stored) return std::nullopt;
    std::vector<bool> flags;
    for (const auto& v : *stored) {
        const bool* b = std::get_if<bool>(&v.v);
        if (!b) return std::nullopt;
        flags.push_back(*b);
    }
    return flags;
}

DefaultsArray boolArray(const std::vector<bool>& flags) {
    DefaultsArray a;
    for (bool f : flags) a.emplace_back(f);
    return a;
}

}  // namespace

QuantizeSettings AppModel::loadQuantize(const Defaults& defaults) {
    const auto dj = CratelineDeckSettings::dj();
    const DefaultsDictionary d = defaults.dictionaryValue("quantizeSettings").value_or(DefaultsDictionary{});
    QuantizeSettings q;
    q.snapBeats = numberEntry(d, "snap").value_or(dj.snapQuantize ? 1 : 0);
    q.hotCueBeats = numberEntry(d, "hotCue").value_or(dj.hotCueQuantize ? 0.25 : 0);
    q.loopBeats = numberEntry(d, "loop").value_or(dj.loopQuantize ? 1 : 0);
    q.immediate = entry<bool>(d, "immediate").value_or(true);
    q.allDecks = entry<bool>(d, "allDecks").value_or(false);
    q.reverse = entry<bool>(d, "reverse").value_or(dj.reverseQuantize);
    return q;
}

MixerSettings AppModel::loadMixerSettings(const Defaults& defaults) {
    const DefaultsDictionary d = defaults.dictionaryValue("mixerSettings").value_or(DefaultsDictionary{});
    MixerSettings m;
    m.isolator = entry<bool>(d, "isolator").value_or(false);
    m.eqTypeNVS2 = entry<bool>(d, "nvs2").value_or(true);
    m.channelFaderCurve = int32_t(std::clamp<int64_t>(entry<int64_t>(d, "faderCurve").value_or(1), INT32_MIN, INT32_MAX));
    m.crossfaderCurve = float(numberEntry(d, "crossfaderCurve").value_or(0.5));
    m.crossfaderReverse = entry<bool>(d, "reverse").value_or(false);
    m.outputLevelDB = float(numberEntry(d, "outputLevel").value_or(-9));
    m.mono = entry<bool>(d, "mono").value_or(false);
    m.limiter = entry<bool>(d, "limiter").value_or(true);
    return m;
}

std::array<int, kDeckCount> AppModel::sanitizedAssign(const std::optional<std::vector<int>>& saved) {
    std::array<int, kDeckCount> out{-1, 1, 0, 0};
    if (!saved) return out;
    for (size_t i = 0; i < out.size() && i < saved->size(); ++i) {
        const int v = (*saved)[i];
        out[i] = v > 0 ? 1 : v < 0 ? -1 : 0;
    }
    return out;
}

void AppModel::readSettings() {
    const auto dj = CratelineDeckSettings::dj();
    const Defaults& u = defaults_;
    deckLoadLock_ = u.boolValue("deckLoadLock").value_or(dj.loadLock);
    needleLock_ = u.boolValue("needleLock").value_or(true);
    memoryCueCallLock_ = u.boolValue("memoryCueCallLock").value_or(true);
    autoInstantDoubles_ = u.boolValue("autoInstantDoubles").value_or(dj.autoInstantDoubles);
    quantize_ = loadQuantize(u);
    smartFaderFader_ = clampInt(u.integerForKey("smartFaderFader"), INT32_MIN, INT32_MAX);
    smartCue_ = u.boolForKey("smartCue");
    allowOctaveSync_ = u.boolValue("allowOctaveSync").value_or(true);
    bpmSyncOnly_ = u.boolForKey("bpmSyncOnly");
    loadStartAtCue_ = u.boolValue("loadStartAtCue").value_or(false);
    gateCue_ = u.boolValue("gateCue").value_or(false);
    continuousPlaying_ = u.boolValue("continuousPlaying").value_or(false);
    jogRotationSpeed_ = u.integerForKey("jogRotationSpeed") == 2 ? 2 : 1;
    takeoverEqPartIso_ = u.boolValue("takeoverEqPartIso").value_or(false);
    stemsEnabled_ = u.boolForKey("stemsEnabled");
    mixerSettings_ = loadMixerSettings(u);
    masterLevel_ = floatValue(u, "masterLevel").value_or(0.5f);
    if (auto list = u.arrayValue("headphoneMixLevel")) {
        std::vector<float> values;
        for (const auto& v : *list) {
            if (const double* d = std::get_if<double>(&v.v)) values.push_back(float(*d));
            else if (const int64_t* i = std::get_if<int64_t>(&v.v)) values.push_back(float(*i));
        }
        headphoneMix_ = values.empty() ? 0 : values.front();
        headphoneLevel_ = values.empty() ? 1 : values.back();
    }
    std::optional<std::vector<int>> assign;
    if (auto list = u.arrayValue("crossfaderAssign")) {
        std::vector<int> values;
        bool allInts = true;
        for (const auto& v : *list) {
            if (const int64_t* i = std::get_if<int64_t>(&v.v)) values.push_back(*i > 0 ? 1 : *i < 0 ? -1 : 0);
            else allInts = false;
        }
        if (allInts) assign = values;
    }
    crossfaderAssign_ = sanitizedAssign(assign);

    // Effect choices.
    const DefaultsDictionary fx = u.dictionaryValue("effects").value_or(DefaultsDictionary{});
    if (auto cfx = entry<int64_t>(fx, "cfx"); cfx && *cfx >= 0 && *cfx <= 8) colorEffect_ = int(*cfx);
    if (auto p = entry<double>(fx, "cfxParam"); p && std::isfinite(*p)) colorParam_ = float(*p);
    slideFxShown_ = u.boolValue("slideFxPanelShown").value_or(false);
    lastSavedSlide_ = intLists(u, "slideFx").value_or(std::vector<std::vector<int64_t>>{});
    fxPanelShown_ = u.boolValue("fxPanelShown").value_or(false);

    // Display choices.
    if (auto s = u.stringValue("waveformColor")) {
        if (*s == "blue") waveformColor_ = WaveformColor::blue;
        else if (*s == "rgb") waveformColor_ = WaveformColor::rgb;
    }
    if (auto s = u.stringValue("beatCountDisplay"))
        beatCountMode_ = DeckDisplayMath::parseBeatCountMode(*s).value_or(DeckDisplayMath::BeatCountMode::currentPosition);
    jogDisplay_ = u.stringValue("jogDisplay") == std::optional<std::string>("hotCueCountdown") ? JogDisplay::hotCueCountdown
                                                                                          : JogDisplay::cueSlip;
    const int64_t older = u.intValue("waveformZoom").value_or(4);
    for (int d = 1; d <= kDeckCount; ++d) {
        const int64_t step = u.intValue("waveformZoomDeck" + std::to_string(d)).value_or(older);
        deckZoom_[size_t(d - 1)] = clampInt(step, 0, 6);
    }
    exportWaveRatio_ = clampInt(u.intValue("exportWaveRatio").value_or(8), 1, 20);

    // Related-track lists.
    relatedConditionID_ = u.stringValue("related.condition");
    relatedTarget_ = u.stringValue("related.target");
    auto reference = [&](const char* key) {
        const auto text = u.stringValue(key);
        return text ? RelatedReference::fromKey(*text).value_or(RelatedReference::master()) : RelatedReference::master();
    };
    relatedReference_ = reference("related.reference");
    relatedSubReference_ = reference("related.reference.sub");
}

void AppModel::sendStartSettings() {
    EnginePort& e = *engine_;
    e.send(EngineCommand::crossfader(0.5f));
    for (int d = 1; d <= kDeckCount; ++d) e.send(EngineCommand::deckFloat(CommandKind::fader, d, 1.0f));
    e.send(EngineCommand::globalBool(CommandKind::setSmartCue, smartCue_));
    e.send(EngineCommand::globalBool(CommandKind::setGateCue, gateCue_));
    e.send(EngineCommand::jogSampler(CratelineDeckSettings::dj().jogSampler));
    const std::vector<bool> quantizeFlags = DeckQuantizeMemory::saved(defaults_);
    for (size_t i = 0; i < quantizeFlags.size() && i < size_t(kDeckCount); ++i)
        e.send(EngineCommand::deckBool(CommandKind::setQuantize, int(i) + 1, quantizeFlags[i]));
    e.send(EngineCommand::quantizeSettings(quantize_));
    SmartFaderSettings smart;
    smart.on = false;
    smart.fader = smartFaderFader_;
    smart.recommendedCurve = defaults_.boolValue(SmartFaderSettings::recommendedCurveKey).value_or(true);
    e.send(EngineCommand::smartFader(smart));
    e.send(EngineCommand::globalBool(CommandKind::setSyncType, bpmSyncOnly_));
    e.send(EngineCommand::globalBool(CommandKind::setOctaveSync, allowOctaveSync_));
    e.send(EngineCommand::mixerSettings(mixerSettings_));
    e.send(EngineCommand::masterLevel(masterLevel_));
    e.send(EngineCommand::headphoneMix(headphoneMix_, headphoneLevel_));
    for (int d = 1; d <= kDeckCount; ++d) e.send(EngineCommand::crossfaderAssign(d, crossfaderAssign_[size_t(d - 1)]));
}

// ---- Deck settings ----

void AppModel::setDeckLoadLock(bool on) {
    deckLoadLock_ = on;
    defaults_.set("deckLoadLock", on);
}
void AppModel::setNeedleLock(bool on) {
    needleLock_ = on;
    defaults_.set("needleLock", on);
    applyLocks();
}
void AppModel::setMemoryCueCallLock(bool on) {
    memoryCueCallLock_ = on;
    defaults_.set("memoryCueCallLock", on);
    applyLocks();
}
void AppModel::setAutoInstantDoubles(bool on) {
    autoInstantDoubles_ = on;
    defaults_.set("autoInstantDoubles", on);
}
void AppModel::setQuantize(const QuantizeSettings& q) {
    quantize_ = q;
    defaults_.set("quantizeSettings", DefaultsDictionary{{"snap", q.snapBeats},
                                                         {"hotCue", q.hotCueBeats},
                                                         {"loop", q.loopBeats},
                                                         {"immediate", q.immediate},
                                                         {"allDecks", q.allDecks},
                                                         {"reverse", q.reverse}});
    engine_->send(EngineCommand::quantizeSettings(q));
}
void AppModel::setSmartFaderFader(int fader) {
    smartFaderFader_ = fader;
    defaults_.set("smartFaderFader", fader);
    SmartFaderSettings s = engine_->smartFaderSettings();
    s.fader = fader;
    engine_->send(EngineCommand::smartFader(s));
    applyUnitSettings();
}
void AppModel::setSmartCue(bool on) {
    smartCue_ = on;
    defaults_.set("smartCue", on);
    engine_->send(EngineCommand::globalBool(CommandKind::setSmartCue, on));
}
void AppModel::setAllowOctaveSync(bool on) {
    allowOctaveSync_ = on;
    defaults_.set("allowOctaveSync", on);
    engine_->send(EngineCommand::globalBool(CommandKind::setOctaveSync, on));
}
void AppModel::setBpmSyncOnly(bool on) {
    bpmSyncOnly_ = on;
    defaults_.set("bpmSyncOnly", on);
    engine_->send(EngineCommand::globalBool(CommandKind::setSyncType, on));
}
void AppModel::setLoadStartAtCue(bool on) {
    loadStartAtCue_ = on;
    defaults_.set("loadStartAtCue", on);
}
void AppModel::setGateCue(bool on) {
    gateCue_ = on;
    defaults_.set("gateCue", on);
    engine_->send(EngineCommand::globalBool(CommandKind::setGateCue, on));
}
void AppModel::setContinuousPlaying(bool on) {
    continuousPlaying_ = on;
    defaults_.set("continuousPlaying", on);
}
void AppModel::setJogRotationSpeed(int speed) {
    jogRotationSpeed_ = speed == 2 ? 2 : 1;
    defaults_.set("jogRotationSpeed", jogRotationSpeed_);
    applyLocks();
}
void AppModel::setTakeoverEqPartIso(bool on) {
    takeoverEqPartIso_ = on;
    defaults_.set("takeoverEqPartIso", on);
    applyLocks();
}
void AppModel::setStemsEnabled(bool on) {
    if (on == stemsEnabled_) return;
    stemsEnabled_ = on;
    defaults_.set("stemsEnabled", on);
}

// ---- Mixer settings ----

void AppModel::setMixerSettings(const MixerSettings& m) {
    mixerSettings_ = m;
    defaults_.set("mixerSettings", DefaultsDictionary{{"isolator", m.isolator},
                                                      {"nvs2", m.eqTypeNVS2},
                                                      {"faderCurve", int64_t(m.channelFaderCurve)},
                                                      {"crossfaderCurve", double(m.crossfaderCurve)},
                                                      {"reverse", m.crossfaderReverse},
                                                      {"outputLevel", double(m.outputLevelDB)},
                                                      {"mono", m.mono},
                                                      {"limiter", m.limiter}});
    engine_->send(EngineCommand::mixerSettings(m));
    applyUnitSettings();
}
void AppModel::setMasterLevel(float level) {
    masterLevel_ = level;
    defaults_.set("masterLevel", double(level));
    engine_->send(EngineCommand::masterLevel(level));
}
void AppModel::setHeadphones(float mix, float level) {
    headphoneMix_ = mix;
    headphoneLevel_ = level;
    defaults_.set("headphoneMixLevel", DefaultsArray{double(mix), double(level)});
    engine_->send(EngineCommand::headphoneMix(mix, level));
}
void AppModel::setCrossfaderAssign(const std::vector<int>& sides) {
    crossfaderAssign_ = sanitizedAssign(sides);
    const auto& a = crossfaderAssign_;
    defaults_.set("crossfaderAssign", DefaultsArray{int64_t(a[0]), int64_t(a[1]), int64_t(a[2]), int64_t(a[3])});
    for (int d = 1; d <= kDeckCount; ++d) engine_->send(EngineCommand::crossfaderAssign(d, crossfaderAssign_[size_t(d - 1)]));
}
void AppModel::cycleAssign(int deck) {
    if (!validDeck(deck)) return;
    std::vector<int> list(crossfaderAssign_.begin(), crossfaderAssign_.end());
    int& v = list[size_t(deck - 1)];
    v = v >= 1 ? -1 : v + 1;
    setCrossfaderAssign(list);
}
void AppModel::toggleBand(int band, int deck) {
    if (!validDeck(deck) || band < 0 || band >= 64) return;
    const auto& snap = decks()[size_t(deck - 1)].snapshot;
    const int64_t mask = snap ? snap->bandOffMask : 0;
    const bool off = (mask >> band) & 1;
    engine_->send(EngineCommand::deckSlot(CommandKind::bandOff, deck, band, !off));
}

// ---- Effect choices ----

namespace {

// The saved form of one beat effect unit.
DefaultsDictionary unitEntry(const FxState& s) {
    return DefaultsDictionary{{"effect", int64_t(s.effect)},
                              {"beat", int64_t(s.beatIndex)},
                              {"target", int64_t(s.target)},
                              {"release", int64_t(s.release)},
                              {"releaseBeat", int64_t(s.releaseBeatIndex)},
                              {"multi", int64_t(s.multi ? 1 : 0)},
                              {BeatFxModeLaunch::savedKey, int64_t(s.multi ? 1 : 0)},
                              {"effect2", int64_t(s.slot2.effect)},
                              {"beat2", int64_t(s.slot2.beatIndex)},
                              {"effect3", int64_t(s.slot3.effect)},
                              {"beat3", int64_t(s.slot3.beatIndex)},
                              {"effectSingle", int64_t(s.singleEffect)},
                              {"effectMulti", int64_t(s.multiEffect)}};
}

// Only the saved values count: depth, on/off, tap tempo, parameters or snapshots never save.
std::array<int64_t, 12> savedValues(const FxState& s) {
    return {int64_t(s.effect), s.beatIndex, s.target, int64_t(s.release), s.releaseBeatIndex, s.multi ? 1 : 0,
            int64_t(s.slot2.effect), s.slot2.beatIndex, int64_t(s.slot3.effect), s.slot3.beatIndex,
            int64_t(s.singleEffect), int64_t(s.multiEffect)};
}

bool namesEffect(std::optional<int64_t> v) { return v && *v >= 0 && *v < kBeatEffectCount; }

}  // namespace

void AppModel::restoreEffects() {
    engine_->send(EngineCommand::globalInt(CommandKind::colorFXType, colorEffect_));
    engine_->send(EngineCommand::globalFloat(CommandKind::colorFXParam, colorParam_));
    const DefaultsDictionary fx = defaults_.dictionaryValue("effects").value_or(DefaultsDictionary{});
    if (auto preset = entry<int64_t>(fx, "smartPreset"); preset && *preset >= 0 && *preset <= 7) {
        engine_->send(EngineCommand::globalInt(CommandKind::smartCFXPreset, int(*preset)));
        lastSavedSmartPreset_ = int(*preset);
    }
    // The slide units: three effects each (a list of another length is not sent), and the
    // sampler switch of each unit that had it on.
    if (const auto slide = intLists(defaults_, "slideFx")) {
        for (size_t u = 0; u < slide->size() && u < 2; ++u) {
            const auto& e = (*slide)[u];
            if (e.size() != 3) continue;
            engine_->send(EngineCommand::slideFx(int(u) + 1, SlideFxControl::effects(clampInt(e[0], -1, 1000),
                                                                                    clampInt(e[1], -1, 1000),
                                                                                    clampInt(e[2], -1, 1000))));
        }
    }
    if (const auto sampler = boolList(defaults_, "slideFxSampler")) {
        for (size_t u = 0; u < sampler->size() && u < 2; ++u)
            if ((*sampler)[u]) engine_->send(EngineCommand::slideFx(int(u) + 1, SlideFxControl::sampler(true)));
    }
    // The beat effect units, each value only when stored with its type; an effect number outside
    // the catalogue is not sent.
    std::optional<DefaultsArray> units;
    if (const DefaultsArray* stored = dictionaryEntry<DefaultsArray>(fx, "units")) units = *stored;
    if (units) {
        for (size_t u = 0; u < units->size() && u < 2; ++u) {
            const DefaultsDictionary* d = std::get_if<DefaultsDictionary>(&(*units)[u].v);
            if (!d) continue;
            const int unit = int(u) + 1;
            auto send = [&](const FxControl& c) { engine_->send(EngineCommand::fx(unit, c)); };
            auto value = [&](const char* key) { return entry<int64_t>(*d, key); };
            const auto single = value("effectSingle"), multi = value("effectMulti");
            if (namesEffect(single) && namesEffect(multi)) {
                send(FxControl::select(int(*single)));
                send(FxControl::selectMulti(int(*multi)));
            } else if (const auto effect = value("effect"); namesEffect(effect)) {
                send(value("multi") == int64_t(1) ? FxControl::selectMulti(int(*effect)) : FxControl::select(int(*effect)));
            }
            if (auto v = value("beat")) send(FxControl::beat(clampInt(*v, -1000, 1000)));
            if (auto v = value("target")) send(FxControl::target(clampInt(*v, -1000, 1000)));
            if (auto v = value("release")) send(FxControl::release(clampInt(*v, -1000, 1000)));
            if (auto v = value("releaseBeat")) send(FxControl::releaseBeat(clampInt(*v, -1000, 1000)));
            for (int slot : {2, 3}) {
                const std::string n = std::to_string(slot);
                if (auto v = entry<int64_t>(*d, ("effect" + n).c_str()))
                    engine_->send(EngineCommand::fxSlot(unit, slot, FxControl::select(clampInt(*v, -1000, 1000))));
                if (auto v = entry<int64_t>(*d, ("beat" + n).c_str()))
                    engine_->send(EngineCommand::fxSlot(unit, slot, FxControl::beat(clampInt(*v, -1000, 1000))));
            }
        }
    }
    // The units' modes, in every case. The other software's FX unit file is not read here, so
    // only the saved modes decide, and units without one start in multi mode.
    const std::array<bool, 2> modes = BeatFxModeLaunch::multi(units, {});
    for (const auto& c : BeatFxModeLaunch::commands(modes)) engine_->send(c);
    launchFxModes_ = {modes[0], modes[1]};
    launchFxWaits_ = 0;
}

void AppModel::saveEffectsIfChanged(const std::array<FxState, 2>& states) {
    // The first saves wait (at most three times) until the engine shows the modes sent at start,
    // so the engine's state from before the restore never replaces the stored choices.
    if (!launchFxModes_.empty()) {
        ++launchFxWaits_;
        const bool shown = states[0].multi == launchFxModes_[0] && states[1].multi == launchFxModes_[1];
        if (!shown && launchFxWaits_ < 4) return;
        launchFxModes_.clear();
    }
    std::vector<std::vector<int64_t>> slide;
    for (int unit : {1, 2}) {
        const SlideFxState st = engine_->slideFxState(unit);
        slide.push_back({int64_t(st.effect0), int64_t(st.effect1), int64_t(st.effect2)});
    }
    if (slide != lastSavedSlide_) {
        lastSavedSlide_ = slide;
        DefaultsArray stored;
        for (const auto& e : slide) stored.emplace_back(DefaultsArray{e[0], e[1], e[2]});
        defaults_.set("slideFx", stored);
    }
    if (lastSavedFX_.size() == states.size()) {
        bool same = true;
        for (size_t i = 0; i < states.size(); ++i) same = same && savedValues(states[i]) == savedValues(lastSavedFX_[i]);
        if (same) return;
    }
    lastSavedFX_.assign(states.begin(), states.end());
    saveEffects();
}

void AppModel::attachEffectsState() {
    // The single colour effect the buttons choose, and the parameter a controller turned, come
    // back through the application's own settings.
    fxParity_->onSingleEffect = [this](ColorEffect e) {
        if (int(e) != colorEffect_) setColorEffect(int(e));
    };
    fxParity_->onColorParam = [this](float x) {
        if (x != colorParam_) setColorParam(x);
    };
    fxParity_->onNotice = [this](const QString& text) { setNotice(text); };
    if (!fxParity_->shiftHeld) fxParity_->shiftHeld = [this] { return shiftHeld_; };
    fxParity_->attach(engine_.get());
}

void AppModel::saveEffects() {
    // Before the first unit states arrive, the stored units are kept as they are.
    DefaultsArray units;
    if (!lastSavedFX_.empty()) {
        units.resize(lastSavedFX_.size());
        for (size_t i = 0; i < lastSavedFX_.size(); ++i) units[i].v = unitEntry(lastSavedFX_[i]);
    } else {
        const DefaultsDictionary old = defaults_.dictionaryValue("effects").value_or(DefaultsDictionary{});
        if (const DefaultsArray* stored = dictionaryEntry<DefaultsArray>(old, "units")) units = *stored;
    }
    const int preset = fxFeed_.smartCFX().preset;
    lastSavedSmartPreset_ = preset;
    defaults_.set("effects", DefaultsDictionary{{"cfx", int64_t(colorEffect_)},
                                                {"cfxParam", double(colorParam_)},
                                                {"units", units},
                                                {"smartPreset", int64_t(preset)}});
}

void AppModel::setColorEffect(int effect) {
    if (effect < 0 || effect > 8) return;
    colorEffect_ = effect;
    engine_->send(EngineCommand::globalInt(CommandKind::colorFXType, effect));
    saveEffects();
}
void AppModel::setColorParam(float value) {
    colorParam_ = value;
    engine_->send(EngineCommand::globalFloat(CommandKind::colorFXParam, value));
}
void AppModel::setSlideFxShown(bool on) {
    slideFxShown_ = on;
    defaults_.set("slideFxPanelShown", on);
}
void AppModel::slideFxSampler(int unit, bool on) {
    if (unit != 1 && unit != 2) return;
    engine_->send(EngineCommand::slideFx(unit, SlideFxControl::sampler(on)));
    std::vector<bool> flags = boolList(defaults_, "slideFxSampler").value_or(std::vector<bool>{});
    if (flags.size() < 2) flags.resize(2, false);
    flags[size_t(unit - 1)] = on;
    defaults_.set("slideFxSampler", boolArray(flags));
}
void AppModel::setFxPanelShown(bool on) {
    fxPanelShown_ = on;
    defaults_.set("fxPanelShown", on);
}

// ---- Display choices ----

void AppModel::setWaveformColor(WaveformColor c) {
    waveformColor_ = c;
    defaults_.set("waveformColor", c == WaveformColor::blue ? "blue" : c == WaveformColor::rgb ? "rgb" : "threeBand");
}
void AppModel::setBeatCountMode(DeckDisplayMath::BeatCountMode m) {
    beatCountMode_ = m;
    defaults_.set("beatCountDisplay", DeckDisplayMath::toString(m));
}
void AppModel::setJogDisplay(JogDisplay d) {
    jogDisplay_ = d;
    defaults_.set("jogDisplay", d == JogDisplay::hotCueCountdown ? "hotCueCountdown" : "cueSlip");
    applyLocks();
}
void AppModel::saveDeckZoom() {
    for (int d = 1; d <= kDeckCount; ++d) defaults_.set("waveformZoomDeck" + std::to_string(d), deckZoom_[size_t(d - 1)]);
}
void AppModel::setDeckZoom(const std::array<int, kDeckCount>& zoom) {
    for (size_t i = 0; i < zoom.size(); ++i) deckZoom_[i] = std::clamp(zoom[i], 0, 6);
    saveDeckZoom();
}
int AppModel::zoomStep(int deck) const { return validDeck(deck) ? deckZoom_[size_t(deck - 1)] : deckZoom_[0]; }
double AppModel::waveformSeconds(int deck) const {
    // The EXPORT screen shows every deck over one span of its own.
    if (modeState_->mode() == AppMode::exportMode) return double(exportWaveRatio_);
    return DeckDisplayMath::zoomSeconds[size_t(std::clamp(zoomStep(deck), 0, 6))];
}
void AppModel::resetZoom() {
    if (modeState_->mode() == AppMode::exportMode) {
        setExportWaveRatio(8);
        return;
    }
    setDeckZoom({4, 4, 4, 4});
}
void AppModel::setExportWaveRatio(int ratio) {
    exportWaveRatio_ = ratio;
    defaults_.set("exportWaveRatio", ratio);
}

}  // namespace sorvane

namespace sorvane {

// ---- Related-track list references ----

std::optional<std::string> AppModel::relatedKey(AppMode mode, bool sub) {
    switch (mode) {
    case AppMode::exportMode: return std::string(sub ? "related.reference.export.sub" : "related.reference.export");
    case AppMode::performance: return std::string(sub ? "related.reference.sub" : "related.reference");
    case AppMode::lighting: return sub ? std::optional<std::string>("related.reference.lighting.sub") : std::nullopt;
    case AppMode::edit: return sub ? std::optional<std::string>("related.reference.edit.sub") : std::nullopt;
    }
    return std::nullopt;
}

void AppModel::relatedChanged() {
    // The memo keys are emptied, so both lists are computed again.
    ++suggestionUpdates_;
    suggestionKey_.clear();
    subSuggestionKey_.clear();
    updateSuggestions();
    emit changed();
}

void AppModel::setRelatedSubShown(bool shown) {
    if (shown == relatedSubShown_) return;
    relatedSubShown_ = shown;
    relatedChanged();
}

void AppModel::setRelatedConditionID(std::optional<std::string> id) {
    relatedConditionID_ = std::move(id);
    if (relatedConditionID_) defaults_.set("related.condition", *relatedConditionID_);
    else defaults_.remove("related.condition");
    relatedChanged();
}

void AppModel::setRelatedTarget(std::optional<std::string> target) {
    relatedTarget_ = std::move(target);
    if (relatedTarget_) defaults_.set("related.target", *relatedTarget_);
    else defaults_.remove("related.target");
    relatedChanged();
}

void AppModel::setRelatedReference(const RelatedReference& r) {
    relatedReference_ = r;
    if (auto key = relatedKey(relatedMode_, false)) defaults_.set(*key, r.key());
    relatedChanged();
}

void AppModel::setRelatedSubReference(const RelatedReference& r) {
    relatedSubReference_ = r;
    if (auto key = relatedKey(relatedMode_, true)) defaults_.set(*key, r.key());
    relatedChanged();
}

RelatedReference AppModel::savedReference(AppMode mode, bool sub) const {
    if (auto key = relatedKey(mode, sub))
        if (auto text = defaults_.stringValue(*key))
            if (auto r = RelatedReference::fromKey(*text)) return *r;
    return mode == AppMode::lighting ? RelatedReference::ofDeck(1) : RelatedReference::master();
}

void AppModel::relatedLayoutChanged() {
    if (relatedMode_ != AppMode::exportMode) return;
    const ExportLayout layout = exportScreen_->layout();
    if (layout == ExportLayout::twoPlayer || layout == ExportLayout::dualPlayer) return;
    if (relatedReference_ == RelatedReference::ofDeck(2)) setRelatedReference(RelatedReference::ofDeck(1));
    if (relatedSubReference_ == RelatedReference::ofDeck(2)) setRelatedSubReference(RelatedReference::ofDeck(1));
}

void AppModel::restoreRelatedReference(AppMode mode) {
    relatedMode_ = mode;
    const RelatedReference main = savedReference(mode, false), sub = savedReference(mode, true);
    if (!(main == relatedReference_)) setRelatedReference(main);
    if (!(sub == relatedSubReference_)) setRelatedSubReference(sub);
}

}  // namespace sorvane
