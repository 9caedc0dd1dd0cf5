/*
 * Thin layer over the engine's calls on a DataStore, turning return codes into Result values that
 * carry the engine's own text. CommitRecord writes a record by closing the table and opening it
 * again, then restores the tag and record that were current. RecreateIndexes rebuilds a table's
 * index group from its schema entry. The folder and account walks move the table's current record,
 * so callers read the fields after each visit.
 */
#include "core/store/TableAccess.h"

#include "core/conversions/DbUtil.h"
#include "core/safety/FolderSettings.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "xbase/FileSystem.h"
#include "xbase/Group.h"

void InitEngine(DataStore& books, const QString& dataDir) {
    books.start(dataDir);
    books.folderSettings() = LoadFolderSettings(dataDir);
}

void ReleaseEngine(DataStore& books) {
    books.stop();
}

Result PendingEngineFailure(CODE4* engine) {
    if (engine == nullptr) return Result::ok();
    // The text is read first, then code4errorCode with 0 returns the pending code and clears it.
    // Only a negative code counts as a failure, so leftover text with no error code gives ok.
    QString text = QString::fromStdString(code4errorText(engine));
    if (code4errorCode(engine, 0) < 0) return Result::failure(std::move(text));
    return Result::ok();
}

Result PendingEngineFailure(DataStore& books) {
    return PendingEngineFailure(books.engine());
}

Result CloseTables(DataStore& books) {
    return books.closeAll();
}

bool NoTableHandles(DataStore& books) {
    return books.noHandles();
}

QString EngineFailure(CODE4* engine) {
    const Result pending = PendingEngineFailure(engine);
    // A pending result of ok, or a failure with no text, falls back to the general message, so the
    // caller always has something to show.
    if (pending || pending.message().isEmpty())
        return "The data files could not be read or written.";
    return pending.message();
}

QString EngineFailure(DataStore& books) {
    return EngineFailure(books.engine());
}

// ---- Commit ----------------------------------------------------------------------------

namespace {

// Maps a commit name to the schema alias used for the index files and to the table's id; "EXP"
// maps to GSTEXP1 and "INC" to GSTINC1.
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

Result CommitRecord(DataStore& books, const char* commitName) {
    const CommitTarget* t = commitTarget(commitName);
    if (t == nullptr || books.data(t->id) == nullptr)
        return Result::failure(QString("no open table to commit: ") + commitName);
    DATA4* d = books.data(t->id);
    // The record number and the name of the selected tag are saved before the close, because the
    // close empties the handle, and the reopened table must stand on the same record in the same
    // order.
    long recNo = d4recNo(d);
    TAG4* selected = d4tagSelected(d);
    QString tagName = selected ? QString(t4alias(selected)) : QString();
    Result written = books.close(t->id);
    // After a close that failed part-way the tags may be out of step with the
    // table, and its group says so: make them again so that it opens.
    if (!written && !IndexFilesUsable(books, t->alias))
        static_cast<void>(RecreateIndexes(books, t->alias));
    // A table that does not open again ends the program's use of it: that
    // failure is the one to report, after what made the close fail (a full disk).
    if (Result opened = books.open(t->id); !opened)
        return written ? opened
                       : Result::openFailure(opened.unopenedFile(),
                                             written.message() + "\n" + opened.message());
    d = books.data(t->id);
    if (!tagName.isEmpty()) {
        // The tag-name error is switched off for the lookup and then restored, so a tag that is
        // missing after the reopen raises no engine error.
        int old = code4errTagName(books.engine(), 0);
        d4tagSelect(d, d4tag(d, tagName.toLatin1().constData()));
        code4errTagName(books.engine(), old);
    }
    // The saved record is only returned to when it lies within 1 to the record count. A saved
    // number of 0, from a table that stood on no record, leaves the reopened table where the open
    // put it.
    if (recNo > 0 && recNo <= d4recCountDo(d)) d4go(d, recNo);
    // The close's result is returned, so a failed write is still reported even though the table is
    // open again.
    return written;
}

// Tables without a group are never reported. The ".cgp" file is found with case ignored, and a
// group that cannot be read counts as not left open.
bool GroupLeftOpen(DataStore& books, const TableSchema& schema) {
    if (schema.groupName == nullptr) return false;
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    std::string path = xbase::findFileNoCase(fs, code4directoryGet(books.engine()),
                                             std::string(schema.groupName) + ".cgp");
    xbase::Group g;
    return xbase::readGroup(fs, path, &g).isOk() && !g.clean;
}

Result RecreateIndexes(DataStore& books, const char* alias) {
    const TableSchema* schema = FindTable(alias);
    if (schema == nullptr || schema->groupName == nullptr)
        return Result::failure(QString("%1 has no index files").arg(alias));
    // Auto-open and safety are switched off for the rebuild, so the table opens without its group.
    // Both settings are restored on every path.
    int oldAuto = code4autoOpen(books.engine(), 0);
    int oldSafety = code4safety(books.engine(), 0);
    // The group is read before the table opens, since the rebuild replaces it.
    const bool cutShort = GroupLeftOpen(books, *schema);
    DATA4* d = d4open(books.engine(), schema->alias);
    // What a failed write appended past the last commit goes with the old tags.
    bool ok = d != nullptr && (!cutShort || d4settle(d) == 0) &&
              i4create(d, schema->groupName, schema->tags.data()) == 0;
    // A table that was opened is always closed, and the close's result is folded into ok.
    if (d != nullptr) ok = d4close(d) == 0 && ok;
    QString why;
    // The engine's text is taken before the settings are restored, so it describes the failing
    // step.
    if (!ok) why = EngineFailure(books);
    code4autoOpen(books.engine(), oldAuto);
    code4safety(books.engine(), oldSafety);
    return ok ? Result::ok() : Result::failure(why);
}

// The table is put in folder-number order through FolTag. d4top and d4skip return 0 while they
// stand on a record, so the walk ends at end of file or on a read error.
void ForEachFolder(DataStore& books, const std::function<bool(long recNo)>& visit) {
    DATA4* d = books.folders().data;
    if (d == nullptr) return;
    d4tagSelect(d, books.folders().FolTag);
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) {
        if (d4deleted(d)) continue;
        if (!visit(d4recNo(d))) return;
    }
}

int FirstFreeFolderNumber(DataStore& books) {
    DATA4* d = books.folders().data;
    d4tagSelect(d, books.folders().FolTag);
    // Numbers run from 1; a folder numbered 0 or below takes no number from the run.
    int rc = d4seek(d, PadNumber(1, 4).toLatin1().constData());
    // Walks the numbers upward from 1 while the run holds. For example, folders 1, 2, 4: n goes 1
    // to 2 to 3, then 4 exceeds 3, so the result is 3. For folders 2 and 3, the first number 2
    // exceeds 1, so the result is 1.
    int n = 1;
    while (rc != XB_EOF && rc >= 0) {
        int no = f4int(books.folders().FolNo);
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

Result AppendBlankRecord(DataStore& books, DATA4* d) {
    if (d4appendBlank(d) == 0) return Result::ok();
    // The failure takes the engine's text, which also clears the pending error.
    return Result::failure(EngineFailure(books));
}

void MarkRecordDeleted(DATA4* d) {
    d4delete(d);
}

Result WritePendingChanges(DataStore& books, DATA4* d) {
    if (d4refresh(d) == 0) return Result::ok();
    return Result::failure(EngineFailure(books));
}

bool EngineEnds(DataStore& books) {
    return error4exitTest(books.engine()) != 0;
}

void ReadOnlyEngine(DataStore& books) {
    code4readOnly(books.engine(), 1);
}

void ForEachAccount(AccountTable& t, const std::function<void(long recNo)>& visit) {
    if (t.data == nullptr) return;
    d4tagSelect(t.data, t.tag);
    for (int rc = d4top(t.data); rc == 0; rc = d4skip(t.data, 1)) visit(d4recNo(t.data));
}

Result ListAccounts(DataStore& books, AccountTable& t, std::vector<AccountEntry>* accounts) {
    // The list is cleared first, so a closed table yields an empty list with ok.
    accounts->clear();
    if (t.data == nullptr) return Result::ok();
    d4tagSelect(t.data, t.tag);
    int rc = d4top(t.data);
    for (; rc == 0; rc = d4skip(t.data, 1))
        accounts->push_back({f4int(t.AccNo), FieldText(t.AcDesc).trimmed(), f4true(t.AcDed) != 0});
    // A positive code only marks the end of the table; a negative one is a read error.
    return rc < 0 ? PendingEngineFailure(books) : Result::ok();
}

long AccountRecordOf(AccountTable& t, int n) {
    if (t.data == nullptr) return 0;
    d4tagSelect(t.data, t.tag);
    // A seek for a missing number can land on the next key, so the number is checked. For example,
    // with accounts 10 and 12, a seek for 11 lands on 12; 12 is not 11, so the result is 0.
    if (d4seek(t.data, PadNumber(n, 4).toLatin1().constData()) == 0 && f4int(t.AccNo) == n)
        return d4recNo(t.data);
    return 0;
}

int FieldNumber(FIELD4* field) {
    return f4int(field);
}
