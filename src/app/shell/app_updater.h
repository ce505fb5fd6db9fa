#pragma once
// The hook to a software updater. The updater itself (feed, download, signature check, install,
// dialogs) is a driver behind an interface; this build has none, so the check-for-updates item
// stays disabled and says so. With a driver: the item follows whether a check may start, a
// relaunch after an install waits while a deck plays (tried again every 2 seconds), and scheduled
// update notices are not shown while a deck plays.
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace sorvane {

class AppModel;

class UpdateDriver {
public:
    virtual ~UpdateDriver() = default;
    // Reports the driver's can-check state now and at every change, on any thread.
    virtual void observeCanCheck(std::function<void(bool)> report) = 0;
    // Checks with the driver's own dialogs.
    virtual void checkForUpdates() = 0;
};

class AppUpdater : public QObject {
    Q_OBJECT
public:
    // Without a driver the updater stays idle for the whole run.
    explicit AppUpdater(std::unique_ptr<UpdateDriver> driver = nullptr, QObject* parent = nullptr);

    bool hasDriver() const { return driver_ != nullptr; }
    bool canCheck() const { return canCheck_; }
    void checkForUpdates();
    void setModel(AppModel* model);

    // Driver questions. True: the relaunch waits and `relaunch` runs at the first 2-second tick
    // with no deck playing (a later request replaces an earlier one).
    bool postponeRelaunch(std::function<void()> relaunch);
    bool showScheduledUpdateNow() const { return !deckPlays(); }
    bool supportsGentleReminders() const { return true; }
    // One tick of the relaunch timer (the timer calls it; tests call it too).
    void relaunchTick();
    bool relaunchWaiting() const { return static_cast<bool>(waitingRelaunch_); }

signals:
    void canCheckChanged();

private:
    bool deckPlays() const;

    std::unique_ptr<UpdateDriver> driver_;
    QPointer<AppModel> model_;
    bool canCheck_ = false;
    std::function<void()> waitingRelaunch_;
    QTimer relaunchTimer_;
};

}  // namespace sorvane
