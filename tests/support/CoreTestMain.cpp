// main() for the tests of the core: every test starts and ends with the
// program's shared state as at program start, whatever the test before it left.
#include <gtest/gtest.h>

#include "core/store/SharedState.h"
#include "TestLocale.h"

namespace {

class ResetSharedStateListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetSharedState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ResetSharedState(); }
};

}  // namespace

int main(int argc, char** argv) {
    testsupport::PinTestLocale();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetSharedStateListener);
    return RUN_ALL_TESTS();
}
