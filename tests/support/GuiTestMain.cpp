// main() for the tests of windows: a QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/Resources.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
