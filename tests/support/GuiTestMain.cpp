// main() for the tests of windows: a QApplication on the offscreen platform
// with the keys the program gives it, and every test started and ended with
// the books and the seams as at program start, whatever
// the test before it left: they outlive any one test's windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "TestLocale.h"
#include "core/store/DataStore.h"
#include "gui/app/MainState.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/Resources.h"
#include "gui/platform/TaskWindows.h"

namespace {

void resetProgramSeams() {
    ResetProgramSeams();
    SetProgramExit([](int code) { std::exit(code); });
    InstallDataFailureHandling(Books());
}

class ResetProgramSeamsListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { resetProgramSeams(); }
    void OnTestEnd(const ::testing::TestInfo&) override { resetProgramSeams(); }
};

}  // namespace

int main(int argc, char** argv) {
    testsupport::PinTestLocale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitResources();
    InstallEnterPressesButtons(&app);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetProgramSeamsListener);
    return RUN_ALL_TESTS();
}
