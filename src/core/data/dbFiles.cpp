/*
 * Connects the program to the table engine. It keeps the last engine error description and the
 * exit routine in file-local state, and holds the shared handle structs for each table. The open
 * routines end the program when a table cannot be opened. CommitRecord writes a record by closing
 * its table and opening it again through the same routines, rebuilding the indexes when a close
 * failed part-way. GroupLeftOpen, RecreateIndexes and FirstFreeFolderNumber work on the index
 * groups and the folder numbers.
 */
#include "data/dbFiles.h"

#include <cstdlib>

#include "data/DataStore.h"
#include "data/DbUtil.h"
#include "data/Maintenance.h"
#include "data/Prompts.h"
#include "xbase/FileSystem.h"
#include "xbase/Group.h"

namespace {

// The description of the last engine failure; it is only replaced when a new failure is taken or
// EngineFailure supplies its general text.
QString g_lastError;
// Default exit routine; SetProgramExit can replace it so that ProgramExit does not end the
// process.
void (*g_exit)(int) = [](int code) { std::exit(code); };

// Takes the pending engine error, if any, keeping its description.
bool failed() {
    if (EngineContext == nullptr) return false;
    // The text is read before the code is reset, because resetting it clears the pending error.
    QString text = QString::fromStdString(code4errorText(EngineContext));
    // Setting the code to 0 returns the one that was pending; only a negative code counts as a
    // failure.
    if (code4errorCode(EngineContext, 0) < 0) {
        g_lastError = text;
        return true;
    }
    return false;
}

}  // namespace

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
        // The program ends with 1 whatever code the engine passed.
        ProgramExit(1);
    });
}

AccountTable ACC;
AccountTable ACCI;
FolderTable FOLDER;
ExpenseTable GSTEXP1;
IncomeTable GSTINC1;
SettingsTable ZORN1;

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
    // When no error is pending, or the pending one had no text, the general message replaces any
    // older description; after a failure with the text "x", for example, the result is "x".
    if (!failed() || g_lastError.isEmpty())
        g_lastError = "The data files could not be read or written.";
    return g_lastError;
}

void FatalOpenError(const QString& fileText) {
    ShowPrompt(PromptKind::Information,
               "Unable to open file " + fileText + "\nProgram will now terminate.", BtnOk);
    // code4exit is expected to go through the installed exit handler; if control returns,
    // openOrEnd reports false.
    code4exit(EngineContext);
}

namespace {
// The open routines: a table that cannot be opened ends the program.
bool openOrEnd(TableId id) {
    QString fileText;
    // On failure, Books().open fills fileText with the name of the file that could not be opened,
    // and it is shown to the user.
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

// ---- Commit ----------------------------------------------------------------------------

namespace {

// Links a commit name to its table. data points at the handle inside the shared struct because
// reopening replaces the handle.
struct CommitTarget {
    const char* name;
    const char* alias;
    TableId id;
    DATA4** data;
    bool (*open)();
};

// Names are matched case-insensitively, so "exp" finds GSTEXP1. The returned pointer refers to a
// static array and stays valid.
const CommitTarget* commitTarget(const char* commitName) {
    static const CommitTarget targets[] = {
        {"ACC", "ACC", TableId::ExpenseAccounts, &ACC.data, OpenACC},
        {"ACCI", "ACCI", TableId::IncomeAccounts, &ACCI.data, OpenACCI},
        {"FOLDER", "FOLDER", TableId::Folders, &FOLDER.data, OpenFOLDER},
        {"EXP", "GSTEXP1", TableId::Expenses, &GSTEXP1.data, OpenGSTEXP1},
        {"INC", "GSTINC1", TableId::Income, &GSTINC1.data, OpenGSTINC1},
    };
    for (const CommitTarget& t : targets)
        if (QString(commitName).compare(t.name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

}  // namespace

Result CommitRecord(const char* commitName) {
    const CommitTarget* t = commitTarget(commitName);
    if (t == nullptr || *t->data == nullptr)
        return Result::failure(QString("no open table to commit: ") + commitName);
    DATA4* d = *t->data;
    // The record number and the selected tag are saved first because the close empties the handle
    // struct.
    long recNo = d4recNo(d);
    TAG4* selected = d4tagSelected(d);
    QString tagName = selected ? QString(t4alias(selected)) : QString();
    Result written = Books().close(t->id);
    // After a close that failed part-way the tags may be out of step with the
    // table, and its group says so: make them again so that it opens.
    if (!written && !IndexFilesUsable(t->alias)) static_cast<void>(RecreateIndexes(t->alias));
    // If the table cannot be opened again, a failed close keeps its own failure; otherwise the
    // failure carries the description that the open left.
    if (!t->open()) return written ? Result::failure(LastDataError()) : written;
    d = *t->data;
    if (!tagName.isEmpty()) {
        // Tag-name errors are turned off while the saved tag is looked up and then restored, so a
        // missing tag does not raise an engine error.
        int old = code4errTagName(EngineContext, 0);
        d4tagSelect(d, d4tag(d, tagName.toLatin1().constData()));
        code4errTagName(EngineContext, old);
    }
    // The record is restored only if it still exists; with recNo 5 and 4 records the table stays
    // where the open left it.
    if (recNo > 0 && recNo <= d4recCountDo(d)) d4go(d, recNo);
    return written;
}

bool GroupLeftOpen(const TableSchema& schema) {
    if (schema.groupName == nullptr) return false;
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    // The group file is groupName plus ".cgp" in the engine's directory, with the case of the name
    // ignored.
    std::string path = xbase::findFileNoCase(fs, code4directoryGet(EngineContext),
                                             std::string(schema.groupName) + ".cgp");
    xbase::Group g;
    // A group file that cannot be read does not count as left open.
    return xbase::readGroup(fs, path, &g).isOk() && !g.clean;
}

bool RecreateIndexes(const char* alias) {
    const TableSchema* schema = FindTable(alias);
    if (schema == nullptr || schema->groupName == nullptr) return false;
    // Auto-open and safety are both set to 0 for the rebuild and restored afterwards, so the table
    // opens without its old indexes and they can be overwritten.
    int oldAuto = code4autoOpen(EngineContext, 0);
    int oldSafety = code4safety(EngineContext, 0);
    const bool cutShort = GroupLeftOpen(*schema);
    DATA4* d = d4open(EngineContext, schema->alias);
    // What a failed write appended past the last commit goes with the old tags.
    bool ok = d != nullptr && (!cutShort || d4settle(d) == 0) &&
              i4create(d, schema->groupName, schema->tags.data()) == 0;
    // The table is closed even when settling or creating failed, and a failed close makes the
    // whole result false.
    if (d != nullptr) ok = d4close(d) == 0 && ok;
    // Keeps the engine's description for LastDataError.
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
    // Any non-negative seek result except end of file still stands on a record to check; a
    // negative code ends the walk.
    while (rc != XB_EOF && rc >= 0) {
        int no = f4int(FOLDER.FolNo);
        // Gaps are found by counting: folders 1, 2 and 4 give n = 3 when 4 is reached; a repeated
        // number such as 1, 1, 2 raises n only once per value and gives 3.
        if (no > n) break;
        if (no == n) ++n;
        rc = d4skip(d, 1);
    }
    return n;
}
