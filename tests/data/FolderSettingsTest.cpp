// The folder's own settings file: defaults without it, a round trip, lines
// of others kept, unreadable values falling back to the defaults.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/conversions/DbUtil.h"
#include "core/safety/FolderSettings.h"

namespace {

QString settingsText(const QTemporaryDir& dir) {
    QFile f(dir.filePath(kFolderSettingsFile));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

void writeText(const QTemporaryDir& dir, const char* text) {
    QFile f(dir.filePath(kFolderSettingsFile));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(FolderSettingsTest, DefaultsRoundTripAndOtherLinesKept) {
    QTemporaryDir dir;
    FolderSettings s = LoadFolderSettings(dir.path());
    EXPECT_FALSE(s.lockEnabled);
    EXPECT_EQ(s.restorePointsKept, 10);
    EXPECT_FALSE(s.locks(EncodeDate(2020, 1, 1)));

    writeText(dir, "Colour=blue\nLockEnabled=0\n");
    s.lockEnabled = true;
    s.lockDate = EncodeDate(2026, 6, 30);
    s.restorePointsKept = 4;
    ASSERT_TRUE(SaveFolderSettings(dir.path(), s));
    EXPECT_EQ(settingsText(dir),
              "Colour=blue\nLockEnabled=1\nLockDate=2026-06-30\nRestorePointsKept=4\n");

    const FolderSettings back = LoadFolderSettings(dir.path());
    EXPECT_TRUE(back.lockEnabled);
    EXPECT_EQ(back.lockDate, EncodeDate(2026, 6, 30));
    EXPECT_EQ(back.restorePointsKept, 4);
    EXPECT_TRUE(back.locks(EncodeDate(2026, 6, 30)));
    EXPECT_FALSE(back.locks(EncodeDate(2026, 7, 1)));
    EXPECT_FALSE(back.locks(0));  // a blank date
}

TEST(FolderSettingsTest, UnreadableValuesGiveTheDefaults) {
    QTemporaryDir dir;
    writeText(dir, "LockEnabled=1\nLockDate=2026-02-30\nRestorePointsKept=zero\nnonsense\n");
    const FolderSettings s = LoadFolderSettings(dir.path());
    EXPECT_FALSE(s.lockEnabled);  // on, but with no date it cannot lock anything
    EXPECT_EQ(s.lockDate, 0);
    EXPECT_EQ(s.restorePointsKept, 10);
    EXPECT_EQ(s.unreadLockLines, QStringList{"LockDate=2026-02-30"});
}

// A lock line that cannot be read turns the lock off and is told, quoted;
// the lock's own lines as written (an empty date included) are not, and
// saving the lock replaces what could not be read.
TEST(FolderSettingsTest, LockLinesThatCannotBeReadAreToldAndLeaveTheLockOff) {
    struct Case {
        const char* text;
        QStringList unread;
    };
    const Case cases[] = {
        {"LockEnabled=1\nLockDate=garbage\n", {"LockDate=garbage"}},
        {"LockEnabled=yes\nLockDate=2026-06-30\n", {"LockEnabled=yes"}},
        {"LockEnabled=1\nLockDate=1899-12-31\n", {"LockDate=1899-12-31"}},
        {"LockEnabled=1\nLockDate=2026-06-x\n", {"LockDate=2026-06-x"}},
        {"LockEnabled=\n  LockDate = 30/06/2026 \n", {"LockEnabled=", "LockDate = 30/06/2026"}},
        {"LockEnabled=0\nLockDate=\n", {}},
        {"LockEnabled=1\nLockDate=1900-01-01\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir dir;
        writeText(dir, c.text);
        FolderSettings s = LoadFolderSettings(dir.path());
        EXPECT_EQ(s.unreadLockLines, c.unread);
        if (c.unread.isEmpty()) {
            EXPECT_EQ(UnreadLockLinesMessage(s), QString());
            continue;
        }
        EXPECT_FALSE(s.lockEnabled);
        EXPECT_FALSE(s.locks(EncodeDate(1950, 1, 1)));
        s.lockEnabled = true;
        s.lockDate = EncodeDate(2026, 6, 30);
        ASSERT_TRUE(SaveFolderSettings(dir.path(), s));
        EXPECT_TRUE(LoadFolderSettings(dir.path()).unreadLockLines.isEmpty())
            << settingsText(dir).toStdString();
    }
    FolderSettings two;
    two.unreadLockLines = QStringList{"LockEnabled=yes", "LockDate=garbage"};
    EXPECT_EQ(UnreadLockLinesMessage(two),
              "The line \"LockEnabled=yes\" of tallywick.ini is not understood.\n"
              "The line \"LockDate=garbage\" of tallywick.ini is not understood.\n"
              "The lock of filed periods counts as off until it is set again.");
}

// The folder of the last backup: kept as written, '=' and blanks included,
// and its line left out when there is none.
TEST(FolderSettingsTest, TheLastBackupFolderIsKeptWhenThereIsOne) {
    QTemporaryDir dir;
    FolderSettings s;
    s.backupFolder = "/media/usb stick/books=2026";
    ASSERT_TRUE(SaveFolderSettings(dir.path(), s));
    EXPECT_TRUE(settingsText(dir).endsWith("\nBackupFolder=/media/usb stick/books=2026\n"))
        << settingsText(dir).toStdString();
    EXPECT_EQ(LoadFolderSettings(dir.path()).backupFolder, s.backupFolder);
    s.backupFolder.clear();
    ASSERT_TRUE(SaveFolderSettings(dir.path(), s));
    EXPECT_FALSE(settingsText(dir).contains("BackupFolder"));
}

}  // namespace
