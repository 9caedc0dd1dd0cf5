// A bulk change that the program did not finish, and an undo beside a
// reader, through tallywick-cli: the next writing command puts the books
// back as they were before the change and says so; an undo that another
// program's reader would stop half way refuses before it changes anything.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <map>

#include "core/conversions/DbUtil.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/Clock.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/TableAccess.h"
#include "support/CliRun.h"
#include "support/SeamGuards.h"
#include "support/TestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

class BulkChangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(cli({"create-tables", q(books.path()), "--sample"}).rc, 0);
        SetFixedNow(EncodeDate(2026, 12, 13) + 0.45);
    }
    std::map<std::string, std::string> tables() const {
        std::map<std::string, std::string> bytes;
        for (const char* t : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1", "ZORN1"})
            bytes[t] = readFile(books.file(std::string(t) + ".dbf"));
        return bytes;
    }
    TempDir books;
    DataStore store_;  // the program's books, on the folder books
    testsupport::ClockGuard clock_;
};

// The program dies part-way through a change: the tables it wrote are a
// mix of old and new. Whichever writing command comes next puts back the
// tables of the change's point before it does its own work.
TEST_F(BulkChangeTest, TheNextWritingCommandPutsBackAChangeThatDidNotFinish) {
    const auto before = tables();
    const int pointsBefore = static_cast<int>(ListRestorePoints(q(books.path())).size());
    InitEngine(store_, q(books.path()));
    {
        BulkChange change(store_);
        ASSERT_TRUE(change.begin("Archive 2025-01-01 to 2025-12-31"));
        EXPECT_TRUE(testsupport::fileExists(books.file(kBulkChangeNote)));
        // Half of the change reaches the files; then the process is gone.
        ASSERT_TRUE(store_.open(TableId::Expenses));
        for (int rc = d4top(store_.expenses().data), n = 0; rc == 0 && n < 3;
             rc = d4skip(store_.expenses().data, 1), ++n)
            ASSERT_EQ(
                f4assign(store_.expenses().Archive, f4true(store_.expenses().Archive) ? "F" : "T"),
                0);
        ASSERT_TRUE(store_.close(TableId::Expenses));
    }
    ReleaseEngine(store_);
    ASSERT_TRUE(tables() != before);

    const CliRun r = cli({"rebuild-indexes", q(books.path())});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.err,
              "The operation \"Archive 2025-01-01 to 2025-12-31\" did not finish when the program "
              "last ran. The books were put back as they were before it.\n");
    EXPECT_TRUE(tables() == before);
    EXPECT_FALSE(testsupport::fileExists(books.file(kBulkChangeNote)));
    EXPECT_EQ(static_cast<int>(ListRestorePoints(q(books.path())).size()), pointsBefore);
    const CliRun check = cli({"check", q(books.path())});
    EXPECT_EQ(check.rc, 0) << check.out.toStdString();
    // Once put back, nothing is left to put back.
    EXPECT_EQ(cli({"rebuild-indexes", q(books.path())}).err, "");
}

// Another program reads the tables (check in a loop): undo refuses before
// it changes anything, naming the file held, and goes through once the
// reader is gone.
TEST_F(BulkChangeTest, UndoBesideAReaderRefusesBeforeItChangesAnything) {
    const auto before = tables();
    ASSERT_EQ(
        cli({"archive", q(books.path()), "--from", "2000-01-01", "--through", "2030-12-31"}).rc, 0);
    const auto archived = tables();
    ASSERT_TRUE(archived != before);
    struct Held {
        const char* alias;
        bool withTags;
        std::string file;
    } cases[] = {{"GSTEXP1", false, "GSTEXP1.dbf"},
                 {"GSTINC1", true, "GSTINC1.dbf"},
                 {"ZORN1", false, "ZORN1.dbf"}};
    for (const Held& held : cases) {
        SCOPED_TRACE(held.alias);
        // A reader of its own, as another program's check holds one.
        CODE4* reader = code4initP();
        code4directory(reader, books.path());
        code4readOnly(reader, 1);
        code4autoOpen(reader, held.withTags ? 1 : 0);
        DATA4* d = d4open(reader, held.alias);
        ASSERT_NE(d, nullptr) << code4errorText(reader);
        const CliRun refused = cli({"undo", q(books.path())});
        EXPECT_EQ(refused.rc, 1);
        EXPECT_EQ(refused.err, q(books.file(held.file)) +
                                   " is in use by another program.\nNothing was undone.\n");
        EXPECT_TRUE(tables() == archived);
        EXPECT_EQ(ListRestorePoints(q(books.path())).size(), 1u);
        d4close(d);
        code4initUndoP(reader);
    }
    const CliRun undone = cli({"undo", q(books.path())});
    EXPECT_EQ(undone.rc, 0) << undone.err.toStdString();
    EXPECT_EQ(undone.err, "");
    EXPECT_TRUE(tables() == before);
    EXPECT_EQ(cli({"check", q(books.path())}).rc, 0);
}

}  // namespace
