// The data store: the engine context and the handles of each table, the
// routines that close them, the commit that writes a record, and the
// engine's pending failure. Tables are opened through Books() (DataStore.h). The tables themselves
// are described in data/Schema.h, the in-memory records in data/Records.h.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "data/Records.h"
#include "data/Result.h"
#include "data/Schema.h"
#include "xbase/CodeBase.h"

// ---- Engine context and handles ---------------------------------------------------

// The one engine context, made by InitEngine at start-up and released by
// ReleaseEngine at shutdown. Tables are looked up in dataDir, whose own
// settings file (the lock date) is read into LoadedFolderSettings.
extern CODE4* EngineContext;
void InitEngine(const QString& dataDir);
void ReleaseEngine();

struct AccountTable {  // ACC (expense accounts) and ACCI (income accounts)
    DATA4* data = nullptr;
    FIELD4* AccNo = nullptr;
    FIELD4* AcDesc = nullptr;
    FIELD4* AcDed = nullptr;
    TAG4* tag = nullptr;  // AccTag in ACC, AcciTag in ACCI
    bool closed() const { return !data && !AccNo && !AcDesc && !AcDed && !tag; }
};

struct FolderTable {
    DATA4* data = nullptr;
    FIELD4* FolNo = nullptr;
    FIELD4* FolName = nullptr;
    TAG4* FolTag = nullptr;
    bool closed() const { return !data && !FolNo && !FolName && !FolTag; }
};

struct ExpenseTable {  // GSTEXP1
    DATA4* data = nullptr;
    FIELD4* ExpDate = nullptr;
    FIELD4* CheckNo = nullptr;
    FIELD4* AccNo = nullptr;
    FIELD4* FolNo = nullptr;
    FIELD4* PayTo = nullptr;
    FIELD4* Amount = nullptr;
    FIELD4* LGSTE = nullptr;
    FIELD4* GSTE = nullptr;
    FIELD4* EMemo = nullptr;
    FIELD4* Archive = nullptr;
    TAG4* eDate = nullptr;
    TAG4* eAcc = nullptr;
    bool closed() const {
        return !data && !ExpDate && !CheckNo && !AccNo && !FolNo && !PayTo && !Amount && !LGSTE &&
               !GSTE && !EMemo && !Archive && !eDate && !eAcc;
    }
};

struct IncomeTable {  // GSTINC1
    DATA4* data = nullptr;
    FIELD4* IncAcc = nullptr;
    FIELD4* IncImp = nullptr;
    FIELD4* IncDate = nullptr;
    FIELD4* IncDesc = nullptr;
    FIELD4* IncAmt = nullptr;
    FIELD4* lGstI = nullptr;
    FIELD4* GstI = nullptr;
    FIELD4* FolNo = nullptr;
    FIELD4* Archive = nullptr;
    struct {
        TAG4* IncDate = nullptr;
        TAG4* IncAcc = nullptr;
    } tags;
    bool closed() const {
        return !data && !IncAcc && !IncImp && !IncDate && !IncDesc && !IncAmt && !lGstI && !GstI &&
               !FolNo && !Archive && !tags.IncDate && !tags.IncAcc;
    }
};

struct SettingsTable {  // ZORN1
    DATA4* data = nullptr;
    FIELD4* FyMonth = nullptr;
    FIELD4* FyDay = nullptr;
    FIELD4* FontName = nullptr;
    FIELD4* FontSize = nullptr;
    FIELD4* GSTRate = nullptr;
    FIELD4* GSTString = nullptr;
    bool closed() const {
        return !data && !FyMonth && !FyDay && !FontName && !FontSize && !GSTRate && !GSTString;
    }
};

// Shared handles, renewed each time their table is opened.
extern AccountTable ACC;
extern AccountTable ACCI;
extern FolderTable FOLDER;
extern ExpenseTable GSTEXP1;
extern IncomeTable GSTINC1;
extern SettingsTable ZORN1;

// ---- Closing ----------------------------------------------------------------------------
// A closed table leaves no handle behind: its struct is emptied, so that a
// handle is either null or one of an open table.

// Closes every open table and empties every handle struct. Fails with the
// engine's description when a change could not be written; the tables are
// closed either way.
Result CloseTables();
// Closes one table and empties its handles; fails as CloseTables does.
Result CloseTable(AccountTable& table);
Result CloseTable(FolderTable& table);
Result CloseTable(ExpenseTable& table);
Result CloseTable(IncomeTable& table);
Result CloseTable(SettingsTable& table);
// True when no handle of any table is set.
bool NoTableHandles();

// Takes the engine's pending error, if any, and clears it: a failure with
// the engine's description, or ok when there was none.
Result PendingEngineFailure();
// Takes the engine's pending error for a call that failed and returns its
// description (a general one when the engine left none).
QString EngineFailure();

// Writes the current record by closing the table and opening it again on the
// same record in the same order. commitName: "ACC", "ACCI", "FOLDER", "EXP"
// (GSTEXP1) or "INC" (GSTINC1). Fails, with the reason, when the record did
// not reach the file; the table is open again either way, unless it could not
// be opened again: then the failure names the file (Result::unopenedFile) and
// the table stays closed.
Result CommitRecord(const char* commitName);

// Makes a table's index group and tag files again from the table (no table
// may be open); when the group says a write was cut short, what that write
// appended past the last commit is cut from the table first.
Result RecreateIndexes(const char* alias);

// True when the table's group says OPEN: a write to it was cut short (the
// program ended, or a write failed) and its tags may not match it.
bool GroupLeftOpen(const TableSchema& schema);

// The first folder number, counting from 1, that no folder holds.
int FirstFreeFolderNumber();

// Walks the folders of the open FOLDER table in number order, deleted ones
// passed over, with the table standing on each (LoadFolderRec reads it) and
// its record number given; stops when visit returns false. Nothing is visited
// when FOLDER is not open.
void ForEachFolder(const std::function<bool(long recNo)>& visit);
