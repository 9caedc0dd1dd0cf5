// A temporary folder with an engine context working in it, and a small
// expense-like table to work on.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "xbase/CodeBase.h"

namespace testsupport {

// Each test gets its own TempDir and a CODE4 aimed at it. Every call of the engine's exit handler
// appends its code to exits, while exitText keeps only the latest text, so a test can check both
// how many exits there were and the last message.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The context must exist before the folder and the handler can be set on it.
        c4 = code4initP();
        code4directory(c4, dir.path());
        // The lambda captures this, which stays valid because TearDown undoes the context while
        // the fixture still exists.
        code4exitHandler(c4, [this](int code, const std::string& text) {
            exits.push_back(code);
            exitText = text;
        });
    }
    // Runs before the members are destroyed, so the context is released while dir still holds its
    // files.
    void TearDown() override { code4initUndoP(c4); }

    // EXP: date, account, folder, amount, flag, payee, like the expense table.
    static const FIELD4INFO* expFields() {
        // Ends with a null-named entry. Being static, the array outlives the call, so the returned
        // pointer stays valid. AMOUNT is 12 wide with 2 decimals.
        static const FIELD4INFO fields[] = {{"EXPDATE", 'D', 8, 0}, {"ACCNO", 'N', 4, 0},
                                            {"FOLNO", 'N', 4, 0},   {"AMOUNT", 'N', 12, 2},
                                            {"LGSTE", 'L', 1, 0},   {"PAYTO", 'C', 30, 0},
                                            {nullptr, 0, 0, 0}};
        return fields;
    }
    // EXPECT, not ASSERT, so the test goes on after a failed create. A null result reaches the
    // caller, who must check it.
    DATA4* createExp(const char* name = "EXP") {
        DATA4* d = d4create(c4, name, expFields());
        EXPECT_NE(d, nullptr) << code4errorText(c4);
        return d;
    }

    static const TAG4INFO* expTags() {
        // All three filters leave deleted records out of the tags. The two compound keys are 12
        // bytes each: 8 from DTOS and 4 from STR.
        static const TAG4INFO tags[] = {
            {"EDate", "DTOS(EXPDATE) + STR(ACCNO,4)", ".NOT. DELETED()", 0, 0},
            {"EAcc", "STR(ACCNO,4) + DTOS(EXPDATE)", ".NOT. DELETED()", 0, 0},
            {"FolTag", "FOLNO", ".NOT. DELETED()", 0, 0},
            {nullptr, nullptr, nullptr, 0, 0}};
        return tags;
    }

    // A failed ASSERT here returns from this helper only, not from the test. LGSTE is always set
    // to "T".
    void append(DATA4* d, const char* date, int acc, int fol, double amount,
                const char* payee = "") {
        ASSERT_EQ(d4appendBlank(d), 0) << code4errorText(c4);
        ASSERT_EQ(f4assign(d4field(d, "EXPDATE"), date), 0);
        ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), acc), 0);
        ASSERT_EQ(f4assignInt(d4field(d, "FOLNO"), fol), 0);
        ASSERT_EQ(f4assignDouble(d4field(d, "AMOUNT"), amount), 0);
        ASSERT_EQ(f4assign(d4field(d, "LGSTE"), "T"), 0);
        ASSERT_EQ(f4assign(d4field(d, "PAYTO"), payee), 0);
    }

    // Record numbers in the order of a full walk of the selected order.
    std::vector<long> walk(DATA4* d) {
        std::vector<long> out;
        // The loop stops at the first nonzero result of d4top or d4skip.
        for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) out.push_back(d4recNo(d));
        return out;
    }
    std::vector<long> walkBack(DATA4* d) {
        std::vector<long> out;
        for (int rc = d4bottom(d); rc == 0; rc = d4skip(d, -1)) out.push_back(d4recNo(d));
        return out;
    }

    void expectConsistent(DATA4* d) {
        std::string report;
        EXPECT_EQ(d4check(d, &report), 0) << report;
    }

    TempDir dir;
    CODE4* c4 = nullptr;
    std::vector<int> exits;
    std::string exitText;
};

}  // namespace testsupport
