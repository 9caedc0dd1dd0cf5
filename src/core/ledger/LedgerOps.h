// Accounts and folders without windows: the numbers a new account or folder
// gets, and the cascades that carry a renumbering, a merge or a deletion over
// to the income and expense records.
//
// The cascades open the record tables themselves, walk them in record-number
// order and close them again. A walk along a tag whose key it changes would
// skip or revisit records; the record-number order visits each record once.
// After every move the engine's error state is tested: an error stops the
// cascade, which says so (Stopped, with the reason); the
// window tells the user and ends the program, as for any data file that
// cannot be used.
#pragma once

#include <QString>

#include "core/store/TableAccess.h"

class DataStore;

enum class AccountKind { Expense, Income };

// "E" names the expense accounts; every other text the income accounts.
AccountKind AccountKindOf(const QString& accountType);

// The shared handles, in-memory record and steps of one kind of account.
AccountTable& AccountTableOf(DataStore& books, AccountKind kind);
AccountRecord& AccountRecOf(DataStore& books, AccountKind kind);
void LoadAccountRec(DataStore& books, AccountKind kind);
Result StoreAccountRec(DataStore& books, AccountKind kind);

// The highest account number + 1 (1 for an empty table). Past 9999, where
// the field and the number box end, the lowest free number instead; 0 when
// every number up to 9999 is taken.
int NextAccountNumber(DataStore& books, AccountKind kind);
// The lowest number from 1 on that no account holds; 0 when none up to 9999.
int LowestFreeAccountNumber(DataStore& books, AccountKind kind);
// The record number of the account not marked deleted that holds n; 0 when
// n is free. Moves the account table.
long AccountNumberHolder(DataStore& books, AccountKind kind, int n);

// The outcome of a change of an account or folder: how it ended and, when it
// did not go through, why (the data store's description at that moment).
class LedgerResult {
  public:
    enum Kind {
        Done,      // everything reached the files
        NotAdded,  // the table refused a new record; nothing was written
        NotSaved,  // the account or folder record did not reach the file
        Stopped,   // the engine reported an error; the program must end
        Refused,   // records of the locked period would change, or a restore point could
                   // not be written; nothing was written, reason() tells the user why
    };
    LedgerResult(Kind kind)  // NOLINT: Done stands for its result; the others carry their failure
        : kind_(kind), failure_(Result::ok()) {}
    LedgerResult(Kind kind, Result failure) : kind_(kind), failure_(std::move(failure)) {}
    operator Kind() const { return kind_; }  // NOLINT: compared and switched on as its kind
    const QString& reason() const { return failure_.message(); }
    // The failure as the data store reported it (a table that could not be
    // opened names its file).
    const Result& failure() const { return failure_; }

  private:
    Kind kind_;
    Result failure_;
};

// Cascades over the record tables alone. *count, when given, receives the
// number of records changed or marked. Each of them, and each whole change
// below that carries records along (renumber, merge, delete), is Refused,
// before anything is written, when it would change a record of the locked
// period; the failure says how many (RefuseLockedRecords, core/period/PeriodLock.h).
LedgerResult RenumberAccountRecords(DataStore& books, AccountKind kind, int oldNo, int newNo,
                                    long* count = nullptr);
LedgerResult DeleteAccountRecords(DataStore& books, AccountKind kind, int no,
                                  long* count = nullptr);
LedgerResult RenumberFolderRecords(DataStore& books, int oldNo, int newNo, long* count = nullptr);
LedgerResult DeleteFolderRecords(DataStore& books, int no, long* count = nullptr);
// How many income and expense records folder no holds, not counting those
// already marked deleted: what deleting it would take along (*count).
LedgerResult CountFolderRecords(DataStore& books, int no, long* count);

// The whole change of one account, its records included; the account table
// is open and the in-memory record of the kind holds the description and
// flag (and, for an added account, the number) to store.
//   Add: a new record with the in-memory account.
//   Save: the account at recNo stored under its own number.
//   Renumber: the records of oldNo go to newNo, then the account at recNo is
//     stored as newNo.
//   Merge: the records of oldNo go to newNo, the account at recNo is stored
//     as newNo, and only then is the account at targetRecNo (the holder of
//     newNo) marked deleted: a failed store leaves both accounts, and the
//     records moved to newNo are still filed under an account. *marked, when
//     given, tells whether that mark was made (NotSaved may follow it when
//     the mark does not reach the file).
//   Delete: its records, then the account itself, are marked deleted.
// A renumber, a merge and a delete are bulk changes (core/store/BulkChange.h): they
// make a restore point just before their first change; one that cannot be written
// refuses the change (Refused, with the point's message), nothing written.
// One that fails part-way is taken back whole: Refused, with "The change
// could not be written.", its cause and "The books are as they were." (the
// tables open again, on their first record; *marked false); only books that
// could not be put back are Stopped (the next start puts them back).
// When the change is Done the account table stands on the account's own
// record (after Add, the new one).
LedgerResult AddAccount(DataStore& books, AccountKind kind);
LedgerResult SaveAccount(DataStore& books, AccountKind kind, long recNo);
LedgerResult RenumberAccount(DataStore& books, AccountKind kind, long recNo, int oldNo, int newNo);
LedgerResult MergeAccount(DataStore& books, AccountKind kind, long recNo, long targetRecNo,
                          int oldNo, int newNo, bool* marked = nullptr);
LedgerResult DeleteAccount(DataStore& books, AccountKind kind, long recNo, int no);

// The same for a folder, with FolderRec and both record tables; the folder
// table is open. A folder is added under the first free number at the time
// (FolderRec's number is set to it). When the change is Done the folder
// table stands on the folder's own record (after Add, the new one), except
// after a merge: then on the record just marked deleted (the former holder
// of newNo).
long FolderNumberHolder(DataStore& books, int n);
LedgerResult AddFolder(DataStore& books);
LedgerResult SaveFolder(DataStore& books, long recNo);
LedgerResult RenumberFolder(DataStore& books, long recNo, int oldNo, int newNo);
LedgerResult MergeFolder(DataStore& books, long recNo, long targetRecNo, int oldNo, int newNo,
                         bool* marked = nullptr);
LedgerResult DeleteFolder(DataStore& books, long recNo, int no);
