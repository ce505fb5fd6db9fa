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

signals:
    void changed();

private:
    Defaults& defaults_;
    bool overviewHalf_ = false;
};

}  // namespace sorvane
