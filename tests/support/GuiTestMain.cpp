// main() for the tests of windows: a QApplication on the offscreen platform
// with the keys the program gives it, and every test started and ended with
// the program's shared state as at program start, whatever the test before
// it left.
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/app/MainState.h"
#include "gui/platform/Resources.h"
#include "gui/platform/TaskWindows.h"
#include "TestLocale.h"

namespace {

class ResetSharedStateListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetMainState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ResetMainState(); }
};

}  // namespace

int main(int argc, char** argv) {
    testsupport::PinTestLocale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitResources();
    InstallEnterPressesButtons(&app);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetSharedStateListener);
    return RUN_ALL_TESTS();
}
