// Restore points in the core and through tallywick-cli: how many are kept,
// what a point holds, the points the writing commands make, and undo.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTextStream>
#include <filesystem>
#include <fstream>
#include <map>

#include "BackupSupport.h"
#include "cli/Cli.h"
#include "core/conversions/DbUtil.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderLock.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"
#include "support/CliRun.h"
#include "support/FaultyFileSystem.h"
#include "support/SeamGuards.h"
#include "support/TestSupport.h"
#include "xbase/FileSystem.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

const char* const kTables[] = {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1", "ZORN1"};

// A payment table of the invoicing program with three payments in November 2026.
void writePayments(const std::string& path) {
    CODE4* c4 = code4initP();
    const FIELD4INFO fields[] = {{"PDATE", 'D', 8, 0}, {"PAMT", 'N', 12, 2}, {"GST", 'N', 12, 2},
                                 {"LGST", 'L', 1, 0},  {"IVNO", 'C', 10, 0}, {nullptr, 0, 0, 0}};
    DATA4* p = d4create(c4, path.c_str(), fields);
    ASSERT_NE(p, nullptr) << code4errorText(c4);
    for (int i = 1; i <= 3; ++i) {
        d4appendBlank(p);
        f4assign(d4field(p, "PDATE"), ("2026110" + std::to_string(i)).c_str());
        f4assignDouble(d4field(p, "PAMT"), 110 * i);
        f4assignDouble(d4field(p, "GST"), 10 * i);
        f4assign(d4field(p, "LGST"), "T");
        f4assign(d4field(p, "IVNO"), std::to_string(2000 + i).c_str());
    }
    ASSERT_EQ(code4initUndoP(c4), 0);
}

class RestorePointsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(cli({"create-tables", q(books.path()), "--sample"}).rc, 0);
        SetFixedNow(at(10, 42));
    }
    static double at(int hour, int minute) {
        return EncodeDate(2026, 12, 13) + (hour * 60 + minute) / 1440.0 + 1e-6;
    }
    std::map<std::string, std::string> tables(const std::string& dir) const {
        std::map<std::string, std::string> bytes;
        for (const char* t : kTables) bytes[t] = readFile(dir + "/" + t + ".dbf");
        return bytes;
    }
    QStringList pointNames() const {
        QStringList names;
        for (const RestorePoint& p : ListRestorePoints(q(books.path())))
            names << QDir(p.path).dirName();
        return names;
    }
    TempDir books, media;
    DataStore store_;  // the program's books, on the folder books
    testsupport::ClockGuard clock_;
};

TEST_F(RestorePointsTest, TheNewestPointsAreKeptAsTheSettingSays) {
    const auto tablesNow = tables(books.path());
    for (int i = 1; i <= 11; ++i)
        ASSERT_TRUE(MakeRestorePoint(store_, q(books.path()), QString("Step %1").arg(i)));
    // Ten by default: the eleventh took the place of the first. Points of
    // one minute are told apart by their number, newest first.
    QStringList names = pointNames();
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names.front(), "2026-12-13 10.42 (11) Step 11");
    EXPECT_EQ(names.back(), "2026-12-13 10.42 (2) Step 2");
    EXPECT_FALSE(QDir(q(books.file("RestorePoints/2026-12-13 10.42 Step 1"))).exists());
    EXPECT_EQ(tables(ListRestorePoints(q(books.path())).back().path.toStdString()), tablesNow);

    // A later minute comes first whatever the numbers of the one before;
    // what a folder's name cannot hold is replaced.
    SetFixedNow(at(10, 43));
    ASSERT_TRUE(MakeRestorePoint(store_, q(books.path()), "Import a/b: c"));
    EXPECT_EQ(pointNames().front(), "2026-12-13 10.43 Import a-b- c");
    EXPECT_EQ(RestorePointTimeText(ListRestorePoints(q(books.path())).front()),
              QDate(2026, 12, 13).toString(AppLocale().shortDateFormat) + " 10:43");

    FolderSettings settings;
    settings.restorePointsKept = 3;
    ASSERT_TRUE(SaveFolderSettings(q(books.path()), settings));
    ASSERT_TRUE(MakeRestorePoint(store_, q(books.path()), "Kept"));
    names = pointNames();
    EXPECT_EQ(names, QStringList({"2026-12-13 10.43 (2) Kept", "2026-12-13 10.43 Import a-b- c",
                                  "2026-12-13 10.42 (11) Step 11"}));
    // Nothing but finished points is left in the folder.
    EXPECT_EQ(QDir(q(books.file("RestorePoints")))
                  .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                  .size(),
              3);
}

// A change the engine still holds is written before the tables are copied.
TEST_F(RestorePointsTest, APointHoldsWhatTheEngineHasNotWrittenYet) {
    const std::string before = readFile(books.file("GSTEXP1.dbf"));
    InitEngine(store_, q(books.path()));
    ASSERT_TRUE(store_.open(TableId::Expenses));
    d4go(store_.expenses().data, 1);
    f4assign(store_.expenses().PayTo, "Changed in the buffer");
    ASSERT_TRUE(MakeRestorePoint(store_, "Rate change of expense account 1"));
    ASSERT_TRUE(CloseTables(store_));
    ReleaseEngine(store_);
    const std::string after = readFile(books.file("GSTEXP1.dbf"));
    EXPECT_NE(after, before);
    const std::vector<RestorePoint> points = ListRestorePoints(q(books.path()));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(readFile(points[0].path.toStdString() + "/GSTEXP1.dbf"), after);
}

// Each writing command of the tool makes a point before it changes the
// tables; undo puts that point's tables back, the newest first, and a
// restore is undone to the tables from before it.
TEST_F(RestorePointsTest, TheToolsWritingCommandsCanBeUndone) {
    EXPECT_EQ(cli({"restore-points", q(books.path())}).out, "There are no restore points.\n");
    CliRun none = cli({"undo", q(books.path())});
    EXPECT_EQ(none.rc, 0);
    EXPECT_EQ(none.out, "There is nothing to undo.\n");

    ASSERT_EQ(cli({"backup", q(books.path()), q(media.path())}).rc, 0);
    backuptest::addFolder(books.path(), 9, "After the backup");
    struct Step {
        QStringList args;
        QString operation;
    } steps[] = {
        {{"archive", q(books.path()), "--from", "2000-01-01", "--through", "2030-12-31"},
         "Archive 2000-01-01 to 2030-12-31"},
        {{"de-archive", q(books.path()), "--from", "2020-01-01", "--through", "2030-12-31"},
         "De-archive 2020-01-01 to 2030-12-31"},
        {{"import-payments", q(books.path()), q(media.file("gstpmt.dbf")), "--from", "2026-11-01",
          "--through", "2026-11-30", "--account", "10", "--folder", "1"},
         "Import payments 2026-11-01 to 2026-11-30"},
        {{"restore", q(books.path()), q(media.path())}, "Restore from backup"},
    };
    writePayments(media.file("gstpmt.dbf"));
    std::vector<std::map<std::string, std::string>> before;
    for (int i = 0; i < 4; ++i) {
        SetFixedNow(at(11, i));
        before.push_back(tables(books.path()));
        CliRun r = cli(steps[i].args);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        ASSERT_NE(tables(books.path()), before.back()) << steps[i].operation.toStdString();
    }
    CliRun listed = cli({"restore-points", q(books.path())});
    EXPECT_EQ(listed.rc, 0);
    EXPECT_EQ(listed.out,
              "2026-12-13\t11:03\tRestore from backup\n"
              "2026-12-13\t11:02\tImport payments 2026-11-01 to 2026-11-30\n"
              "2026-12-13\t11:01\tDe-archive 2020-01-01 to 2030-12-31\n"
              "2026-12-13\t11:00\tArchive 2000-01-01 to 2030-12-31\n");
    for (int i = 3; i >= 0; --i) {
        SCOPED_TRACE(steps[i].operation.toStdString());
        CliRun r = cli({"undo", q(books.path())});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.endsWith("Undone: " + steps[i].operation + " of 2026-12-13 11:0" +
                                   QString::number(i) + ".\n"))
            << r.out.toStdString();
        EXPECT_EQ(tables(books.path()), before[static_cast<size_t>(i)]);
        CliRun check = cli({"check", q(books.path())});
        EXPECT_EQ(check.rc, 0) << check.out.toStdString();
    }
    EXPECT_EQ(cli({"undo", q(books.path())}).out, "There is nothing to undo.\n");
}

TEST_F(RestorePointsTest, WhatCannotBeDoneChangesNothing) {
    const auto books0 = tables(books.path());
    const QStringList archive = {"archive",    q(books.path()), "--from",
                                 "2000-01-01", "--through",     "2030-12-31"};
    {
        // The point cannot be written (its folder is the first thing made
        // through the engine's file system): the archive does not start.
        testsupport::FaultyFileSystem faulty;
        faulty.failAfter(1);
        xbase::setDefaultFileSystem(&faulty);
        CliRun r = cli(archive);
        xbase::setDefaultFileSystem(nullptr);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.startsWith("A restore point could not be written: make the folder "))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith(": refused by the test file system. Nothing was changed.\n"))
            << r.err.toStdString();
        EXPECT_EQ(tables(books.path()), books0);
        EXPECT_TRUE(ListRestorePoints(q(books.path())).empty());
    }

    ASSERT_EQ(cli(archive).rc, 0);
    const auto archived = tables(books.path());
    const std::vector<RestorePoint> points = ListRestorePoints(q(books.path()));
    ASSERT_EQ(points.size(), 1u);
    {
        // Another program holds the books.
        FolderLock program;
        ASSERT_TRUE(program.acquire(q(books.path())));
        CliRun r = cli({"undo", q(books.path())});
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err, "Tallywick is already running on this folder.\n");
    }
    // A point whose table is no table: the undo stops before any table is
    // replaced, and the point stays. The point is one made before points
    // recorded their files (those hold copies), and its file is replaced,
    // not written in place: in place it would be the live table's too.
    const std::string damaged = points[0].path.toStdString() + "/FOLDER.dbf";
    const std::string good = readFile(damaged);
    std::filesystem::remove(points[0].path.toStdString() + "/Tables.txt");
    std::filesystem::remove(damaged);
    testsupport::writeFile(damaged, "not a table");
    CliRun r = cli({"undo", q(books.path())});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.startsWith("The operation could not be undone: ")) << r.err.toStdString();
    EXPECT_EQ(tables(books.path()), archived);
    EXPECT_EQ(cli({"check", q(books.path())}).rc, 0);
    ASSERT_EQ(ListRestorePoints(q(books.path())).size(), 1u);
    std::filesystem::remove(damaged);
    testsupport::writeFile(damaged, good);
    EXPECT_EQ(cli({"undo", q(books.path())}).rc, 0);
    EXPECT_EQ(tables(books.path()), books0);
}

// A restore that a power cut stopped between its renames is finished by the
// next writing command before it touches a table.
TEST_F(RestorePointsTest, AWritingCommandFinishesAPutBackLeftHalfDone) {
    ASSERT_EQ(cli({"backup", q(books.path()), q(media.path())}).rc, 0);
    const std::string backedUp = readFile(media.file("FOLDER.bak"));
    backuptest::addFolder(books.path(), 9, "After the backup");
    // As the power left it: the new FOLDER staged beside the old one, which
    // is kept aside too, and the note of the renames still to do.
    testsupport::writeFile(books.file("FOLDER.restore.dbf"), backedUp);
    ASSERT_TRUE(testsupport::copyFile(books.file("FOLDER.dbf"), books.file("FOLDER.dbf.old")));
    testsupport::writeFile(books.file(kPutBackNote),
                           "FOLDER.restore.dbf\tFOLDER.dbf\tFOLDER.dbf.old\t" +
                               std::to_string(backedUp.size()) + "\n");
    CliRun r = cli({"pack", q(books.path())});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(books.file("FOLDER.dbf")), backedUp);
    for (const char* left : {"FOLDER.restore.dbf", "FOLDER.dbf.old", kPutBackNote})
        EXPECT_FALSE(testsupport::fileExists(books.file(left))) << left;
    CliRun check = cli({"check", q(books.path())});
    EXPECT_EQ(check.rc, 0) << check.out.toStdString();
}

// The figures of a file (its inode tells whether two names share it).
xbase::FileFigures figuresOf(const std::string& path) {
    xbase::FileFigures f;
    EXPECT_TRUE(xbase::defaultFileSystem()->figures(path, &f).isOk()) << path;
    return f;
}

// A point shares the tables' files; the engine's first write to a table
// after it gives the table a copy of its own, and the point keeps the old
// file byte for byte. The tables nothing wrote still share theirs.
TEST_F(RestorePointsTest, APointKeepsItsFilesWhenTheEngineWritesTheTables) {
    const auto before = tables(books.path());
    ASSERT_TRUE(MakeRestorePoint(store_, q(books.path()), "Merge expense account 5 into 12"));
    const std::string point = ListRestorePoints(q(books.path())).at(0).path.toStdString();
    for (const char* t : kTables)
        EXPECT_EQ(figuresOf(point + "/" + t + ".dbf").inode,
                  figuresOf(books.file(std::string(t) + ".dbf")).inode)
            << t;

    InitEngine(store_, q(books.path()));
    ASSERT_TRUE(store_.open(TableId::Expenses));
    d4go(store_.expenses().data, 3);
    f4assign(store_.expenses().PayTo, "Changed after the point");
    ASSERT_EQ(d4flush(store_.expenses().data), 0) << EngineFailure(store_).toStdString();
    d4appendBlank(store_.expenses().data);
    f4assign(store_.expenses().PayTo, "Added after the point");
    ASSERT_TRUE(CloseTables(store_));
    ReleaseEngine(store_);

    EXPECT_EQ(tables(point), before);
    EXPECT_NE(readFile(books.file("GSTEXP1.dbf")), before.at("GSTEXP1"));
    EXPECT_NE(figuresOf(books.file("GSTEXP1.dbf")).inode, figuresOf(point + "/GSTEXP1.dbf").inode);
    EXPECT_EQ(figuresOf(books.file("ACC.dbf")).inode, figuresOf(point + "/ACC.dbf").inode);
    EXPECT_FALSE(testsupport::fileExists(books.file("GSTEXP1.dbf.own")));
    EXPECT_EQ(cli({"check", q(books.path())}).rc, 0);
    EXPECT_EQ(cli({"undo", q(books.path())}).rc, 0);
    EXPECT_EQ(tables(books.path()), before);
}

// A table rewritten whole (the erase's zap) or put back by a restore is a
// new file already: the point keeps the old one without a copy being made,
// which the file system here would refuse. The first write in place does
// need the copy: refused, the write fails and changes nothing.
TEST_F(RestorePointsTest, RewritesNeedNoCopyAndAFailedCopyFailsTheWrite) {
    TempDir other;
    ASSERT_EQ(cli({"create-tables", q(other.path())}).rc, 0);
    const auto before = tables(books.path());
    ASSERT_TRUE(MakeRestorePoint(store_, q(books.path()), "Erase all data"));
    const std::string point = ListRestorePoints(q(books.path())).at(0).path.toStdString();

    testsupport::FaultyFileSystem faulty;
    faulty.refuseOpening(".dbf.own");
    xbase::setDefaultFileSystem(&faulty);
    InitEngine(store_, q(books.path()));
    ASSERT_TRUE(store_.open(TableId::Expenses));
    EXPECT_EQ(d4zap(store_.expenses().data, 1, d4recCountDo(store_.expenses().data)), 0)
        << EngineFailure(store_).toStdString();
    ASSERT_TRUE(store_.open(TableId::Income));
    d4go(store_.income().data, 2);
    f4assign(store_.income().IncDesc, "Not to be written");
    EXPECT_NE(d4flush(store_.income().data), 0);
    EXPECT_NE(EngineFailure(store_).indexOf("could not be given a copy of its own"), -1)
        << EngineFailure(store_).toStdString();
    (void)CloseTables(store_);
    ReleaseEngine(store_);
    std::vector<TableSource> sources;
    for (const char* t : {"ACC", "FOLDER"})
        sources.push_back({t, q(other.file(std::string(t) + ".dbf")), 0});
    EXPECT_TRUE(PutTablesInPlace(sources, q(books.path())));
    xbase::setDefaultFileSystem(nullptr);

    EXPECT_EQ(tables(point), before);
    EXPECT_EQ(readFile(books.file("GSTINC1.dbf")), before.at("GSTINC1"));
    EXPECT_EQ(figuresOf(point + "/GSTINC1.dbf").links, 2u);
    for (const char* t : {"GSTEXP1", "ACC", "FOLDER"}) {
        EXPECT_EQ(figuresOf(point + "/" + t + ".dbf").links, 1u) << t;
        EXPECT_NE(readFile(books.file(std::string(t) + ".dbf")), before.at(t)) << t;
    }
}

// Where the folder cannot give a file a second name, the point copies.
TEST_F(RestorePointsTest, WithoutLinksAPointCopiesTheTables) {
    const auto before = tables(books.path());
    testsupport::FaultyFileSystem faulty;
    faulty.refuseLinks(true);
    xbase::setDefaultFileSystem(&faulty);
    const Result made = MakeRestorePoint(store_, q(books.path()), "Import payments");
    xbase::setDefaultFileSystem(nullptr);
    ASSERT_TRUE(made) << made.message().toStdString();
    const std::string point = ListRestorePoints(q(books.path())).at(0).path.toStdString();
    EXPECT_EQ(tables(point), before);
    for (const char* t : kTables) EXPECT_EQ(figuresOf(point + "/" + t + ".dbf").links, 1u) << t;
}

// A point whose file another program changed in place (the table and the
// point share it) is refused, and nothing changes.
TEST_F(RestorePointsTest, UndoRefusesAPointChangedSinceItWasMade) {
    ASSERT_TRUE(MakeRestorePoint(store_, q(books.path()), "Delete folder 3"));
    {
        std::ofstream out(books.file("FOLDER.dbf"), std::ios::binary | std::ios::app);
        out.write("\x1a", 1);
    }
    const auto changed = tables(books.path());
    const std::vector<RestorePoint> points = ListRestorePoints(q(books.path()));
    ASSERT_EQ(points.size(), 1u);
    const Result undone = UndoRestorePoint(q(books.path()), points[0]);
    EXPECT_EQ(undone.message(), "The restore point Delete folder 3 of " +
                                    RestorePointTimeText(points[0]) +
                                    " was changed since it was made and cannot be used.");
    EXPECT_EQ(tables(books.path()), changed);
    EXPECT_EQ(ListRestorePoints(q(books.path())).size(), 1u);
}

}  // namespace
