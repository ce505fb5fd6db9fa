#include "app/shell/single_instance.h"

#include <QSocketNotifier>
#include <QWidget>

#include "model/app/ui_text.h"
#include "platform/instance_lock.h"
#include "platform/log.h"

namespace sorvane {

SingleInstance::Claim SingleInstance::claim(const std::filesystem::path& folder) {
    Claim c;
    auto lock = InstanceLock::take(folder);
    switch (lock->outcome()) {
    case InstanceLock::Outcome::held: {
        const bool asked = InstanceLock::askToRaise(folder);
        c.refusal = ui(asked ? "app.alreadyRunning.raised" : "app.alreadyRunning", {folder.string()});
        return c;
    }
    case InstanceLock::Outcome::failed:
        log::error("app", "the data folder cannot be locked, a second start will not be stopped: " + lock->error());
        break;
    case InstanceLock::Outcome::acquired: break;
    }
    c.instance.reset(new SingleInstance(std::move(lock)));
    return c;
}

SingleInstance::SingleInstance(std::unique_ptr<InstanceLock> lock) : lock_(std::move(lock)) {
    if (lock_->raiseRequests() < 0) return;
    notifier_ = new QSocketNotifier(lock_->raiseRequests(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (lock_->takeRaiseRequests() && raise) raise();
    });
}

SingleInstance::~SingleInstance() {
    // The notifier goes before the descriptor it watches.
    delete notifier_;
    notifier_ = nullptr;
}

void SingleInstance::bringToFront(QWidget& window) {
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace sorvane
