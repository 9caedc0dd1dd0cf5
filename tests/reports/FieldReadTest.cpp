// The builders' field readers against the values the engine stores: every
// amount shape of the usual fields (a point and two decimals) and of fields
// narrower or with other decimals, which take the general path.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "core/reports/ReportLines.h"
#include "xbase/CodeBase.h"

namespace {

struct AmountCase {
    const char* text;  // as assigned
    long long cents;
};

TEST(FieldReadTest, AmountsDatesAndNumbersReadAsStored) {
    QTemporaryDir dir;
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path().toStdString());
    static const FIELD4INFO fields[] = {{"AMT", 'N', 12, 2},  {"NARROW", 'N', 8, 2},
                                        {"WIDE", 'N', 15, 3}, {"DT", 'D', 8, 0},
                                        {"NO", 'N', 4, 0},    {nullptr, 0, 0, 0}};
    DATA4* d = d4create(c4, "AMOUNTS", fields);
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    FIELD4* amt = d4field(d, "AMT");
    FIELD4* narrow = d4field(d, "NARROW");
    FIELD4* wide = d4field(d, "WIDE");
    FIELD4* dt = d4field(d, "DT");
    FIELD4* no = d4field(d, "NO");

    const AmountCase cases[] = {
        {"2833.56", 283356},
        {"0", 0},
        {"0.05", 5},
        {"-5.25", -525},
        {"-0.01", -1},
        {"99999999.99", 9999999999},
        {"12345678.9", 1234567890},
        {"1", 100},
        {"10000000", 1000000000},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(d4appendBlank(d), 0);
        ASSERT_EQ(f4assign(amt, c.text), 0);
        EXPECT_EQ(rpt::FieldCents(amt), c.cents) << std::string(f4view(amt));
    }

    // Narrower and wider fields, a blank amount, a blank and a full date,
    // and whole numbers with a sign.
    ASSERT_EQ(d4appendBlank(d), 0);
    EXPECT_EQ(rpt::FieldCents(amt), 0);
    EXPECT_EQ(rpt::FieldCents(narrow), 0);
    EXPECT_EQ(rpt::FieldYmd(dt), 0);
    ASSERT_EQ(f4assign(narrow, "-1234.5"), 0);
    EXPECT_EQ(rpt::FieldCents(narrow), -123450);
    ASSERT_EQ(f4assign(wide, "2833.565"), 0);
    EXPECT_EQ(rpt::FieldCents(wide), 283357);  // the third decimal rounds
    ASSERT_EQ(f4assign(dt, "20260630"), 0);
    EXPECT_EQ(rpt::FieldYmd(dt), 20260630);
    ASSERT_EQ(f4assign(no, "-12"), 0);
    EXPECT_EQ(rpt::FieldInt(no), -12);

    d4close(d);
    code4initUndoP(c4);
}

}  // namespace
