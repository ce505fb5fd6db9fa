#include "model/app/preferences16.h"

#include <algorithm>

#include "analysis/analysis_options.h"
#include "audio/deck/auto_cue.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {
constexpr const char* kOverviewHalf = "overviewHalf";
constexpr const char* kAutoCueDecks = "autoCueDecks";
constexpr const char* kAutoCueValue = "autoCueValue";
constexpr const char* kAutoCueOlderLevel = "autoCueLevel";
constexpr const char* kMetronomeLevel = "metronomeLevel";
constexpr const char* kPhraseNamesAlways = "showPhraseNameAlways";

bool autoCueValueKnown(int64_t value) {
    return std::find(std::begin(CratelineAutoCue::values), std::end(CratelineAutoCue::values), value) !=
           std::end(CratelineAutoCue::values);
}

// One entry of the dictionary rewritten; the others are kept as they are.
void storePrefs16Entry(Defaults& defaults, const char* key, DefaultsValue value) {
    DefaultsDictionary dict = defaults.dictionaryValue(AnalysisOptions::preferencesKey).value_or(DefaultsDictionary{});
    dict[key] = std::move(value);
    defaults.set(AnalysisOptions::preferencesKey, DefaultsValue(std::move(dict)));
}
}  // namespace

Preferences16::Preferences16(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    const auto dict = defaults_.dictionaryValue(AnalysisOptions::preferencesKey);
    if (!dict) return;
    if (const bool* on = dictionaryEntry<bool>(*dict, kOverviewHalf)) overviewHalf_ = *on;
    if (const auto* list = dictionaryEntry<DefaultsArray>(*dict, kAutoCueDecks); list && list->size() == 4) {
        std::array<bool, 4> decks{};
        bool flags = true;
        for (size_t i = 0; i < 4; ++i) {
            const bool* b = std::get_if<bool>(&(*list)[i].v);
            flags = flags && b != nullptr;
            if (b) decks[i] = *b;
        }
        if (flags) autoCueDecks_ = decks;
    }
    if (const int64_t* v = dictionaryEntry<int64_t>(*dict, kAutoCueValue); v && autoCueValueKnown(*v))
        autoCueLevel_ = int(*v);
    else if (const int64_t* older = dictionaryEntry<int64_t>(*dict, kAutoCueOlderLevel))
        autoCueLevel_ = *older >= 0 && *older <= 7 ? int(*older + 1) : CratelineAutoCue::defaultValue;
    if (const int64_t* v = dictionaryEntry<int64_t>(*dict, kMetronomeLevel)) metronomeLevel_ = int(std::clamp<int64_t>(*v, 0, 2));
    if (const bool* on = dictionaryEntry<bool>(*dict, kPhraseNamesAlways)) phraseNamesAlways_ = *on;
}

void Preferences16::setMetronomeLevel(int level) {
    level = std::clamp(level, 0, 2);
    storePrefs16Entry(defaults_, kMetronomeLevel, DefaultsValue(int64_t(level)));
    const bool changedNow = level != metronomeLevel_;
    metronomeLevel_ = level;
    if (changedNow) emit changed();
    if (onMetronomeLevel) onMetronomeLevel(level + 1);
}

void Preferences16::setPhraseNamesAlways(bool on) {
    if (on == phraseNamesAlways_) return;
    phraseNamesAlways_ = on;
    storePrefs16Entry(defaults_, kPhraseNamesAlways, DefaultsValue(on));
    emit changed();
}

void Preferences16::setOverviewHalf(bool on) {
    if (on == overviewHalf_) return;
    overviewHalf_ = on;
    storePrefs16Entry(defaults_, kOverviewHalf, DefaultsValue(on));
    emit changed();
}

void Preferences16::setAutoCueDecks(const std::array<bool, 4>& on) {
    if (on == autoCueDecks_) return;
    autoCueDecks_ = on;
    DefaultsArray list;
    for (bool b : on) list.emplace_back(b);
    storePrefs16Entry(defaults_, kAutoCueDecks, DefaultsValue(std::move(list)));
    emit changed();
}

void Preferences16::setAutoCueLevel(int level) {
    if (level == autoCueLevel_ || !autoCueValueKnown(level)) return;
    autoCueLevel_ = level;
    storePrefs16Entry(defaults_, kAutoCueValue, DefaultsValue(level));
    emit changed();
}

std::optional<int> Preferences16::autoCue(int deck) const {
    if (deck < 1 || deck > int(autoCueDecks_.size()) || !autoCueDecks_[size_t(deck - 1)]) return std::nullopt;
    return autoCueLevel_;
}

Preferences16::Values Preferences16::load(const Defaults& defaults) {
    Values p;
    const auto stored = defaults.object(AnalysisOptions::preferencesKey);
    if (!stored) return p;
    const auto* dict = std::get_if<DefaultsDictionary>(&stored->v);
    if (!dict) return p;
    if (const bool* b = dictionaryEntry<bool>(*dict, "hideDeckInfo")) p.hideDeckInfo = *b;
    if (const bool* b = dictionaryEntry<bool>(*dict, "displaySyncRate")) p.displaySyncRate = *b;
    return p;
}

}  // namespace sorvane
