#pragma once
// The preference store's display switches that the deck views follow, kept in the "prefs16"
// user-defaults dictionary beside the analysis options (other keys of the dictionary are kept).
#include <QObject>

namespace sorvane {

class Defaults;

class Preferences16 : public QObject {
    Q_OBJECT
public:
    explicit Preferences16(Defaults& defaults, QObject* parent = nullptr);
    // The overview strip's bars stand on the bottom edge instead of spreading from the middle.
    bool overviewHalf() const { return overviewHalf_; }
    void setOverviewHalf(bool on);  // stored under "overviewHalf"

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
};

}  // namespace sorvane
