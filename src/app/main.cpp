#include <QApplication>

#include "app/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    // Closing the last window quits.
    QApplication::setQuitOnLastWindowClosed(true);
    sorvane::MainWindow window;
    window.show();
    return QApplication::exec();
}
