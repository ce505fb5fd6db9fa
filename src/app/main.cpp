#include <QApplication>

#include "app/main_window.h"
#include "model/app_model.h"
#include "model/quit_signals.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    // Closing the last window quits.
    QApplication::setQuitOnLastWindowClosed(true);
    // A termination signal quits the same orderly way.
    sorvane::QuitSignals quitSignals([] { QApplication::quit(); });

    // The model starts the engine, the output, the library and its timers before the window shows.
    sorvane::AppModel model;
    QObject::connect(&app, &QApplication::aboutToQuit, &model, [&model] { model.shutdown(); });

    sorvane::MainWindow window;
    window.show();
    return QApplication::exec();
}
