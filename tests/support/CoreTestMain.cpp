// main() for the tests of the core: every test starts and ends with the
// books and the seams as at program start, whatever the test before it left:
// they outlive any one test.
#include <gtest/gtest.h>

#include "TestLocale.h"
#include "core/seams/ProgramSeams.h"

namespace {

class ResetProgramSeamsListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetProgramSeams(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ResetProgramSeams(); }
};

}  // namespace

int main(int argc, char** argv) {
    testsupport::PinTestLocale();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetProgramSeamsListener);
    return RUN_ALL_TESTS();
}
