// tallywick-cli import-bank and bank-rules on the sample books: the preview
// as text that changes nothing, the refusals that change nothing, rules that
// file the lines, a commit and a second one that adds nothing, the lock of
// filed periods, undo, and a file whose dates read both ways.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "support/CliRun.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;

// Joins the fixtures folder, given at build time as a string literal, with the bank subfolder and
// the statement's file name.
QString statement(const char* name) {
    return QStringLiteral(TALLYWICK_FIXTURES_DIR "/bank/") + QLatin1String(name);
}

// Each test starts from freshly made sample books in its own temporary folder, so rules, imports
// and locks set in one test are not seen by another.
class CliBankTest : public ::testing::Test {
  protected:
    // A failed create-tables stops the test here, before any command runs on books that are not
    // there.
    void SetUp() override { ASSERT_EQ(cli({"create-tables", dir(), "--sample"}).rc, 0); }
    QString dir() const { return q(books.path()); }
    // Extra options go after the statement's path, as in {"--folder", "2", "--commit"}.
    CliRun importBank(const char* file, QStringList more = {}) {
        return cli(QStringList{"import-bank", dir(), statement(file)} + more);
    }
    // Counts dump's lines less the heading: a heading and three records give four newlines, and so
    // 3.
    long rows(const char* table) { return cli({"dump", dir(), table}).out.count('\n') - 1; }

    TempDir books;
};

// With no rule and no --account, every line shows an empty account and "no account" under missing.
// The kind follows the sign of the amount: -4.20 is an expense and 18.00 an income. --folder 2
// fills the folder of all three lines.
TEST_F(CliBankTest, ThePreviewSaysWhatEachLineWouldBecomeAndChangesNothing) {
    // Taken before the preview, so the one comparison at the end covers both the preview and the
    // refused commit.
    const auto before = testsupport::folderSnapshot(books.path());
    const CliRun r = importBank("uk-paid-out-in.csv", {"--folder", "2"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // The description keeps its ampersand and its inner quotes as written.
    EXPECT_EQ(r.out,
              "line\tdate\tamount\tdescription\tkind\taccount\tfolder\tGST\tduplicate\tmissing\n"
              "2\t2025-05-02\t-4.20\tLARKSPUR BAKERY\texpense\t\t2\t\t\tno account\n"
              "3\t2025-05-09\t18.00\tHOLLOWAY & SONS \"REFUND\"\tincome\t\t2\t\t\tno account\n"
              "4\t2025-05-30\t-120.00\tTHAMESIDE COUNCIL TAX\texpense\t\t2\t\t\tno account\n");
    // A commit with a line nothing files is refused as a whole.
    const CliRun refused = importBank("uk-paid-out-in.csv", {"--folder", "2", "--commit"});
    EXPECT_EQ(refused.rc, 1);
    EXPECT_EQ(refused.err, "Line 2 has no account. Give it one or untick it.\n");
    EXPECT_TRUE(testsupport::folderSnapshot(books.path()) == before);
}

TEST_F(CliBankTest, RulesFileTheLinesAndASecondImportAddsNothing) {
    // Matching ignores case: "larkspur" files "LARKSPUR BAKERY" and "Holloway" files "HOLLOWAY &
    // SONS". A rule added without --no-tax lists its tax as yes.
    ASSERT_EQ(cli({"bank-rules", dir(), "--add", "larkspur", "--expense", "--account", "1",
                   "--folder", "1"})
                  .rc,
              0);
    ASSERT_EQ(cli({"bank-rules", dir(), "--add", "Holloway", "--income", "--account", "3",
                   "--folder", "3", "--no-tax"})
                  .rc,
              0);
    // The third rule is added only to be removed, so that the listing shows what is left.
    ASSERT_EQ(
        cli({"bank-rules", dir(), "--add", "typo", "--expense", "--account", "9", "--folder", "1"})
            .rc,
        0);
    // --remove prints the rules that remain, numbered 1 and 2.
    const CliRun listed = cli({"bank-rules", dir(), "--remove", "3"});
    EXPECT_EQ(listed.out,
              "rule\tcontains\tkind\taccount\tfolder\ttax\n"
              "1\tlarkspur\texpense\t1\t1\tyes\n"
              "2\tHolloway\tincome\t3\t3\tno\n");

    // Taken before any commit, so each later count is measured from the sample books' own records.
    const long expenses = rows("GSTEXP1"), income = rows("GSTINC1");
    // The council's line is filed by hand as it were: --folder covers its folder, not its account.
    EXPECT_EQ(importBank("uk-paid-out-in.csv", {"--commit"}).rc, 1);
    // "council" matches "THAMESIDE COUNCIL TAX", and with this rule all three lines have an
    // account.
    ASSERT_EQ(cli({"bank-rules", dir(), "--add", "council", "--expense", "--account", "3",
                   "--folder", "1"})
                  .rc,
              0);
    const CliRun r = importBank("uk-paid-out-in.csv", {"--commit"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // Only the end is checked, because the summary follows whatever else the commit prints.
    EXPECT_TRUE(r.out.endsWith("Imported 1 income and 2 expense records.\n"))
        << r.out.toStdString();
    EXPECT_EQ(rows("GSTEXP1"), expenses + 2);
    EXPECT_EQ(rows("GSTINC1"), income + 1);
    // One commit makes one restore point, named after the statement's file.
    const CliRun points = cli({"restore-points", dir()});
    EXPECT_EQ(points.out.count('\n'), 1);
    EXPECT_TRUE(points.out.contains("Bank import uk-paid-out-in.csv"));

    // The preview of a committed file marks each of the three lines as already imported and now
    // shows the rules' accounts and folders. The taxed bakery line shows GST 0.38, and the
    // Holloway line, under --no-tax, shows none.
    const CliRun again = importBank("uk-paid-out-in.csv");
    EXPECT_EQ(again.out.count("\talready imported\t"), 3) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains("2\t2025-05-02\t-4.20\tLARKSPUR BAKERY\texpense\t1\t1\t0.38\t"));
    EXPECT_TRUE(
        again.out.contains("3\t2025-05-09\t18.00\tHOLLOWAY & SONS \"REFUND\"\tincome\t3\t3\t\t"));
    // Committing the same file again adds no record and makes no second restore point.
    EXPECT_EQ(importBank("uk-paid-out-in.csv", {"--commit"}).out,
              "Imported 0 income and 0 expense records.\n");
    EXPECT_EQ(rows("GSTEXP1"), expenses + 2);
    EXPECT_EQ(cli({"restore-points", dir()}).out.count('\n'), 1);

    // Undo takes the import back.
    ASSERT_EQ(cli({"undo", dir()}).rc, 0);
    EXPECT_EQ(rows("GSTEXP1"), expenses);
    EXPECT_EQ(rows("GSTINC1"), income);
    // After undo the preview marks no line, just as before the first commit.
    EXPECT_EQ(importBank("uk-paid-out-in.csv").out.count("already imported"), 0);
}

// Between them the one-letter rules give all three lines an account, so only the lock refuses the
// commit. The lines of 2025-05-02 and 2025-05-09 fall on or before 2025-05-10 while 2025-05-30
// does not, yet the whole import is refused.
TEST_F(CliBankTest, ALineInTheLockedPeriodRefusesTheImport) {
    ASSERT_EQ(
        cli({"bank-rules", dir(), "--add", "a", "--expense", "--account", "1", "--folder", "1"}).rc,
        0);
    ASSERT_EQ(
        cli({"bank-rules", dir(), "--add", "o", "--income", "--account", "1", "--folder", "1"}).rc,
        0);
    ASSERT_EQ(cli({"lock", dir(), "--until", "2025-05-10"}).rc, 0);
    // Taken after the rules and the lock are written, so only the import is judged.
    const auto before = testsupport::folderSnapshot(books.path());
    const CliRun r = importBank("uk-paid-out-in.csv", {"--commit"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("locked")) << r.err.toStdString();
    EXPECT_TRUE(testsupport::folderSnapshot(books.path()) == before);
}

// Dates that read both ways are told of, and --date-order settles them.
TEST_F(CliBankTest, DatesThatReadBothWaysAndTheUsage) {
    // Without --date-order the preview still succeeds, and the warning on standard error points to
    // the option.
    const CliRun guessed = importBank("ambiguous-dates.csv");
    EXPECT_EQ(guessed.rc, 0);
    EXPECT_TRUE(guessed.err.contains("--date-order chooses the order."))
        << guessed.err.toStdString();
    const CliRun dayFirst = importBank("ambiguous-dates.csv", {"--date-order", "day-first"});
    const CliRun monthFirst = importBank("ambiguous-dates.csv", {"--date-order", "month-first"});
    // The same -8.40 line reads as 2025-04-03 day first and as 2025-03-04 month first.
    EXPECT_TRUE(dayFirst.out.contains("\t2025-04-03\t-8.40\t")) << dayFirst.out.toStdString();
    EXPECT_TRUE(monthFirst.out.contains("\t2025-03-04\t-8.40\t")) << monthFirst.out.toStdString();
    // Once the order is given, the warning is gone.
    EXPECT_TRUE(dayFirst.err.isEmpty());

    // Usage faults exit 2 and refusals of the work exit 1. Each message is looked for within
    // standard error, not matched whole.
    const struct {
        QStringList args;
        int rc;
        const char* told;
    } cases[] = {
        {{"import-bank", dir()}, 2, "import-bank needs the folder of the tables"},
        {{"import-bank", dir(), statement("us-month-first.csv"), "--date-order", "dmy"},
         2,
         "--date-order takes day-first, month-first or year-first, not dmy."},
        {{"import-bank", dir(), statement("statement-102.ofx"), "--date-order", "day-first"},
         2,
         "--date-order is for CSV statements only."},
        {{"import-bank", dir(), statement("us-month-first.csv"), "--profile", "Nobody"},
         1,
         "There is no profile named Nobody."},
        {{"import-bank", dir(), statement("bad-amount.csv")}, 1, "bad-amount.csv: line "},
        {{"bank-rules", dir(), "--add", "x", "--account", "1", "--folder", "1"},
         2,
         "--add takes --income or --expense."},
        {{"bank-rules", dir(), "--remove", "4"}, 1, "There is no rule 4."},
    };
    // The cases run one after another on the same books, and none of them adds a rule, so rule 4
    // is absent. The trace names the command line of a failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_TRUE(r.err.contains(c.told)) << r.err.toStdString();
    }
}

}  // namespace
