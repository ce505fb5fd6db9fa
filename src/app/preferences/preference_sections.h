#pragma once
// The sections of the settings window's pages, each built into a form over the model that owns
// its settings, and the pages that hold them. The same builders serve the category pages and the
// search results, so a section found by a search is the live section itself.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace sorvane {

class AppModel;
class PrefForm;

namespace PreferenceSections {
using Builder = std::function<void(PrefForm&, AppModel&)>;
// The section of a search entry's id ("view.layout" ...); null for an id that names a whole page.
const Builder* forEntry(const std::string& id);

// A section another part of the application supplies (its own widget, which keeps itself up to
// date), plugged in by name in place of the group that says it is not here yet. Names:
// "MergeFxPreferencesSection", "CfxOnSamplerPreferenceSection", "ReleaseFxBeatPreferenceSection",
// "SamplerColorPreferenceSection", "SamplerSlotPreferenceSection", "MixPointLinkPreferencesSection",
// "Vovi7ControllerSections", "MissingControllerPreferences", "AnalysisCueSections",
// "ExtensionsCollectionAutoExportSection".
using Factory = std::function<QWidget*(AppModel&, QWidget* parent)>;
void setFactory(const std::string& name, Factory factory);

// Texts the rows show, computed apart so they can be checked.
// The first channel of each bus choice: every channel with mono split, else every whole pair.
std::vector<int> busChoices(int channels, bool monoSplit);
// "256 frames (5.333 ms)": the latency at the current rate, a rate of 1 or less taken as 1.
QString bufferItem(int frames, double rate);
// The unit's cut lag as shown: (value + 3) / 10 seconds, the value kept in 0...52.
QString cutLagText(int value);
}  // namespace PreferenceSections

namespace PreferencePages {
// The page of a category key; a key that names no category gives a page saying it is not here
// yet. The page's forms are appended to `forms`, for the window to refresh.
QWidget* page(const std::string& key, AppModel& model, std::vector<QPointer<PrefForm>>& forms, QWidget* parent);
}  // namespace PreferencePages

}  // namespace sorvane
