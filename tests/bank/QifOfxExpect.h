// What the OFX and QIF tests expect of a statement's lines, and the check.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/bank/StatementLine.h"
#include "core/conversions/DbUtil.h"

namespace banktest {

// One statement line the reader must give. lineNo is the number the reader reports: a line of the
// file in the QIF tests, the transaction's position in the OFX tests. cents is signed, so -4217 is
// 42.17 paid out. transactionId is "" where the file gives none.
struct ExpectedLine {
    int lineNo;
    const char* date;  // yyyymmdd
    long long cents;
    const char* description;
    const char* transactionId;
};

// The first ASSERT stops on a failed read and prints the reader's line and problem. The second
// ASSERT makes the lists the same length, so read.lines[i] stays in range. Each date is compared
// as its yyyymmdd key, and no line may carry a balance.
inline void expectLines(const StatementRead& read, const std::vector<ExpectedLine>& expected) {
    ASSERT_TRUE(read.ok()) << read.failedLine << ": " << read.problem.toStdString();
    ASSERT_EQ(read.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const StatementLine& got = read.lines[i];
        const ExpectedLine& want = expected[i];
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(got.lineNo, want.lineNo);
        EXPECT_EQ(DateToKey(got.date).toStdString(), want.date);
        EXPECT_EQ(got.cents, want.cents);
        EXPECT_EQ(got.description.toStdString(), want.description);
        EXPECT_EQ(got.transactionId.toStdString(), want.transactionId);
        EXPECT_EQ(got.balanceCents, std::nullopt);
    }
}

}  // namespace banktest
