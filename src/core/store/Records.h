// The in-memory records of the tables, with their load and store steps: a
// load copies the current record of the open table into its record, a store
// assigns every field from it and commits (CommitRecord, core/store/TableAccess.h).
#pragma once

#include <QByteArray>
#include <QString>

#include "core/Result.h"

class DataStore;
struct FIELD4;

struct AccountRecord {
    int AccNo = 0;
    QString AcDesc;  // with its trailing blanks
    bool AcDed = false;
};

struct FolderRecord {
    int FolNo = 0;
    QString FolName;
};

struct ExpenseRecord {
    double ExpDate = 0;  // day number
    long CheckNo = 0;
    int AccNo = 0;
    int FolNo = 0;
    QString PayTo;
    double Amount = 0;
    bool LGSTE = false;
    double GSTE = 0;
    QString EMemo;
    bool Archive = false;
};

struct IncomeRecord {
    int IncAcc = 0;
    double IncDate = 0;  // day number
    QString IncDesc;
    double IncAmt = 0;
    double GstI = 0;
    bool lGstI = false;
    int FolNo = 0;
    bool IncImp = false;
    bool Archive = false;
};

// A load copies the current record of the books' open table into the
// in-memory record they hold (books.expenseRec(), ...). A store assigns
// every field of the current record from it and commits; it succeeds only
// when the record reached the file. When a value cannot be assigned,
// nothing is written and the failure says why.
void LoadExpAccRec(DataStore& books);
Result StoreExpAccRec(DataStore& books);
void LoadIncAccRec(DataStore& books);
Result StoreIncAccRec(DataStore& books);
void LoadFolderRec(DataStore& books);
Result StoreFolderRec(DataStore& books);
void LoadExpenseRec(DataStore& books);
Result StoreExpenseRec(DataStore& books);
void LoadIncomeRec(DataStore& books);
Result StoreIncomeRec(DataStore& books);
// The assignments of a store without its commit, for a change of many
// records that makes them durable at its end (a bulk change with its point).
Result AssignExpenseRec(DataStore& books);
Result AssignIncomeRec(DataStore& books);

// Latin-1 text of a field and back (the tables hold single-byte text).
QString FieldText(FIELD4* field);
// Text as a character field keeps it: Latin-1, with '?' for a character it
// lacks and for a control character.
QByteArray TableText(const QString& text);
