// tallywick-cli backup and restore: the same copying as the desktop
// program's, under the data folder's lock, with the index files made again
// after a restore.
#include <gtest/gtest.h>

#include <QString>
#include <QTextStream>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "backup/BackupSupport.h"
#include "cli/Cli.h"
#include "core/safety/FolderLock.h"
#include "support/CliRun.h"
#include "support/TestSupport.h"

namespace {

using backuptest::filesOf;
using testsupport::readFile;
using testsupport::TempDir;

// Each test starts from sample tables made by the CLI in books. media is the target folder for
// backups.
class CliBackupTest : public ::testing::Test {
  protected:
    // If create-tables fails, the test stops here, before any backup is tried.
    void SetUp() override { ASSERT_EQ(cli({"create-tables", q(books.path()), "--sample"}).rc, 0); }
    TempDir books, media;
};

TEST_F(CliBackupTest, ARestoreBringsBackTheBackupWithNewIndexes) {
    CliRun b = cli({"backup", q(books.path()), q(media.path())});
    ASSERT_EQ(b.rc, 0) << b.err.toStdString();
    // The progress figures are printed on stdout, and the run ends with "Done.".
    EXPECT_EQ(b.out, "Copying Data Files\n  10%\n  30%\n  40%\n  50%\n  90%\n  100%\nDone.\n");
    const auto backedUp = filesOf(media.path(), "bak");
    // These are the five .bak files that the restore and the later tests compare against.
    ASSERT_EQ(backedUp.size(), 5u);

    // The folder added after the backup must be gone once the restore has run.
    backuptest::addFolder(books.path(), 9, "After the backup");
    const std::string settings = readFile(books.file("ZORN1.dbf"));
    const std::string folTag = readFile(books.file("FolTag.ntx"));
    // The trailing "/" shows that restore accepts a media path that ends in a separator.
    CliRun r = cli({"restore", q(books.path()), q(media.path() + "/")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Copying Data Files\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Rebuilding Indexes\n")) << r.out.toStdString();
    // Each "X.bak" must come back byte for byte as "X.dbf": "FOLDER.bak", less its 4-character
    // suffix, gives "FOLDER.dbf".
    for (const auto& [name, bytes] : backedUp)
        EXPECT_EQ(readFile(books.file(name.substr(0, name.size() - 4) + ".dbf")), bytes) << name;
    // ZORN1.dbf must read the same after the restore as before it.
    EXPECT_EQ(readFile(books.file("ZORN1.dbf")), settings);
    // FolTag.ntx is written again by the rebuild, so its bytes differ from before.
    EXPECT_NE(readFile(books.file("FolTag.ntx")), folTag);
    CliRun check = cli({"check", q(books.path())});
    EXPECT_EQ(check.rc, 0) << check.out.toStdString();
}

TEST_F(CliBackupTest, AFailedRestoreSaysWhyAndChangesNoTable) {
    ASSERT_EQ(cli({"backup", q(books.path()), q(media.path())}).rc, 0);
    // With one backup file missing, the restore must fail before it writes any table.
    std::filesystem::remove(media.file("FOLDER.bak"));
    backuptest::addFolder(books.path(), 9, "After the backup");
    const auto before = filesOf(books.path(), "dbf");
    CliRun r = cli({"restore", q(books.path()), q(media.path())});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "Restore failed: Unable to find " + q(media.file("FOLDER.bak")) + "\n");
    // None of the .dbf files change, including those whose backups are still there.
    EXPECT_EQ(filesOf(books.path(), "dbf"), before);
    EXPECT_EQ(cli({"check", q(books.path())}).rc, 0);
}

// With no one to change the disk, the tool gives up at the first question
// and keeps the earlier backup.
TEST_F(CliBackupTest, AFullOrWriteProtectedDiskEndsTheBackup) {
    ASSERT_EQ(cli({"backup", q(books.path()), q(media.path())}).rc, 0);
    const auto oldBackup = filesOf(media.path(), "bak");
    backuptest::addFolder(books.path(), 9, "After the first backup");
    // Backup writes each file first as a ".new" copy, so the error names that file and not
    // ACC.bak.
    const std::string staged = media.file("ACC.bak.new");
    struct Case {
        const char* what;
        bool writeProtected;
        QString err;
    } cases[] = {
        {"full", false,
         "Disk Full. Insert another disk.\nACC.bak\nBackup failed: write " + q(staged) + ": " +
             std::strerror(ENOSPC) + "\n"},
        {"write protected", true,
         "Disk is Write Protected\nBackup failed: open " + q(staged) + ": " + std::strerror(EROFS) +
             "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // room -1 together with writeProtected makes the open fail with EROFS. room 0 lets the
        // open succeed and makes the write fail with ENOSPC.
        backuptest::SmallDisk disk(media.path());
        disk.room = c.writeProtected ? -1 : 0;
        disk.writeProtected = c.writeProtected;
        CliRun r = cli({"backup", q(books.path()), q(media.path())});
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err, c.err);
        // After a failed backup, the .bak files of the first backup are left as they were.
        EXPECT_EQ(filesOf(media.path(), "bak"), oldBackup);
    }
}

TEST_F(CliBackupTest, BackupAndRestoreKeepOutOfAFolderInUseAndCheckTheirArguments) {
    ASSERT_EQ(cli({"backup", q(books.path()), q(media.path())}).rc, 0);
    // Holding the data folder's lock here makes the CLI see the folder as in use by the program.
    FolderLock program;
    ASSERT_TRUE(program.acquire(q(books.path())));
    const auto booksBefore = testsupport::folderSnapshot(books.path());
    const auto mediaBefore = testsupport::folderSnapshot(media.path());
    struct Case {
        QStringList args;
        int rc;
        QString err;
    } cases[] = {
        {{"backup", q(books.path()), q(media.path())},
         1,
         "Tallywick is already running on this folder.\n"},
        {{"restore", q(books.path()), q(media.path())},
         1,
         "Tallywick is already running on this folder.\n"},
        {{"backup", q(books.path()), q(media.file("none"))},
         1,
         "The folder " + q(media.file("none")) + " does not exist.\n"},
        {{"restore", q(books.path())}, 2, ""},
        {{"backup", q(books.path()), q(books.path()) + "/."},
         2,
         "backup needs a target folder other than the folder of the tables.\n\nUsage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        CliRun r = cli(c.args);
        EXPECT_EQ(r.rc, c.rc);
        // Exit code 1 errors are compared in full. Exit code 2 errors only have to start with the
        // expected text, because usage text follows it; the empty prefix accepts any message.
        if (c.rc == 1) EXPECT_EQ(r.err, c.err);
        if (c.rc == 2) EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        // No case may reach the end of a copy.
        EXPECT_FALSE(r.out.contains("Done."));
    }
    // After every refused call, neither folder has changed.
    EXPECT_TRUE(testsupport::folderSnapshot(books.path()) == booksBefore);
    EXPECT_TRUE(testsupport::folderSnapshot(media.path()) == mediaBefore);
}

}  // namespace
