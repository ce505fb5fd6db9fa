#include "app/shell/app_shell.h"

#include <QApplication>
#include <QTimer>

#include "app/automix_views/automix_window.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_updater.h"
#include "app/shell/battery.h"
#include "app/export/device_artwork.h"
#include "app/export/device_export_window.h"
#include "model/app/ui_text.h"
#include "model/features/effects_parity.h"
#include "app/shell/dialog_prompter.h"
#include "app/shell/file_reveal.h"
#include "model/library/device_export_pending.h"
#include "model/app/file_revealer.h"
#include "app/shell/main_window.h"
#include "app/shell/theme.h"
#include "app/preferences/preferences_window.h"
#include "app/preferences/preference_sections.h"
#include "app/fx_views/effect_preferences.h"
#include "app/fx_views/merge_fx_views.h"

namespace sorvane {

AppShell::AppShell(Options options) {
    installDeviceArtworkEncoder();
    // The effect sections of the settings window are the effect panels' own widgets.
    PreferenceSections::setFactory("MergeFxPreferencesSection", [](AppModel& m, QWidget* parent) -> QWidget* {
        return new MergeFxPreferencesSection(m.fxParity(), parent);
    });
    PreferenceSections::setFactory("CfxOnSamplerPreferenceSection", [](AppModel& m, QWidget* parent) -> QWidget* {
        return new CfxOnSamplerPreferenceSection(m, parent);
    });
    PreferenceSections::setFactory("ReleaseFxBeatPreferenceSection", [](AppModel& m, QWidget* parent) -> QWidget* {
        return new ReleaseFxBeatPreferenceSection(m.defaults(), parent);
    });
    // The model exists before any window shows content.
    const bool ticks = !options.seams || options.seams->startTimers;
    model_ = options.seams ? std::make_unique<AppModel>(std::move(*options.seams)) : std::make_unique<AppModel>();
    // Every deck view colours hot cues by the chosen scheme; the model announces each choice change.
    Theme::setHotCueScheme(model_->displayChoices().hotCueColor());
    QObject::connect(model_.get(), &AppModel::changed, this,
                     [this] { Theme::setHotCueScheme(model_->displayChoices().hotCueColor()); });
    // The MERGE FX button cancels a unit while Shift is held on the keyboard.
    model_->fxParity().shiftHeld = [held = model_->fxParity().shiftHeld] {
        return QApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) || (held && held());
    };
    updater_ = std::make_unique<AppUpdater>();
    BatteryMonitor& battery = options.battery ? *options.battery : BatteryMonitor::shared();
    window_ = std::make_unique<MainWindow>(*model_, *updater_, battery);
    // Without the model's timers the views refresh only when asked, so nothing runs on the wall clock.
    if (!ticks) window_->stopTick();
    dialogs_ = std::make_unique<DialogPrompter>(window_.get());
    prompter_ = options.prompter ? options.prompter : dialogs_.get();
    model_->setPrompter(prompter_);
    FileRevealer::set([](const std::vector<std::filesystem::path>& files) { FileReveal::show(files); });
    // Tooltips off: every tool tip of the application is eaten before it shows.
    tooltips_ = std::make_unique<TooltipGate>(model_->prefs16());
    qApp->installEventFilter(tooltips_.get());
    delegate_ = std::make_unique<AppDelegate>(*prompter_, std::move(options.environment));
    // The extra windows open by identifier, one of each: opening one again shows it again.
    WindowRequests::set([this](const std::string& id) {
        QWidget* window = nullptr;
        if (id == kSettingsWindowId) {
            if (!preferences_) preferences_ = std::make_unique<PreferencesWindow>(*model_);
            preferences_->open();
            return;
        }
        if (id == WindowRequests::deviceExport) {
            if (!deviceExport_) deviceExport_ = std::make_unique<DeviceExportWindow>();
            window = deviceExport_.get();
        } else if (id == WindowRequests::automix) {
            auto& slot = extraWindows_[id];
            if (!slot) slot = std::make_unique<AutomixWindow>(*model_);
            window = slot.get();
        } else {
            static const std::map<std::string, const char*> titles = {
                {WindowRequests::midiSettings, "midi.window"},
                {WindowRequests::editMode, "edit.window"}};
            const auto title = titles.find(id);
            if (title == titles.end()) return;
            auto& slot = extraWindows_[id];
            if (!slot) slot = std::make_unique<PendingFeatureWindow>(ui(title->second));
            window = slot.get();
        }
        window->show();
        window->raise();
        window->activateWindow();
    });

    window_->firstShown = [this] {
        // The services that need the model attach once its content shows.
        delegate_->setModel(model_.get());
        updater_->setModel(model_.get());
    };
    window_->closeRequested = [this] { return requestQuit(); };
    // Closing the main window quits even with an automix, MIDI or export window still open.
    window_->closed = [this] { quitAll(); };
    exit_ = options.exit ? std::move(options.exit) : [] { QCoreApplication::exit(0); };
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { terminate(); });
}

AppShell::~AppShell() {
    terminate();
    WindowRequests::set({});
    deviceExport_.reset();
    preferences_.reset();
    if (tooltips_) qApp->removeEventFilter(tooltips_.get());
    tooltips_.reset();
    extraWindows_.clear();
    window_.reset();
}

QWidget* AppShell::extraWindow(const std::string& id) const {
    const auto it = extraWindows_.find(id);
    return it == extraWindows_.end() ? nullptr : it->second.get();
}

bool AppShell::requestQuit() {
    if (approved_) return true;
    delegate_->shouldTerminate([this] {
        approved_ = true;
        // An answer that comes later closes the window itself.
        QTimer::singleShot(0, window_.get(), [this] { window_->close(); });
    });
    return approved_;
}

void AppShell::terminate() { delegate_->willTerminate(); }

void AppShell::quitAll() {
    terminate();
    if (deviceExport_) deviceExport_->close();
    if (preferences_) preferences_->close();
    for (auto& [id, w] : extraWindows_)
        if (w) w->close();
    exit_();
}

}  // namespace sorvane
