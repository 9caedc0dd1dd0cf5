// The folder's own settings file: defaults without it, a round trip, lines
// of others kept, unreadable values falling back to the defaults.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/DbUtil.h"
#include "data/FolderSettings.h"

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
