#include <QApplication>
#include <QWidget>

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
    sorvane::AppModel::Seams seams;
    // The performance demo reports the size of the main window.
    seams.windowSize = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->frameGeometry().width() > 1000)
                return std::pair<int, int>{w->frameGeometry().width(), w->frameGeometry().height()};
        return std::pair<int, int>{0, 0};
    };
    sorvane::AppModel model(seams);
    QObject::connect(&app, &QApplication::aboutToQuit, &model, [&model] { model.shutdown(); });

    sorvane::MainWindow window;
    window.show();
    return QApplication::exec();
}
