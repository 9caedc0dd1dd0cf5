// Backup and restore of the tables in the core: the files a backup writes,
// what a restore puts back and what it refuses, and what a failure of the
// disk at any moment leaves behind.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>

#include "BackupSupport.h"
#include "core/safety/Backup.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/StatusLine.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "support/FaultyFileSystem.h"
#include "support/PowerCutFileSystem.h"
#include "support/TestSupport.h"

namespace {

using backuptest::filesOf;
using backuptest::kAliases;
using backuptest::ScriptedQuestions;
using testsupport::readFile;
using testsupport::TempDir;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

class StatusLog : public StatusSink {
  public:
    StatusLog() : replaced_(CurrentStatusSink()) { SetStatusSink(this); }
    ~StatusLog() override { SetStatusSink(replaced_); }
    StatusLog(const StatusLog&) = delete;
    StatusLog& operator=(const StatusLog&) = delete;
    void showStatus(const QString& text) override { calls << "status:" + text; }
    void showProgress(int percent) override { calls << "progress:" + QString::number(percent); }
    QStringList calls;

  private:
    StatusSink* replaced_;
};

// Puts a folder back to the given files, removing any other.
// The restore points a restore makes are no part of the books compared here.
bool isRestorePoints(const std::string& name) {
    return name == kRestorePointsFolder;
}

void putBack(const std::string& dir, const std::map<std::string, std::string>& files) {
    for (const auto& [name, entry] : testsupport::folderSnapshot(dir))
        if (!files.count(name) && !isRestorePoints(name)) std::filesystem::remove(dir + "/" + name);
    for (const auto& [name, bytes] : files) testsupport::writeFile(dir + "/" + name, bytes);
}

class BackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Result made = CreateTables(q(books.path()), true, false);
        ASSERT_TRUE(made) << made.message().toStdString();
    }

    // The five tables of the books, by backup name, as they are now.
    std::map<std::string, std::string> tablesAsBackup() const {
        std::map<std::string, std::string> files;
        for (const char* alias : kAliases)
            files[std::string(alias) + ".bak"] = readFile(books.file(std::string(alias) + ".dbf"));
        return files;
    }
    // The six tables, settings included, as they are now.
    std::map<std::string, std::string> liveTables() const {
        std::map<std::string, std::string> files;
        for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1", "ZORN1"})
            files[std::string(alias) + ".dbf"] = readFile(books.file(std::string(alias) + ".dbf"));
        return files;
    }

    Result backup(const std::string& dir) {
        return CopyDataFiles(store_, true, q(dir), q(books.path()), questions);
    }
    Result restore(const std::string& dir, QStringList* keptAside = nullptr) {
        return CopyDataFiles(store_, false, q(dir), q(books.path()), questions, keptAside);
    }
    // A restore from media onto the books as image holds them, with one
    // call of the file system failing (OneCallFails) or the power going at
    // call k and taking what was not synced (some of it: DiesKeepingSome).
    testsupport::CutRun restoreCut(const testsupport::FolderImage& image, testsupport::Cut cut,
                                   long k) {
        return runCut(books.path(), image, cut, k, [this] { return restore(media.path()); });
    }
    // op on dir as image holds it, under the cut; the power goes at its end.
    static testsupport::CutRun runCut(const std::string& dir, const testsupport::FolderImage& image,
                                      testsupport::Cut cut, long k,
                                      const std::function<Result()>& op) {
        testsupport::putFolderImage(dir, image);
        testsupport::CutRun out;
        testsupport::PowerCutFileSystem pc(dir);
        pc.arm(cut, k);
        xbase::setDefaultFileSystem(&pc);
        Result r = op();
        xbase::setDefaultFileSystem(nullptr);
        pc.report(&out);
        out.succeeded = r.isOk();
        out.failure = r.message().toStdString();
        pc.cutAtTheEnd(cut, k);
        return out;
    }

    TempDir books, media;
    DataStore store_;  // the program's books, on the folder books
    ScriptedQuestions questions;
};

// The folder is taken as given, with or without a separator at its end or
// blanks around it, and however long its path: each table gets its own
// file, whole (a path cut short would give two tables one name).
TEST_F(BackupTest, BackupWritesEachTableToItsOwnFileWhereverTheFolderIs) {
    const std::string deep =
        media.path() + "/" + std::string(60, 'a') + "/" + std::string(60, 'b') + "/backups";
    std::filesystem::create_directories(deep);
    std::filesystem::create_directories(media.file("plain"));
    std::filesystem::create_directories(media.file("slash"));
    std::filesystem::create_directories(media.file("blanks"));
    struct Case {
        const char* what;
        std::string given;   // as the chooser or the command line hands it over
        std::string folder;  // where the files must be
    } cases[] = {
        {"no separator", media.file("plain"), media.file("plain")},
        {"separator", media.file("slash") + "/", media.file("slash")},
        {"blanks", "  " + media.file("blanks") + " ", media.file("blanks")},
        {"path longer than 119 characters", deep, deep},
    };
    ASSERT_GT(deep.size() + std::string("/ACC.bak").size(), 119u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusLog status;
        Result r = backup(c.given);
        ASSERT_TRUE(r) << r.message().toStdString();
        // The five tables and nothing else: no settings, no index, nothing left over.
        EXPECT_EQ(testsupport::folderSnapshot(c.folder).size(), 5u);
        EXPECT_EQ(filesOf(c.folder, "bak"), tablesAsBackup());
        EXPECT_EQ(status.calls,
                  QStringList({"status:Copying Data Files", "progress:10", "progress:30",
                               "progress:40", "progress:50", "progress:90", "progress:100"}));
    }
    // The long folder's backup comes back as it went.
    backuptest::addFolder(books.path(), 9, "After the backup");
    const auto before = tablesAsBackup();
    Result r = restore(deep);
    ASSERT_TRUE(r) << r.message().toStdString();
    EXPECT_EQ(tablesAsBackup(), filesOf(deep, "bak"));
    EXPECT_NE(tablesAsBackup(), before);
}

// A second backup replaces the first whole, also over what a backup cut
// short by a crash left behind.
TEST_F(BackupTest, ASecondBackupReplacesTheFirst) {
    ASSERT_TRUE(backup(media.path()));
    const auto first = filesOf(media.path(), "bak");
    backuptest::addFolder(books.path(), 9, "After the first backup");
    testsupport::writeFile(media.file("FOLDER.bak.new"), "half a copy");
    testsupport::writeFile(media.file("GSTINC1.bak.old"), "an old copy");
    ASSERT_TRUE(backup(media.path() + "/"));
    EXPECT_EQ(filesOf(media.path(), "bak"), tablesAsBackup());
    EXPECT_NE(filesOf(media.path(), "bak"), first);
    EXPECT_EQ(testsupport::folderSnapshot(media.path()).size(), 5u);
}

// The books, their indexes and settings included, are not touched unless
// all five backup files are there and are tables of this program.
TEST_F(BackupTest, ARestoreThatCannotBeCompleteChangesNothing) {
    ASSERT_TRUE(backup(media.path()));
    const auto backedUp = filesOf(media.path(), "bak");
    backuptest::addFolder(books.path(), 9, "After the backup");
    struct Case {
        std::string what;
        std::function<void()> spoil;  // done to a fresh copy of the backup
        std::string failure;          // the start of the reason given
    };
    std::vector<Case> cases;
    for (const char* alias : kAliases) {
        const std::string file = media.file(std::string(alias) + ".bak");
        cases.push_back({std::string(alias) + ".bak missing",
                         [file] { std::filesystem::remove(file); }, "Unable to find " + file});
    }
    cases.push_back({"not a table",
                     [&] { testsupport::writeFile(media.file("GSTEXP1.bak"), "not a table"); },
                     media.file("GSTEXP1.bak") + " is not a backup of the table GSTEXP1"});
    cases.push_back({"a copy cut short",
                     [&] {
                         std::string b = readFile(media.file("GSTINC1.bak"));
                         b.resize(b.size() - 200);
                         testsupport::writeFile(media.file("GSTINC1.bak"), b);
                     },
                     media.file("GSTINC1.bak") +
                         " is not a backup of the table GSTINC1: it was cut short: the header "
                         "counts"});
    cases.push_back(
        {"another table's backup",
         [&] { testsupport::copyFile(media.file("FOLDER.bak"), media.file("ACCI.bak")); },
         media.file("ACCI.bak") + " is not a backup of the table ACCI"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : backedUp) testsupport::writeFile(media.file(name), bytes);
        c.spoil();
        const auto before = testsupport::folderSnapshot(books.path());
        Result r = restore(media.path());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.message().left(static_cast<qsizetype>(c.failure.size())).toStdString(),
                  c.failure);
        EXPECT_TRUE(testsupport::folderSnapshot(books.path()) == before);
    }
}

// From removable media a missing backup file is asked for; the disk may be
// put in, and the restore goes on.
TEST_F(BackupTest, ARestoreFromRemovableMediaAsksForTheDiskThatHoldsAFile) {
    ASSERT_TRUE(backup(media.path()));
    const std::string acc = readFile(media.file("ACC.bak"));
    backuptest::RemovableMedia removable(true);
    const std::string source = media.path() + "/ACC.bak";
    struct Case {
        const char* what;
        bool answer;
        bool diskPutIn;  // ACC.bak is there once the question is answered
        std::vector<std::string> asked;
        bool restored;
    } cases[] = {
        {"cancelled", false, false, {"insertDisk ACC.bak"}, false},
        {"still missing", true, false, {"insertDisk ACC.bak", "notFound " + source}, false},
        {"disk put in", true, true, {"insertDisk ACC.bak"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(media.file("ACC.bak"));
        backuptest::addFolder(books.path(), 9, "After the backup");
        const auto before = liveTables();
        questions.asked.clear();
        questions.expect("insertDisk ACC.bak", [&] {
            if (c.diskPutIn) testsupport::writeFile(media.file("ACC.bak"), acc);
            return c.answer;
        });
        if (c.answer && !c.diskPutIn) questions.expect("notFound " + source, true);
        Result r = restore(media.path());
        EXPECT_EQ(questions.asked, c.asked);
        EXPECT_EQ(static_cast<bool>(r), c.restored);
        if (c.restored) {
            EXPECT_EQ(filesOf(media.path(), "bak"), tablesAsBackup());
        } else {
            EXPECT_EQ(r.message().toStdString(), "Unable to find " + source);
            EXPECT_EQ(liveTables(), before);
        }
    }
}

// Every write-like call of a backup and of a restore fails in turn, once or
// from then on (a disk that is full for good): the backup folder holds the
// earlier backup or the new one, never a mix; the books hold the tables as
// they were or the backup's, each table whole. A failure is reported; a
// call that fails once may be made good by the next try.
TEST_F(BackupTest, AFailureAtAnyCallLosesAndMixesNoTable) {
    ASSERT_TRUE(backup(media.path()));
    const auto oldBackup = filesOf(media.path(), "bak");
    backuptest::addFolder(books.path(), 9, "After the first backup");
    const auto books1 = liveTables();
    const auto newBackup = tablesAsBackup();
    long calls = 0;
    {
        testsupport::FaultyFileSystem count;
        xbase::setDefaultFileSystem(&count);
        Result r = backup(media.path());
        xbase::setDefaultFileSystem(nullptr);
        ASSERT_TRUE(r);
        calls = count.writeCalls();
    }
    ASSERT_GT(calls, 10);
    for (bool sticky : {false, true}) {
        for (long n = 1; n <= calls; ++n) {
            SCOPED_TRACE("backup, call " + std::to_string(n) + (sticky ? " on" : " once"));
            putBack(media.path(), oldBackup);
            testsupport::FaultyFileSystem faulty;
            faulty.failAfter(n, sticky);
            xbase::setDefaultFileSystem(&faulty);
            Result r = backup(media.path());
            xbase::setDefaultFileSystem(nullptr);
            const auto now = filesOf(media.path(), "bak");
            if (r) {
                EXPECT_EQ(now, newBackup);
            } else if (now != oldBackup) {
                // Only a disk refusing everything from the renames on keeps
                // it from putting the earlier backup back; it says so.
                EXPECT_TRUE(sticky);
                EXPECT_TRUE(r.message().contains(" is kept as ")) << r.message().toStdString();
            }
            // Nothing half made is left behind.
            if (!sticky && !r) EXPECT_EQ(testsupport::folderSnapshot(media.path()).size(), 5u);
        }
    }

    // The restore, of the first backup over the changed books.
    std::map<std::string, std::string> allOfBooks;  // indexes and all
    for (const auto& [name, entry] : testsupport::folderSnapshot(books.path()))
        allOfBooks[name] = entry.first;
    const size_t booksFiles = allOfBooks.size();
    for (const auto& [name, bytes] : oldBackup) testsupport::writeFile(media.file(name), bytes);
    {
        testsupport::FaultyFileSystem count;
        xbase::setDefaultFileSystem(&count);
        Result r = restore(media.path());
        xbase::setDefaultFileSystem(nullptr);
        ASSERT_TRUE(r) << r.message().toStdString();
        calls = count.writeCalls();
    }
    std::map<std::string, std::string> restored;
    for (const auto& [name, bytes] : oldBackup)
        restored[name.substr(0, name.size() - 4) + ".dbf"] = bytes;
    for (bool sticky : {false, true}) {
        for (long n = 1; n <= calls; ++n) {
            SCOPED_TRACE("restore, call " + std::to_string(n) + (sticky ? " on" : " once"));
            putBack(books.path(), allOfBooks);
            testsupport::FaultyFileSystem faulty;
            faulty.failAfter(n, sticky);
            xbase::setDefaultFileSystem(&faulty);
            QStringList keptAside;
            Result r = restore(media.path(), &keptAside);
            xbase::setDefaultFileSystem(nullptr);
            const auto now = liveTables();
            if (r) {
                EXPECT_EQ(now, [&] {
                    auto all = books1;
                    for (const auto& [name, bytes] : restored) all[name] = bytes;
                    return all;
                }());
                continue;
            }
            if (!sticky) {
                EXPECT_EQ(now, books1);
                EXPECT_EQ(testsupport::folderSnapshot(books.path()).size() -
                              testsupport::folderSnapshot(books.path()).count(kRestorePointsFolder),
                          booksFiles);
                continue;
            }
            // Each table is whole: as it was, or the backup's with the one
            // it replaced kept and named.
            for (const auto& [name, bytes] : now) {
                if (bytes == books1.at(name)) continue;
                EXPECT_EQ(bytes, restored.at(name)) << name;
                EXPECT_EQ(readFile(books.file(name + ".old")), books1.at(name)) << name;
                EXPECT_TRUE(keptAside.contains(q(books.file(name)) + " is kept as " +
                                               q(books.file(name + ".old"))))
                    << name;
            }
        }
    }
}

// A power cut at any moment of a restore leaves every table of the books in
// its place and whole: as it was or as backed up. Once the restore said it
// was done, the backup's tables are there for good.
TEST_F(BackupTest, APowerCutDuringARestoreLeavesEveryTableWhole) {
    ASSERT_TRUE(backup(media.path()));
    std::map<std::string, std::string> restored;
    for (const auto& [name, bytes] : filesOf(media.path(), "bak"))
        restored[name.substr(0, name.size() - 4) + ".dbf"] = bytes;
    backuptest::addFolder(books.path(), 9, "After the backup");
    const auto old = liveTables();
    const testsupport::FolderImage image = testsupport::takeFolderImage(books.path());
    using testsupport::Cut;
    testsupport::forEveryCutPoint(
        "restore", [&](Cut cut, long k, const std::string& label) -> testsupport::CutRun {
            const testsupport::CutRun out = restoreCut(image, cut, k);
            for (const auto& [name, bytes] : restored) {
                EXPECT_TRUE(testsupport::fileExists(books.file(name))) << label << ": " << name;
                const std::string now = readFile(books.file(name));
                if (out.succeeded) {
                    EXPECT_EQ(now, bytes) << label << ": " << name;
                } else {
                    EXPECT_TRUE(now == old.at(name) || now == bytes) << label << ": " << name;
                }
            }
            return out;
        });
}

// A power cut between the renames of a restore leaves some tables new and
// some old; what the next start does first (FinishPutBack) makes them all
// the backup's, or all as they were should a new one be missing. Nothing of
// the put-back is left beside the tables.
TEST_F(BackupTest, AfterAPowerCutTheNextStartLeavesTheOldSetOrTheNewOne) {
    ASSERT_TRUE(backup(media.path()));
    auto restored = liveTables();
    for (const auto& [name, bytes] : filesOf(media.path(), "bak"))
        restored[name.substr(0, name.size() - 4) + ".dbf"] = bytes;
    // Two tables changed since the backup, the first and the third put in place.
    backuptest::addFolder(books.path(), 9, "After the backup");
    {
        CODE4* c4 = code4initP();
        code4directory(c4, books.path());
        DATA4* d = d4open(c4, "ACC");
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d4appendBlank(d), 0);
        ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), 99), 0);
        ASSERT_EQ(code4initUndoP(c4), 0);
    }
    const auto old = liveTables();
    ASSERT_TRUE(old != restored);
    const testsupport::FolderImage image = testsupport::takeFolderImage(books.path());
    auto leftOver = [&] {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : testsupport::takeFolderImage(books.path()))
            if (name.find(".restore.") != std::string::npos ||
                name.find(".old") != std::string::npos || name.find(kPutBackNote) == 0)
                names.push_back(name);
        return names;
    };
    bool mixedSeen = false;
    using testsupport::Cut;
    testsupport::forEveryCutPoint(
        "restore", [&](Cut cut, long k, const std::string& label) -> testsupport::CutRun {
            const testsupport::CutRun out = restoreCut(image, cut, k);
            const auto cutLeft = liveTables();
            if (cutLeft != old && cutLeft != restored) mixedSeen = true;
            bool finished = false;
            Result f = FinishPutBack(q(books.path()), &finished);
            EXPECT_TRUE(f) << label << ": " << f.message().toStdString();
            const auto now = liveTables();
            EXPECT_TRUE(now == old || now == restored) << label << ": a mix of old and new tables";
            if (out.succeeded) EXPECT_TRUE(now == restored) << label;
            if (finished) EXPECT_TRUE(leftOver().empty()) << label << ": " << leftOver().front();
            EXPECT_FALSE(testsupport::fileExists(books.file(kPutBackNote))) << label;
            return out;
        });
    // The cuts did reach the renames.
    EXPECT_TRUE(mixedSeen);

    // A new table that went missing after the cut: back to the old set.
    testsupport::putFolderImage(books.path(), image);
    {
        testsupport::PowerCutFileSystem count(books.path());
        xbase::setDefaultFileSystem(&count);
        ASSERT_TRUE(restore(media.path()));
        xbase::setDefaultFileSystem(nullptr);
        // The power goes at the second rename.
        long secondRename = 0, renames = 0;
        for (long i = 1; i <= count.operations() && secondRename == 0; ++i)
            if (count.operation(i).find("rename ") == 0 &&
                count.operation(i).find(".restore.dbf") != std::string::npos && ++renames == 2)
                secondRename = i;
        ASSERT_GT(secondRename, 0);
        testsupport::putFolderImage(books.path(), image);
        testsupport::PowerCutFileSystem pc(books.path());
        pc.cutAt(secondRename);
        xbase::setDefaultFileSystem(&pc);
        EXPECT_FALSE(restore(media.path()));
        xbase::setDefaultFileSystem(nullptr);
        pc.powerCutKeepingPrefix(1);
    }
    ASSERT_TRUE(testsupport::fileExists(books.file("FOLDER.restore.dbf")));
    std::filesystem::remove(books.file("FOLDER.restore.dbf"));
    ASSERT_TRUE(FinishPutBack(q(books.path())));
    EXPECT_TRUE(liveTables() == old);
    EXPECT_TRUE(leftOver().empty());
}

// A power cut at any moment of a backup leaves the earlier set or the new
// one, or an incomplete set that a restore refuses; never five files of two
// backups.
TEST_F(BackupTest, APowerCutDuringABackupNeverLeavesAMixedSet) {
    ASSERT_TRUE(backup(media.path()));
    const auto oldBackup = filesOf(media.path(), "bak");
    backuptest::addFolder(books.path(), 9, "After the first backup");
    const auto newBackup = tablesAsBackup();
    const testsupport::FolderImage image = testsupport::takeFolderImage(media.path());
    using testsupport::Cut;
    testsupport::forEveryCutPoint(
        "backup", [&](Cut cut, long k, const std::string& label) -> testsupport::CutRun {
            const testsupport::CutRun out =
                runCut(media.path(), image, cut, k, [this] { return backup(media.path()); });
            const auto now = filesOf(media.path(), "bak");
            if (out.succeeded) {
                EXPECT_EQ(now, newBackup) << label;
            } else if (now.size() == 5) {
                EXPECT_TRUE(now == oldBackup || now == newBackup) << label;
            }
            return out;
        });
}

// A full or write-protected backup disk is put to the user between tries:
// yes tries again (from the first table: the disk may be another one), no
// gives up, and the third failed try gives up without asking. The earlier
// backup stays whole unless the new one is complete.
TEST_F(BackupTest, AFullOrWriteProtectedDiskIsAskedAboutBetweenTries) {
    ASSERT_TRUE(backup(media.path()));
    const auto oldBackup = filesOf(media.path(), "bak");
    backuptest::addFolder(books.path(), 9, "After the first backup");
    long long firstThree = 0;  // what ACC, ACCI and FOLDER take
    for (const char* alias : {"ACC", "ACCI", "FOLDER"})
        firstThree +=
            static_cast<long long>(readFile(books.file(std::string(alias) + ".dbf")).size());
    struct Case {
        const char* what;
        long long room;
        bool writeProtected;
        // The questions, each answered; the answer may make room.
        std::vector<std::pair<std::string, std::function<bool(backuptest::SmallDisk&)>>> script;
        bool done;
    };
    auto yes = [](backuptest::SmallDisk&) { return true; };
    auto no = [](backuptest::SmallDisk&) { return false; };
    auto anotherDisk = [](backuptest::SmallDisk& d) {
        d.room = -1;
        d.writeProtected = false;
        return true;
    };
    std::vector<Case> cases = {
        {"full, given up", 0, false, {{"diskFull ACC.bak", no}}, false},
        {"full, another disk", 0, false, {{"diskFull ACC.bak", anotherDisk}}, true},
        {"full at the fourth table",
         firstThree,
         false,
         {{"diskFull GSTEXP1.bak", anotherDisk}},
         true},
        {"full for good", 0, false, {{"diskFull ACC.bak", yes}, {"diskFull ACC.bak", yes}}, false},
        {"write protected, given up", -1, true, {{"writeProtected", no}}, false},
        {"write protected, then not", -1, true, {{"writeProtected", anotherDisk}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : oldBackup) testsupport::writeFile(media.file(name), bytes);
        backuptest::SmallDisk disk(media.path());
        disk.room = c.room;
        disk.writeProtected = c.writeProtected;
        std::vector<std::string> expected;
        for (const auto& [what, answer] : c.script) {
            questions.expect(what, [&disk, answer = answer] { return answer(disk); });
            expected.push_back(what);
        }
        questions.asked.clear();
        Result r = backup(media.path());
        EXPECT_EQ(questions.asked, expected);
        EXPECT_EQ(static_cast<bool>(r), c.done) << r.message().toStdString();
        EXPECT_EQ(filesOf(media.path(), "bak"), c.done ? tablesAsBackup() : oldBackup);
        EXPECT_EQ(testsupport::folderSnapshot(media.path()).size(), 5u);
    }
}

// A table missing from the books ends a backup at once, leaving the earlier one.
TEST_F(BackupTest, ABackupOfBooksMissingATableFailsAtOnce) {
    ASSERT_TRUE(backup(media.path()));
    const auto oldBackup = filesOf(media.path(), "bak");
    std::filesystem::remove(books.file("GSTINC1.dbf"));
    Result r = backup(media.path());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message().toStdString(), "The table " + books.file("GSTINC1.dbf") + " is missing.");
    EXPECT_EQ(filesOf(media.path(), "bak"), oldBackup);
}

}  // namespace
