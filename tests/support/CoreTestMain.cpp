// main() for the tests of the core. Each test owns the books it works on and
// puts back every seam it replaces (SeamGuards.h), so nothing is reset
// between tests.
#include <gtest/gtest.h>

#include "TestLocale.h"

int main(int argc, char** argv) {
    testsupport::PinTestLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
