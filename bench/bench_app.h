#pragma once
// One application object for every benchmark that needs Qt: a widgets application on the
// offscreen platform, so the model's and the views' benchmarks can run in one process.
#include <QApplication>

#include <cstdlib>

namespace sorvane::bench {

inline QCoreApplication* ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "sorvane-bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv);
    }
    return QCoreApplication::instance();
}

}  // namespace sorvane::bench
