#pragma once
#include <QMainWindow>

namespace sorvane {

// The application's main window. Its content grows with the shell.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace sorvane
