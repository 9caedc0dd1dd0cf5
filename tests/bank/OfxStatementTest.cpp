// The OFX reader on statements in both of OFX's forms, and on files it must
// refuse.
#include <gtest/gtest.h>

#include <QFile>

#include "bank/QifOfxExpect.h"
#include "core/bank/OfxStatement.h"
#include "support/TestSupport.h"

using banktest::expectLines;
using testsupport::fixtureFile;

namespace {

StatementRead readFixture(const std::string& name) {
    return ReadOfxStatement(QString::fromStdString(fixtureFile("bank/" + name)));
}

// OFX 1.02: SGML with its header lines and unclosed elements; a time and
// zone on one date, a transaction with a memo and no name.
TEST(OfxStatementTest, ReadsSgmlStatement) {
    expectLines(readFixture("statement-102.ofx"),
                {{1, "20251203", -4217, "Gumtree Hardware Shelf brackets", "2025120301"},
                 {2, "20251215", 125000, "Pellworth Design Ltd", "2025121502"},
                 {3, "20251231", -10, "Monthly account fee", "2025123103"}});
}

// OFX 2.x: XML, an entity and a UTF-8 letter in the name, a posted time late
// in the evening east of Greenwich that is still the bank's day.
TEST(OfxStatementTest, ReadsXmlStatement) {
    expectLines(readFixture("statement-211.qfx"),
                {{1, "20260102", -123450, "Wattle & Finch Caf\xc3\xa9 Card 4417", "A-77/2026-0001"},
                 {2, "20260114", 88050, "Kestrel Books", "A-77/2026-0002"}});
}

TEST(OfxStatementTest, RefusesWhatIsNoStatement) {
    testsupport::TempDir dir;
    const std::string big = dir.file("big.ofx");
    {
        QFile file(QString::fromStdString(big));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<OFX>");
        ASSERT_TRUE(file.resize(kMaxStatementBytes + 1));
    }
    struct Case {
        std::string path;
        const char* problem;
    };
    const Case cases[] = {
        {fixtureFile("bank/not-ofx.ofx"),
         "The file is not an OFX statement: it has no <OFX> element."},
        {fixtureFile("bank/empty-102.ofx"), "The OFX file holds no transactions."},
        {fixtureFile("bank/cash-day-first.qif"),
         "The file is not an OFX statement: it has no <OFX> element."},
        {big, "The file is larger than any bank statement (64 MiB)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const StatementRead read = ReadOfxStatement(QString::fromStdString(c.path));
        EXPECT_EQ(read.problem.toStdString(), c.problem);
        EXPECT_EQ(read.failedLine, 0);
        EXPECT_TRUE(read.lines.empty());
    }
    const StatementRead missing = ReadOfxStatement(QString::fromStdString(dir.file("none.ofx")));
    EXPECT_TRUE(missing.problem.startsWith(QStringLiteral("The file cannot be read")));
}

// A transaction libofx cannot give a date or an amount for is refused by its
// position, and nothing of the statement is kept.
TEST(OfxStatementTest, RefusesTransactionWithoutDateOrAmount) {
    QFile fixture(QString::fromStdString(fixtureFile("bank/statement-102.ofx")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray statement = fixture.readAll();
    testsupport::TempDir dir;
    struct Case {
        const char *second, *instead;  // a line of the second transaction and what replaces it
        const char* problem;
    };
    const Case cases[] = {
        {"<DTPOSTED>20251215120000[-5:EST]\r\n", "", "Transaction 2 has no posted date."},
        {"<TRNAMT>1250.00\r\n", "", "Transaction 2 has no amount that can be read."},
        {"<TRNAMT>1250.00", "<TRNAMT>-1e300", "Transaction 2 has no amount that can be read."},
        {"<DTPOSTED>20251215120000[-5:EST]", "<DTPOSTED>18991231",
         "Transaction 2 has a posted date before 1900."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        ASSERT_TRUE(statement.contains(c.second));
        const std::string path = dir.file("t.ofx");
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(statement).replace(c.second, c.instead));
        file.close();
        const StatementRead read = ReadOfxStatement(QString::fromStdString(path));
        EXPECT_EQ(read.problem.toStdString(), c.problem);
        EXPECT_EQ(read.failedLine, 2);
        EXPECT_TRUE(read.lines.empty());
    }
}

}  // namespace
