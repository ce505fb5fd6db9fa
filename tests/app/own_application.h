#pragma once
// One application object per test, with the dark Fusion look the application uses. For view tests
// that run without the shell; under ctest each test has its own process.
#include <QApplication>
#include <QStyleFactory>

namespace sorvane::test {

struct OwnApplication {
    int argc = 1;
    char name[16] = "app_tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    OwnApplication() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
};

}  // namespace sorvane::test
