#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/main_window.h"

TEST(MainWindow, OpensTitledAtItsMinimumSizeAndQuitsCleanly) {
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    sorvane::MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle().toStdString(), "Sorvane");
    EXPECT_GE(window.minimumWidth(), 1360);
    EXPECT_GE(window.minimumHeight(), 780);
    QTimer::singleShot(0, &window, [&] { window.close(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
}
