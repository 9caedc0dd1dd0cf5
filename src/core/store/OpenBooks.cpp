#include "core/store/OpenBooks.h"

#include <QFileInfo>

#include "core/safety/Backup.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/Schema.h"
#include "core/store/TableAccess.h"
#include "xbase/FileSystem.h"

namespace {

// The program's start: nothing is written before what stands in the way of
// any of its writes has been refused.
void openForProgram(DataStore& books, const QString& dir, unsigned writes,
                    const std::function<bool(const std::vector<PastCount>&)>& decidePastCount,
                    BooksOpening* o) {
    // A restore or an undo that a power cut stopped half way is finished
    // before any table is read; the index check below then fits the tags.
    o->result = FinishPutBack(dir);
    // So is a bulk change that never finished: the tables go back as they were before it.
    if (o->result) o->result = FinishBulkChange(dir, &o->rolledBack, &o->cutShort);
    // A table or index file that is a link, or a link where the program
    // writes beside them, ends the start before anything is written.
    if (o->result) o->result = RefuseWhatStandsInTheWay(dir, writes);
    if (!o->result) return;
    InitEngine(books, dir);
    if (error4exitTest(books.engine()) != 0) {
        o->engineEnded = true;
        o->result = Result::failure("The engine could not be started.");
        return;
    }
    // Before the repair below: it cuts only what a write of ours cut short left.
    if (decidePastCount && !decidePastCount(TablesWithRecordsPastCount(books))) {
        o->stopped = true;
        o->result = Result::failure("The start was ended over records past the count.");
        return;
    }
    o->result = RebuildIndexes(books, !o->rolledBack);
    if (!o->result) return;
    // A table whose header disagrees with its file is read as it stands, never cut.
    o->countFaults = TableCountFaults(books);
    // A lock line that cannot be read leaves filed periods open: said, not guessed.
    o->unreadLockLines = UnreadLockLinesMessage(books.folderSettings());
    // A link in RestorePoints is never taken for a point, nor followed: said once.
    o->restorePointsLeftAlone = RestorePointsLeftAlone(dir);
}

// A writing command: once the lock is its own, a restore or undo that a power
// cut stopped half way is finished first (and the index files made to fit),
// as the program does at its start, so that no command works on a mix of old
// and new tables; what commands killed part way left beside the tables goes
// then too, and what the repair leaves alone in RestorePoints (a link) is
// named. Then what stands in the way of the command's work (a link at a
// table's name or at a name the work writes under) is refused before
// anything changes.
void openForCommand(DataStore& books, const QString& dir, unsigned writes, BooksOpening* o) {
    bool finished = false;
    o->result = FinishPutBack(dir, &finished);
    if (o->result) o->result = FinishBulkChange(dir, &o->rolledBack, &o->cutShort);
    if (o->result) RemoveFilesOfWritesCutShort(dir);
    o->restorePointsLeftAlone = RestorePointsLeftAlone(dir);
    if (o->result && (finished || o->rolledBack) && QFileInfo(dir).isDir()) {
        InitEngine(books, dir);
        o->result = RebuildIndexes(books, !o->rolledBack);
        ReleaseEngine(books);
    }
    if (o->result) o->result = RefuseWhatStandsInTheWay(dir, writes);
}

}  // namespace

BooksOpening OpenBooks(DataStore& books, const QString& dir, FolderLock& lock, OpenFor use,
                       unsigned writes,
                       const std::function<bool(const std::vector<PastCount>&)>& decidePastCount) {
    BooksOpening o;
    if (!lock.held()) {
        o.result = lock.acquire(dir);
        o.notLocked = !o.result;
        if (o.notLocked) return o;
    }
    if (use == OpenFor::Program)
        openForProgram(books, dir, writes, decidePastCount, &o);
    else
        openForCommand(books, dir, writes, &o);
    return o;
}

bool HoldsTable(const QString& dir, const char* alias) {
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    return fs->exists(xbase::findFileNoCase(fs, dir.toStdString(), std::string(alias) + ".dbf"));
}

QString MissingTable(const QString& dir) {
    for (const TableSchema& t : AllTables())
        if (!HoldsTable(dir, t.alias)) return t.alias;
    return QString();
}
