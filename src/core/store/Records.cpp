/*
 * Moves values between the engine's fields of a table's current record and the record structs
 * DataStore holds. A Load function copies the fields into the struct. Assign writes the struct
 * into the fields. Store assigns and then commits through CommitRecord under a name for the table.
 * When any field refuses its value, the pending change is dropped and the engine's reason is
 * returned. Text crosses as Latin-1 through TableText and FieldText, dates as key text through
 * DateToKey and KeyToDate, and logical fields as "T" or "F". Tables must be open and positioned by
 * the caller.
 */
#include "core/store/Records.h"

#include "core/conversions/DbUtil.h"
#include "core/store/TableAccess.h"

namespace {

// True when the field took the text after TableText has turned it into Latin-1 bytes.
bool assignText(FIELD4* f, const QString& s) {
    return f4assign(f, TableText(s).constData()) == 0;
}

// A value the field refuses: nothing is written, and the change is dropped.
Result storeFailed(DataStore& books, DATA4* d) {
    // The reason is read before d4discard, so it is the refused assignment's.
    const QString why = EngineFailure(books);
    d4discard(d);
    return Result::failure(why);
}

// The expense (ACC) and income (ACCI) account tables share their fields.
void loadAccount(const AccountTable& t, AccountRecord& r) {
    r.AccNo = f4int(t.AccNo);
    r.AcDesc = FieldText(t.AcDesc);
    r.AcDed = f4true(t.AcDed) != 0;
}

Result storeAccount(DataStore& books, const AccountTable& t, const AccountRecord& r,
                    const char* commitName) {
    // The || stops at the first refused field; the fields assigned before it are dropped with the
    // rest by storeFailed.
    if (f4assignInt(t.AccNo, r.AccNo) != 0 || !assignText(t.AcDesc, r.AcDesc) ||
        f4assign(t.AcDed, r.AcDed ? "T" : "F") != 0)
        return storeFailed(books, t.data);
    return CommitRecord(books, commitName);
}

}  // namespace

QByteArray TableText(const QString& text) {
    QByteArray b = text.toLatin1();
    // Characters Latin-1 lacks come out as '?'; so do control characters.
    for (char& c : b)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return b;
}

QString FieldText(FIELD4* field) {
    // Reads the stored bytes back as Latin-1, the reverse of TableText except that a '?' it wrote
    // stays '?'.
    return QString::fromLatin1(QByteArray::fromStdString(f4str(field)));
}

// ---- Load and store -------------------------------------------------------------------

void LoadExpAccRec(DataStore& books) {
    loadAccount(books.expenseAccounts(), books.expAccRec());
}

Result StoreExpAccRec(DataStore& books) {
    return storeAccount(books, books.expenseAccounts(), books.expAccRec(), "ACC");
}

void LoadIncAccRec(DataStore& books) {
    loadAccount(books.incomeAccounts(), books.incAccRec());
}

Result StoreIncAccRec(DataStore& books) {
    return storeAccount(books, books.incomeAccounts(), books.incAccRec(), "ACCI");
}

void LoadFolderRec(DataStore& books) {
    books.folderRec().FolNo = f4int(books.folders().FolNo);
    books.folderRec().FolName = FieldText(books.folders().FolName);
}

Result StoreFolderRec(DataStore& books) {
    if (f4assignInt(books.folders().FolNo, books.folderRec().FolNo) != 0 ||
        !assignText(books.folders().FolName, books.folderRec().FolName))
        return storeFailed(books, books.folders().data);
    return CommitRecord(books, "FOLDER");
}

void LoadExpenseRec(DataStore& books) {
    ExpenseRecord& r = books.expenseRec();
    // The date field holds key text, which KeyToDate turns back into the record's date.
    r.ExpDate = KeyToDate(FieldText(books.expenses().ExpDate));
    r.CheckNo = f4long(books.expenses().CheckNo);
    r.AccNo = f4int(books.expenses().AccNo);
    r.FolNo = f4int(books.expenses().FolNo);
    r.PayTo = FieldText(books.expenses().PayTo);
    r.Amount = f4double2(books.expenses().Amount);
    r.LGSTE = f4true(books.expenses().LGSTE) != 0;
    r.GSTE = f4double2(books.expenses().GSTE);
    r.EMemo = FieldText(books.expenses().EMemo);
    r.Archive = f4true(books.expenses().Archive) != 0;
}

// Fills the current record's fields without committing, for a caller that commits on its own;
// StoreExpenseRec adds the commit under "EXP".
Result AssignExpenseRec(DataStore& books) {
    const ExpenseRecord& r = books.expenseRec();
    const ExpenseTable& t = books.expenses();
    // Logical fields take "T" or "F"; the first refused field stops the chain and nothing later is
    // assigned.
    bool ok = assignText(t.ExpDate, DateToKey(r.ExpDate)) &&
              f4assignLong(t.CheckNo, r.CheckNo) == 0 && f4assignInt(t.AccNo, r.AccNo) == 0 &&
              f4assignInt(t.FolNo, r.FolNo) == 0 && assignText(t.PayTo, r.PayTo) &&
              f4assignDouble(t.Amount, r.Amount) == 0 &&
              f4assign(t.LGSTE, r.LGSTE ? "T" : "F") == 0 && f4assignDouble(t.GSTE, r.GSTE) == 0 &&
              assignText(t.EMemo, r.EMemo) && f4assign(t.Archive, r.Archive ? "T" : "F") == 0;
    if (!ok) return storeFailed(books, t.data);
    return Result::ok();
}

Result StoreExpenseRec(DataStore& books) {
    if (Result assigned = AssignExpenseRec(books); !assigned) return assigned;
    return CommitRecord(books, "EXP");
}

void LoadIncomeRec(DataStore& books) {
    IncomeRecord& r = books.incomeRec();
    r.IncAcc = f4int(books.income().IncAcc);
    r.IncDate = KeyToDate(FieldText(books.income().IncDate));
    r.IncDesc = FieldText(books.income().IncDesc);
    r.IncAmt = f4double2(books.income().IncAmt);
    r.GstI = f4double2(books.income().GstI);
    r.lGstI = f4true(books.income().lGstI) != 0;
    r.FolNo = f4int(books.income().FolNo);
    r.IncImp = f4true(books.income().IncImp) != 0;
    r.Archive = f4true(books.income().Archive) != 0;
}

// As AssignExpenseRec, for the income record; StoreIncomeRec commits it under "INC".
Result AssignIncomeRec(DataStore& books) {
    const IncomeRecord& r = books.incomeRec();
    const IncomeTable& t = books.income();
    bool ok = f4assignInt(t.IncAcc, r.IncAcc) == 0 && assignText(t.IncDate, DateToKey(r.IncDate)) &&
              assignText(t.IncDesc, r.IncDesc) && f4assignDouble(t.IncAmt, r.IncAmt) == 0 &&
              f4assignInt(t.FolNo, r.FolNo) == 0 && f4assign(t.IncImp, r.IncImp ? "T" : "F") == 0 &&
              f4assign(t.Archive, r.Archive ? "T" : "F") == 0 &&
              f4assignDouble(t.GstI, r.GstI) == 0 && f4assign(t.lGstI, r.lGstI ? "T" : "F") == 0;
    if (!ok) return storeFailed(books, t.data);
    return Result::ok();
}

Result StoreIncomeRec(DataStore& books) {
    if (Result assigned = AssignIncomeRec(books); !assigned) return assigned;
    return CommitRecord(books, "INC");
}
