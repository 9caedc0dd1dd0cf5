// Tables of a new installation in a temporary folder, with the engine
// context working in it, a scripted prompter and a program exit that only
// records the call.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "data/NewTables.h"
#include "data/dbFiles.h"
#include "support/ScriptedPrompter.h"
#include "support/TestSupport.h"

namespace testsupport {

inline std::vector<int>& exitCalls() {
    static std::vector<int> calls;
    return calls;
}

class DataTest : public ::testing::Test {
  protected:
    void makeTables(bool sample) {
        QString error;
        ASSERT_TRUE(CreateTables(QString::fromStdString(dir.path()), sample, true, &error))
            << error.toStdString();
    }
    void SetUp() override {
        exitCalls().clear();
        SetProgramExit([](int code) { exitCalls().push_back(code); });
        InitEngine(QString::fromStdString(dir.path()));
    }
    void TearDown() override {
        ReleaseEngine();
        SetProgramExit([](int code) { std::exit(code); });
    }

    TempDir dir;
    ScriptedPrompter prompts;
};

}  // namespace testsupport
