#pragma once
// The preference store's display switches that the deck views follow, kept in the "prefs16"
// user-defaults dictionary beside the analysis options (other keys of the dictionary are kept).
#include <QObject>

#include <array>
#include <functional>
#include <optional>

namespace sorvane {

class Defaults;

class Preferences16 : public QObject {
    Q_OBJECT
public:
    explicit Preferences16(Defaults& defaults, QObject* parent = nullptr);
    // The overview strip's bars stand on the bottom edge instead of spreading from the middle.
    bool overviewHalf() const { return overviewHalf_; }
    void setOverviewHalf(bool on);  // stored under "overviewHalf"

    // Automatic cue per deck (1 to 4) and its level (one of `CratelineAutoCue::values`), stored as
    // "autoCueDecks" and "autoCueValue"; an older "autoCueLevel" (0 to 7) is read, never written.
    const std::array<bool, 4>& autoCueDecks() const { return autoCueDecks_; }
    void setAutoCueDecks(const std::array<bool, 4>& on);
    int autoCueLevel() const { return autoCueLevel_; }
    void setAutoCueLevel(int level);  // values outside the table are ignored
    // The level a load of the deck cues at: none while automatic cue is off there.
    std::optional<int> autoCue(int deck) const;

    // The default metronome level minus one (0 to 2), stored as "metronomeLevel"; every change
    // (limited to 0…2) runs `onMetronomeLevel` with the level (1 to 3).
    int metronomeLevel() const { return metronomeLevel_; }
    void setMetronomeLevel(int level);
    std::function<void(int)> onMetronomeLevel;
    // Phrase names always shown on the overview's phrase band, stored as "showPhraseNameAlways".
    bool phraseNamesAlways() const { return phraseNamesAlways_; }
    void setPhraseNamesAlways(bool on);

    // The switches the deck header reads as stored now.
    struct Values {
        bool hideDeckInfo = false;     // the deck header hides the track's artwork and artist
        bool displaySyncRate = false;  // synced decks that are not master show their sync-rate button
    };
    // Keys absent or of another type keep the defaults above.
    static Values load(const Defaults& defaults);

signals:
    void changed();

private:
    Defaults& defaults_;
    bool overviewHalf_ = false;
    std::array<bool, 4> autoCueDecks_{};
    int autoCueLevel_ = 5;
    int metronomeLevel_ = 1;
    bool phraseNamesAlways_ = false;
};

}  // namespace sorvane
