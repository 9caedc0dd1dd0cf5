#include "core/store/Records.h"

#include "core/conversions/DbUtil.h"
#include "core/store/TableAccess.h"

namespace {

QByteArray latin1(const QString& s) {
    QByteArray b = s.toLatin1();
    // Characters Latin-1 lacks come out as '?'; so do control characters.
    for (char& c : b)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return b;
}

bool assignText(FIELD4* f, const QString& s) {
    return f4assign(f, latin1(s).constData()) == 0;
}

// A value the field refuses: nothing is written, and the change is dropped.
Result storeFailed(DATA4* d) {
    const QString why = EngineFailure();
    d4discard(d);
    return Result::failure(why);
}

}  // namespace

QString FieldText(FIELD4* field) {
    return QString::fromLatin1(QByteArray::fromStdString(f4str(field)));
}

// ---- Load and store -------------------------------------------------------------------

void LoadExpAccRec() {
    Books().expAccRec().AccNo = f4int(Books().expenseAccounts().AccNo);
    Books().expAccRec().AcDesc = FieldText(Books().expenseAccounts().AcDesc);
    Books().expAccRec().AcDed = f4true(Books().expenseAccounts().AcDed) != 0;
}

Result StoreExpAccRec() {
    if (f4assignInt(Books().expenseAccounts().AccNo, Books().expAccRec().AccNo) != 0 ||
        !assignText(Books().expenseAccounts().AcDesc, Books().expAccRec().AcDesc) ||
        f4assign(Books().expenseAccounts().AcDed, Books().expAccRec().AcDed ? "T" : "F") != 0)
        return storeFailed(Books().expenseAccounts().data);
    return CommitRecord("ACC");
}

void LoadIncAccRec() {
    Books().incAccRec().AccNo = f4int(Books().incomeAccounts().AccNo);
    Books().incAccRec().AcDesc = FieldText(Books().incomeAccounts().AcDesc);
    Books().incAccRec().AcDed = f4true(Books().incomeAccounts().AcDed) != 0;
}

Result StoreIncAccRec() {
    if (f4assignInt(Books().incomeAccounts().AccNo, Books().incAccRec().AccNo) != 0 ||
        !assignText(Books().incomeAccounts().AcDesc, Books().incAccRec().AcDesc) ||
        f4assign(Books().incomeAccounts().AcDed, Books().incAccRec().AcDed ? "T" : "F") != 0)
        return storeFailed(Books().incomeAccounts().data);
    return CommitRecord("ACCI");
}

void LoadFolderRec() {
    Books().folderRec().FolNo = f4int(Books().folders().FolNo);
    Books().folderRec().FolName = FieldText(Books().folders().FolName);
}

Result StoreFolderRec() {
    if (f4assignInt(Books().folders().FolNo, Books().folderRec().FolNo) != 0 ||
        !assignText(Books().folders().FolName, Books().folderRec().FolName))
        return storeFailed(Books().folders().data);
    return CommitRecord("FOLDER");
}

void LoadExpenseRec() {
    ExpenseRecord& r = Books().expenseRec();
    r.ExpDate = KeyToDate(FieldText(Books().expenses().ExpDate));
    r.CheckNo = f4long(Books().expenses().CheckNo);
    r.AccNo = f4int(Books().expenses().AccNo);
    r.FolNo = f4int(Books().expenses().FolNo);
    r.PayTo = FieldText(Books().expenses().PayTo);
    r.Amount = f4double2(Books().expenses().Amount);
    r.LGSTE = f4true(Books().expenses().LGSTE) != 0;
    r.GSTE = f4double2(Books().expenses().GSTE);
    r.EMemo = FieldText(Books().expenses().EMemo);
    r.Archive = f4true(Books().expenses().Archive) != 0;
}

Result StoreExpenseRec() {
    const ExpenseRecord& r = Books().expenseRec();
    const ExpenseTable& t = Books().expenses();
    bool ok = assignText(t.ExpDate, DateToKey(r.ExpDate)) &&
              f4assignLong(t.CheckNo, r.CheckNo) == 0 && f4assignInt(t.AccNo, r.AccNo) == 0 &&
              f4assignInt(t.FolNo, r.FolNo) == 0 && assignText(t.PayTo, r.PayTo) &&
              f4assignDouble(t.Amount, r.Amount) == 0 &&
              f4assign(t.LGSTE, r.LGSTE ? "T" : "F") == 0 && f4assignDouble(t.GSTE, r.GSTE) == 0 &&
              assignText(t.EMemo, r.EMemo) && f4assign(t.Archive, r.Archive ? "T" : "F") == 0;
    if (!ok) return storeFailed(t.data);
    return CommitRecord("EXP");
}

void LoadIncomeRec() {
    IncomeRecord& r = Books().incomeRec();
    r.IncAcc = f4int(Books().income().IncAcc);
    r.IncDate = KeyToDate(FieldText(Books().income().IncDate));
    r.IncDesc = FieldText(Books().income().IncDesc);
    r.IncAmt = f4double2(Books().income().IncAmt);
    r.GstI = f4double2(Books().income().GstI);
    r.lGstI = f4true(Books().income().lGstI) != 0;
    r.FolNo = f4int(Books().income().FolNo);
    r.IncImp = f4true(Books().income().IncImp) != 0;
    r.Archive = f4true(Books().income().Archive) != 0;
}

Result StoreIncomeRec() {
    const IncomeRecord& r = Books().incomeRec();
    const IncomeTable& t = Books().income();
    bool ok = f4assignInt(t.IncAcc, r.IncAcc) == 0 && assignText(t.IncDate, DateToKey(r.IncDate)) &&
              assignText(t.IncDesc, r.IncDesc) && f4assignDouble(t.IncAmt, r.IncAmt) == 0 &&
              f4assignInt(t.FolNo, r.FolNo) == 0 && f4assign(t.IncImp, r.IncImp ? "T" : "F") == 0 &&
              f4assign(t.Archive, r.Archive ? "T" : "F") == 0 &&
              f4assignDouble(t.GstI, r.GstI) == 0 && f4assign(t.lGstI, r.lGstI ? "T" : "F") == 0;
    if (!ok) return storeFailed(t.data);
    return CommitRecord("INC");
}
