// Tables of a new installation in a temporary folder, with books of the
// test's own whose engine context works in it, and a scripted prompter.
#pragma once

#include <gtest/gtest.h>

#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"
#include "support/ScriptedPrompter.h"
#include "support/SeamGuards.h"
#include "support/TestSupport.h"

namespace testsupport {

class DataTest : public ::testing::Test {
  protected:
    void makeTables(bool sample) {
        const Result made = CreateTables(QString::fromStdString(dir.path()), sample, true);
        ASSERT_TRUE(made) << made.message().toStdString();
    }
    void SetUp() override { InitEngine(books_, QString::fromStdString(dir.path())); }
    void TearDown() override { ReleaseEngine(books_); }
    DataStore& books() { return books_; }

    TempDir dir;
    DataStore books_;
    ClockGuard clock_;
    ScriptedPrompter prompts;
};

}  // namespace testsupport
