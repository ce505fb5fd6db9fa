#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/shell/main_window.h"
#include "app/app_harness.h"

namespace main_window_test {
namespace {

TEST(MainWindow, OpensTitledAtItsMinimumSizeAndQuitsCleanly) {
    sorvane::test::application();
    sorvane::MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle().toStdString(), "Sorvane");
    EXPECT_EQ(window.objectName().toStdString(), "svWindow");
    window.resize(800, 600);
    EXPECT_EQ(window.width(), 1360);
    EXPECT_EQ(window.height(), 780);
    QTimer::singleShot(0, &window, [&] { window.close(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace main_window_test
