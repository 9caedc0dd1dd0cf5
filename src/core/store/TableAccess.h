// Work on the books' tables: starting and releasing the engine, closing, the
// commit that writes a record, the engine's pending failure, and the moves and
// listings the windows and the command-line tool use instead of the engine.
// Each helper works on the books it is given (DataStore.h); the tables are
// described in core/store/Schema.h, the in-memory records in
// core/store/Records.h.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "core/Result.h"
#include "core/store/DataStore.h"
#include "core/store/Records.h"
#include "core/store/Schema.h"
#include "xbase/CodeBase.h"

// Starts the books' engine on the folder of the tables and reads that
// folder's own settings file (the lock date) into the books; ReleaseEngine
// closes every table and releases the engine.
void InitEngine(DataStore& books, const QString& dataDir);
void ReleaseEngine(DataStore& books);

// ---- Closing ----------------------------------------------------------------------------
// A closed table leaves no handle behind: its struct is emptied, so that a
// handle is either null or one of an open table.

// Closes every open table and empties every handle struct. Fails with the
// engine's description when a change could not be written; the tables are
// closed either way.
Result CloseTables(DataStore& books);
// True when no handle of any table is set.
bool NoTableHandles(DataStore& books);

// Takes the engine's pending error, if any, and clears it: a failure with
// the engine's description, or ok when there was none.
Result PendingEngineFailure(DataStore& books);
Result PendingEngineFailure(CODE4* engine);
// Takes the engine's pending error for a call that failed and returns its
// description (a general one when the engine left none).
QString EngineFailure(DataStore& books);
QString EngineFailure(CODE4* engine);

// Writes the current record by closing the table and opening it again on the
// same record in the same order. commitName: "ACC", "ACCI", "FOLDER", "EXP"
// (GSTEXP1) or "INC" (GSTINC1). Fails, with the reason, when the record did
// not reach the file; the table is open again either way, unless it could not
// be opened again: then the failure names the file (Result::unopenedFile) and
// the table stays closed.
Result CommitRecord(DataStore& books, const char* commitName);

// Makes a table's index group and tag files again from the table (no table
// may be open); when the group says a write was cut short, what that write
// appended past the last commit is cut from the table first.
Result RecreateIndexes(DataStore& books, const char* alias);

// True when the table's group says OPEN: a write to it was cut short (the
// program ended, or a write failed) and its tags may not match it.
bool GroupLeftOpen(DataStore& books, const TableSchema& schema);

// The first folder number, counting from 1, that no folder holds.
int FirstFreeFolderNumber(DataStore& books);

// Walks the folders of the open FOLDER table in number order, deleted ones
// passed over, with the table standing on each (LoadFolderRec reads it) and
// its record number given; stops when visit returns false. Nothing is visited
// when FOLDER is not open.
void ForEachFolder(DataStore& books, const std::function<bool(long recNo)>& visit);

// ---- Records of an open table ---------------------------------------------------------
// What the windows and the command-line tool do with a table's records,
// without the engine's calls or return codes.

// Makes record recNo the current record of the open table d.
void GoToRecord(DATA4* d, long recNo);
// The number of d's current record.
long CurrentRecord(DATA4* d);
// Appends a blank record to d and makes it current. Fails with the engine's
// description (taken, so that no error stays pending).
Result AppendBlankRecord(DataStore& books, DATA4* d);
// Marks d's current record deleted; the pack removes it.
void MarkRecordDeleted(DATA4* d);
// Writes what a change left pending in d. Fails with the engine's description.
Result WritePendingChanges(DataStore& books, DATA4* d);
// When the books' engine holds an error it does not handle, calls its exit
// handler (the program ends) and returns true.
bool EngineEnds(DataStore& books);
// The books' engine reads and never writes from here on, until it is released.
void ReadOnlyEngine(DataStore& books);

// Walks every record of the open account table t, those marked deleted too,
// in the order of its number tag, with the table standing on each; nothing
// when t is closed.
void ForEachAccount(AccountTable& t, const std::function<void(long recNo)>& visit);
// An account as the lists show it.
struct AccountEntry {
    int number = 0;
    QString description;   // trimmed
    bool taxFlag = false;  // taxable (income) or tax deductible (expense)
};
// The accounts of the open account table t in number order, those marked
// deleted left out. Fails with the engine's description when a read fails.
Result ListAccounts(DataStore& books, AccountTable& t, std::vector<AccountEntry>* accounts);
// The record of the account numbered n in the open table t, marked deleted
// or not; 0 when there is none or t is closed.
long AccountRecordOf(AccountTable& t, int n);
// The number field's value in the current record.
int FieldNumber(FIELD4* field);
