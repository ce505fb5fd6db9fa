#pragma once
// The hub of the newer application commands: the time display mode of each deck and whether the
// DJ-system settings are applied on devices at an export, each kept in the user defaults.
#include <QObject>

#include <array>
#include <optional>
#include <string>

namespace sorvane {

class Defaults;

class App17Model : public QObject {
    Q_OBJECT
public:
    explicit App17Model(Defaults& defaults);

    // Per deck: 0 shows the elapsed time large, 1 the remaining time.
    const std::array<int, 4>& timeMode() const { return timeMode_; }
    void setTimeMode(const std::array<int, 4>& modes);
    bool applyOnDevices() const { return applyOnDevices_; }
    void setApplyOnDevices(bool on);
    // True for a deck outside 1...4.
    bool elapsedLarge(int deck) const;
    // One command from a deck view, the keyboard or a controller; false when it is not one of ours.
    bool perform(const std::string& function, std::optional<int> deck, bool down, float value);

signals:
    void timeModeChanged();
    void applyOnDevicesChanged();

private:
    Defaults& defaults_;
    std::array<int, 4> timeMode_{0, 0, 0, 0};
    bool applyOnDevices_ = true;
};

}  // namespace sorvane
