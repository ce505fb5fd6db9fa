#include <QApplication>
#include <QTimer>

#include "model/audio_session.h"
#include "app/main_window.h"
#include "platform/defaults.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    // Closing the last window quits.
    QApplication::setQuitOnLastWindowClosed(true);

    // The engine runs on the saved output device, or on the null device when there is none.
    sorvane::AudioSession audio;
    audio.start(sorvane::Defaults::standard());
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&audio] { audio.tick(); });
    refresh.start(1000 / 30);
    QObject::connect(&app, &QApplication::aboutToQuit, [&audio, &refresh] {
        refresh.stop();
        audio.stop();
    });

    sorvane::MainWindow window;
    window.show();
    return QApplication::exec();
}
