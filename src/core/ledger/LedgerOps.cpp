#include "core/ledger/LedgerOps.h"

#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/period/PeriodLock.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"

namespace {

constexpr int kHighestNumber = 9999;  // four digits: the field and the number box end here

// An error of the engine stops the work; its description goes back to the
// window, which tells the user.
LedgerResult stoppedUnless(Result r) {
    if (r) return LedgerResult::Done;
    return {LedgerResult::Stopped, std::move(r)};
}

// No tag selected: the table is walked in the order its records are stored.
// An empty tag name asks for no tag; with tag-name errors off that is no error.
void selectRecordOrder(DATA4* d) {
    int old = code4errTagName(Books().engine(), 0);
    d4tagSelect(d, d4tag(d, ""));
    code4errTagName(Books().engine(), old);
}

// Visits every record once, in record-number order. visit may change or
// mark the current record; the change is written by the next skip.
template <typename Visit>
Result walkRecords(DATA4* d, Visit visit) {
    selectRecordOrder(d);
    d4top(d);
    if (Result r = PendingEngineFailure(Books()); !r) return r;
    while (!d4eof(d)) {
        visit();
        d4skip(d, 1);
        if (Result r = PendingEngineFailure(Books()); !r) return r;
    }
    return Result::ok();
}

// Gives each record of one table whose number field holds oldNo the number
// newNo (newNo < 0: marks it deleted instead).
Result carryOver(DATA4* d, FIELD4* field, int oldNo, int newNo, long* count) {
    return walkRecords(d, [&] {
        if (f4int(field) != oldNo) return;
        if (newNo < 0) {
            if (d4deleted(d)) return;
            d4delete(d);
        } else {
            f4assignInt(field, newNo);
        }
        ++*count;
    });
}

// Closes the record tables this cascade opened and empties their handles; an
// error of the close stops the change like any other.
LedgerResult closeRecordTables(bool income, bool expense, Result walked) {
    if (income && Books().income().data != nullptr) d4close(Books().income().data);
    if (expense && Books().expenses().data != nullptr) d4close(Books().expenses().data);
    if (income) Books().income() = IncomeTable{};
    if (expense) Books().expenses() = ExpenseTable{};
    if (Result closed = PendingEngineFailure(Books()); !closed)
        return stoppedUnless(std::move(closed));
    return stoppedUnless(std::move(walked));
}

// A record table that does not open stops the cascade; the ones it opened are closed.
LedgerResult notOpened(Result why, bool income, bool expense) {
    static_cast<void>(closeRecordTables(income, expense, Result::ok()));
    return {LedgerResult::Stopped, std::move(why)};
}

LedgerResult accountRecords(AccountKind kind, int oldNo, int newNo, long* count) {
    long n = 0;
    const bool expense = kind == AccountKind::Expense;
    if (Result opened = Books().open(expense ? TableId::Expenses : TableId::Income); !opened)
        return notOpened(std::move(opened), !expense, expense);
    Result walked =
        expense ? carryOver(Books().expenses().data, Books().expenses().AccNo, oldNo, newNo, &n)
                : carryOver(Books().income().data, Books().income().IncAcc, oldNo, newNo, &n);
    if (count) *count = n;
    return closeRecordTables(!expense, expense, std::move(walked));
}

// Opens both record tables, walks the income and then the expenses with
// walk(table, its folder field), and closes them again.
template <typename Walk>
LedgerResult overFolderRecords(Walk walk) {
    if (Result opened = Books().open(TableId::Income); !opened)
        return notOpened(std::move(opened), true, false);
    if (Result opened = Books().open(TableId::Expenses); !opened)
        return notOpened(std::move(opened), true, true);
    Result walked = walk(Books().income().data, Books().income().FolNo);
    if (walked) walked = walk(Books().expenses().data, Books().expenses().FolNo);
    return closeRecordTables(true, true, std::move(walked));
}

LedgerResult folderRecords(int oldNo, int newNo, long* count) {
    long n = 0;
    LedgerResult r = overFolderRecords(
        [&](DATA4* d, FIELD4* folNo) { return carryOver(d, folNo, oldNo, newNo, &n); });
    if (count) *count = n;
    return r;
}

// Records of a filed period keep their account and folder: a cascade over
// the records of number `no` (an account of kind, or a folder when kind is
// null) is refused before anything is written when any of them is locked.
// With the lock off nothing is opened.
LedgerResult refuseLocked(const AccountKind* kind, int no) {
    if (!Books().folderSettings().lockEnabled) return LedgerResult::Done;
    const bool income = kind == nullptr || *kind == AccountKind::Income;
    const bool expense = kind == nullptr || *kind == AccountKind::Expense;
    if (income)
        if (Result opened = Books().open(TableId::Income); !opened)
            return notOpened(std::move(opened), true, false);
    if (expense)
        if (Result opened = Books().open(TableId::Expenses); !opened)
            return notOpened(std::move(opened), income, true);
    // An account's records are found through its tag; a folder has none, so
    // both tables are read in the order the cascade reads them.
    LockedCount locked;
    if (kind != nullptr && income) locked.incomeAccount(no);
    if (kind != nullptr && expense) locked.expenseAccount(no);
    if (kind == nullptr)
        locked.allIncome([no] { return f4int(Books().income().FolNo) == no; }).allExpenses([no] {
            return f4int(Books().expenses().FolNo) == no;
        });
    Result verdict = locked.verdict();
    LedgerResult closed = closeRecordTables(income, expense, Result::ok());
    if (!verdict) return {LedgerResult::Refused, std::move(verdict)};
    return closed;
}

LedgerResult accountLocked(AccountKind kind, int no) {
    return refuseLocked(&kind, no);
}

LedgerResult folderLocked(int no) {
    return refuseLocked(nullptr, no);
}

// Writes a delete mark now, so that a failure is seen while the user can be told.
LedgerResult writeMark(DATA4* d) {
    if (d4flush(d) != 0) return {LedgerResult::NotSaved, Result::failure(EngineFailure(Books()))};
    return LedgerResult::Done;
}

// An entry is an account or a folder. Its table as the steps below see it:
// the table's handle (every commit renews it), the number of the in-memory
// record, and the step that stores that record into the current record.
struct EntryTable {
    DATA4*& data;
    int& number;
    Result (*store)(DataStore&);
};

EntryTable entriesOf(AccountKind kind) {
    const bool expense = kind == AccountKind::Expense;
    return {AccountTableOf(kind).data, AccountRecOf(kind).AccNo,
            expense ? StoreExpAccRec : StoreIncAccRec};
}

EntryTable folderEntries() {
    return {Books().folders().data, Books().folderRec().FolNo, StoreFolderRec};
}

// The record number of the record not marked deleted whose number field
// holds n, found through the number's tag; 0 when there is none.
long numberHolder(DATA4* d, TAG4* tag, FIELD4* field, int n) {
    d4tagSelect(d, tag);
    int rc = d4seek(d, PadNumber(n, 4).toLatin1().constData());
    return rc == 0 && f4int(field) == n && !d4deleted(d) ? d4recNo(d) : 0;
}

LedgerResult goTo(DATA4* d, long recNo) {
    d4go(d, recNo);
    return stoppedUnless(PendingEngineFailure(Books()));
}

// A store's outcome; a table that did not open again after the commit stops the change.
LedgerResult stored(Result written) {
    if (written) return LedgerResult::Done;
    if (!written.unopenedFile().isEmpty()) return {LedgerResult::Stopped, std::move(written)};
    return {LedgerResult::NotSaved, std::move(written)};
}

LedgerResult addEntry(const EntryTable& e) {
    if (d4appendBlank(e.data) != 0)
        return {LedgerResult::NotAdded, Result::failure(EngineFailure(Books()))};
    return stored(e.store(Books()));
}

LedgerResult storeAt(const EntryTable& e, long recNo) {
    if (LedgerResult at = goTo(e.data, recNo); at != LedgerResult::Done) return at;
    return stored(e.store(Books()));
}

LedgerResult markDeleted(DATA4* d, long recNo, bool* marked) {
    if (LedgerResult at = goTo(d, recNo); at != LedgerResult::Done) return at;
    d4delete(d);
    if (marked) *marked = true;
    return writeMark(d);
}

// The steps after the cascade over the record tables (cascade: its outcome).
LedgerResult renumberEntry(const EntryTable& e, LedgerResult cascade, long recNo, int newNo) {
    if (cascade != LedgerResult::Done) return cascade;
    e.number = newNo;
    return storeAt(e, recNo);
}

// The other holder of the number goes only once this entry carries it: a
// failed store leaves both for the user to try again, and the records the
// cascade moved stay filed under an entry that exists.
LedgerResult mergeEntry(const EntryTable& e, LedgerResult cascade, long recNo, long targetRecNo,
                        int newNo, bool* marked) {
    if (marked) *marked = false;
    LedgerResult r = renumberEntry(e, cascade, recNo, newNo);
    if (r != LedgerResult::Done) return r;
    return markDeleted(e.data, targetRecNo, marked);
}

LedgerResult deleteEntry(const EntryTable& e, LedgerResult cascade, long recNo) {
    if (cascade != LedgerResult::Done) return cascade;
    return markDeleted(e.data, recNo, nullptr);
}

// How a restore point names the change: "expense account 5", "folder 3".
QString accountText(AccountKind kind, int no) {
    return QString(kind == AccountKind::Expense ? "expense account %1" : "income account %1")
        .arg(no);
}

LedgerResult refused(Result point) {
    return {LedgerResult::Refused, std::move(point)};
}

// A change that carries records along is all or nothing: done, it is
// committed; failed part-way, it is taken back whole, and the user is told
// why with the books as they were (Refused: the window goes on). Only books
// that could not be put back stop the program, whose next start puts them back.
LedgerResult settle(BulkChange& change, LedgerResult r, bool* marked = nullptr) {
    if (r == LedgerResult::Done) {
        Result committed = change.commit();
        if (committed) return r;
        r = {LedgerResult::NotSaved, std::move(committed)};
    }
    if (!change.begun() || r == LedgerResult::Refused) return r;
    Result back = change.rollBack("The change could not be written.", r.reason());
    if (change.begun() || !back.unopenedFile().isEmpty())
        return {LedgerResult::Stopped, std::move(back)};
    if (marked) *marked = false;
    return {LedgerResult::Refused, std::move(back)};
}

}  // namespace

AccountKind AccountKindOf(const QString& accountType) {
    return accountType == "E" ? AccountKind::Expense : AccountKind::Income;
}

AccountTable& AccountTableOf(AccountKind kind) {
    return kind == AccountKind::Expense ? Books().expenseAccounts() : Books().incomeAccounts();
}

AccountRecord& AccountRecOf(AccountKind kind) {
    return kind == AccountKind::Expense ? Books().expAccRec() : Books().incAccRec();
}

void LoadAccountRec(AccountKind kind) {
    if (kind == AccountKind::Expense)
        LoadExpAccRec(Books());
    else
        LoadIncAccRec(Books());
}

Result StoreAccountRec(AccountKind kind) {
    return kind == AccountKind::Expense ? StoreExpAccRec(Books()) : StoreIncAccRec(Books());
}

int NextAccountNumber(AccountKind kind) {
    AccountTable& t = AccountTableOf(kind);
    d4tagSelect(t.data, t.tag);
    if (d4bottom(t.data) == XB_EOF) return 1;
    int next = f4int(t.AccNo) + 1;
    if (next < 1 || next > kHighestNumber) return LowestFreeAccountNumber(kind);
    return next;
}

int LowestFreeAccountNumber(AccountKind kind) {
    AccountTable& t = AccountTableOf(kind);
    d4tagSelect(t.data, t.tag);
    // The tag orders the numbers' texts, which is not their numeric order
    // once a sign comes in: gather them instead of trusting the order.
    std::vector<bool> used(kHighestNumber + 1, false);
    for (int rc = d4top(t.data); rc == 0; rc = d4skip(t.data, 1)) {
        int no = f4int(t.AccNo);
        if (no >= 1 && no <= kHighestNumber && !d4deleted(t.data))
            used[static_cast<size_t>(no)] = true;
    }
    for (int n = 1; n <= kHighestNumber; ++n)
        if (!used[static_cast<size_t>(n)]) return n;
    return 0;
}

long AccountNumberHolder(AccountKind kind, int n) {
    AccountTable& t = AccountTableOf(kind);
    return numberHolder(t.data, t.tag, t.AccNo, n);
}

LedgerResult RenumberAccountRecords(AccountKind kind, int oldNo, int newNo, long* count) {
    if (LedgerResult locked = accountLocked(kind, oldNo); locked != LedgerResult::Done)
        return locked;
    return accountRecords(kind, oldNo, newNo, count);
}

LedgerResult DeleteAccountRecords(AccountKind kind, int no, long* count) {
    if (LedgerResult locked = accountLocked(kind, no); locked != LedgerResult::Done) return locked;
    return accountRecords(kind, no, -1, count);
}

LedgerResult RenumberFolderRecords(int oldNo, int newNo, long* count) {
    if (LedgerResult locked = folderLocked(oldNo); locked != LedgerResult::Done) return locked;
    return folderRecords(oldNo, newNo, count);
}

LedgerResult CountFolderRecords(int no, long* count) {
    long n = 0;
    LedgerResult r = overFolderRecords([&](DATA4* d, FIELD4* folNo) {
        return walkRecords(d, [&] {
            if (f4int(folNo) == no && !d4deleted(d)) ++n;
        });
    });
    *count = n;
    return r;
}

LedgerResult DeleteFolderRecords(int no, long* count) {
    if (LedgerResult locked = folderLocked(no); locked != LedgerResult::Done) return locked;
    return folderRecords(no, -1, count);
}

LedgerResult AddAccount(AccountKind kind) {
    return addEntry(entriesOf(kind));
}

LedgerResult SaveAccount(AccountKind kind, long recNo) {
    return storeAt(entriesOf(kind), recNo);
}

LedgerResult RenumberAccount(AccountKind kind, long recNo, int oldNo, int newNo) {
    if (LedgerResult locked = accountLocked(kind, oldNo); locked != LedgerResult::Done)
        return locked;
    BulkChange change;
    if (Result point =
            change.begin("Renumber " + accountText(kind, oldNo) + " as " + QString::number(newNo));
        !point)
        return refused(std::move(point));
    return settle(change, renumberEntry(entriesOf(kind),
                                        accountRecords(kind, oldNo, newNo, nullptr), recNo, newNo));
}

LedgerResult MergeAccount(AccountKind kind, long recNo, long targetRecNo, int oldNo, int newNo,
                          bool* marked) {
    if (marked) *marked = false;
    if (LedgerResult locked = accountLocked(kind, oldNo); locked != LedgerResult::Done)
        return locked;
    BulkChange change;
    if (Result point =
            change.begin("Merge " + accountText(kind, oldNo) + " into " + QString::number(newNo));
        !point)
        return refused(std::move(point));
    LedgerResult r = mergeEntry(entriesOf(kind), accountRecords(kind, oldNo, newNo, nullptr), recNo,
                                targetRecNo, newNo, marked);
    if (r != LedgerResult::Done) return settle(change, std::move(r), marked);
    // Back from the account just marked to the one that goes on.
    return settle(change, goTo(AccountTableOf(kind).data, recNo), marked);
}

LedgerResult DeleteAccount(AccountKind kind, long recNo, int no) {
    if (LedgerResult locked = accountLocked(kind, no); locked != LedgerResult::Done) return locked;
    BulkChange change;
    if (Result point = change.begin("Delete " + accountText(kind, no)); !point)
        return refused(std::move(point));
    return settle(change,
                  deleteEntry(entriesOf(kind), accountRecords(kind, no, -1, nullptr), recNo));
}

long FolderNumberHolder(int n) {
    return numberHolder(Books().folders().data, Books().folders().FolTag, Books().folders().FolNo,
                        n);
}

LedgerResult AddFolder() {
    // The number shown may be out of date: another folder may have taken it.
    Books().folderRec().FolNo = FirstFreeFolderNumber(Books());
    return addEntry(folderEntries());
}

LedgerResult SaveFolder(long recNo) {
    return storeAt(folderEntries(), recNo);
}

LedgerResult RenumberFolder(long recNo, int oldNo, int newNo) {
    if (LedgerResult locked = folderLocked(oldNo); locked != LedgerResult::Done) return locked;
    BulkChange change;
    if (Result point = change.begin(QString("Renumber folder %1 as %2").arg(oldNo).arg(newNo));
        !point)
        return refused(std::move(point));
    return settle(
        change, renumberEntry(folderEntries(), folderRecords(oldNo, newNo, nullptr), recNo, newNo));
}

LedgerResult MergeFolder(long recNo, long targetRecNo, int oldNo, int newNo, bool* marked) {
    if (marked) *marked = false;
    if (LedgerResult locked = folderLocked(oldNo); locked != LedgerResult::Done) return locked;
    BulkChange change;
    if (Result point = change.begin(QString("Merge folder %1 into %2").arg(oldNo).arg(newNo));
        !point)
        return refused(std::move(point));
    return settle(change,
                  mergeEntry(folderEntries(), folderRecords(oldNo, newNo, nullptr), recNo,
                             targetRecNo, newNo, marked),
                  marked);
}

LedgerResult DeleteFolder(long recNo, int no) {
    if (LedgerResult locked = folderLocked(no); locked != LedgerResult::Done) return locked;
    BulkChange change;
    if (Result point = change.begin(QString("Delete folder %1").arg(no)); !point)
        return refused(std::move(point));
    return settle(change, deleteEntry(folderEntries(), folderRecords(no, -1, nullptr), recNo));
}
