#include "data/dbFiles.h"

#include <cstdlib>

#include "data/DataStore.h"
#include "data/DbUtil.h"
#include "data/Maintenance.h"
#include "data/Prompts.h"
#include "xbase/FileSystem.h"
#include "xbase/Group.h"

const char* const kNotDeleted = ".NOT. DELETED()";

namespace {

const FIELD4INFO kEnd{nullptr, 0, 0, 0};
const TAG4INFO kNoTag{nullptr, nullptr, nullptr, 0, 0};

std::vector<TableSchema> makeSchema() {
    std::vector<FIELD4INFO> account{
        {"ACCNO", 'N', 4, 0}, {"ACDESC", 'C', 30, 0}, {"ACDED", 'L', 1, 0}, kEnd};
    return {
        {"ACC",
         "ACC.DBF",
         account,
         "Acc",
         {{"AccTag", "STR(ACCNO, 4)", kNotDeleted, 0, 0}, kNoTag}},
        {"ACCI",
         "ACCI.DBF",
         account,
         "AccI",
         {{"AccITag", "STR(ACCNO, 4)", kNotDeleted, 0, 0}, kNoTag}},
        {"FOLDER",
         "FOLDER.DBF",
         {{"FOLNO", 'N', 4, 0}, {"FOLNAME", 'C', 30, 0}, kEnd},
         "Folder",
         {{"FolTag", "FOLNO", kNotDeleted, 0, 0}, kNoTag}},
        {"GSTEXP1",
         "GSTEXP1.DBF",
         {{"EXPDATE", 'D', 8, 0},
          {"CHECKNO", 'N', 8, 0},
          {"ACCNO", 'N', 4, 0},
          {"FOLNO", 'N', 4, 0},
          {"PAYTO", 'C', 30, 0},
          {"AMOUNT", 'N', 12, 2},
          {"LGSTE", 'L', 1, 0},
          {"GSTE", 'N', 12, 2},
          {"EMEMO", 'C', 30, 0},
          {"ARCHIVE", 'L', 1, 0},
          kEnd},
         "GSTEXP1",
         {{"EDate", "DTOS(EXPDATE) + STR(ACCNO,4)", kNotDeleted, 0, 0},
          {"EAcc", "STR(ACCNO,4) + DTOS(EXPDATE)", kNotDeleted, 0, 0},
          kNoTag}},
        {"GSTINC1",
         "GSTINC1.DBF",
         {{"INCACC", 'N', 4, 0},
          {"INCIMP", 'L', 1, 0},
          {"INCDATE", 'D', 8, 0},
          {"INCDESC", 'C', 30, 0},
          {"INCAMT", 'N', 12, 2},
          {"LGSTI", 'L', 1, 0},
          {"GSTI", 'N', 12, 2},
          {"FOLNO", 'N', 4, 0},
          {"ARCHIVE", 'L', 1, 0},
          kEnd},
         "GSTINC1",
         {{"IncDate", "DTOS(INCDATE)", kNotDeleted, 0, 0},
          {"IncAcc", "Str(IncAcc,4,0)+DTOS(INCDATE)", kNotDeleted, 0, 0},
          kNoTag}},
        {"ZORN1",
         "ZORN1.DBF",
         {{"FYMONTH", 'N', 2, 0},
          {"FYDAY", 'N', 2, 0},
          {"FONTNAME", 'C', 60, 0},
          {"FONTSIZE", 'N', 4, 0},
          {"GSTRATE", 'N', 9, 4},
          {"GSTSTRING", 'C', 60, 0},
          kEnd},
         nullptr,
         {kNoTag}},
    };
}

QString g_lastError;
void (*g_exit)(int) = [](int code) { std::exit(code); };

// Takes the pending engine error, if any, keeping its description.
bool failed() {
    if (EngineContext == nullptr) return false;
    QString text = QString::fromStdString(code4errorText(EngineContext));
    if (code4errorCode(EngineContext, 0) < 0) {
        g_lastError = text;
        return true;
    }
    return false;
}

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

bool storeFailed(DATA4* d) {
    failed();
    d4discard(d);
    return false;
}

}  // namespace

const std::vector<TableSchema>& AllTables() {
    static const std::vector<TableSchema> schema = makeSchema();
    return schema;
}

const TableSchema* FindTable(const QString& alias) {
    for (const TableSchema& t : AllTables())
        if (alias.compare(t.alias, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

CODE4* EngineContext = nullptr;

void InitEngine(const QString& dataDir) {
    Books().start(dataDir);
}

void ReleaseEngine() {
    Books().stop();
}

// What went wrong is told before the program ends.
void InstallExitHandler(CODE4* c4) {
    code4exitHandler(c4, [](int code, const std::string& text) {
        // The open routines take the engine's error before they report it.
        QString detail = text.empty() ? g_lastError : QString::fromStdString(text);
        if (!detail.isEmpty())
            ShowPrompt(PromptKind::Error, "A data file could not be used:\n" + detail, BtnOk);
        (void)code;
        ProgramExit(1);
    });
}

AccountTable ACC;
AccountTable ACCI;
FolderTable FOLDER;
ExpenseTable GSTEXP1;
IncomeTable GSTINC1;
SettingsTable ZORN1;

AccountRecord ExpAccRec;
AccountRecord IncAccRec;
FolderRecord FolderRec;
ExpenseRecord ExpenseRec;
IncomeRecord IncomeRec;

void SetProgramExit(void (*exitFn)(int)) {
    g_exit = exitFn;
}
void ProgramExit(int code) {
    g_exit(code);
}
const QString& LastDataError() {
    return g_lastError;
}
bool TakeEngineError() {
    return failed();
}

void ClearLastDataError() {
    g_lastError.clear();
}

Result CloseTables() {
    return Books().closeAll();
}

bool NoTableHandles() {
    return Books().noHandles();
}

QString EngineFailure() {
    if (!failed() || g_lastError.isEmpty())
        g_lastError = "The data files could not be read or written.";
    return g_lastError;
}

void FatalOpenError(const QString& fileText) {
    ShowPrompt(PromptKind::Information,
               "Unable to open file " + fileText + "\nProgram will now terminate.", BtnOk);
    code4exit(EngineContext);
}

namespace {
// The open routines: a table that cannot be opened ends the program.
bool openOrEnd(TableId id) {
    QString fileText;
    if (Books().open(id, &fileText).isOk()) return true;
    FatalOpenError(fileText);
    return false;
}
}  // namespace

bool OpenACC() {
    return openOrEnd(TableId::ExpenseAccounts);
}
bool OpenACCI() {
    return openOrEnd(TableId::IncomeAccounts);
}
bool OpenFOLDER() {
    return openOrEnd(TableId::Folders);
}
bool OpenGSTEXP1() {
    return openOrEnd(TableId::Expenses);
}
bool OpenGSTINC1() {
    return openOrEnd(TableId::Income);
}
bool OpenZORN1() {
    return openOrEnd(TableId::ProgramSettings);
}

QString FieldText(FIELD4* field) {
    return QString::fromLatin1(QByteArray::fromStdString(f4str(field)));
}

// ---- Load and store -------------------------------------------------------------------

void LoadExpAccRec() {
    ExpAccRec.AccNo = f4int(ACC.AccNo);
    ExpAccRec.AcDesc = FieldText(ACC.AcDesc);
    ExpAccRec.AcDed = f4true(ACC.AcDed) != 0;
}

bool StoreExpAccRec() {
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

bool StoreIncAccRec() {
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

bool StoreFolderRec() {
    if (f4assignInt(FOLDER.FolNo, FolderRec.FolNo) != 0 ||
        !assignText(FOLDER.FolName, FolderRec.FolName))
        return storeFailed(FOLDER.data);
    return CommitRecord("FOLDER");
}

void LoadExpenseRec() {
    ExpenseRecord& r = ExpenseRec;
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

bool StoreExpenseRec() {
    const ExpenseRecord& r = ExpenseRec;
    const ExpenseTable& t = GSTEXP1;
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

bool StoreIncomeRec() {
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

// ---- Commit ----------------------------------------------------------------------------

namespace {

struct CommitTarget {
    const char* name;
    const char* alias;
    DATA4** data;
    bool (*open)();
};

const CommitTarget* commitTarget(const char* commitName) {
    static const CommitTarget targets[] = {
        {"ACC", "ACC", &ACC.data, OpenACC},
        {"ACCI", "ACCI", &ACCI.data, OpenACCI},
        {"FOLDER", "FOLDER", &FOLDER.data, OpenFOLDER},
        {"EXP", "GSTEXP1", &GSTEXP1.data, OpenGSTEXP1},
        {"INC", "GSTINC1", &GSTINC1.data, OpenGSTINC1},
    };
    for (const CommitTarget& t : targets)
        if (QString(commitName).compare(t.name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

}  // namespace

bool CommitRecord(const char* commitName) {
    const CommitTarget* t = commitTarget(commitName);
    if (t == nullptr || *t->data == nullptr) return false;
    DATA4* d = *t->data;
    long recNo = d4recNo(d);
    TAG4* selected = d4tagSelected(d);
    QString tagName = selected ? QString(t4alias(selected)) : QString();
    bool written = d4close(d) == 0;
    *t->data = nullptr;
    if (!written) {
        failed();
        // After a close that failed part-way the tags may be out of step
        // with the table, and its group says so: make them again so that it opens.
        if (!IndexFilesUsable(t->alias)) RecreateIndexes(t->alias);
    }
    if (!t->open()) return false;
    d = *t->data;
    if (!tagName.isEmpty()) {
        int old = code4errTagName(EngineContext, 0);
        d4tagSelect(d, d4tag(d, tagName.toLatin1().constData()));
        code4errTagName(EngineContext, old);
    }
    if (recNo > 0 && recNo <= d4recCountDo(d)) d4go(d, recNo);
    return written;
}

bool GroupLeftOpen(const TableSchema& schema) {
    if (schema.groupName == nullptr) return false;
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    std::string path = xbase::findFileNoCase(fs, code4directoryGet(EngineContext),
                                             std::string(schema.groupName) + ".cgp");
    xbase::Group g;
    return xbase::readGroup(fs, path, &g).isOk() && !g.clean;
}

bool RecreateIndexes(const char* alias) {
    const TableSchema* schema = FindTable(alias);
    if (schema == nullptr || schema->groupName == nullptr) return false;
    int oldAuto = code4autoOpen(EngineContext, 0);
    int oldSafety = code4safety(EngineContext, 0);
    const bool cutShort = GroupLeftOpen(*schema);
    DATA4* d = d4open(EngineContext, schema->alias);
    // What a failed write appended past the last commit goes with the old tags.
    bool ok = d != nullptr && (!cutShort || d4settle(d) == 0) &&
              i4create(d, schema->groupName, schema->tags.data()) == 0;
    if (d != nullptr) ok = d4close(d) == 0 && ok;
    if (!ok) failed();
    code4autoOpen(EngineContext, oldAuto);
    code4safety(EngineContext, oldSafety);
    return ok;
}

int FirstFreeFolderNumber() {
    DATA4* d = FOLDER.data;
    d4tagSelect(d, FOLDER.FolTag);
    // Numbers run from 1; a folder numbered 0 or below takes no number from the run.
    int rc = d4seek(d, PadNumber(1, 4).toLatin1().constData());
    int n = 1;
    while (rc != XB_EOF && rc >= 0) {
        int no = f4int(FOLDER.FolNo);
        if (no > n) break;
        if (no == n) ++n;
        rc = d4skip(d, 1);
    }
    return n;
}
