#pragma once
// The settings the settings window keeps itself: metronome sound and level, the browser
// preview's volume, the four analysis options, tooltips, four deck-display switches and the
// automatic cue per deck. All fourteen are written together as one "prefs16" dictionary at every
// change (never while loading), and each change is pushed at once to the engine, the process-wide
// analysis options or the application model. It also carries the mixer-mode rows' two routing
// operations. Main thread.
#include <QObject>

#include <array>
#include <filesystem>
#include <optional>

#include "analysis/analysis_options.h"

namespace sorvane {

class AppModel;
class Defaults;
struct OutputRouting;

class Preferences16 : public QObject {
    Q_OBJECT
public:
    // Reads the stored dictionary (writing nothing); pushes start with `attach`.
    explicit Preferences16(Defaults& defaults, QObject* parent = nullptr);

    // Binds the store to the model: the first pushes, then the routing and the mode are followed.
    void attach(AppModel& app);

    // ---- The fourteen settings ----
    int metronomeLevel() const { return metronomeLevel_; }  // 0...2, shown 1...3
    void setMetronomeLevel(int level);                      // clamped
    int metronomeSound() const { return metronomeSound_; }  // 0...2, shown 1...3
    void setMetronomeSound(int sound);                      // clamped
    double previewVolume() const { return previewVolume_; }  // 0...1
    void setPreviewVolume(double volume);                   // not finite: ignored; else clamped
    bool highPrecision() const { return options_.highPrecision; }
    void setHighPrecision(bool on);
    AnalysisBPMRange bpmRange() const { return options_.bpmRange; }
    void setBpmRange(AnalysisBPMRange range);
    bool writeKeyToTag() const { return options_.writeKeyToTag; }
    void setWriteKeyToTag(bool on);
    AnalysisProcessMode analysisProcess() const { return options_.process; }
    void setAnalysisProcess(AnalysisProcessMode mode);
    bool tooltips() const { return tooltips_; }
    void setTooltips(bool on);
    // The overview strip's bars stand on the bottom edge instead of spreading from the middle.
    bool overviewHalf() const { return overviewHalf_; }
    void setOverviewHalf(bool on);
    bool hideDeckInfo() const { return hideDeckInfo_; }
    void setHideDeckInfo(bool on);
    bool displaySyncRate() const { return displaySyncRate_; }
    void setDisplaySyncRate(bool on);
    bool phraseNamesAlways() const { return phraseNamesAlways_; }
    void setPhraseNamesAlways(bool on);
    // Automatic cue per deck (1 to 4) and its level (one of `CratelineAutoCue::values`).
    const std::array<bool, 4>& autoCueDecks() const { return autoCueDecks_; }
    void setAutoCueDecks(const std::array<bool, 4>& on);
    int autoCueLevel() const { return autoCueLevel_; }
    void setAutoCueLevel(int level);  // values outside the table are ignored
    // The level a load of the deck cues at: none while automatic cue is off there.
    std::optional<int> autoCue(int deck) const;

    // Saves all fourteen settings and makes the analysis options current; nothing while loading.
    void changed();

    // ---- What the rows and the browser reach through the store ----
    // The metronome can sound in the headphones: a model, the internal mixer, a headphone channel.
    bool headphonesAvailable() const;
    // The external mixer on or off; switching it on with no deck output fills the device's defaults.
    void setExternalMixer(bool on);
    // A deck's (1 to 4) output pair in external-mixer mode (-1: none).
    void setDeckOutput(int deck, int pair);
    // Pre-listens a file from a position, through the browser's preview: a newer start overtakes
    // an older decode, and a file that cannot be read is reported.
    void startPreview(const std::filesystem::path& url, double seconds);

    // The tooltip delay key: absent with tooltips on, a day in milliseconds with them off.
    static constexpr const char* tooltipDelayKey = "NSInitialToolTipDelay";
    static constexpr int64_t tooltipsOffDelay = 86400000;

    // The deck-display switches as stored now, for views that read them without the model.
    struct Values {
        bool hideDeckInfo = false;    // the deck header hides the track's artwork and artist
        bool displaySyncRate = true;  // synced decks that are not master show their sync-rate button
    };
    static Values load(const Defaults& defaults);

signals:
    // Any setting or the routing the rows show changed.
    void settingsChanged();

private:
    void loadStored();
    void sendMetronome();
    void sendPreviewVolume();
    void sendPreviewOutput();
    void applyTooltips();
    void displayChanged();
    void routingMaybeChanged();

    Defaults& defaults_;
    AppModel* app_ = nullptr;
    bool loading_ = false;
    int metronomeLevel_ = 1;
    int metronomeSound_ = 0;
    double previewVolume_ = 0.5;
    AnalysisOptions options_;
    bool tooltips_ = true;
    bool overviewHalf_ = false;
    bool hideDeckInfo_ = false;
    bool displaySyncRate_ = true;
    bool phraseNamesAlways_ = false;
    std::array<bool, 4> autoCueDecks_{};
    int autoCueLevel_ = 5;
    // What the metronome and preview pushes last depended on, so a routing change is seen.
    bool lastExternal_ = false;
    int lastHeadphones_ = -1;
};

}  // namespace sorvane
