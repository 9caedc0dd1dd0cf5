// tallywick-cli import-payments, archive and de-archive: the routines the
// windows run, on the tables of a folder, with the lock and the exit codes
// of the other writing commands.
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "cli/Cli.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportPresenter.h"
#include "core/safety/FolderLock.h"
#include "period/PeriodFixture.h"
#include "support/CliRun.h"

namespace periodtest {
namespace {

// Each test starts from tables made by CreateTables, with two income accounts under ACCI, 1
// "Sales" and 3 "Online", and folders 1 "Shop" and 2 "Web". Account 2 and folder 7 are left absent
// for the refusals below.
class CliPeriodTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Result made = CreateTables(books(), false, true);
        ASSERT_TRUE(made) << made.message().toStdString();
        Files f(dir.path());
        f.addAccount("ACCI", 1, "Sales");
        f.addAccount("ACCI", 3, "Online");
        f.addFolder(1, "Shop");
        f.addFolder(2, "Web");
    }
    QString books() const { return q(dir.path()); }
    testsupport::TempDir dir;
    // A second folder, kept apart from the books, for the payment tables the tests write.
    testsupport::TempDir billing;
};

// The earlier import dated 2026-01-10 is replaced, the cash sale beside it is kept, and the
// payment of 2026-02-01, outside the range, is left out. The loop gives first the payment folder
// and then the table itself. The second pass removes what the first imported, so each pass ends
// with the same two records.
TEST_F(CliPeriodTest, ImportPaymentsReplacesTheRangesEarlierImports) {
    Files(dir.path())
        .add(true, {row("20260110", 1, "Payment on Invoice #OLD", 5, true),
                    row("20260110", 1, "Cash sale", 30)});
    // The first payment becomes the record built below: 110 on 2026-01-01, with its 10 carried
    // over and its reference A12 in the text.
    ASSERT_TRUE(writePayments(billing.file("GSTPMT.DBF"), {{"2026-01-01", 110, 10, true, "A12"},
                                                           {"2026-02-01", 5, 0, false, "LATE"}}));
    for (const QString& file : {q(billing.path()), q(billing.file("GSTPMT.DBF"))}) {
        SCOPED_TRACE(file.toStdString());
        CliRun r = cli({"import-payments", books(), file, "--from", "2026-01-01", "--through",
                        "2026-01-31", "--account", "3", "--folder", "2"});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Loading Payments\n")) << r.out.toStdString();
        std::vector<Row> now = Files(dir.path()).read(true);
        // Two records, not three: the replaced import is gone from the table, not only marked.
        ASSERT_EQ(now.size(), 2u);  // packed
        EXPECT_EQ(now[0].text, "Cash sale");
        // Account 3 and folder 2 come from the command line, and the import also sets included.
        Row want = row("20260101", 3, "Payment on Invoice #A12", 110, true, 10);
        want.folder = 2;
        want.included = true;
        EXPECT_EQ(now[1], want);
    }
    // A third run finds the second pass's import of the range, so it removes exactly one.
    EXPECT_TRUE(cli({"import-payments", books(), q(billing.path()), "--from", "2026-01-01",
                     "--through", "2026-01-31", "--account", "3", "--folder", "2"})
                    .out.endsWith("Imported 1 payment; 1 earlier import of the range removed.\n"));
}

// What the import passed over goes to standard error; it still succeeds.
TEST_F(CliPeriodTest, ImportPaymentsTellsWhatItPassedOver) {
    // The table is written as gstpmt.dbf in lower case and is still found when only its folder is
    // given.
    ASSERT_TRUE(writeOddPayments(billing.file("gstpmt.dbf")));
    CliRun r = cli({"import-payments", books(), q(billing.path()), "--from", "2026-01-01",
                    "--through", "2026-01-31", "--account", "1", "--folder", "1"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.out.endsWith("Imported 2 payments; 0 earlier imports of the range removed.\n"))
        << r.out.toStdString();
    // Both notes go to standard error while the exit code stays 0. Three records are skipped and
    // named by number, and two trailing records past the header's count of 6 are left unread.
    EXPECT_EQ(r.err,
              "3 payments were skipped: their dates are blank or not a valid date (records 2, 3, "
              "4).\nThe payment table holds 2 records after the 6 its header counts; they were "
              "not read.\n");
    EXPECT_EQ(Files(dir.path()).read(true).size(), 2u);
}

// Each case is refused before anything is written. Bad values in the books exit 1, and missing or
// malformed options exit 2.
TEST_F(CliPeriodTest, RefusalsOfImportPayments) {
    ASSERT_TRUE(writePayments(billing.file("gstpmt.dbf"), {{"2026-01-01", 1, 0, false, "A"}}));
    const QString pay = q(billing.file("gstpmt.dbf"));
    struct Case {
        QStringList args;
        int rc;
        QString err;
    };
    // A full range shared by most cases, so that each case tests one fault.
    const QStringList range = {"--from", "2026-01-01", "--through", "2026-01-31"};
    const Case cases[] = {
        {QStringList{"import-payments", books(), pay} + range +
             QStringList{"--account", "2", "--folder", "1"},
         1, "There is no income account 2.\n"},
        {QStringList{"import-payments", books(), pay} + range +
             QStringList{"--account", "1", "--folder", "7"},
         1, "There is no folder 7.\n"},
        {QStringList{"import-payments", books(), q(dir.file("nothing.dbf"))} + range +
             QStringList{"--account", "1", "--folder", "1"},
         1,
         "Unable to Open " + q(dir.file("nothing.dbf")) +
             "\nno such table: " + q(dir.file("nothing.dbf")) + "\n"},
        {QStringList{"import-payments", books(), q(dir.path())} + range +
             QStringList{"--account", "1", "--folder", "1"},
         1, "The folder " + books() + " holds no gstpmt.dbf.\n"},
        {QStringList{"import-payments", books(), pay, "--from", "2026-01-01", "--account", "1",
                     "--folder", "1"},
         2, "--from and --through are needed."},
        {QStringList{"import-payments", books(), pay} + range + QStringList{"--folder", "1"}, 2,
         "--account is needed."},
        {QStringList{"archive", books(), "--from", "2026-13-01", "--through", "2026-01-31"}, 2,
         "--from must be a date written YYYY-MM-DD, not 2026-13-01."},
        {QStringList{"de-archive", books(), "extra"} + range, 2,
         "de-archive needs one folder, and knows no other arguments."},
    };
    // Taken once, after the payment table is written in its own folder, so one comparison covers
    // every case.
    const testsupport::FolderSnapshot before = testsupport::folderSnapshot(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CliRun r = cli(c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
    }
    // Nothing changed but the lock file of the commands that got that far.
    testsupport::FolderSnapshot after = testsupport::folderSnapshot(dir.path());
    after.erase("tallywick.lock");
    EXPECT_TRUE(after == before);
}

// The range 2024-07-01 through 2025-06-30 includes both ends, so "First" and "Last" are archived
// and "After", on 2025-07-01, is not. De-archiving 2025 then touches only "Last", since "First"
// lies in 2024, and the count reads "1 record".
TEST_F(CliPeriodTest, ArchiveAndDeArchive) {
    Files(dir.path()).add(false, {row("20240701", 1, "First", 1), row("20250701", 1, "After", 2)});
    Files(dir.path()).add(true, {row("20250630", 1, "Last", 3)});
    CliRun r = cli({"archive", books(), "--from", "2024-07-01", "--through", "2025-06-30"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Archiving Data\n"));
    EXPECT_TRUE(r.out.endsWith("Archived 2 records.\n")) << r.out.toStdString();
    EXPECT_TRUE(Files(dir.path()).read(false)[0].archived);
    EXPECT_FALSE(Files(dir.path()).read(false)[1].archived);
    EXPECT_TRUE(Files(dir.path()).read(true)[0].archived);
    r = cli({"de-archive", books(), "--from", "2025-01-01", "--through", "2025-12-31"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.out.endsWith("De-archived 1 record.\n")) << r.out.toStdString();
    EXPECT_FALSE(Files(dir.path()).read(true)[0].archived);
}

// As when the desktop program starts, index files that are missing or were
// left by a write cut short are made again before the work.
TEST_F(CliPeriodTest, IndexFilesAreMadeAgainFirst) {
    // The first command must make IncDate.ntx again, or the removal at the start of the second
    // pass fails its ASSERT.
    Files(dir.path()).add(true, {row("20250630", 1, "Last", 3)});
    ASSERT_TRUE(writePayments(billing.file("gstpmt.dbf"), {{"2025-06-01", 1, 0, false, "A"}}));
    for (const QStringList& args :
         {QStringList{"archive", books(), "--from", "2025-01-01", "--through", "2025-06-30"},
          QStringList{"import-payments", books(), q(billing.path()), "--from", "2025-06-01",
                      "--through", "2025-06-30", "--account", "1", "--folder", "1"}}) {
        SCOPED_TRACE(args.first().toStdString());
        ASSERT_TRUE(QFile::remove(q(dir.file("IncDate.ntx"))));
        CliRun r = cli(args);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(Files(dir.path()).tagProblems("GSTINC1"), "");
    }
    // The archive's mark on "Last" survives the import, which adds one record to the table.
    EXPECT_TRUE(Files(dir.path()).read(true)[0].archived);
    EXPECT_EQ(Files(dir.path()).read(true).size(), 2u);
}

// This process holds the folder lock as the desktop program would. Each writing command gives up
// at once with exit 1 and the fixed message, rather than waiting.
TEST_F(CliPeriodTest, TheWritingCommandsWaitForNoOtherProgram) {
    FolderLock held;
    ASSERT_TRUE(held.acquire(books()));
    ASSERT_TRUE(writePayments(billing.file("gstpmt.dbf"), {{"2026-01-01", 1, 0, false, "A"}}));
    // Taken after the lock is held, so the lock file is part of both snapshots.
    const testsupport::FolderSnapshot before = testsupport::folderSnapshot(dir.path());
    for (const QStringList& args :
         {QStringList{"archive", books(), "--from", "2024-07-01", "--through", "2025-06-30"},
          QStringList{"import-payments", books(), q(billing.path()), "--from", "2026-01-01",
                      "--through", "2026-01-31", "--account", "1", "--folder", "1"}}) {
        CliRun r = cli(args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err, QString(kAlreadyRunningText) + "\n");
    }
    EXPECT_TRUE(testsupport::folderSnapshot(dir.path()) == before);
}

// Archived records stay in every report: each report the program has reads
// the same before and after the whole of its period is archived.
TEST_F(CliPeriodTest, ArchivedRecordsStayInEveryReport) {
    // Runs every registered report over the first quarter of 2025 and keeps its name, exit code
    // and output together, so a change in any one of them fails the comparison.
    RegisterReportBuilders();
    const QStringList names = ReportNames();
    ASSERT_FALSE(names.isEmpty());
    Files f(dir.path());
    f.addAccount("ACC", 1, "Travel");
    // Expense records "Trip" and "Fuel" and income records "Sale" and "Web", all dated within the
    // reported period.
    f.add(false, {row("20250110", 1, "Trip", 100, false, 9.09), row("20250220", 1, "Fuel", 40)});
    f.add(true, {row("20250115", 1, "Sale", 200, false, 18.18), row("20250301", 3, "Web", 50)});
    auto reports = [&] {
        QStringList texts;
        for (const QString& name : names) {
            CliRun r = cli({"report", books(), name, "--from", "2025-01-01", "--through",
                            "2025-03-31", "--format", "txt", "--account", "1"});
            texts << name + "\n" + QString::number(r.rc) + "\n" + r.out;
        }
        return texts;
    };
    const QStringList before = reports();
    // The books are seen: the detail reports list the records.
    EXPECT_TRUE(before.join('\n').contains("Trip")) << before.join('\n').toStdString();
    EXPECT_TRUE(before.join('\n').contains("Sale"));
    ASSERT_EQ(cli({"archive", books(), "--from", "2025-01-01", "--through", "2025-03-31"}).rc, 0);
    // The archive covers the whole reported period, so every record is archived, and each report
    // must still read the same.
    EXPECT_EQ(reports(), before);
}

// The books' files, name and bytes; the folder lock left out.
std::string booksFiles(const testsupport::TempDir& dir) {
    std::string bytes;
    const QDir d(q(dir.path()));
    // QDir::Name sorts the names, so the string does not depend on the order in which the folder
    // lists its files.
    for (const QString& f : d.entryList(QDir::Files, QDir::Name))
        if (f != "tallywick.lock")
            bytes += f.toStdString() + "\n" + testsupport::readFile(dir.file(f.toStdString()));
    return bytes;
}

// The record of 2026-01-10 lies within a lock up to 2026-01-15. import-payments would remove it as
// an earlier import, archive would mark it, and create-tables --force would make the tables anew,
// so each is refused whole with exit 1.
TEST_F(CliPeriodTest, TheLockIsShownSetAndHonouredByTheWritingCommands) {
    Files(dir.path()).add(true, {row("20260110", 1, "Payment on Invoice #OLD", 5, true)});
    ASSERT_TRUE(writePayments(billing.file("gstpmt.dbf"), {{"2026-01-20", 9, 0, false, "B"}}));
    EXPECT_EQ(cli({"lock", books()}).out, "The lock is off.\n");
    CliRun set = cli({"lock", books(), "--until", "2026-01-15"});
    EXPECT_EQ(set.rc, 0) << set.err.toStdString();
    EXPECT_EQ(set.out, "Records dated up to 2026-01-15 are locked.\n");
    // Reading the lock after setting it prints the same line as setting it did.
    EXPECT_EQ(cli({"lock", books()}).out, set.out);

    const QStringList range = {"--from", "2026-01-01", "--through", "2026-01-31"};
    const std::string before = booksFiles(dir);
    for (const QStringList& args : {QStringList{"import-payments", books(), q(billing.path()),
                                                "--account", "1", "--folder", "1"} +
                                        range,
                                    QStringList{"archive", books()} + range,
                                    QStringList{"create-tables", books(), "--force"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        CliRun r = cli(args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(
            QRegularExpression("^1 record of this operation is in a locked period \\(up to "
                               "[^)]+\\)\\. Nothing was changed\\.\n$")))
            << r.err.toStdString();
        EXPECT_EQ(booksFiles(dir), before);
    }
    // Nothing of the locked period to change: the lock is not in the way.
    CliRun none = cli(QStringList{"de-archive", books()} + range);
    EXPECT_EQ(none.rc, 0) << none.err.toStdString();
    // The count is 0 because nothing in the range is archived yet.
    EXPECT_TRUE(none.out.endsWith("De-archived 0 records.\n"));

    // A date that is not a day of the calendar is a usage fault, exit 2.
    EXPECT_EQ(cli({"lock", books(), "--until", "2026-02-30"}).rc, 2);
    // A lock the books cannot keep is refused, not written as no lock.
    const std::string locked = booksFiles(dir);
    // Each day before 1900-01-01 is refused with exit 2. The files, and with them the lock of
    // 2026-01-15, are left as they were.
    for (const char* day : {"1899-12-29", "1899-12-30", "1899-12-31", "0001-01-01"}) {
        SCOPED_TRACE(day);
        CliRun early = cli({"lock", books(), "--until", day});
        EXPECT_EQ(early.rc, 2);
        EXPECT_TRUE(early.err.startsWith(
            QString("--until must be a date from 1900-01-01 through 9999-12-31, not %1.\n")
                .arg(day)))
            << early.err.toStdString();
        EXPECT_EQ(booksFiles(dir), locked);
    }
    EXPECT_EQ(cli({"lock", books()}).out, set.out);
    // Giving --until and --off together is a usage fault.
    EXPECT_EQ(cli({"lock", books(), "--until", "2026-01-15", "--off"}).rc, 2);
    EXPECT_EQ(cli({"lock", books(), "--off"}).out, "The lock is off.\n");
    // With the lock off, archive marks the record of 2026-01-10.
    CliRun archived = cli(QStringList{"archive", books()} + range);
    EXPECT_EQ(archived.rc, 0) << archived.err.toStdString();
    EXPECT_TRUE(archived.out.endsWith("Archived 1 record.\n"));

    // The archive's point holds the record unarchived: with the lock back
    // on, putting it back would change the filed period, and is refused.
    ASSERT_EQ(cli({"lock", books(), "--until", "2026-01-15"}).rc, 0);
    const std::string archivedFiles = booksFiles(dir);
    // Undo would put the record back unarchived inside the locked period, so it is refused and the
    // files stay as the archive left them. Once the lock is off, the same undo succeeds.
    CliRun refused = cli({"undo", books()});
    EXPECT_EQ(refused.rc, 1);
    EXPECT_TRUE(refused.err.startsWith("1 record of this operation is in a locked period"))
        << refused.err.toStdString();
    EXPECT_EQ(booksFiles(dir), archivedFiles);
    ASSERT_EQ(cli({"lock", books(), "--off"}).rc, 0);
    CliRun undone = cli({"undo", books()});
    EXPECT_EQ(undone.rc, 0) << undone.err.toStdString();
}

// A lock line that cannot be read is told by every command on the books,
// quoted, before its own work; the command does what it would have done and
// exits as it would have. Setting the lock again replaces the line.
TEST_F(CliPeriodTest, ALockLineThatCannotBeReadIsToldByEveryCommand) {
    // The ini file is written again before every case, so each command meets the same unreadable
    // line whatever the one before it did.
    const std::string ini = dir.file("tallywick.ini");
    const QString told =
        "The line \"LockDate=garbage\" of tallywick.ini is not understood.\n"
        "The lock of filed periods counts as off until it is set again.\n";
    const QStringList range = {"--from", "2026-01-01", "--through", "2026-01-31"};
    ASSERT_TRUE(writePayments(billing.file("gstpmt.dbf"), {{"2026-01-20", 9, 0, false, "B"}}));
    const struct {
        QStringList args;
        // Dumping an unknown table, a report with no data and create-tables without --force on
        // existing tables each exit 1, bad line or not. The warning must open standard error, so
        // it is checked with startsWith.
        int rc;
    } cases[] = {
        {{"check", books()}, 0},
        {{"dump", books(), "FOLDER"}, 0},
        {{"dump", books(), "NOTHERE"}, 1},
        {{"lock", books()}, 0},
        {{"pack", books()}, 0},
        {{"rebuild-indexes", books()}, 0},
        {{"restore-points", books()}, 0},
        {QStringList{"archive", books()} + range, 0},
        {QStringList{"import-payments", books(), q(billing.path()), "--account", "1", "--folder",
                     "1"} +
             range,
         0},
        {QStringList{"report", books(), "expense-detail", "--format", "txt"} + range,
         1},  // "Report contains no data."
        {{"create-tables", books()}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        testsupport::writeFile(ini, "LockEnabled=1\nLockDate=garbage\n");
        CliRun r = cli(c.args);
        EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(told)) << r.err.toStdString();
    }
    // The unreadable line reads as off. Setting the lock writes a readable line, after which check
    // prints nothing on standard error.
    EXPECT_EQ(cli({"lock", books()}).out, "The lock is off.\n");
    CliRun set = cli({"lock", books(), "--until", "2026-01-15"});
    EXPECT_EQ(set.rc, 0);
    EXPECT_EQ(set.out, "Records dated up to 2026-01-15 are locked.\n");
    CliRun after = cli({"check", books()});
    EXPECT_EQ(after.rc, 0);
    EXPECT_EQ(after.err, "");
}

}  // namespace
}  // namespace periodtest
