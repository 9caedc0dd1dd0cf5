#include "core/store/TableAccess.h"

#include "core/conversions/DbUtil.h"
#include "core/safety/FolderSettings.h"
#include "core/seams/ProgramSeams.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "xbase/FileSystem.h"
#include "xbase/Group.h"

void InitEngine(const QString& dataDir) {
    Books().start(dataDir);
    Books().folderSettings() = LoadFolderSettings(dataDir);
}

void ReleaseEngine() {
    Books().stop();
}

Result PendingEngineFailure(CODE4* engine) {
    if (engine == nullptr) return Result::ok();
    QString text = QString::fromStdString(code4errorText(engine));
    if (code4errorCode(engine, 0) < 0) return Result::failure(std::move(text));
    return Result::ok();
}

Result PendingEngineFailure() {
    return PendingEngineFailure(Books().engine());
}

Result CloseTables() {
    return Books().closeAll();
}

bool NoTableHandles() {
    return Books().noHandles();
}

QString EngineFailure(CODE4* engine) {
    const Result pending = PendingEngineFailure(engine);
    if (pending || pending.message().isEmpty())
        return "The data files could not be read or written.";
    return pending.message();
}

QString EngineFailure() {
    return EngineFailure(Books().engine());
}

// ---- Commit ----------------------------------------------------------------------------

namespace {

struct CommitTarget {
    const char* name;
    const char* alias;
    TableId id;
};

const CommitTarget* commitTarget(const char* commitName) {
    static const CommitTarget targets[] = {
        {"ACC", "ACC", TableId::ExpenseAccounts}, {"ACCI", "ACCI", TableId::IncomeAccounts},
        {"FOLDER", "FOLDER", TableId::Folders},   {"EXP", "GSTEXP1", TableId::Expenses},
        {"INC", "GSTINC1", TableId::Income},
    };
    for (const CommitTarget& t : targets)
        if (QString(commitName).compare(t.name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

}  // namespace

Result CommitRecord(const char* commitName) {
    const CommitTarget* t = commitTarget(commitName);
    if (t == nullptr || Books().data(t->id) == nullptr)
        return Result::failure(QString("no open table to commit: ") + commitName);
    DATA4* d = Books().data(t->id);
    long recNo = d4recNo(d);
    TAG4* selected = d4tagSelected(d);
    QString tagName = selected ? QString(t4alias(selected)) : QString();
    Result written = Books().close(t->id);
    // After a close that failed part-way the tags may be out of step with the
    // table, and its group says so: make them again so that it opens.
    if (!written && !IndexFilesUsable(t->alias)) static_cast<void>(RecreateIndexes(t->alias));
    // A table that does not open again ends the program's use of it: that
    // failure is the one to report, after what made the close fail (a full disk).
    if (Result opened = Books().open(t->id); !opened)
        return written ? opened
                       : Result::openFailure(opened.unopenedFile(),
                                             written.message() + "\n" + opened.message());
    d = Books().data(t->id);
    if (!tagName.isEmpty()) {
        int old = code4errTagName(Books().engine(), 0);
        d4tagSelect(d, d4tag(d, tagName.toLatin1().constData()));
        code4errTagName(Books().engine(), old);
    }
    if (recNo > 0 && recNo <= d4recCountDo(d)) d4go(d, recNo);
    return written;
}

bool GroupLeftOpen(const TableSchema& schema) {
    if (schema.groupName == nullptr) return false;
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    std::string path = xbase::findFileNoCase(fs, code4directoryGet(Books().engine()),
                                             std::string(schema.groupName) + ".cgp");
    xbase::Group g;
    return xbase::readGroup(fs, path, &g).isOk() && !g.clean;
}

Result RecreateIndexes(const char* alias) {
    const TableSchema* schema = FindTable(alias);
    if (schema == nullptr || schema->groupName == nullptr)
        return Result::failure(QString("%1 has no index files").arg(alias));
    int oldAuto = code4autoOpen(Books().engine(), 0);
    int oldSafety = code4safety(Books().engine(), 0);
    const bool cutShort = GroupLeftOpen(*schema);
    DATA4* d = d4open(Books().engine(), schema->alias);
    // What a failed write appended past the last commit goes with the old tags.
    bool ok = d != nullptr && (!cutShort || d4settle(d) == 0) &&
              i4create(d, schema->groupName, schema->tags.data()) == 0;
    if (d != nullptr) ok = d4close(d) == 0 && ok;
    QString why;
    if (!ok) why = EngineFailure();
    code4autoOpen(Books().engine(), oldAuto);
    code4safety(Books().engine(), oldSafety);
    return ok ? Result::ok() : Result::failure(why);
}

void ForEachFolder(const std::function<bool(long recNo)>& visit) {
    DATA4* d = Books().folders().data;
    if (d == nullptr) return;
    d4tagSelect(d, Books().folders().FolTag);
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) {
        if (d4deleted(d)) continue;
        if (!visit(d4recNo(d))) return;
    }
}

int FirstFreeFolderNumber() {
    DATA4* d = Books().folders().data;
    d4tagSelect(d, Books().folders().FolTag);
    // Numbers run from 1; a folder numbered 0 or below takes no number from the run.
    int rc = d4seek(d, PadNumber(1, 4).toLatin1().constData());
    int n = 1;
    while (rc != XB_EOF && rc >= 0) {
        int no = f4int(Books().folders().FolNo);
        if (no > n) break;
        if (no == n) ++n;
        rc = d4skip(d, 1);
    }
    return n;
}

// ---- Records of an open table ---------------------------------------------------------

void GoToRecord(DATA4* d, long recNo) {
    d4go(d, recNo);
}

long CurrentRecord(DATA4* d) {
    return d4recNo(d);
}

Result AppendBlankRecord(DATA4* d) {
    if (d4appendBlank(d) == 0) return Result::ok();
    return Result::failure(EngineFailure());
}

void MarkRecordDeleted(DATA4* d) {
    d4delete(d);
}

Result WritePendingChanges(DATA4* d) {
    if (d4refresh(d) == 0) return Result::ok();
    return Result::failure(EngineFailure());
}

bool EngineEnds() {
    return error4exitTest(Books().engine()) != 0;
}

void ReadOnlyEngine() {
    code4readOnly(Books().engine(), 1);
}

void ForEachAccount(AccountTable& t, const std::function<void(long recNo)>& visit) {
    if (t.data == nullptr) return;
    d4tagSelect(t.data, t.tag);
    for (int rc = d4top(t.data); rc == 0; rc = d4skip(t.data, 1)) visit(d4recNo(t.data));
}

long AccountRecordOf(AccountTable& t, int n) {
    if (t.data == nullptr) return 0;
    d4tagSelect(t.data, t.tag);
    if (d4seek(t.data, PadNumber(n, 4).toLatin1().constData()) == 0 && f4int(t.AccNo) == n)
        return d4recNo(t.data);
    return 0;
}

int FieldNumber(FIELD4* field) {
    return f4int(field);
}
