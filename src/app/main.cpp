#include <QApplication>
#include <QWidget>

#include "app/shell/app_shell.h"
#include "app/shell/fonts.h"
#include "app/shell/main_window.h"
#include "model/app/quit_signals.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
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
    shell.window().show();
    return QApplication::exec();
}
