// The QIF reader: the fixtures end to end, the date forms banks write, and
// the files it must refuse.
#include <gtest/gtest.h>

#include "bank/QifOfxExpect.h"
#include "core/bank/QifStatement.h"
#include "support/TestSupport.h"

using banktest::expectLines;
using testsupport::fixtureFile;

namespace {

// Reads a file from fixtures/bank from disk through ReadQifStatementFile.
QifStatementRead readFixture(const std::string& name) {
    return ReadQifStatementFile(QString::fromStdString(fixtureFile("bank/" + name)));
}

// Hands the text as UTF-8 bytes to ReadQifStatement, so a case needs no fixture file.
QifStatementRead readText(const QString& text) {
    return ReadQifStatement(text.toUtf8());
}

// Month-first dates, apostrophe years, group separators, U beside T, and
// the fields a statement line has no place for (N, L, C).
TEST(QifStatementTest, ReadsBankFileWithMonthFirstDates) {
    // 2, 9 and 14 are the lines on which each transaction starts, so the fields between them, such
    // as N, L and C, are read past without giving a line of their own.
    const QifStatementRead read = readFixture("bank-month-first.qif");
    expectLines(read, {{2, "20251231", -123450, "Tamarind Print Co Business cards", ""},
                       {9, "20260105", 200000, "Hollis & Reed", ""},
                       {14, "20260113", -999, "Bank fee", ""}});
    // Every date in this file reads month first, so the order is decided by the file and is not
    // assumed.
    EXPECT_FALSE(read.dayFirst);
    EXPECT_FALSE(read.dateOrderAssumed);
}

// Day-first dates, an account list before the transactions, an investment
// section passed over, a second cash section with an ISO date.
TEST(QifStatementTest, ReadsCashFileWithDayFirstDates) {
    const QifStatementRead read = readFixture("cash-day-first.qif");
    expectLines(read, {{8, "20251231", -1500, "Corner Deli", ""},
                       {12, "20260102", 25000, "Till float Topped up", ""},
                       {24, "20260104", -320, "Bus fare", ""}});
    // A date such as 31/12 shows day first, and that settles the order for the whole file.
    EXPECT_TRUE(read.dayFirst);
    EXPECT_FALSE(read.dateOrderAssumed);
}

// Each date is the only one in its file. "31/12/2025" can be read only day first. " 1/ 5/25" could
// be read either way, so dateOrderAssumed is true and the reader takes month first, giving
// 20250105. The ISO form also reports the order as assumed, since the file shows no day/month
// order. "12-31-99" puts a two-digit 99 in 1999.
TEST(QifStatementTest, ReadsTheDateFormsBanksWrite) {
    struct Case {
        const char* written;
        const char* date;
        bool dayFirst, assumed;
    };
    const Case cases[] = {
        {"12/31/2025", "20251231", false, false}, {"12/31'25", "20251231", false, false},
        {"31/12/2025", "20251231", true, false},  {"2025-12-31", "20251231", false, true},
        {" 1/ 5/25", "20250105", false, true},    {"1/5'2025", "20250105", false, true},
        {"31.12.25", "20251231", true, false},    {"12-31-99", "19991231", false, false},
        {"02/29/2024", "20240229", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const QifStatementRead read =
            readText(QStringLiteral("!Type:Bank\nD%1\nT1\n^\n").arg(QLatin1String(c.written)));
        ASSERT_TRUE(read.ok()) << read.problem.toStdString();
        EXPECT_EQ(DateToKey(read.lines.at(0).date).toStdString(), c.date);
        EXPECT_EQ(read.dayFirst, c.dayFirst);
        EXPECT_EQ(read.dateOrderAssumed, c.assumed);
    }
}

// The order the file's other dates show decides an open one: 03/04 is the
// 3rd of April beside 25/12.
TEST(QifStatementTest, DecidesOpenDatesByTheWholeFile) {
    // 25/12 can only be day first, so 03/04 is read day first as well, which gives 20250403 and
    // not 20250304.
    const QifStatementRead read =
        readText(QStringLiteral("!Type:Bank\nD03/04/2025\nT1\n^\nD25/12/2025\nT2\n^\n"));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(DateToKey(read.lines.at(0).date), QStringLiteral("20250403"));
}

TEST(QifStatementTest, ReadsAmounts) {
    struct Case {
        const char* written;
        long long cents;
    };
    // Amounts are rounded to the cent, with halves away from zero: -0.125 gives -13, and 12.344
    // gives 1234. A comma is taken as a group separator, so "1,000" is 100000 cents.
    const Case cases[] = {{"-1,234,567.89", -123456789},
                          {"+5", 500},
                          {".5", 50},
                          {"-0.125", -13},
                          {"12.344", 1234},
                          {"1,000", 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const QifStatementRead read =
            readText(QStringLiteral("!Type:Bank\nD1/2/25\nT%1\n^\n").arg(QLatin1String(c.written)));
        ASSERT_TRUE(read.ok()) << read.problem.toStdString();
        EXPECT_EQ(read.lines.at(0).cents, c.cents);
    }
}

// Each read runs while the array is built, and the loop only checks the result. failedLine 0 means
// the problem belongs to no single line.
TEST(QifStatementTest, RefusesWithTheLineAndWhatIsWrong) {
    struct Case {
        const char* name;
        QifStatementRead read;
        int line;
        const char* problem;
    };
    const Case cases[] = {
        {"amount", readFixture("bad-amount.qif"), 7, "Line 7: \"12.3x\" is not an amount."},
        {"date", readFixture("bad-date.qif"), 6, "Line 6: \"Someday\" is not a date."},
        {"not qif", readFixture("statement-211.qfx"), 1,
         "Line 1: the file is not a QIF statement, which begins with a !Type line."},
        {"no transactions", readText("!Type:Invst\nD1/2/25\nT1\n^\n"), 0,
         "The file holds no bank or cash transactions."},
        {"no date", readText("!Type:Bank\nT1\n^\nD1/2/25\n^\n"), 2,
         "The transaction starting on line 2 has no date."},
        {"no amount", readText("!Type:Bank\nD1/2/25\nT1\n^\nD1/3/25\nPX\n^\n"), 5,
         "The transaction starting on line 5 has no amount."},
        {"no calendar day", readText("!Type:Bank\nD1/2/25\nT1\n^\nD02/30/2025\nT1\n^\n"), 5,
         "Line 5: the date is not a day of the calendar."},
        {"before 1900", readText("!Type:Bank\nD1/2/25\nT1\n^\nD12/31/1899\nT1\n^\n"), 5,
         "Line 5: the date lies before 1900."},
        {"both orders", readText("!Type:Bank\nD13/1/25\nT1\n^\nD1/13/25\nT1\n^\n"), 5,
         "Line 5: the date puts the day after the month, but line 2 puts it before."},
        {"group separator", readText("!Type:Bank\nD1/2/25\nT12,50\n^\n"), 3,
         "Line 3: \"12,50\" is not an amount."},
        {"too many digits", readText("!Type:Bank\nD1/2/25\nT12345678901234\n^\n"), 3,
         "Line 3: \"12345678901234\" is not an amount."},
        {"long line", readText("!Type:Bank\nD1/2/25\nP" + QString(5000, QLatin1Char('x')) + "\n"),
         3, "Line 3 is longer than 4096 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read.problem.toStdString(), c.problem);
        EXPECT_EQ(c.read.failedLine, c.line);
        // Whatever the failure, no line from the file is kept.
        EXPECT_TRUE(c.read.lines.empty());
    }
}

}  // namespace
