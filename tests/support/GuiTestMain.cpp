// main() for the tests of windows: a QApplication on the offscreen platform
// with the keys the program gives it. Each test owns the books its windows
// work on and puts back every seam it replaces (WindowSeamGuards.h), so
// nothing is reset between tests.
#include <gtest/gtest.h>

#include <QApplication>

#include "TestLocale.h"
#include "gui/platform/Resources.h"
#include "gui/platform/TaskWindows.h"

int main(int argc, char** argv) {
    testsupport::PinTestLocale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitResources();
    InstallEnterPressesButtons(&app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
