// Settings that belong to one data folder but not to the settings table,
// whose layout other programs read and which therefore stays as it is: the
// lock date of filed periods, how many restore points are kept, where the
// last backup went, and the printer that reports go to with its page. They live
// in a small text file beside the tables (kFolderSettingsFile), one
// "Name=value" line each; a missing file, a missing line or a value that
// cannot be read gives the default, so books without the file behave as they
// always did.
#pragma once

#include <QString>
#include <QStringList>

#include "core/Result.h"

extern const char* const kFolderSettingsFile;  // "tallywick.ini"

// The printer set-up of the books: the printer and the page reports print
// on. The names are the printing system's; what the system no longer has
// gives way to its defaults when printing.
struct PrinterChoice {
    QString name;  // a printer of the system; empty for its default printer
    bool landscape = false;
    QString paper;  // a paper size's key ("A4", "Letter"); empty for the printer's own

    bool operator==(const PrinterChoice& o) const {
        return name == o.name && landscape == o.landscape && paper == o.paper;
    }
};

struct FolderSettings {
    // Records dated on or before lockDate may not change while lockEnabled.
    bool lockEnabled = false;
    double lockDate = 0;  // a day number as the tables' dates (0 = none)
    // Restore points kept in the folder; older ones are removed.
    int restorePointsKept = 10;
    // The folder of the last backup made in the program, where its chooser
    // opens next time; empty before the first (the line is then left out).
    QString backupFolder;
    // The day (with its time) of the last backup that succeeded, and the
    // stamp of the tables as it copied them (BooksStamp, Backup.h), by which
    // the overview tells whether records changed since; 0 and empty before
    // the first.
    double lastBackup = 0;
    QString lastBackupStamp;
    // Days after the last backup from which the overview asks for another,
    // when records changed since.
    int backupReminderDays = 14;
    PrinterChoice printer;
    // The main window's page last shown (its object name); empty: the first.
    QString page;
    // The lock's lines of the file whose value could not be read, as they
    // stand ("LockDate=garbage"); with any, the lock is off. Never written:
    // saving the lock's lines replaces them.
    QStringList unreadLockLines;

    // True when the lock is on and date (a record's date; 0 = blank) lies in
    // the locked period. A blank date is never locked.
    bool locks(double date) const {
        return lockEnabled && lockDate > 0 && date > 0 && date <= lockDate;
    }
};

// Reads the folder's settings; defaults for anything missing or unreadable.
// A lock line whose value cannot be read (a date the books cannot hold is
// one) turns the lock off and is kept in unreadLockLines.
FolderSettings LoadFolderSettings(const QString& dataDir);
// What the user is told of settings' unreadLockLines, or an empty text when
// there are none: each line quoted as not understood, and that the lock
// counts as off until it is set again.
QString UnreadLockLinesMessage(const FolderSettings& settings);
// Writes them in one step (a new file synced and renamed over the old one),
// keeping lines it does not know. Fails with the reason when the file could
// not be written; the old file is then as it was.
Result SaveFolderSettings(const QString& dataDir, const FolderSettings& settings);
