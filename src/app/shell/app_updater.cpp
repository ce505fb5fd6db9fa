#include "app/shell/app_updater.h"

#include <QCoreApplication>

#include "model/app/app_model.h"

namespace sorvane {

AppUpdater::AppUpdater(std::unique_ptr<UpdateDriver> driver, QObject* parent)
    : QObject(parent), driver_(std::move(driver)) {
    relaunchTimer_.setInterval(2000);
    connect(&relaunchTimer_, &QTimer::timeout, this, &AppUpdater::relaunchTick);
    if (!driver_) return;
    QPointer<AppUpdater> self(this);
    driver_->observeCanCheck([self](bool can) {
        // The driver may report on any thread; the value changes on the main thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, can] {
                if (!self || self->canCheck_ == can) return;
                self->canCheck_ = can;
                emit self->canCheckChanged();
            },
            Qt::QueuedConnection);
    });
}

void AppUpdater::setModel(AppModel* model) { model_ = model; }

void AppUpdater::checkForUpdates() {
    if (driver_) driver_->checkForUpdates();
}

bool AppUpdater::deckPlays() const {
    if (!model_) return false;
    for (const auto& d : model_->feed().decks())
        if (d.snapshot && d.snapshot->playing) return true;
    return false;
}

bool AppUpdater::postponeRelaunch(std::function<void()> relaunch) {
    if (!deckPlays()) return false;
    waitingRelaunch_ = std::move(relaunch);
    relaunchTimer_.start();
    return true;
}

void AppUpdater::relaunchTick() {
    if (deckPlays() || !waitingRelaunch_) return;
    relaunchTimer_.stop();
    auto relaunch = std::move(waitingRelaunch_);
    waitingRelaunch_ = nullptr;
    relaunch();
}

}  // namespace sorvane
