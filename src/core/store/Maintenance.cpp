#include "core/store/Maintenance.h"

#include <memory>

#include <QString>

#include "core/bank/BankMemory.h"
#include "core/period/PeriodLock.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/StatusLine.h"
#include "core/store/BulkChange.h"
#include "core/store/Schema.h"
#include "core/store/TableAccess.h"
#include "core/tax/TaxReturn.h"
#include "xbase/FileSystem.h"

namespace {

// The data tables in the order they are rebuilt, with the progress shown
// after each.
struct RebuildStep {
    const char* alias;
    int progress;
};

const RebuildStep kSteps[] = {
    {"ACC", 35}, {"ACCI", 45}, {"FOLDER", 50}, {"GSTEXP1", 80}, {"GSTINC1", 100},
};

bool fileMissing(DataStore& books, const std::string& name) {
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    return !fs->exists(xbase::findFileNoCase(fs, code4directoryGet(books.engine()), name));
}

// Keeps the engine's settings for the length of an operation.
struct EngineSettings {
    EngineSettings(CODE4* c4, int autoOpen, int safety, int accessMode, int readOnly = 0)
        : sole(accessMode == 1 ? std::make_unique<SoleUse>() : nullptr),
          engine(c4),
          oldAuto(code4autoOpen(c4, autoOpen)),
          oldSafety(code4safety(c4, safety)),
          oldAccess(code4accessMode(c4, accessMode)),
          oldReadOnly(code4readOnly(c4, readOnly)) {}
    ~EngineSettings() {
        code4autoOpen(engine, oldAuto);
        code4safety(engine, oldSafety);
        code4accessMode(engine, oldAccess);
        code4readOnly(engine, oldReadOnly);
    }
    // Sole use of a table: no reader of this process beside it.
    std::unique_ptr<SoleUse> sole;
    CODE4* engine;
    int oldAuto, oldSafety, oldAccess, oldReadOnly;
};

}  // namespace

bool IndexFilesUsable(DataStore& books, const char* alias) {
    const TableSchema* schema = FindTable(alias);
    if (schema == nullptr) return false;
    EngineSettings settings(books.engine(), 1, 1, 0, 1);
    DATA4* d = d4open(books.engine(), alias);
    bool usable = d != nullptr;
    if (d != nullptr) {
        int old = code4errTagName(books.engine(), 0);
        for (const TAG4INFO& t : schema->tags)
            if (t.name != nullptr && d4tag(d, t.name) == nullptr) usable = false;
        code4errTagName(books.engine(), old);
        d4close(d);
    }
    // What made the open fail is the reason for the rebuild, not an error to report.
    code4errorCode(books.engine(), 0);
    return usable;
}

QStringList TablesWithUnusableIndexes(DataStore& books) {
    QStringList tables;
    for (const RebuildStep& step : kSteps) {
        if (IndexFilesUsable(books, step.alias)) continue;
        EngineSettings settings(books.engine(), 0, 1, 0, 1);
        DATA4* d = d4open(books.engine(), step.alias);
        if (d != nullptr) tables << step.alias;
        d4close(d);
        code4errorCode(books.engine(), 0);
    }
    return tables;
}

namespace {

// The names of the files the work of kinds makes beside the tables.
QStringList namesBeside(unsigned kinds) {
    QStringList names;
    if (kinds & kPutBack) names << QString(kPutBackNote) + ".new";
    if (kinds & kSettings)
        names << QString(kFolderSettingsFile) + ".new" << QString(kBankMemoryFile) + ".new"
              << QString(kCategoriesFile) + ".new" << QString(kReturnsFile) + ".new";
    if (kinds & kBulkChange) names << QString(kBulkChangeNote) + ".new";
    for (const TableSchema& t : AllTables()) {
        if (kinds & kRewrites) names << QString(t.alias) + ".dbf.new";
        if (kinds & kInPlace) names << QString(t.alias) + ".dbf.own";
        if (kinds & kPutBack)
            names << QString(t.alias) + ".restore.dbf" << QString(t.alias) + ".dbf.old";
        if ((kinds & kRewrites) && t.groupName != nullptr)
            names << QString(t.groupName) + ".cgp.new";
        for (const TAG4INFO& tag : t.tags)
            if ((kinds & kRewrites) && tag.name != nullptr) names << QString(tag.name) + ".ntx.new";
    }
    return names;
}

// The tables, their groups and their tags.
QStringList namesOfTheBooks() {
    QStringList names;
    for (const TableSchema& t : AllTables()) {
        names << QString(t.alias) + ".dbf";
        if (t.groupName != nullptr) names << QString(t.groupName) + ".cgp";
        for (const TAG4INFO& tag : t.tags)
            if (tag.name != nullptr) names << QString(tag.name) + ".ntx";
    }
    return names;
}

// The entries of dir whose names are among names (case ignored), as paths;
// present, when given, is the listing of dir already made.
std::vector<std::string> entriesNamed(const std::string& dir, const QStringList& names,
                                      const std::vector<std::string>* present = nullptr) {
    std::vector<std::string> listed, out;
    if (present == nullptr) {
        if (!xbase::defaultFileSystem()->list(dir, &listed).isOk()) return out;
        present = &listed;
    }
    for (const std::string& name : *present)
        if (names.contains(QString::fromStdString(name), Qt::CaseInsensitive))
            out.push_back(xbase::joinPath(dir, name));
    return out;
}

}  // namespace

QString StandsInTheWay(const std::string& path, bool replaced) {
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const QString shown = QString::fromStdString(path);
    switch (fs->kind(path)) {
        case xbase::EntryKind::Missing:
            return QString();
        case xbase::EntryKind::File:
            if (!replaced || fs->ownFile(path)) return QString();
            return shown + " belongs to another user. Nothing was changed.";
        case xbase::EntryKind::Link:
            return shown + " is a link, which is never followed. Nothing was changed.";
        default:
            return shown + " is not a regular file. Nothing was changed.";
    }
}

Result RefuseWhatStandsInTheWay(const QString& dataDir, unsigned kinds) {
    const std::string dir = dataDir.toStdString();
    std::vector<std::string> present;
    if (!xbase::defaultFileSystem()->list(dir, &present).isOk()) return Result::ok();
    for (const std::string& path : entriesNamed(dir, namesOfTheBooks(), &present))
        if (const QString why = StandsInTheWay(path, false); !why.isEmpty())
            return Result::failure(why);
    for (const std::string& path : entriesNamed(dir, namesBeside(kinds), &present))
        if (const QString why = StandsInTheWay(path, true); !why.isEmpty())
            return Result::failure(why);
    return Result::ok();
}

// What a write cut short by a crash leaves beside the tables: a table, tag,
// group or settings file written whole beside the old one (".new"), the copy
// a table gets of itself before its first write in place (".own"), and a
// restore's or undo's tables staged beside the live ones (".restore.dbf"),
// the live ones kept aside (".dbf.old") and its note being written. Only a
// writer of the folder makes them, and none is at work while this program
// holds the folder, so they go; a pack's ".new" is as large as its table.
// While a put-back's note is there its files are still needed, and it is
// left to FinishPutBack. Only these names, and only regular files of this
// user's: a link under one of them is left alone, and so is whatever it
// points to. Points being written or removed in RestorePoints go too.
void RemoveFilesOfWritesCutShort(const QString& dataDir) {
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string dir = dataDir.toStdString();
    if (fs->kind(xbase::joinPath(dir, kPutBackNote)) != xbase::EntryKind::Missing) return;
    RemoveRestorePointsCutShort(dataDir);
    for (const std::string& path : entriesNamed(dir, namesBeside(kAnyWriteBeside)))
        if (fs->ownFile(path)) static_cast<void>(fs->remove(path));
}

Result RebuildIndexes(DataStore& books, bool onlyMissing) {
    if (onlyMissing)
        RemoveFilesOfWritesCutShort(QString::fromStdString(code4directoryGet(books.engine())));
    std::vector<bool> needed;
    for (const RebuildStep& step : kSteps) {
        const TableSchema* schema = FindTable(step.alias);
        bool need = !onlyMissing || fileMissing(books, std::string(schema->groupName) + ".cgp");
        for (const TAG4INFO& tag : schema->tags)
            if (tag.name != nullptr && fileMissing(books, std::string(tag.name) + ".ntx"))
                need = true;
        // A file that is there but cannot be used is as good as missing:
        // without this the program could never open the table again.
        if (!need && onlyMissing) need = !IndexFilesUsable(books, step.alias);
        needed.push_back(need);
    }
    EngineSettings settings(books.engine(), 0, 0, 1);
    if (!onlyMissing) {
        ShowStatus("Rebuilding Indexes");
        ShowProgress(20);
    }
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        const RebuildStep& step = kSteps[i];
        if (Result made = needed[i] ? RecreateIndexes(books, step.alias) : Result::ok(); !made) {
            if (!onlyMissing) ShowStatus("");
            return made;
        }
        if (!onlyMissing) ShowProgress(step.progress);
    }
    if (!onlyMissing) ShowStatus("");
    return Result::ok();
}

QStringList TableCountFaults(DataStore& books) {
    QStringList faults;
    EngineSettings settings(books.engine(), 0, 1, 0, 1);
    for (const TableSchema& t : AllTables()) {
        DATA4* d = d4open(books.engine(), t.alias);
        if (d == nullptr) continue;  // the open routines report what cannot be opened
        if (!d4countFault(d).empty())
            faults << QString::fromStdString(d4fileName(d) + ": " + d4countFault(d));
        d4close(d);
    }
    code4errorCode(books.engine(), 0);
    return faults;
}

Result PackTable(DataStore& books, const char* alias) {
    EngineSettings settings(books.engine(), 1, 1, 1);
    DATA4* d = d4open(books.engine(), alias);
    if (d == nullptr) return Result::failure(EngineFailure(books));
    QString error;
    if (d4pack(d) != 0) error = EngineFailure(books);
    if (d4close(d) != 0 && error.isEmpty()) error = EngineFailure(books);
    if (error.isEmpty()) return Result::ok();
    // A pack that failed after the table was rewritten leaves tags that
    // must be made again before the table can be used.
    if (!IndexFilesUsable(books, alias))
        if (Result made = RecreateIndexes(books, alias); !made) error += "\n" + made.message();
    return Result::failure(error);
}

Result PackAll(DataStore& books) {
    ShowStatus("Packing Data Files");
    ShowProgress(10);
    QStringList failures;
    const std::pair<const char*, int> steps[] = {
        {"GSTINC1", 40}, {"FOLDER", 50}, {"GSTEXP1", 90}, {"ACC", 95}, {"ACCI", 100}};
    for (const auto& step : steps) {
        Result r = PackTable(books, step.first);
        if (!r.isOk()) failures << r.message();
        ShowProgress(step.second);
    }
    ShowStatus("");
    return failures.isEmpty() ? Result::ok() : Result::failure(failures.join("\n"));
}

Result EraseRecords(DataStore& books, DATA4* d, const std::function<Result()>& beforeChange) {
    // Records of a filed period are not erased with the rest.
    if (Result allowed = EraseAllowed(books, d); !allowed) return allowed;
    if (beforeChange)
        if (Result r = beforeChange(); !r) return r;
    const SoleUse sole;
    return d4zap(d, 1, d4recCountDo(d)) == 0 ? Result::ok() : Result::failure(EngineFailure(books));
}
