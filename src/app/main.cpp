#include <QApplication>

#include "app/app_shell.h"
#include "app/fonts.h"
#include "app/main_window.h"
#include "model/quit_signals.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    sorvane::loadBundledFonts();
    // Closing the last window quits; the window asks first when something would be cut off.
    QApplication::setQuitOnLastWindowClosed(true);
    // A termination signal quits the same orderly way (nobody is there to answer a question).
    sorvane::QuitSignals quitSignals([] { QApplication::quit(); });

    sorvane::AppShell shell({});
    shell.window().show();
    return QApplication::exec();
}
