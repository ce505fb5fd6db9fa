#include "model/app/preferences16.h"

#include "analysis/analysis_options.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {
constexpr const char* kOverviewHalf = "overviewHalf";
}

Preferences16::Preferences16(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    if (const auto dict = defaults_.dictionaryValue(AnalysisOptions::preferencesKey))
        if (const bool* on = dictionaryEntry<bool>(*dict, kOverviewHalf)) overviewHalf_ = *on;
}

void Preferences16::setOverviewHalf(bool on) {
    if (on == overviewHalf_) return;
    overviewHalf_ = on;
    DefaultsDictionary dict = defaults_.dictionaryValue(AnalysisOptions::preferencesKey).value_or(DefaultsDictionary{});
    dict[kOverviewHalf] = DefaultsValue(on);
    defaults_.set(AnalysisOptions::preferencesKey, DefaultsValue(std::move(dict)));
    emit changed();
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
