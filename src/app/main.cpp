#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

#include "app/shell/app_shell.h"
#include "app/shell/fonts.h"
#include "app/shell/main_window.h"
#include "app/shell/single_instance.h"
#include "model/app/quit_signals.h"
#include "model/app/ui_text.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));

    // One Sorvane per data folder: a second start asks the running one to come forward and ends.
    auto claim = sorvane::SingleInstance::claim(sorvane::paths::applicationSupport());
    if (!claim.instance) {
        std::fprintf(stderr, "%s\n", claim.refusal.toLocal8Bit().constData());
        // A screen nobody sees (offscreen, minimal) would wait for a click forever.
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            QMessageBox::warning(nullptr, sorvane::ui("app.alreadyRunning.title"), claim.refusal);
        return 1;
    }

    sorvane::loadBundledFonts();
    // Closing the last window quits; the window asks first when something would be cut off.
    QApplication::setQuitOnLastWindowClosed(true);
    // A termination signal quits the same orderly way (nobody is there to answer a question).
    sorvane::QuitSignals quitSignals([] { QApplication::quit(); });

    sorvane::AppShell::Options options;
    sorvane::AppModel::Seams seams;
    // The performance demo reports the size of the main window.
    seams.windowSize = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->frameGeometry().width() > 1000)
                return std::pair<int, int>{w->frameGeometry().width(), w->frameGeometry().height()};
        return std::pair<int, int>{0, 0};
    };
    options.seams = std::move(seams);
    sorvane::AppShell shell(std::move(options));
    claim.instance->raise = [&shell] { sorvane::SingleInstance::bringToFront(shell.window()); };
    shell.window().show();
    return QApplication::exec();
}
