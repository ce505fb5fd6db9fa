#include "app/main_window.h"

namespace sorvane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Sorvane"));
    setMinimumSize(1360, 780);
    resize(1360, 780);
}

}  // namespace sorvane
