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
void selectRecordOrder(DataStore& books, DATA4* d) {
    int old = code4errTagName(books.engine(), 0);
    d4tagSelect(d, d4tag(d, ""));
    code4errTagName(books.engine(), old);
}

// Visits every record once, in record-number order. visit may change or
// mark the current record; the change is written by the next skip.
template <typename Visit>
Result walkRecords(DataStore& books, DATA4* d, Visit visit) {
    selectRecordOrder(books, d);
    d4top(d);
    if (Result r = PendingEngineFailure(books); !r) return r;
    while (!d4eof(d)) {
        visit();
        d4skip(d, 1);
        if (Result r = PendingEngineFailure(books); !r) return r;
    }
    return Result::ok();
}

// Gives each record of one table whose number field holds oldNo the number
// newNo (newNo < 0: marks it deleted instead).
Result carryOver(DataStore& books, DATA4* d, FIELD4* field, int oldNo, int newNo, long* count) {
    return walkRecords(books, d, [&] {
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
LedgerResult closeRecordTables(DataStore& books, bool income, bool expense, Result walked) {
    if (income && books.income().data != nullptr) d4close(books.income().data);
    if (expense && books.expenses().data != nullptr) d4close(books.expenses().data);
    if (income) books.income() = IncomeTable{};
    if (expense) books.expenses() = ExpenseTable{};
    if (Result closed = PendingEngineFailure(books); !closed)
        return stoppedUnless(std::move(closed));
    return stoppedUnless(std::move(walked));
}

// A record table that does not open stops the cascade; the ones it opened are closed.
LedgerResult notOpened(DataStore& books, Result why, bool income, bool expense) {
    static_cast<void>(closeRecordTables(books, income, expense, Result::ok()));
    return {LedgerResult::Stopped, std::move(why)};
}

LedgerResult accountRecords(DataStore& books, AccountKind kind, int oldNo, int newNo, long* count) {
    long n = 0;
    const bool expense = kind == AccountKind::Expense;
    if (Result opened = books.open(expense ? TableId::Expenses : TableId::Income); !opened)
        return notOpened(books, std::move(opened), !expense, expense);
    Result walked =
        expense ? carryOver(books, books.expenses().data, books.expenses().AccNo, oldNo, newNo, &n)
                : carryOver(books, books.income().data, books.income().IncAcc, oldNo, newNo, &n);
    if (count) *count = n;
    return closeRecordTables(books, !expense, expense, std::move(walked));
}

// Opens both record tables, walks the income and then the expenses with
// walk(table, its folder field), and closes them again.
template <typename Walk>
LedgerResult overFolderRecords(DataStore& books, Walk walk) {
    if (Result opened = books.open(TableId::Income); !opened)
        return notOpened(books, std::move(opened), true, false);
    if (Result opened = books.open(TableId::Expenses); !opened)
        return notOpened(books, std::move(opened), true, true);
    Result walked = walk(books.income().data, books.income().FolNo);
    if (walked) walked = walk(books.expenses().data, books.expenses().FolNo);
    return closeRecordTables(books, true, true, std::move(walked));
}

LedgerResult folderRecords(DataStore& books, int oldNo, int newNo, long* count) {
    long n = 0;
    LedgerResult r = overFolderRecords(books, [&](DATA4* d, FIELD4* folNo) {
        return carryOver(books, d, folNo, oldNo, newNo, &n);
    });
    if (count) *count = n;
    return r;
}

// Records of a filed period keep their account and folder: a cascade over
// the records of number `no` (an account of kind, or a folder when kind is
// null) is refused before anything is written when any of them is locked.
// With the lock off nothing is opened.
LedgerResult refuseLocked(DataStore& books, const AccountKind* kind, int no) {
    if (!books.folderSettings().lockEnabled) return LedgerResult::Done;
    const bool income = kind == nullptr || *kind == AccountKind::Income;
    const bool expense = kind == nullptr || *kind == AccountKind::Expense;
    if (income)
        if (Result opened = books.open(TableId::Income); !opened)
            return notOpened(books, std::move(opened), true, false);
    if (expense)
        if (Result opened = books.open(TableId::Expenses); !opened)
            return notOpened(books, std::move(opened), income, true);
    // An account's records are found through its tag; a folder has none, so
    // both tables are read in the order the cascade reads them.
    LockedCount locked(books);
    if (kind != nullptr && income) locked.incomeAccount(no);
    if (kind != nullptr && expense) locked.expenseAccount(no);
    if (kind == nullptr)
        locked.allIncome([&books, no] { return f4int(books.income().FolNo) == no; })
            .allExpenses([&books, no] { return f4int(books.expenses().FolNo) == no; });
    Result verdict = locked.verdict();
    LedgerResult closed = closeRecordTables(books, income, expense, Result::ok());
    if (!verdict) return {LedgerResult::Refused, std::move(verdict)};
    return closed;
}

LedgerResult accountLocked(DataStore& books, AccountKind kind, int no) {
    return refuseLocked(books, &kind, no);
}

LedgerResult folderLocked(DataStore& books, int no) {
    return refuseLocked(books, nullptr, no);
}

// Writes a delete mark now, so that a failure is seen while the user can be told.
LedgerResult writeMark(DataStore& books, DATA4* d) {
    if (d4flush(d) != 0) return {LedgerResult::NotSaved, Result::failure(EngineFailure(books))};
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

EntryTable entriesOf(DataStore& books, AccountKind kind) {
    const bool expense = kind == AccountKind::Expense;
    return {AccountTableOf(books, kind).data, AccountRecOf(books, kind).AccNo,
            expense ? StoreExpAccRec : StoreIncAccRec};
}

EntryTable folderEntries(DataStore& books) {
    return {books.folders().data, books.folderRec().FolNo, StoreFolderRec};
}

// The record number of the record not marked deleted whose number field
// holds n, found through the number's tag; 0 when there is none.
long numberHolder(DATA4* d, TAG4* tag, FIELD4* field, int n) {
    d4tagSelect(d, tag);
    int rc = d4seek(d, PadNumber(n, 4).toLatin1().constData());
    return rc == 0 && f4int(field) == n && !d4deleted(d) ? d4recNo(d) : 0;
}

LedgerResult goTo(DataStore& books, DATA4* d, long recNo) {
    d4go(d, recNo);
    return stoppedUnless(PendingEngineFailure(books));
}

// A store's outcome; a table that did not open again after the commit stops the change.
LedgerResult stored(Result written) {
    if (written) return LedgerResult::Done;
    if (!written.unopenedFile().isEmpty()) return {LedgerResult::Stopped, std::move(written)};
    return {LedgerResult::NotSaved, std::move(written)};
}

LedgerResult addEntry(DataStore& books, const EntryTable& e) {
    if (d4appendBlank(e.data) != 0)
        return {LedgerResult::NotAdded, Result::failure(EngineFailure(books))};
    return stored(e.store(books));
}

LedgerResult storeAt(DataStore& books, const EntryTable& e, long recNo) {
    if (LedgerResult at = goTo(books, e.data, recNo); at != LedgerResult::Done) return at;
    return stored(e.store(books));
}

LedgerResult markDeleted(DataStore& books, DATA4* d, long recNo, bool* marked) {
    if (LedgerResult at = goTo(books, d, recNo); at != LedgerResult::Done) return at;
    d4delete(d);
    if (marked) *marked = true;
    return writeMark(books, d);
}

// The steps after the cascade over the record tables (cascade: its outcome).
LedgerResult renumberEntry(DataStore& books, const EntryTable& e, LedgerResult cascade, long recNo,
                           int newNo) {
    if (cascade != LedgerResult::Done) return cascade;
    e.number = newNo;
    return storeAt(books, e, recNo);
}

// The other holder of the number goes only once this entry carries it: a
// failed store leaves both for the user to try again, and the records the
// cascade moved stay filed under an entry that exists.
LedgerResult mergeEntry(DataStore& books, const EntryTable& e, LedgerResult cascade, long recNo,
                        long targetRecNo, int newNo, bool* marked) {
    if (marked) *marked = false;
    LedgerResult r = renumberEntry(books, e, cascade, recNo, newNo);
    if (r != LedgerResult::Done) return r;
    return markDeleted(books, e.data, targetRecNo, marked);
}

LedgerResult deleteEntry(DataStore& books, const EntryTable& e, LedgerResult cascade, long recNo) {
    if (cascade != LedgerResult::Done) return cascade;
    return markDeleted(books, e.data, recNo, nullptr);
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

AccountTable& AccountTableOf(DataStore& books, AccountKind kind) {
    return kind == AccountKind::Expense ? books.expenseAccounts() : books.incomeAccounts();
}

AccountRecord& AccountRecOf(DataStore& books, AccountKind kind) {
    return kind == AccountKind::Expense ? books.expAccRec() : books.incAccRec();
}

void LoadAccountRec(DataStore& books, AccountKind kind) {
    if (kind == AccountKind::Expense)
        LoadExpAccRec(books);
    else
        LoadIncAccRec(books);
}

Result StoreAccountRec(DataStore& books, AccountKind kind) {
    return kind == AccountKind::Expense ? StoreExpAccRec(books) : StoreIncAccRec(books);
}

int NextAccountNumber(DataStore& books, AccountKind kind) {
    AccountTable& t = AccountTableOf(books, kind);
    d4tagSelect(t.data, t.tag);
    if (d4bottom(t.data) == XB_EOF) return 1;
    int next = f4int(t.AccNo) + 1;
    if (next < 1 || next > kHighestNumber) return LowestFreeAccountNumber(books, kind);
    return next;
}

int LowestFreeAccountNumber(DataStore& books, AccountKind kind) {
    AccountTable& t = AccountTableOf(books, kind);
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

long AccountNumberHolder(DataStore& books, AccountKind kind, int n) {
    AccountTable& t = AccountTableOf(books, kind);
    return numberHolder(t.data, t.tag, t.AccNo, n);
}

LedgerResult RenumberAccountRecords(DataStore& books, AccountKind kind, int oldNo, int newNo,
                                    long* count) {
    if (LedgerResult locked = accountLocked(books, kind, oldNo); locked != LedgerResult::Done)
        return locked;
    return accountRecords(books, kind, oldNo, newNo, count);
}

LedgerResult DeleteAccountRecords(DataStore& books, AccountKind kind, int no, long* count) {
    if (LedgerResult locked = accountLocked(books, kind, no); locked != LedgerResult::Done)
        return locked;
    return accountRecords(books, kind, no, -1, count);
}

LedgerResult RenumberFolderRecords(DataStore& books, int oldNo, int newNo, long* count) {
    if (LedgerResult locked = folderLocked(books, oldNo); locked != LedgerResult::Done)
        return locked;
    return folderRecords(books, oldNo, newNo, count);
}

LedgerResult CountFolderRecords(DataStore& books, int no, long* count) {
    long n = 0;
    LedgerResult r = overFolderRecords(books, [&](DATA4* d, FIELD4* folNo) {
        return walkRecords(books, d, [&] {
            if (f4int(folNo) == no && !d4deleted(d)) ++n;
        });
    });
    *count = n;
    return r;
}

LedgerResult DeleteFolderRecords(DataStore& books, int no, long* count) {
    if (LedgerResult locked = folderLocked(books, no); locked != LedgerResult::Done) return locked;
    return folderRecords(books, no, -1, count);
}

LedgerResult AddAccount(DataStore& books, AccountKind kind) {
    return addEntry(books, entriesOf(books, kind));
}

LedgerResult SaveAccount(DataStore& books, AccountKind kind, long recNo) {
    return storeAt(books, entriesOf(books, kind), recNo);
}

LedgerResult RenumberAccount(DataStore& books, AccountKind kind, long recNo, int oldNo, int newNo) {
    if (LedgerResult locked = accountLocked(books, kind, oldNo); locked != LedgerResult::Done)
        return locked;
    BulkChange change(books);
    if (Result point =
            change.begin("Renumber " + accountText(kind, oldNo) + " as " + QString::number(newNo));
        !point)
        return refused(std::move(point));
    return settle(change,
                  renumberEntry(books, entriesOf(books, kind),
                                accountRecords(books, kind, oldNo, newNo, nullptr), recNo, newNo));
}

LedgerResult MergeAccount(DataStore& books, AccountKind kind, long recNo, long targetRecNo,
                          int oldNo, int newNo, bool* marked) {
    if (marked) *marked = false;
    if (LedgerResult locked = accountLocked(books, kind, oldNo); locked != LedgerResult::Done)
        return locked;
    BulkChange change(books);
    if (Result point =
            change.begin("Merge " + accountText(kind, oldNo) + " into " + QString::number(newNo));
        !point)
        return refused(std::move(point));
    LedgerResult r = mergeEntry(books, entriesOf(books, kind),
                                accountRecords(books, kind, oldNo, newNo, nullptr), recNo,
                                targetRecNo, newNo, marked);
    if (r != LedgerResult::Done) return settle(change, std::move(r), marked);
    // Back from the account just marked to the one that goes on.
    return settle(change, goTo(books, AccountTableOf(books, kind).data, recNo), marked);
}

LedgerResult DeleteAccount(DataStore& books, AccountKind kind, long recNo, int no) {
    if (LedgerResult locked = accountLocked(books, kind, no); locked != LedgerResult::Done)
        return locked;
    BulkChange change(books);
    if (Result point = change.begin("Delete " + accountText(kind, no)); !point)
        return refused(std::move(point));
    return settle(change, deleteEntry(books, entriesOf(books, kind),
                                      accountRecords(books, kind, no, -1, nullptr), recNo));
}

long FolderNumberHolder(DataStore& books, int n) {
    return numberHolder(books.folders().data, books.folders().FolTag, books.folders().FolNo, n);
}

LedgerResult AddFolder(DataStore& books) {
    // The number shown may be out of date: another folder may have taken it.
    books.folderRec().FolNo = FirstFreeFolderNumber(books);
    return addEntry(books, folderEntries(books));
}

LedgerResult SaveFolder(DataStore& books, long recNo) {
    return storeAt(books, folderEntries(books), recNo);
}

LedgerResult RenumberFolder(DataStore& books, long recNo, int oldNo, int newNo) {
    if (LedgerResult locked = folderLocked(books, oldNo); locked != LedgerResult::Done)
        return locked;
    BulkChange change(books);
    if (Result point = change.begin(QString("Renumber folder %1 as %2").arg(oldNo).arg(newNo));
        !point)
        return refused(std::move(point));
    return settle(change, renumberEntry(books, folderEntries(books),
                                        folderRecords(books, oldNo, newNo, nullptr), recNo, newNo));
}

LedgerResult MergeFolder(DataStore& books, long recNo, long targetRecNo, int oldNo, int newNo,
                         bool* marked) {
    if (marked) *marked = false;
    if (LedgerResult locked = folderLocked(books, oldNo); locked != LedgerResult::Done)
        return locked;
    BulkChange change(books);
    if (Result point = change.begin(QString("Merge folder %1 into %2").arg(oldNo).arg(newNo));
        !point)
        return refused(std::move(point));
    return settle(
        change,
        mergeEntry(books, folderEntries(books), folderRecords(books, oldNo, newNo, nullptr), recNo,
                   targetRecNo, newNo, marked),
        marked);
}

LedgerResult DeleteFolder(DataStore& books, long recNo, int no) {
    if (LedgerResult locked = folderLocked(books, no); locked != LedgerResult::Done) return locked;
    BulkChange change(books);
    if (Result point = change.begin(QString("Delete folder %1").arg(no)); !point)
        return refused(std::move(point));
    return settle(change, deleteEntry(books, folderEntries(books),
                                      folderRecords(books, no, -1, nullptr), recNo));
}
