/*
 * Copies records between the open tables and one global buffer for each kind of record. A Load
 * function reads its table's current record into the buffer. A Store function writes the buffer
 * into the current record and hands it to CommitRecord. Texts pass as Latin-1, dates as "yyyymmdd"
 * keys and logical fields as "T" or "F".
 */
#include "data/Records.h"

#include "data/DbUtil.h"
#include "data/dbFiles.h"

AccountRecord ExpAccRec;
AccountRecord IncAccRec;
FolderRecord FolderRec;
ExpenseRecord ExpenseRec;
IncomeRecord IncomeRec;

namespace {

QByteArray latin1(const QString& s) {
    // A euro sign, which Latin-1 lacks, and a tab both come out as '?'.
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
    // The engine's description is read before d4discard drops the record's changes.
    const QString why = EngineFailure();
    d4discard(d);
    return Result::failure(why);
}

}  // namespace

QString FieldText(FIELD4* field) {
    // The field's bytes are read as Latin-1, the same form latin1 writes.
    return QString::fromLatin1(QByteArray::fromStdString(f4str(field)));
}

// ---- Load and store -------------------------------------------------------------------

void LoadExpAccRec() {
    ExpAccRec.AccNo = f4int(ACC.AccNo);
    ExpAccRec.AcDesc = FieldText(ACC.AcDesc);
    ExpAccRec.AcDed = f4true(ACC.AcDed) != 0;
}

Result StoreExpAccRec() {
    // The assignments stop at the first one the engine refuses. storeFailed then drops the fields
    // already assigned along with it.
    if (f4assignInt(ACC.AccNo, ExpAccRec.AccNo) != 0 || !assignText(ACC.AcDesc, ExpAccRec.AcDesc) ||
        f4assign(ACC.AcDed, ExpAccRec.AcDed ? "T" : "F") != 0)
        return storeFailed(ACC.data);
    return CommitRecord("ACC");
}

void LoadIncAccRec() {
    IncAccRec.AccNo = f4int(ACCI.AccNo);
    IncAccRec.AcDesc = FieldText(ACCI.AcDesc);
    IncAccRec.AcDed = f4true(ACCI.AcDed) != 0;
}

Result StoreIncAccRec() {
    if (f4assignInt(ACCI.AccNo, IncAccRec.AccNo) != 0 ||
        !assignText(ACCI.AcDesc, IncAccRec.AcDesc) ||
        f4assign(ACCI.AcDed, IncAccRec.AcDed ? "T" : "F") != 0)
        return storeFailed(ACCI.data);
    return CommitRecord("ACCI");
}

void LoadFolderRec() {
    FolderRec.FolNo = f4int(FOLDER.FolNo);
    FolderRec.FolName = FieldText(FOLDER.FolName);
}

Result StoreFolderRec() {
    if (f4assignInt(FOLDER.FolNo, FolderRec.FolNo) != 0 ||
        !assignText(FOLDER.FolName, FolderRec.FolName))
        return storeFailed(FOLDER.data);
    return CommitRecord("FOLDER");
}

void LoadExpenseRec() {
    ExpenseRecord& r = ExpenseRec;
    // A blank or short date text loads as 0.
    r.ExpDate = KeyToDate(FieldText(GSTEXP1.ExpDate));
    r.CheckNo = f4long(GSTEXP1.CheckNo);
    r.AccNo = f4int(GSTEXP1.AccNo);
    r.FolNo = f4int(GSTEXP1.FolNo);
    r.PayTo = FieldText(GSTEXP1.PayTo);
    r.Amount = f4double2(GSTEXP1.Amount);
    r.LGSTE = f4true(GSTEXP1.LGSTE) != 0;
    r.GSTE = f4double2(GSTEXP1.GSTE);
    r.EMemo = FieldText(GSTEXP1.EMemo);
    r.Archive = f4true(GSTEXP1.Archive) != 0;
}

Result StoreExpenseRec() {
    const ExpenseRecord& r = ExpenseRec;
    const ExpenseTable& t = GSTEXP1;
    // DateToKey writes a date of 0 as an empty text, so a blank date stays blank. It moves any
    // other date into the century window before writing it.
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
    IncomeRecord& r = IncomeRec;
    r.IncAcc = f4int(GSTINC1.IncAcc);
    r.IncDate = KeyToDate(FieldText(GSTINC1.IncDate));
    r.IncDesc = FieldText(GSTINC1.IncDesc);
    r.IncAmt = f4double2(GSTINC1.IncAmt);
    r.GstI = f4double2(GSTINC1.GstI);
    r.lGstI = f4true(GSTINC1.lGstI) != 0;
    r.FolNo = f4int(GSTINC1.FolNo);
    r.IncImp = f4true(GSTINC1.IncImp) != 0;
    r.Archive = f4true(GSTINC1.Archive) != 0;
}

Result StoreIncomeRec() {
    const IncomeRecord& r = IncomeRec;
    const IncomeTable& t = GSTINC1;
    bool ok = f4assignInt(t.IncAcc, r.IncAcc) == 0 && assignText(t.IncDate, DateToKey(r.IncDate)) &&
              assignText(t.IncDesc, r.IncDesc) && f4assignDouble(t.IncAmt, r.IncAmt) == 0 &&
              f4assignInt(t.FolNo, r.FolNo) == 0 && f4assign(t.IncImp, r.IncImp ? "T" : "F") == 0 &&
              f4assign(t.Archive, r.Archive ? "T" : "F") == 0 &&
              f4assignDouble(t.GstI, r.GstI) == 0 && f4assign(t.lGstI, r.lGstI ? "T" : "F") == 0;
    if (!ok) return storeFailed(t.data);
    return CommitRecord("INC");
}
