#include "model/app/preferences16.h"

#include <algorithm>
#include <cmath>

#include "audio/deck/auto_cue.h"
#include "audio/engine/engine_command.h"
#include "audio/engine/preview_voice.h"
#include "audio/output/device_output.h"
#include "control/desks/preview_desk.h"
#include "model/app/app_model.h"
#include "model/browser/browser_preview.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {
constexpr const char* kMetronomeLevel = "metronomeLevel";
constexpr const char* kMetronomeSound = "metronomeSound";
constexpr const char* kPreviewVolume = "previewVolume";
constexpr const char* kHighPrecision = "highPrecision";
constexpr const char* kBpmRange = "bpmRange";
constexpr const char* kWriteKey = "writeKey";
constexpr const char* kProcess = "process";
constexpr const char* kTooltips = "tooltips";
constexpr const char* kOverviewHalf = "overviewHalf";
// The outside software's names for the three deck options.
constexpr const char* kHideDeckInfo = "HideDeckInfo";
constexpr const char* kShowBpmSyncRate = "showBpmSyncRate";
constexpr const char* kShowPhraseNameAlways = "showPhraseNameAlways";
constexpr const char* kAutoCueDecks = "autoCueDecks";
constexpr const char* kAutoCueValue = "autoCueValue";
constexpr const char* kAutoCueOlderLevel = "autoCueLevel";  // read, never written

bool autoCueValueKnown(int64_t value) {
    return std::find(std::begin(CratelineAutoCue::values), std::end(CratelineAutoCue::values), value) !=
           std::end(CratelineAutoCue::values);
}

int clampedLevel(int64_t v) { return int(std::clamp<int64_t>(v, 0, 2)); }

EngineCommand previewCommand(PreviewControlKind kind, double value, bool flag) {
    EngineCommand c = EngineCommand::nested(CommandKind::audioPrefs, 0, uint8_t(AudioPrefsKind::preview));
    c.p.nested.i0 = int32_t(kind);
    c.p.nested.d0 = value;
    c.p.nested.f0 = float(value);
    c.p.nested.flag = flag;
    return c;
}
}  // namespace

Preferences16::Preferences16(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    loadStored();
}

void Preferences16::loadStored() {
    loading_ = true;
    if (const auto dict = defaults_.dictionaryValue(AnalysisOptions::preferencesKey)) {
        const auto& d = *dict;
        if (const int64_t* v = dictionaryEntry<int64_t>(d, kMetronomeLevel)) metronomeLevel_ = clampedLevel(*v);
        if (const int64_t* v = dictionaryEntry<int64_t>(d, kMetronomeSound)) metronomeSound_ = clampedLevel(*v);
        if (const double* v = dictionaryEntry<double>(d, kPreviewVolume); v && std::isfinite(*v))
            previewVolume_ = std::clamp(*v, 0.0, 1.0);
        if (const bool* b = dictionaryEntry<bool>(d, kHighPrecision)) options_.highPrecision = *b;
        if (const bool* b = dictionaryEntry<bool>(d, kWriteKey)) options_.writeKeyToTag = *b;
        if (const int64_t* v = dictionaryEntry<int64_t>(d, kBpmRange))
            if (auto r = AnalysisBPMRange::fromRawValue(*v)) options_.bpmRange = *r;
        if (const int64_t* v = dictionaryEntry<int64_t>(d, kProcess))
            if (auto m = AnalysisProcessMode::fromRawValue(*v)) options_.process = *m;
        if (const bool* b = dictionaryEntry<bool>(d, kTooltips)) tooltips_ = *b;
        if (const bool* b = dictionaryEntry<bool>(d, kOverviewHalf)) overviewHalf_ = *b;
        if (const bool* b = dictionaryEntry<bool>(d, kHideDeckInfo)) hideDeckInfo_ = *b;
        if (const bool* b = dictionaryEntry<bool>(d, kShowBpmSyncRate)) displaySyncRate_ = *b;
        if (const bool* b = dictionaryEntry<bool>(d, kShowPhraseNameAlways)) phraseNamesAlways_ = *b;
        if (const auto* list = dictionaryEntry<DefaultsArray>(d, kAutoCueDecks); list && list->size() == 4) {
            std::array<bool, 4> decks{};
            bool flags = true;
            for (size_t i = 0; i < 4; ++i) {
                const bool* b = std::get_if<bool>(&(*list)[i].v);
                flags = flags && b != nullptr;
                if (b) decks[i] = *b;
            }
            if (flags) autoCueDecks_ = decks;
        }
        if (const int64_t* v = dictionaryEntry<int64_t>(d, kAutoCueValue); v && autoCueValueKnown(*v))
            autoCueLevel_ = int(*v);
        else if (const int64_t* older = dictionaryEntry<int64_t>(d, kAutoCueOlderLevel))
            autoCueLevel_ = *older >= 0 && *older <= 7 ? int(*older + 1) : CratelineAutoCue::defaultValue;
    }
    loading_ = false;
    AnalysisOptions::setCurrent(options_);
}

void Preferences16::attach(AppModel& app) {
    app_ = &app;
    lastExternal_ = app.outputRouting().external;
    lastHeadphones_ = app.outputRouting().headphones;
    sendMetronome();
    sendPreviewVolume();
    applyTooltips();
    // The headphones flag and the preview's way out follow the routing and the mode.
    connect(&app, &AppModel::changed, this, [this] { routingMaybeChanged(); });
    connect(&app.modeState(), &AppModeState::modeChanged, this, [this] { sendPreviewOutput(); });
    sendPreviewOutput();
}

void Preferences16::routingMaybeChanged() {
    if (!app_) return;
    const OutputRouting& r = app_->outputRouting();
    if (r.external == lastExternal_ && r.headphones == lastHeadphones_) return;
    lastExternal_ = r.external;
    lastHeadphones_ = r.headphones;
    sendMetronome();
    sendPreviewOutput();
    emit settingsChanged();
}

// ---- Saving ----

void Preferences16::changed() {
    if (loading_) return;
    AnalysisOptions::setCurrent(options_);
    DefaultsArray decks;
    for (bool b : autoCueDecks_) decks.emplace_back(b);
    DefaultsDictionary d;
    d[kMetronomeLevel] = DefaultsValue(int64_t(metronomeLevel_));
    d[kMetronomeSound] = DefaultsValue(int64_t(metronomeSound_));
    d[kPreviewVolume] = DefaultsValue(previewVolume_);
    d[kHighPrecision] = DefaultsValue(options_.highPrecision);
    d[kBpmRange] = DefaultsValue(int64_t(options_.bpmRange.rawValue()));
    d[kWriteKey] = DefaultsValue(options_.writeKeyToTag);
    d[kProcess] = DefaultsValue(int64_t(options_.process.rawValue()));
    d[kTooltips] = DefaultsValue(tooltips_);
    d[kOverviewHalf] = DefaultsValue(overviewHalf_);
    d[kHideDeckInfo] = DefaultsValue(hideDeckInfo_);
    d[kShowBpmSyncRate] = DefaultsValue(displaySyncRate_);
    d[kShowPhraseNameAlways] = DefaultsValue(phraseNamesAlways_);
    d[kAutoCueDecks] = DefaultsValue(std::move(decks));
    d[kAutoCueValue] = DefaultsValue(int64_t(autoCueLevel_));
    defaults_.set(AnalysisOptions::preferencesKey, DefaultsValue(std::move(d)));
}

// ---- Setters ----

void Preferences16::setMetronomeLevel(int level) {
    level = std::clamp(level, 0, 2);
    if (level == metronomeLevel_) return;
    metronomeLevel_ = level;
    changed();
    sendMetronome();
    if (app_ && !loading_) app_->metronomeLevelChanged(metronomeLevel_ + 1);
    emit settingsChanged();
}

void Preferences16::setMetronomeSound(int sound) {
    sound = std::clamp(sound, 0, 2);
    if (sound == metronomeSound_) return;
    metronomeSound_ = sound;
    changed();
    sendMetronome();
    emit settingsChanged();
}

void Preferences16::setPreviewVolume(double volume) {
    if (!std::isfinite(volume)) return;
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == previewVolume_) return;
    previewVolume_ = volume;
    changed();
    sendPreviewVolume();
    emit settingsChanged();
}

void Preferences16::setHighPrecision(bool on) {
    if (on == options_.highPrecision) return;
    options_.highPrecision = on;
    changed();
    emit settingsChanged();
}

void Preferences16::setBpmRange(AnalysisBPMRange range) {
    if (range == options_.bpmRange) return;
    options_.bpmRange = range;
    changed();
    emit settingsChanged();
}

void Preferences16::setWriteKeyToTag(bool on) {
    if (on == options_.writeKeyToTag) return;
    options_.writeKeyToTag = on;
    changed();
    emit settingsChanged();
}

void Preferences16::setAnalysisProcess(AnalysisProcessMode mode) {
    if (mode == options_.process) return;
    options_.process = mode;
    changed();
    emit settingsChanged();
}

void Preferences16::setTooltips(bool on) {
    if (on == tooltips_) return;
    tooltips_ = on;
    changed();
    applyTooltips();
    emit settingsChanged();
}

void Preferences16::setOverviewHalf(bool on) {
    if (on == overviewHalf_) return;
    overviewHalf_ = on;
    displayChanged();
}

void Preferences16::setHideDeckInfo(bool on) {
    if (on == hideDeckInfo_) return;
    hideDeckInfo_ = on;
    displayChanged();
}

void Preferences16::setDisplaySyncRate(bool on) {
    if (on == displaySyncRate_) return;
    displaySyncRate_ = on;
    displayChanged();
}

void Preferences16::setPhraseNamesAlways(bool on) {
    if (on == phraseNamesAlways_) return;
    phraseNamesAlways_ = on;
    displayChanged();
}

void Preferences16::displayChanged() {
    changed();
    // The deck views follow the model.
    if (app_) emit app_->changed();
    emit settingsChanged();
}

void Preferences16::setAutoCueDecks(const std::array<bool, 4>& on) {
    if (on == autoCueDecks_) return;
    autoCueDecks_ = on;
    changed();
    emit settingsChanged();
}

void Preferences16::setAutoCueLevel(int level) {
    if (level == autoCueLevel_ || !autoCueValueKnown(level)) return;
    autoCueLevel_ = level;
    changed();
    emit settingsChanged();
}

std::optional<int> Preferences16::autoCue(int deck) const {
    if (deck < 1 || deck > int(autoCueDecks_.size()) || !autoCueDecks_[size_t(deck - 1)]) return std::nullopt;
    return autoCueLevel_;
}

// ---- Pushes ----

bool Preferences16::headphonesAvailable() const {
    if (!app_) return false;
    const OutputRouting& r = app_->outputRouting();
    return !r.external && r.headphones >= 0;
}

void Preferences16::sendMetronome() {
    if (!app_ || loading_) return;
    app_->engine().send(EngineCommand::metronome(1.0f, metronomeSound_, headphonesAvailable()));
}

void Preferences16::sendPreviewVolume() {
    if (!app_) return;
    app_->engine().send(previewCommand(PreviewControlKind::volume, previewVolume_, false));
}

void Preferences16::sendPreviewOutput() {
    if (!app_) return;
    const bool toHeadphones =
        app_->modeState().mode() == AppMode::performance && !app_->outputRouting().external;
    app_->engine().send(previewCommand(PreviewControlKind::toHeadphones, 0, toHeadphones));
}

void Preferences16::applyTooltips() {
    if (tooltips_) defaults_.remove(tooltipDelayKey);
    else defaults_.set(tooltipDelayKey, DefaultsValue(tooltipsOffDelay));
}

// ---- Routing ----

void Preferences16::setExternalMixer(bool on) {
    if (!app_ || on == app_->outputRouting().external) return;
    OutputRouting r = app_->outputRouting();
    r.external = on;
    if (on) {
        if (std::none_of(r.decks.begin(), r.decks.end(), [](int c) { return c >= 0; })) {
            const auto& device = app_->currentOutput();
            const auto ext = OutputRouting::externalDefaults(device ? device->name : std::string(),
                                                             device ? device->outputChannels : 2);
            r.decks = ext.decks;
            r.sampler = ext.sampler;
            r.preview = ext.preview;
        }
        app_->stopAutomixForExternalMixer();
    }
    app_->setRouting(r);
    emit settingsChanged();
}

void Preferences16::setDeckOutput(int deck, int pair) {
    if (!app_ || deck < 1 || deck > 4) return;
    OutputRouting r = app_->outputRouting();
    if (deck > int(r.decks.size())) return;
    r.decks[size_t(deck - 1)] = pair;
    app_->setRouting(r);
    emit settingsChanged();
}

void Preferences16::startPreview(const std::filesystem::path& url, double seconds) {
    if (!app_) return;
    PreviewDesk::Action a;
    a.kind = PreviewDesk::Action::Kind::start;
    a.url = url;
    a.seconds = std::isfinite(seconds) ? std::max(0.0, seconds) : 0;
    app_->browserPreview().perform(a);
}

Preferences16::Values Preferences16::load(const Defaults& defaults) {
    Values p;
    const auto dict = defaults.dictionaryValue(AnalysisOptions::preferencesKey);
    if (!dict) return p;
    if (const bool* b = dictionaryEntry<bool>(*dict, kHideDeckInfo)) p.hideDeckInfo = *b;
    if (const bool* b = dictionaryEntry<bool>(*dict, kShowBpmSyncRate)) p.displaySyncRate = *b;
    return p;
}

}  // namespace sorvane
