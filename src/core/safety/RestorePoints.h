// Restore points: before an operation that changes many records at once (a
// merge or cascading delete of an account or folder, the payment import, the
// rate change, archive and de-archive, erasing the data, a restore) the five
// data tables and the settings table are kept in a folder of their own, so
// that the operation can be undone.
//
// The points live in the folder RestorePoints of the data folder, one folder
// each, named by the minute it was made and the operation:
//   "2026-12-13 10.42 Merge expense account 5 into 12"
// and, when more points fall in the same minute, with a number after the
// time: "2026-12-13 10.42 (2) Delete folder 3". A point holds ACC.dbf,
// ACCI.dbf, FOLDER.dbf, GSTEXP1.dbf, GSTINC1.dbf and ZORN1.dbf; the index
// files are not kept (they are made again after an undo).
//
// A table goes into a point as a second name (a hard link) of its file,
// which costs the same on a table of any size; the engine gives the live
// table a copy of its own before it next changes it in place, so the first
// write after a point pays for the copy, once, and only for the tables that
// are written. Where the folder cannot hold such names (removable media)
// the tables are copied. The point's Tables.txt records the size and
// modification time of each file it shares, so that a point whose files
// another program changed in place is refused; points made without it
// hold copies.
//
// A point is written under a temporary name, every file synced, and renamed
// into place whole: a point cut short by a crash is never offered. The
// folder settings' restorePointsKept (core/safety/FolderSettings.h) tells how many
// are kept; the oldest go once a new one is in place. Every file goes
// through the engine's file system (xbase::defaultFileSystem()).
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "core/Result.h"

class DataStore;

extern const char* const kRestorePointsFolder;  // "RestorePoints"

struct RestorePoint {
    QString path;       // the point's folder
    double time = 0;    // when it was made: a day number with the time of day, to the minute
    int serial = 1;     // 1, or n for the nth point made in the same minute
    QString operation;  // "Merge expense account 5 into 12"
};

// Makes a point of the tables of dataDir before operation. Tables that the
// books hold open are flushed first, so that the point holds what the engine
// has written, not only what reached the disk before. Fails, having changed
// nothing in the tables, with "A restore point could not be written: " + the
// reason + ". Nothing was changed.": the operation must then not go on.
// *made, when given, receives the point (its path empty when none was made).
Result MakeRestorePoint(DataStore& books, const QString& dataDir, const QString& operation,
                        RestorePoint* made = nullptr);
// The same for the books' folder (books.dir()).
Result MakeRestorePoint(DataStore& books, const QString& operation);
// Benchmarks only: while off, MakeRestorePoint makes nothing and succeeds,
// so that an operation can be timed with and without its point.
void SetRestorePointsOff(DataStore& books, bool off);

// True when failure is a point's that could not be written (the text above).
bool IsRestorePointFailure(const Result& failure);

// The complete points of dataDir, newest first.
std::vector<RestorePoint> ListRestorePoints(const QString& dataDir);

// Removes what points being written or removed left when the work stopped
// (a crash, a killed command): folders of the marked names, and in them
// only the files a point holds. The start-up repair calls it, while the
// folder's lock is held.
void RemoveRestorePointsCutShort(const QString& dataDir);

// What stands in the points folder under a point's name (or the name of a
// point being written or removed) but is no folder of the program's, such
// as a link: such an entry is never listed, used or removed, and nothing it
// points to is looked at. A line for each, naming it, to tell the user:
// "RestorePoints/NAME is a link, not a restore point of Tallywick's; it was
// left alone."
QStringList RestorePointsLeftAlone(const QString& dataDir);

// How a point is shown: its time as "dd/MM/yyyy hh:mm" in the program's short
// date format.
QString RestorePointTimeText(const RestorePoint& point);

// Undoes the operation the point was made for: its six tables are put back
// in place of those of dataDir the way a restore puts a backup's (all or
// none, each checked first; core/safety/Backup.h PutTablesInPlace), and the point
// is removed. No table may be open. As after a restore, the caller then makes
// every index file again (RebuildIndexes), also after a failure, and loads
// the settings again. Fails, saying why, with the tables as they were
// (unless the disk refused even to put them back: then *keptAside names
// where each is kept) and the point still there. A point whose files no
// longer have the size and time they had when it was made is refused,
// changing nothing: "The restore point " + its operation + " of " + its time
// + " was changed since it was made and cannot be used."
Result UndoRestorePoint(const QString& dataDir, const RestorePoint& point,
                        QStringList* keptAside = nullptr);

// Removes the point's folder and whatever it still holds, as the pruning of
// old points does (renamed out of the way first). For a point whose tables
// were moved back into place by a bulk change's roll-back (core/store/BulkChange.h).
void RemoveRestorePoint(const QString& dataDir, const QString& pointPath);
