// A change of many records at once (the payment import, archive and
// de-archive, the rate change, the merges and cascading deletes of accounts
// and folders, the erase of the data) is all or nothing over its restore
// point (core/safety/RestorePoints.h).
//
// Before its first change the operation makes its point and then writes,
// durably, a note beside the tables (kBulkChangeNote) that names the point:
// the change is under way. Once the change is whole and durable the note
// goes (commit). When the change fails part-way the operation puts the
// tables back from its point itself (rollBack) and says so; when the program
// dies, the next start of the desktop program or the next writing command
// finds the note and puts the tables back (FinishBulkChange) before anything
// else reads them.
//
// Putting back moves the point's tables into place by renaming: the point
// holds the tables as they were (a second name of each file, which the
// engine leaves alone when it writes the live table, or a copy), so that no
// byte has to be written and a full disk cannot stop it. Each rename is one
// step and the note stays until every one is done, so a put-back cut short
// is finished by the next one. The point goes with it: the operation is as
// if it had never run. Restore and undo are all or nothing by their own note
// (core/safety/Backup.h kPutBackNote) and take none of this.
//
// Every file goes through the engine's file system (xbase::defaultFileSystem()).
#pragma once

#include <QString>

#include "core/Result.h"

class DataStore;

extern const char* const kBulkChangeNote;  // "tallywick.bulkchange"

class BulkChange {
  public:
    // A change of the tables of books.
    explicit BulkChange(DataStore& books) : books_(books) {}

    // Makes the restore point of operation in the books' folder (books.dir())
    // and then the note. Fails, nothing changed, with the point's message
    // ("A restore point could not be written: ... Nothing was changed."); the
    // operation must then not go on. While restore points are off (benchmarks)
    // nothing is made and the change is not guarded.
    Result begin(const QString& operation);
    bool begun() const { return !point_.isEmpty(); }

    // The change is whole and durable: the note goes, durably. A failure
    // (the note stays) must be followed by rollBack: a change whose note
    // outlived it would be taken back at the next start.
    Result commit();
    // The end of a change's work: commits when the work and the close of its
    // tables both went well; otherwise, or when the commit fails, the first
    // failure, which the caller answers with rollBack.
    Result commitAfter(const Result& work, const Result& closed);

    // The change failed part-way: every table is closed, the tables are put
    // back from the point, the point goes, the index files are made again,
    // and the tables that were open are opened again (as books.open leaves
    // them). Returns the failure to report: headline, then the cause in the
    // user's words (FailureCause(cause)), then "The books are as they were."
    // When the tables could not all be put back the note stays, and the text
    // says that they will be at the next start. A table that does not open
    // again is the failure (Result::unopenedFile).
    Result rollBack(const QString& headline, const QString& cause);

  private:
    DataStore& books_;
    QString dir_;
    QString point_;      // the point's folder
    QString operation_;  // as the point names it
};

// The cause of a failed write in words a user knows: "There is not enough
// space on the disk holding the books." when the disk (or the user's quota)
// is full, otherwise the engine's description as it stands.
QString FailureCause(const QString& engineText);

// To be called, while the folder's lock is held and before the tables are
// opened, after FinishPutBack: when dataDir holds the note of a bulk change
// that the program did not finish, the tables are put back from its point,
// the point and the note go. *rolledBack tells whether there was such a
// change, and *told (when given) what the user is to be told of it; the
// index files must then all be made again (RebuildIndexes(false)). Fails,
// saying why, when the tables could not be put back; the note then stays for
// the next try.
Result FinishBulkChange(const QString& dataDir, bool* rolledBack = nullptr,
                        QString* told = nullptr);

// Whether the tables of dataDir and their index files can all be replaced
// now: none of them is held open by another program (each takes the sole-use
// lock for a moment). Fails, naming the first that is held, with
// "<file> is in use by another program." An undo or a restore asks this
// before it changes anything, so that a reader running beside it makes it
// refuse rather than stop half way.
Result TablesFreeToReplace(const QString& dataDir);

// After tables were put back whose index files could not be made again
// (another program held one open): the tables' group files are removed, so
// that the next start or writing command makes every index file again, and
// the warning to give comes back: "Warning: the index files could not be
// made again: " + why + "; the next start of the program or the next
// writing command makes them."
QString LeaveIndexFilesToRebuild(const QString& dataDir, const Result& why);
