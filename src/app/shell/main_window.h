#pragma once
// The application's main window: the performance screen, the menu bar, at least 1360 x 780.
// Closing it goes through the quit question.
#include <QMainWindow>
#include <QTimer>

#include <functional>

namespace sorvane {

class AppMenus;
class AppModel;
class AppUpdater;
class BatteryMonitor;
class ContentView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1360, kMinimumHeight = 780;

    // Without a model the window is an empty frame (tests of the frame alone).
    explicit MainWindow(QWidget* parent = nullptr);
    MainWindow(AppModel& model, AppUpdater& updater, BatteryMonitor& battery, QWidget* parent = nullptr);

    // What a close asks: true lets the window close. Set by the shell.
    std::function<bool()> closeRequested;
    // After a close went ahead: the main window closing is the application quitting.
    std::function<void()> closed;
    // Called once when the content is first shown.
    std::function<void()> firstShown;

    ContentView* content() const { return content_; }
    AppMenus* menus() const { return menus_; }
    void refresh();
    // Stops the refresh tick, for a model whose own timers do not run (tests refresh by hand).
    void stopTick() { tick_.stop(); }

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void frame();
    ContentView* content_ = nullptr;
    AppMenus* menus_ = nullptr;
    QTimer tick_;
    bool shown_ = false;
};

}  // namespace sorvane
