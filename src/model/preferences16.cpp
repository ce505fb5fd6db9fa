#include "model/preferences16.h"

#include "analysis/analysis_options.h"
#include "platform/defaults.h"

namespace sorvane {

Preferences16 Preferences16::load(const Defaults& defaults) {
    Preferences16 p;
    const auto stored = defaults.object(AnalysisOptions::preferencesKey);
    if (!stored) return p;
    const auto* dict = std::get_if<DefaultsDictionary>(&stored->v);
    if (!dict) return p;
    if (const bool* b = dictionaryEntry<bool>(*dict, "hideDeckInfo")) p.hideDeckInfo = *b;
    if (const bool* b = dictionaryEntry<bool>(*dict, "displaySyncRate")) p.displaySyncRate = *b;
    return p;
}

}  // namespace sorvane
