#include "app/shell/main_window.h"

#include <QCloseEvent>
#include <QMenuBar>

#include "app/browser/browser_panel.h"
#include "app/shell/app_menus.h"
#include "app/shell/content_view.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "platform/strings.h"

namespace sorvane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) { frame(); }

MainWindow::MainWindow(AppModel& model, AppUpdater& updater, BatteryMonitor& battery, QWidget* parent)
    : QMainWindow(parent) {
    frame();
    content_ = new ContentView(model, battery, this);
    setCentralWidget(content_);
    menus_ = new AppMenus(*menuBar(), model, updater, [this] { close(); });
    menus_->setMainPane([this]() -> BrowserPane* {
        return content_ && content_->browser() ? &content_->browser()->mainPane() : nullptr;
    });
    // The views read the model at the refresh rate.
    connect(&tick_, &QTimer::timeout, this, &MainWindow::refresh);
    tick_.start(1000 / 30);
}

void MainWindow::frame() {
    setObjectName(QStringLiteral("svWindow"));
    setWindowTitle(QString::fromStdString(L("app.windowTitle")));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kMinimumWidth, kMinimumHeight);
    Theme::apply(*this);
}

void MainWindow::refresh() {
    if (content_) content_->refresh();
    if (menus_) menus_->refresh();
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (shown_) return;
    shown_ = true;
    if (firstShown) firstShown();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (closeRequested && !closeRequested()) {
        e->ignore();
        return;
    }
    e->accept();
    if (closed) closed();
}

}  // namespace sorvane
