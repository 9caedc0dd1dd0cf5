#include "ledger/LedgerOps.h"

#include <vector>

#include "data/DbUtil.h"

namespace {

constexpr int kHighestNumber = 9999;  // four digits: the field and the number box end here

bool engineStopped() {
    return error4exitTest(EngineContext) != 0;
}

// No tag selected: the table is walked in the order its records are stored.
// An empty tag name asks for no tag; with tag-name errors off that is no error.
void selectRecordOrder(DATA4* d) {
    int old = code4errTagName(EngineContext, 0);
    d4tagSelect(d, d4tag(d, ""));
    code4errTagName(EngineContext, old);
}

// Visits every record once, in record-number order. visit may change or
// mark the current record; the change is written by the next skip.
template <typename Visit>
bool walkRecords(DATA4* d, Visit visit) {
    selectRecordOrder(d);
    d4top(d);
    if (engineStopped()) return false;
    while (!d4eof(d)) {
        visit();
        d4skip(d, 1);
        if (engineStopped()) return false;
    }
    return true;
}

// Gives each record of one table whose number field holds oldNo the number
// newNo (newNo < 0: marks it deleted instead).
bool carryOver(DATA4* d, FIELD4* field, int oldNo, int newNo, long* count) {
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

// Closes the record tables this cascade opened. A table closed by
// code4close leaves its shared handle behind, pointing at nothing: a handle
// that is set does not tell that its table is open.
LedgerResult closeRecordTables(bool income, bool expense, bool walked) {
    if (income && GSTINC1.data != nullptr) d4close(GSTINC1.data);
    if (expense && GSTEXP1.data != nullptr) d4close(GSTEXP1.data);
    if (income) GSTINC1.data = nullptr;
    if (expense) GSTEXP1.data = nullptr;
    if (engineStopped() || !walked) return LedgerResult::Stopped;
    return LedgerResult::Done;
}

LedgerResult accountRecords(AccountKind kind, int oldNo, int newNo, long* count) {
    long n = 0;
    bool walked = false;
    const bool expense = kind == AccountKind::Expense;
    if (expense) {
        if (!OpenGSTEXP1()) return closeRecordTables(false, true, false);
        walked = carryOver(GSTEXP1.data, GSTEXP1.AccNo, oldNo, newNo, &n);
    } else {
        if (!OpenGSTINC1()) return closeRecordTables(true, false, false);
        walked = carryOver(GSTINC1.data, GSTINC1.IncAcc, oldNo, newNo, &n);
    }
    if (count) *count = n;
    return closeRecordTables(!expense, expense, walked);
}

LedgerResult folderRecords(int oldNo, int newNo, long* count) {
    long n = 0;
    if (!OpenGSTINC1()) return closeRecordTables(true, false, false);
    if (!OpenGSTEXP1()) return closeRecordTables(true, true, false);
    bool walked = carryOver(GSTINC1.data, GSTINC1.FolNo, oldNo, newNo, &n) &&
                  carryOver(GSTEXP1.data, GSTEXP1.FolNo, oldNo, newNo, &n);
    if (count) *count = n;
    return closeRecordTables(true, true, walked);
}

// Writes a delete mark now, so that a failure is seen while the user can be told.
LedgerResult writeMark(DATA4* d) {
    if (d4flush(d) != 0) {
        TakeEngineError();
        return LedgerResult::NotSaved;
    }
    return LedgerResult::Done;
}

}  // namespace

AccountKind AccountKindOf(const QString& accountType) {
    return accountType == "E" ? AccountKind::Expense : AccountKind::Income;
}

AccountTable& AccountTableOf(AccountKind kind) {
    return kind == AccountKind::Expense ? ACC : ACCI;
}

AccountRecord& AccountRecOf(AccountKind kind) {
    return kind == AccountKind::Expense ? ExpAccRec : IncAccRec;
}

void LoadAccountRec(AccountKind kind) {
    if (kind == AccountKind::Expense)
        LoadExpAccRec();
    else
        LoadIncAccRec();
}

bool StoreAccountRec(AccountKind kind) {
    return kind == AccountKind::Expense ? StoreExpAccRec() : StoreIncAccRec();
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

bool AccountNumberFree(AccountKind kind, int n) {
    AccountTable& t = AccountTableOf(kind);
    d4tagSelect(t.data, t.tag);
    int rc = d4seek(t.data, PadNumber(n, 4).toLatin1().constData());
    return !(rc == 0 && f4int(t.AccNo) == n && !d4deleted(t.data));
}

LedgerResult RenumberAccountRecords(AccountKind kind, int oldNo, int newNo, long* count) {
    return accountRecords(kind, oldNo, newNo, count);
}

LedgerResult DeleteAccountRecords(AccountKind kind, int no, long* count) {
    return accountRecords(kind, no, -1, count);
}

LedgerResult RenumberFolderRecords(int oldNo, int newNo, long* count) {
    return folderRecords(oldNo, newNo, count);
}

LedgerResult DeleteFolderRecords(int no, long* count) {
    return folderRecords(no, -1, count);
}

LedgerResult RenumberAccount(AccountKind kind, long recNo, int oldNo, int newNo) {
    LedgerResult r = RenumberAccountRecords(kind, oldNo, newNo);
    if (r != LedgerResult::Done) return r;
    AccountTable& t = AccountTableOf(kind);
    d4go(t.data, recNo);
    if (engineStopped()) return LedgerResult::Stopped;
    AccountRecOf(kind).AccNo = newNo;
    return StoreAccountRec(kind) ? LedgerResult::Done : LedgerResult::NotSaved;
}

LedgerResult MergeAccount(AccountKind kind, long recNo, long targetRecNo, int oldNo, int newNo) {
    LedgerResult r = RenumberAccountRecords(kind, oldNo, newNo);
    if (r != LedgerResult::Done) return r;
    AccountTable& t = AccountTableOf(kind);
    d4go(t.data, targetRecNo);
    if (engineStopped()) return LedgerResult::Stopped;
    d4delete(t.data);
    d4go(t.data, recNo);
    if (engineStopped()) return LedgerResult::Stopped;
    AccountRecOf(kind).AccNo = newNo;
    return StoreAccountRec(kind) ? LedgerResult::Done : LedgerResult::NotSaved;
}

LedgerResult DeleteAccount(AccountKind kind, long recNo, int no) {
    LedgerResult r = DeleteAccountRecords(kind, no);
    if (r != LedgerResult::Done) return r;
    AccountTable& t = AccountTableOf(kind);
    d4go(t.data, recNo);
    if (engineStopped()) return LedgerResult::Stopped;
    d4delete(t.data);
    return writeMark(t.data);
}

bool FolderNumberFree(int n, long* holderRecNo) {
    DATA4* d = FOLDER.data;
    d4tagSelect(d, FOLDER.FolTag);
    int rc = d4seek(d, PadNumber(n, 4).toLatin1().constData());
    bool taken = rc == 0 && f4int(FOLDER.FolNo) == n && !d4deleted(d);
    if (taken && holderRecNo) *holderRecNo = d4recNo(d);
    return !taken;
}

LedgerResult RenumberFolder(long recNo, int oldNo, int newNo) {
    LedgerResult r = RenumberFolderRecords(oldNo, newNo);
    if (r != LedgerResult::Done) return r;
    d4go(FOLDER.data, recNo);
    if (engineStopped()) return LedgerResult::Stopped;
    FolderRec.FolNo = newNo;
    return StoreFolderRec() ? LedgerResult::Done : LedgerResult::NotSaved;
}

LedgerResult MergeFolder(long recNo, long targetRecNo, int oldNo, int newNo) {
    LedgerResult r = RenumberFolderRecords(oldNo, newNo);
    if (r != LedgerResult::Done) return r;
    d4go(FOLDER.data, recNo);
    if (engineStopped()) return LedgerResult::Stopped;
    FolderRec.FolNo = newNo;
    // The other holder of the number goes only once this folder carries it:
    // a failed store leaves both folders for the user to try again.
    if (!StoreFolderRec()) return LedgerResult::NotSaved;
    d4go(FOLDER.data, targetRecNo);
    if (engineStopped()) return LedgerResult::Stopped;
    d4delete(FOLDER.data);
    return writeMark(FOLDER.data);
}

LedgerResult DeleteFolder(long recNo, int no) {
    LedgerResult r = DeleteFolderRecords(no);
    if (r != LedgerResult::Done) return r;
    d4go(FOLDER.data, recNo);
    if (engineStopped()) return LedgerResult::Stopped;
    d4delete(FOLDER.data);
    return writeMark(FOLDER.data);
}
