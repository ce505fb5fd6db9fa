#pragma once
// The application as a whole: the one model, the updater, the main window, the dialogs every
// question goes through and the delegate that asks before quitting and shuts down in order.
// `main` and the screenshot tool build one; tests build one over the model's seams.
#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "model/app/app_model.h"

namespace sorvane {

class AppDelegate;
class AppUpdater;
class BatteryMonitor;
class DeviceExportWindow;
class DialogPrompter;
class MainWindow;
class PreferencesWindow;
class TooltipGate;

class AppShell : public QObject {
public:
    struct Options {
        std::optional<AppModel::Seams> seams;  // none: the real model
        Prompter* prompter = nullptr;          // none: dialogs over the main window
        BatteryMonitor* battery = nullptr;     // none: the system's battery
        std::function<bool(const char*)> environment;  // none: the process's
        std::function<void()> exit;                    // none: the event loop's exit
    };
    explicit AppShell(Options options);
    ~AppShell() override;

    AppModel& model() { return *model_; }
    AppUpdater& updater() { return *updater_; }
    MainWindow& window() { return *window_; }
    AppDelegate& delegate() { return *delegate_; }
    Prompter& prompter() { return *prompter_; }
    // The device export window once it was opened (one for the run), else null.
    DeviceExportWindow* deviceExportWindow() const { return deviceExport_.get(); }
    // The settings window once it was opened (one for the run), else null.
    PreferencesWindow* preferencesWindow() const { return preferences_.get(); }
    // One of the other extra windows ("midi-settings", "automix", "edit-mode") once opened, else null.
    QWidget* extraWindow(const std::string& id) const;

    // Closing the window, Quit in the File menu: through the question. False while it is open
    // or after a No.
    bool requestQuit();
    // The shutdown order, once (the application's about-to-quit runs it).
    void terminate();
    // An approved quit: the shutdown order, every other window closed, the event loop left,
    // whatever windows were open.
    void quitAll();

private:
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<DialogPrompter> dialogs_;
    Prompter* prompter_ = nullptr;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<DeviceExportWindow> deviceExport_;
    std::unique_ptr<PreferencesWindow> preferences_;
    std::unique_ptr<TooltipGate> tooltips_;
    std::map<std::string, std::unique_ptr<QWidget>> extraWindows_;
    std::function<void()> exit_;
    bool approved_ = false;
};

}  // namespace sorvane
