// File-level maintenance of the data tables: index rebuild, pack and the
// erasing of the sample data. Each runs while no table is open and leaves
// every table closed and the engine in its normal settings.
#pragma once

#include <QStringList>
#include <functional>
#include <string>

#include "core/Result.h"
#include "xbase/CodeBase.h"

class DataStore;

// Recreates the index groups and tag files of the five data tables: all of
// them, with progress in the status line, or (onlyMissing, at start-up) only
// those of tables whose index files are missing, or that exist but cannot be
// read as valid tags of their table, are out of date with it, or were being
// written when the program ended (then what was appended after the last
// commit is cut from the table first). At start-up it first removes the
// files that writes cut short by a crash left beside the tables. Stops at
// the first table it cannot rebuild and fails with the engine's description
// of it.
Result RebuildIndexes(DataStore& books, bool onlyMissing);

// Removes, from the folder of the tables, the files of this program's own
// names that a write or a restore cut short left there (the regular files
// of this user's only; a link of such a name stays, and what it points to is
// untouched), and the points being written or removed in RestorePoints.
// Nothing while a put-back is still to be finished (see FinishPutBack).
// What cannot be removed stays; the next start tries again.
void RemoveFilesOfWritesCutShort(const QString& dataDir);

// The files a writing command makes or sets aside beside the tables, by the
// work that makes them (any of them together).
enum WritesBeside : unsigned {
    kRewrites = 1,     // a pack's or an index rebuild's new table, tag and group files (".new")
    kInPlace = 2,      // a table's copy of its own before its first write after a point (".own")
    kPutBack = 4,      // a restore's or undo's staged and kept tables and its note
    kSettings = 8,     // the new files of the settings, bank memory, categories and returns
    kBulkChange = 16,  // the new file of a bulk change's note
    kAnyWriteBeside = kRewrites | kInPlace | kPutBack | kSettings | kBulkChange,
};

// Why the program will not use path as a file of its own (empty when it
// may): a link, which is never followed, or no regular file; and, when the
// program would remove or replace what is there (replaced), a file of
// another user. The text names the path and ends "Nothing was changed.".
QString StandsInTheWay(const std::string& path, bool replaced);

// Refuses, before a writing command changes anything, what stands in the
// way of its work in dataDir: a table, tag or group file that is a link or
// no regular file, and anything but a regular file of this user's at a name
// the work writes under (kinds, of WritesBeside). Ok when nothing does.
Result RefuseWhatStandsInTheWay(const QString& dataDir, unsigned kinds);

// The tables whose header count disagrees with their file, each as
// "<file>: <what is wrong>". Reads only.
QStringList TableCountFaults(DataStore& books);

// True when the table's index files are all present and open as valid tags
// of the table (its group is clean and lists every tag the program uses).
bool IndexFilesUsable(DataStore& books, const char* alias);

// The data tables that open but whose index files cannot be used with them
// (missing, out of date: the table or a tag was written since by another
// program, or a write was cut short). Reads only.
QStringList TablesWithUnusableIndexes(DataStore& books);

// Physically removes the records marked deleted from every data table, with
// progress in the status line. A table that cannot be packed is left as it
// was (its index files made again if the failure left them out of step) and
// the others are packed; the failure names each table that was not.
Result PackAll(DataStore& books);
// Packs one table; fails, leaving it as it was, when it cannot be opened or packed.
Result PackTable(DataStore& books, const char* alias);

// Empties an open table: its records and the keys of its tags. Fails,
// leaving it as it was, when it cannot be rewritten, or when it is a record
// table that holds records of the locked period (RefuseLockedRecords).
// beforeChange, when given, runs after those checks and just before the
// table changes (the restore point of the erase); its failure is returned,
// the table as it was.
Result EraseRecords(DataStore& books, DATA4* d, const std::function<Result()>& beforeChange = {});
