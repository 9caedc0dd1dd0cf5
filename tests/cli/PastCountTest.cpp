// Records that another program appended to a table without counting them in
// its header: no command cuts or writes over them unasked. The writing
// commands refuse the books, repair counts them in or sets them aside, a
// restore refuses a backup holding them, and the engine itself refuses an
// append or a pack of such a table.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>

#include "core/conversions/DbUtil.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "core/store/TableAccess.h"
#include "support/CliRun.h"
#include "support/SeamGuards.h"
#include "support/TestSupport.h"
#include "xbase/CodeBase.h"
#include "xbase/FileSystem.h"
#include "xbase/Group.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

constexpr size_t kHeaderLength = 32 * 11 + 1, kRecordLength = 111;

// The header's record count of a table file, read or set.
uint32_t headerCount(const std::string& bytes) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[4])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[5])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[6])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[7])) << 24;
}
std::string withCount(std::string bytes, uint32_t count) {
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((count >> (8 * i)) & 0xff);
    return bytes;
}
// The table without its header's date of last update, which a write sets.
std::string undated(std::string bytes) {
    bytes.replace(1, 3, "---");
    return bytes;
}

class PastCountTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(cli({"create-tables", q(books.path()), "--sample"}).rc, 0);
        ASSERT_EQ(cli({"backup", q(books.path()), q(backup.path())}).rc, 0);
        SetFixedNow(EncodeDate(2026, 12, 13) + (10 * 3600 + 42 * 60 + 7) / 86400.0);
        whole = readFile(table());
        // The sample runs up to the day it is made, so its count is read, not known.
        all = headerCount(whole);
        counted = all - 5;
        ASSERT_GT(counted, 100u);
        ASSERT_EQ(whole.size(), kHeaderLength + all * kRecordLength + 1);
    }

    std::string table() const { return books.file("GSTEXP1.dbf"); }
    // Another program's append of the last five records whose header update was lost.
    void loseTheCountOfFive() { ASSERT_TRUE(writeFile(table(), withCount(whole, counted))); }
    long dumpedRows() { return cli({"dump", q(books.path()), "GSTEXP1"}).out.count('\n') - 1; }

    TempDir books, backup;
    DataStore store_;  // the program's books, on the folder books
    testsupport::ClockGuard clock_;
    std::string whole;     // GSTEXP1 as written, its count right
    uint32_t all = 0;      // its records
    uint32_t counted = 0;  // the count that leaves the last five out
};

// Every command that writes the tables refuses, naming the table and the
// count, and changes nothing; the reading commands go on.
TEST_F(PastCountTest, WritingCommandsRefuseTheBooksUntilTheUserDecides) {
    loseTheCountOfFive();
    const QString dir = q(books.path());
    const auto before = testsupport::folderSnapshot(books.path());
    const QStringList commands[] = {
        {"rebuild-indexes", dir},
        {"pack", dir},
        {"import-payments", dir, q(backup.file("gstpmt.dbf")), "--from", "2026-01-01", "--through",
         "2026-01-31", "--account", "1", "--folder", "1"},
        {"archive", dir, "--from", "2026-01-01", "--through", "2026-12-31"},
        {"de-archive", dir, "--from", "2026-01-01", "--through", "2026-12-31"},
        {"undo", dir},
        {"restore", dir, q(backup.path())},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(" ").toStdString());
        const CliRun r = cli(args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err, "GSTEXP1.dbf holds 5 records after the " + QString::number(counted) +
                             " its header counts; nothing was changed.\n"
                             "  tallywick-cli repair " +
                             dir +
                             " GSTEXP1 --adopt counts them in as records "
                             "of the table,\n"
                             "  tallywick-cli repair " +
                             dir +
                             " GSTEXP1 --set-aside moves them to a file "
                             "beside it.\n");
        EXPECT_FALSE(r.out.contains("Done.")) << r.out.toStdString();
        EXPECT_TRUE(testsupport::folderSnapshot(books.path()) == before);
    }
    EXPECT_EQ(dumpedRows(), counted);
    EXPECT_TRUE(
        cli({"check", dir}).out.contains(QString("bytes after its %1 records").arg(counted)));
}

TEST_F(PastCountTest, AdoptCountsTheWholeRecordsIn) {
    loseTheCountOfFive();
    const CliRun r = cli({"repair", q(books.path()), "gstexp1", "--adopt"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString("GSTEXP1.dbf: the 5 records after the %1 its header counted were "
                             "counted in; it holds %2 records.\n")
                         .arg(counted)
                         .arg(all));
    EXPECT_EQ(undated(readFile(table())), undated(whole));
    EXPECT_EQ(dumpedRows(), all);
    const CliRun check = cli({"check", q(books.path())});
    EXPECT_EQ(check.rc, 0) << check.out.toStdString();
    EXPECT_EQ(cli({"pack", q(books.path())}).rc, 0);
    // Done once, there is nothing left to decide.
    const CliRun again = cli({"repair", q(books.path()), "GSTEXP1", "--adopt"});
    EXPECT_EQ(again.rc, 0);
    EXPECT_EQ(again.out,
              QString("GSTEXP1.dbf holds nothing after the %1 records its header counts; "
                      "nothing was changed.\n")
                  .arg(all));
}

// A record cut short after the whole ones is no record: it goes beside the
// table, named for the count it stood after.
TEST_F(PastCountTest, AdoptSetsAsideARecordCutShort) {
    const std::string part = whole.substr(kHeaderLength + 100 * kRecordLength, 40);
    writeFile(table(), withCount(whole.substr(0, whole.size() - 1) + part, counted));
    const CliRun r = cli({"repair", q(books.path()), "GSTEXP1", "--adopt"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    const std::string aside = "GSTEXP1.dbf.after-" + std::to_string(all) + ".2026-12-13T10-42-07";
    EXPECT_EQ(r.out, QString("GSTEXP1.dbf: the 5 records after the %1 its header counted were "
                             "counted in; it holds %2 records. The bytes of a record cut short "
                             "after them were moved to %3 beside it.\n")
                         .arg(counted)
                         .arg(all)
                         .arg(q(aside)));
    EXPECT_EQ(readFile(books.file(aside)), part);
    EXPECT_EQ(undated(readFile(table())), undated(whole));
    EXPECT_EQ(cli({"check", q(books.path())}).rc, 0);
}

TEST_F(PastCountTest, SetAsideMovesTheBytesBesideTheTable) {
    loseTheCountOfFive();
    const CliRun r = cli({"repair", q(books.path()), "GSTEXP1", "--set-aside"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    const std::string aside =
        "GSTEXP1.dbf.after-" + std::to_string(counted) + ".2026-12-13T10-42-07";
    EXPECT_EQ(r.out, QString("GSTEXP1.dbf: the 556 bytes after its %1 records were moved to %2 "
                             "beside it.\n")
                         .arg(counted)
                         .arg(q(aside)));
    const size_t kept = kHeaderLength + counted * kRecordLength;
    EXPECT_EQ(readFile(books.file(aside)), whole.substr(kept));
    EXPECT_EQ(undated(readFile(table())),
              undated(withCount(whole.substr(0, kept) + "\x1a", counted)));
    EXPECT_EQ(dumpedRows(), counted);
    EXPECT_EQ(cli({"check", q(books.path())}).rc, 0);
    // A second set-aside in the same second keeps the first file.
    writeFile(table(), withCount(whole, counted));
    EXPECT_EQ(cli({"repair", q(books.path()), "GSTEXP1", "--set-aside"}).rc, 0);
    EXPECT_EQ(readFile(books.file(aside)), whole.substr(kept));
    EXPECT_EQ(readFile(books.file(aside + "-2")), whole.substr(kept));
}

// Bytes that do not begin as records do are not counted in; they can be
// set aside.
TEST_F(PastCountTest, AdoptRefusesBytesThatAreNoRecords) {
    const std::string junk(3 * kRecordLength, 'x');
    const std::string bytes = whole + junk;
    writeFile(table(), bytes);
    const CliRun r = cli({"repair", q(books.path()), "GSTEXP1", "--adopt"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(
        QString("record %1 after the count does not begin as a record does").arg(all + 1)))
        << r.err.toStdString();
    EXPECT_EQ(readFile(table()), bytes);
    EXPECT_EQ(cli({"repair", q(books.path()), "GSTEXP1", "--set-aside"}).rc, 0);
    EXPECT_EQ(
        readFile(books.file("GSTEXP1.dbf.after-" + std::to_string(all) + ".2026-12-13T10-42-07")),
        whole.substr(whole.size() - 1) + junk);
    EXPECT_EQ(cli({"check", q(books.path())}).rc, 0);
}

TEST_F(PastCountTest, RepairUsage) {
    const QString dir = q(books.path());
    for (const QStringList& args :
         {QStringList{"repair", dir, "GSTEXP1"},
          QStringList{"repair", dir, "GSTEXP1", "--adopt", "--set-aside"},
          QStringList{"repair", dir, "--adopt"}, QStringList{"repair", dir, "NOSUCH", "--adopt"}}) {
        SCOPED_TRACE(args.join(" ").toStdString());
        EXPECT_EQ(cli(args).rc, 2);
    }
    EXPECT_TRUE(cli({"--help"}).out.contains("repair DIR TABLE --adopt | --set-aside"));
}

// The one cut without a question: a write of ours cut short (its group
// still says OPEN) appended past its last commit, and the repair of the
// index files cuts that, as after a crash.
TEST_F(PastCountTest, WhatAWriteOfOursCutShortAppendedIsStillCut) {
    loseTheCountOfFive();
    std::unique_ptr<xbase::File> group;
    ASSERT_TRUE(xbase::setGroupState(xbase::defaultFileSystem(), books.file("GSTEXP1.cgp"), false,
                                     0, &group)
                    .isOk());
    group.reset();
    const CliRun told = cli({"repair", q(books.path()), "GSTEXP1", "--adopt"});
    EXPECT_EQ(told.rc, 1);
    EXPECT_TRUE(told.err.contains("GSTEXP1 was being written when a program of Tallywick ended"))
        << told.err.toStdString();
    const CliRun r = cli({"rebuild-indexes", q(books.path())});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(table()).size(), kHeaderLength + counted * kRecordLength + 1);
    EXPECT_EQ(cli({"check", q(books.path())}).rc, 0);
}

// A backup holding records past a count is refused with its reason; the
// books stay as they were.
TEST_F(PastCountTest, ARestoreRefusesABackupHoldingRecordsPastTheCount) {
    const std::string bak = backup.file("GSTEXP1.bak");
    writeFile(bak, withCount(readFile(bak), counted));
    const auto before = testsupport::folderSnapshot(books.path());
    const CliRun r = cli({"restore", q(books.path()), q(backup.path())});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(
        r.err.contains(q(bak) + QString(" is not a backup of the table GSTEXP1: it holds 5 records "
                                        "after the %1 its header counts")
                                    .arg(counted)))
        << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(books.file("RestorePoints")));
    for (const auto& [name, file] : testsupport::folderSnapshot(books.path()))
        EXPECT_EQ(file.first, before.at(name).first) << name;
}

// The engine's own guard: an append would write over the first of them and
// a pack would cut them all, so both are refused before the table or its
// group changes (a group left OPEN would have the start-up repair cut them).
TEST_F(PastCountTest, TheEngineRefusesToWriteOverOrCutThem) {
    loseTheCountOfFive();
    // Tags that fit the counted records, so that the group watches the writes.
    InitEngine(store_, q(books.path()));
    ASSERT_TRUE(RecreateIndexes(store_, "GSTEXP1").isOk());
    ReleaseEngine(store_);
    const auto before = testsupport::folderSnapshot(books.path());
    CODE4* c4 = code4initP();
    code4directory(c4, books.path());
    code4exitHandler(c4, [](int, const std::string&) {});
    DATA4* d = d4open(c4, "GSTEXP1");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    EXPECT_EQ(d4pack(d), XB_ERR_DATA);
    EXPECT_EQ(std::string(code4errorText(c4)),
              table() + " holds 5 records after the " + std::to_string(counted) +
                  " its header counts: a change that would write over them or cut them is "
                  "refused");
    code4errorCode(c4, 0);
    ASSERT_EQ(d4appendBlank(d), 0);
    ASSERT_EQ(f4assign(d4field(d, "EXPDATE"), "20260105"), 0);
    EXPECT_EQ(d4close(d), XB_ERR_DATA);
    code4errorCode(c4, 0);
    code4initUndoP(c4);
    for (const auto& [name, file] : testsupport::folderSnapshot(books.path()))
        EXPECT_EQ(file.first, before.at(name).first) << name;
    EXPECT_EQ(dumpedRows(), counted);
}

}  // namespace
