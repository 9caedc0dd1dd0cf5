#include "core/safety/Backup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/seams/StatusLine.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/OwnFiles.h"
#include "core/store/Schema.h"
#include "xbase/CodeBase.h"
#include "xbase/FileSystem.h"

const char* const kPutBackNote = "tallywick.putback";

namespace {

using xbase::File;
using xbase::FileSystem;
using xbase::OpenMode;
using xbase::Status;

// The tables of a backup, in the order they are copied, with the progress
// shown once each is copied.
struct CopyStep {
    const char* alias;
    int progress;
};
const CopyStep kSteps[] = {
    {"ACC", 30}, {"ACCI", 40}, {"FOLDER", 50}, {"GSTEXP1", 90}, {"GSTINC1", 100},
};

constexpr size_t kChunk = 1 << 16;

std::function<bool(const QString&)>& removableRule() {
    static std::function<bool(const QString&)> rule;
    return rule;
}

// File names as the system spells them, and back for messages.
std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
QString shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The folder as the user gave it, trimmed, with a separator at its end;
// used whole, however long.
QString withSeparator(const QString& dir) {
    QString d = QDir::fromNativeSeparators(dir.trimmed());
    if (!d.endsWith('/')) d += '/';
    return d;
}

// Copies a whole file to a new one and syncs it. On failure the new file is
// removed (as far as the file system lets it).
Status copyWhole(FileSystem* fs, const std::string& from, const std::string& to) {
    return fs->copyFile(from, to);
}

// Gives the file at path the permissions of the file at like (when it can
// tell them), so that a file put in another's place is open to no one more.
Status takeModeOf(FileSystem* fs, const std::string& path, const std::string& like) {
    xbase::FileFigures old;
    if (!fs->figures(like, &old).isOk() || old.mode == 0) return Status::ok();
    std::unique_ptr<File> f;
    Status s = fs->open(path, OpenMode::ReadWrite, &f);
    if (s.isOk()) s = f->setMode(old.mode);
    return s;
}

enum class Fault { DiskFull, WriteProtected, Other };

Fault faultOf(const Status& s) {
    if (s.code() != XB_ERR_WRITE) return Fault::Other;
    if (xbase::causedBy(s, ENOSPC) || xbase::causedBy(s, EDQUOT)) return Fault::DiskFull;
    if (xbase::causedBy(s, EROFS) || xbase::causedBy(s, EACCES) || xbase::causedBy(s, EPERM))
        return Fault::WriteProtected;
    return Fault::Other;
}

// One file of a set being put in place.
struct Placing {
    std::string staged;  // the new file, complete and synced
    std::string target;  // where it goes
    std::string kept;    // what target held, kept here until the whole set is in
    bool hadTarget = false;
    bool keptOld = false;
    bool placed = false;
};

// Refuses a set's file whose name holds what the program will not use: a
// table or backup that is a link or no regular file (or, where it goes in
// the end, targetGoes, another user's), and anything but a regular file of
// this user's where the new file or the kept one goes.
Result refuseWhatStandsInTheWay(const Placing& p, bool targetGoes) {
    QString why = StandsInTheWay(p.target, targetGoes);
    if (why.isEmpty()) why = StandsInTheWay(p.staged, true);
    if (why.isEmpty()) why = StandsInTheWay(p.kept, true);
    return why.isEmpty() ? Result::ok() : Result::failure(why);
}

// Puts every staged file in place of its target, all or none. What the
// targets hold is kept aside first: copied when byCopy (the target is never
// missing, even after a power cut), else renamed; when any later step fails
// it goes back. Every staged file is gone afterwards either way. A target
// that could not be put back is named in *keptAside as "<target> is kept as
// <file>".
// The note of a put-back under way: a line per file, "staged<TAB>target<TAB>
// kept<TAB>size of staged", names in the folder of the tables.
std::string putBackNote(const std::vector<Placing>& set, FileSystem* fs) {
    std::string note;
    for (const Placing& p : set) {
        uint64_t size = 0;
        std::unique_ptr<File> f;
        if (fs->open(p.staged, OpenMode::Read, &f).isOk()) f->size(&size);
        note += xbase::baseName(p.staged) + "\t" + xbase::baseName(p.target) + "\t" +
                (p.keptOld ? xbase::baseName(p.kept) : std::string()) + "\t" +
                std::to_string(size) + "\n";
    }
    return note;
}

// Puts every staged file in place of its target. With a note (the tables'
// folder), the renames are written down first, durably, and the note goes
// once all are in: a power cut between two renames leaves the note, and
// FinishPutBack completes the set before the tables are used again.
Status placeAll(FileSystem* fs, std::vector<Placing>* set, const std::string& dir, bool byCopy,
                QStringList* keptAside, const std::string& note = std::string()) {
    Status s;
    for (Placing& p : *set) {
        p.hadTarget = fs->exists(p.target);
        if (!p.hadTarget) continue;
        s = byCopy ? copyWhole(fs, p.target, p.kept) : fs->rename(p.target, p.kept);
        if (!s.isOk()) break;
        p.keptOld = true;
    }
    // The kept files are in the folder for good before anything is replaced.
    if (s.isOk()) s = fs->syncDir(dir);
    if (s.isOk() && !note.empty()) s = xbase::writeWholeFile(fs, note, putBackNote(*set, fs));
    if (s.isOk()) {
        for (Placing& p : *set) {
            s = fs->rename(p.staged, p.target);
            if (!s.isOk()) break;
            p.placed = true;
        }
    }
    if (s.isOk()) s = fs->syncDir(dir);
    if (s.isOk() && !note.empty()) {
        // Should the note stay, the next start finds every file in place and only tidies up.
        if (fs->remove(note).isOk()) fs->syncDir(dir);
    }
    if (s.isOk()) {
        // What is left here is only a spare copy: a file that cannot be
        // removed does no harm and is replaced next time.
        for (Placing& p : *set)
            if (p.keptOld) fs->remove(p.kept);
        return s;
    }

    std::string notUndone;
    for (Placing& p : *set) {
        if (p.keptOld && (p.placed || !byCopy)) {
            Status back = fs->rename(p.kept, p.target);
            if (!back.isOk()) {
                notUndone += "; " + p.target + " is kept as " + p.kept;
                keptAside->append(shown(p.target) + " is kept as " + shown(p.kept));
            }
        } else if (p.keptOld) {
            fs->remove(p.kept);
        } else if (p.placed && !p.hadTarget) {
            fs->remove(p.target);
        }
        if (!p.placed) fs->remove(p.staged);
    }
    fs->syncDir(dir);
    // Every file is back as it was (or named as kept): nothing is left to finish.
    if (!note.empty() && fs->remove(note).isOk()) fs->syncDir(dir);
    return Status::error(s.code(), s.message() + notUndone);
}

// Opens a restored table with an engine context of its own, reading only,
// and checks that it has the fields the program uses, of their types, and
// every record its header counts (a copy cut short would lose the rest),
// and nothing after them.
Result checkTable(const std::string& staged, const QString& source, const TableSchema& schema) {
    CODE4* c4 = code4initP();
    code4exitHandler(c4, [](int, const std::string&) {});
    code4readOnly(c4, 1);
    code4autoOpen(c4, 0);
    QString problem;
    DATA4* d = d4open(c4, staged.c_str());
    if (d == nullptr) {
        problem = QString::fromStdString(code4errorText(c4));
    } else if (d4headerCount(d) > d4recCountDo(d)) {
        problem = QString("it was cut short: %1").arg(QString::fromStdString(d4countFault(d)));
    } else if (d4bytesAfterCount(d) > 0) {
        // Records another program appended without counting them: put in
        // place, the first write would meet them, and nothing may drop them.
        problem = QString("it %1").arg(QString::fromStdString(d4afterCount(d)));
    } else {
        for (const FIELD4INFO& f : schema.fields) {
            if (f.name == nullptr || *f.name == '\0') break;
            FIELD4* field = d4field(d, f.name);
            if (field == nullptr) {
                problem = QString("it has no field ") + f.name;
                break;
            }
            if (f4type(field) != f.type) {
                problem = QString("its field %1 is of type %2, not %3")
                              .arg(f.name)
                              .arg(QChar(f4type(field)))
                              .arg(QChar(f.type));
                break;
            }
        }
    }
    code4initUndoP(c4);
    if (problem.isEmpty()) return Result::ok();
    return Result::failure(source + " is not a backup of the table " + schema.alias + ": " +
                           problem);
}

// One try at one table of the set: copies its source (the table, or its
// backup file; one that is not there fails at once) to stagedPath, a new file
// that is synced when the copy succeeds. When it fails nothing is left at
// stagedPath, why says what went wrong, and the outcome is Failed on the last
// try or when the user gave up, otherwise TryAgain (in a backup, after asking
// about a full or write-protected disk).
enum class CopyOutcome { Copied, TryAgain, Failed };
struct CopyTry {
    CopyOutcome outcome;
    QString why;
};
CopyTry CopyDataFile(bool toBackup, const QString& source, const QString& stagedPath,
                     const QString& alias, bool lastTry, CopyQuestions& questions) {
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string from = local(source);
    if (!fs->exists(from)) {
        return {CopyOutcome::Failed, "Unable to find " + source};
    }
    const Status s = copyWhole(fs, from, local(stagedPath));
    if (s.isOk()) return {CopyOutcome::Copied, {}};
    const CopyTry failed{CopyOutcome::Failed, shown(s.message())};
    if (lastTry) return failed;
    if (toBackup) {
        const Fault fault = faultOf(s);
        if (fault == Fault::DiskFull && !questions.diskFull(alias + ".bak")) return failed;
        if (fault == Fault::WriteProtected && !questions.writeProtected()) return failed;
    }
    return {CopyOutcome::TryAgain, failed.why};
}

// Copies every source to its staged file: the whole set at most kCopyTries
// times, each try from the first table. Nothing is left staged on failure.
Result stageAll(bool toBackup, const std::vector<QString>& sources, const std::vector<Placing>& set,
                const std::vector<CopyStep>& steps, CopyQuestions& questions) {
    FileSystem* fs = xbase::defaultFileSystem();
    for (int attempt = 1;; ++attempt) {
        bool again = false;
        for (size_t i = 0; i < set.size() && !again; ++i) {
            const CopyTry copy = CopyDataFile(toBackup, sources[i], shown(set[i].staged),
                                              steps[i].alias, attempt >= kCopyTries, questions);
            if (copy.outcome == CopyOutcome::Copied) {
                ShowProgress(steps[i].progress);
                continue;
            }
            for (const Placing& p : set)
                if (fs->ownFile(p.staged)) fs->remove(p.staged);
            if (copy.outcome == CopyOutcome::Failed) return Result::failure(copy.why);
            again = true;
        }
        if (!again) return Result::ok();
    }
}

const std::vector<CopyStep>& backupSteps() {
    static const std::vector<CopyStep> steps(std::begin(kSteps), std::end(kSteps));
    return steps;
}

// The tables of sources (in steps' order) in place of those of dataDir:
// copied beside them, each checked, then put in place all at once.
Result putInPlace(const std::vector<QString>& sources, const std::vector<CopyStep>& steps,
                  const QString& dataDir, CopyQuestions& questions, QStringList* keptAside,
                  const std::function<Result()>& beforeChange) {
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string tables = local(dataDir);
    std::vector<Placing> set;
    for (const CopyStep& step : steps) {
        Placing p;
        p.staged = xbase::joinPath(tables, std::string(step.alias) + ".restore.dbf");
        p.target = xbase::findFileNoCase(fs, tables, std::string(step.alias) + ".dbf");
        p.kept = p.target + ".old";
        if (Result r = refuseWhatStandsInTheWay(p, false); !r) return r;
        set.push_back(p);
    }
    if (Result r = stageAll(false, sources, set, steps, questions); !r) return r;
    for (size_t i = 0; i < set.size(); ++i) {
        Result r = checkTable(set[i].staged, sources[i], *FindTable(steps[i].alias));
        if (r) {
            const Status kept = takeModeOf(fs, set[i].staged, set[i].target);
            if (!kept.isOk()) r = Result::failure(shown(kept.message()));
        }
        if (!r) {
            for (const Placing& p : set) fs->remove(p.staged);
            return r;
        }
    }
    if (beforeChange) {
        if (Result r = beforeChange(); !r) {
            for (const Placing& p : set) fs->remove(p.staged);
            return r;
        }
    }
    // The live tables are copied aside, not renamed: none of them is ever
    // missing, whenever the power goes.
    Status s = placeAll(fs, &set, tables, true, keptAside, xbase::joinPath(tables, kPutBackNote));
    if (!s.isOk()) return Result::failure(shown(s.message()));
    return Result::ok();
}

// Clears away what a backup cut short left in its folder, and only that:
// new files (".bak.new") of a backup whose set was never switched, and the
// earlier set (".bak.old") once the new one is whole. While a switch was
// under way (a table's backup missing) every file stays, for the user to
// see. Only regular files of the five names are removed, never a link.
void tidyBackupFolder(FileSystem* fs, const std::string& dir) {
    bool switching = false, anyOld = false;
    for (const CopyStep& step : kSteps) {
        const std::string name = std::string(step.alias) + ".bak";
        std::string path;
        if (!xbase::locateFileNoCase(fs, dir, name, &path)) switching = true;
        if (fs->kind(xbase::joinPath(dir, name + ".old")) != xbase::EntryKind::Missing)
            anyOld = true;
    }
    for (const CopyStep& step : kSteps) {
        const std::string bak = xbase::joinPath(dir, std::string(step.alias) + ".bak");
        if (!anyOld && fs->ownFile(bak + ".new")) fs->remove(bak + ".new");
        if (!switching && fs->ownFile(bak + ".old") && !fs->plainFile(bak + ".new"))
            fs->remove(bak + ".old");
    }
}

Result backup(const QString& folder, const QString& dataDir, CopyQuestions& questions,
              QStringList* keptAside) {
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string dir = local(folder);
    tidyBackupFolder(fs, dir);
    std::vector<QString> sources;
    std::vector<Placing> set;
    for (const CopyStep& step : kSteps) {
        const std::string source =
            xbase::findFileNoCase(fs, local(dataDir), std::string(step.alias) + ".dbf");
        // A table that is not there does not come by waiting for it.
        if (!fs->exists(source))
            return Result::failure("The table " + shown(source) + " is missing.");
        sources.push_back(shown(source));
        Placing p;
        p.staged = xbase::joinPath(dir, std::string(step.alias) + ".bak.new");
        p.target = xbase::findFileNoCase(fs, dir, std::string(step.alias) + ".bak");
        p.kept = xbase::joinPath(dir, std::string(step.alias) + ".bak.old");
        if (Result r = refuseWhatStandsInTheWay(p, true); !r) return r;
        set.push_back(p);
    }
    if (Result r = stageAll(true, sources, set, backupSteps(), questions); !r) return r;
    // The earlier backup is renamed aside rather than copied: a disk with
    // room for one more backup may have none for two.
    Status s = placeAll(fs, &set, dir, false, keptAside);
    if (!s.isOk()) return Result::failure(shown(s.message()));
    // The books' own files that go with the tables, once the tables are in place.
    if (Result kept = CopyKeptFiles(dataDir, folder, BackupNameOf); !kept)
        return Result::failure("The tables were backed up, but " + kept.message());
    // The overview's reminder goes by it; a file that cannot be written
    // only brings the reminder back early.
    FolderSettings settings = LoadFolderSettings(dataDir);
    settings.lastBackup = Now();
    settings.lastBackupStamp = BooksStamp(dataDir);
    static_cast<void>(SaveFolderSettings(dataDir, settings));
    return Result::ok();
}

Result restore(DataStore& books, const QString& folder, const QString& dataDir,
               CopyQuestions& questions, QStringList* keptAside) {
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string dir = local(folder);
    const bool removable = OnRemovableMedia(folder);
    tidyBackupFolder(fs, dir);
    std::vector<QString> sources;
    // All five must be there before anything is copied.
    for (const CopyStep& step : kSteps) {
        const std::string name = std::string(step.alias) + ".bak";
        std::string source = xbase::findFileNoCase(fs, dir, name);
        if (!fs->exists(source)) {
            const QString path = shown(source);
            if (!removable) return Result::failure("Unable to find " + path);
            if (!questions.insertDisk(QString::fromLatin1(name.c_str())))
                return Result::failure("Unable to find " + path);
            source = xbase::findFileNoCase(fs, dir, name);
            if (!fs->exists(source)) {
                questions.notFound(path);
                return Result::failure("Unable to find " + path);
            }
        }
        if (const QString why = StandsInTheWay(source, false); !why.isEmpty())
            return Result::failure(why);
        sources.push_back(shown(source));
    }
    Result put = putInPlace(sources, backupSteps(), dataDir, questions, keptAside, [&] {
        return MakeRestorePoint(books, dataDir, "Restore from backup");
    });
    if (!put) return put;
    if (Result kept = PutBackKeptFiles(folder, dataDir, BackupNameOf); !kept)
        return Result::failure("The tables were restored, but " + kept.message());
    return Result::ok();
}

bool sysfsRemovable(const QString& blockDevice) {
    const QString name = QFileInfo(QFileInfo(blockDevice).canonicalFilePath()).fileName();
    if (name.isEmpty()) return false;
    const QString sys = QFileInfo("/sys/class/block/" + name).canonicalFilePath();
    if (sys.isEmpty()) return false;
    // A partition's flag is its disk's.
    for (const QString& flag : {sys + "/removable", sys + "/../removable"}) {
        QFile f(flag);
        if (f.open(QIODevice::ReadOnly)) return f.readAll().trimmed() == "1";
    }
    return false;
}

}  // namespace

QString DiskFullMessage(const QString& backupFile) {
    return "Disk Full. Insert another disk.\n" + backupFile;
}

bool PromptedCopyQuestions::diskFull(const QString& backupFile) {
    return ShowPrompt(PromptKind::Information, DiskFullMessage(backupFile), BtnOk | BtnCancel) ==
           BtnOk;
}

bool PromptedCopyQuestions::writeProtected() {
    return ShowPrompt(PromptKind::Information, "Disk is Write Protected", BtnOk | BtnCancel) ==
           BtnOk;
}

bool PromptedCopyQuestions::insertDisk(const QString& backupFile) {
    return ShowPrompt(PromptKind::Information, "Insert disk containing " + backupFile,
                      BtnOk | BtnCancel) == BtnOk;
}

void PromptedCopyQuestions::notFound(const QString& source) {
    ShowPrompt(PromptKind::Information, "Unable to find " + source + "\nFunction Aborted", BtnOk);
}

Result PutTablesInPlace(const std::vector<TableSource>& sources, const QString& dataDir,
                        QStringList* keptAside) {
    QStringList ignored;
    if (keptAside == nullptr) keptAside = &ignored;
    keptAside->clear();
    // Only the tables of the books, each known by its alias.
    std::vector<std::string> aliases;
    std::vector<CopyStep> steps;
    std::vector<QString> paths;
    for (const TableSource& t : sources) {
        const TableSchema* schema = FindTable(t.alias);
        if (schema == nullptr) return Result::failure("There is no table " + t.alias + ".");
        steps.push_back({schema->alias, t.progress});
        paths.push_back(t.path);
    }
    // Nothing here to ask: the files are on this disk, and a copy that keeps
    // failing fails.
    class NoQuestions : public CopyQuestions {
        bool diskFull(const QString&) override { return false; }
        bool writeProtected() override { return false; }
        bool insertDisk(const QString&) override { return false; }
        void notFound(const QString&) override {}
    } questions;
    return putInPlace(paths, steps, dataDir, questions, keptAside, nullptr);
}

QString BooksStamp(const QString& dataDir) {
    FileSystem* fs = xbase::defaultFileSystem();
    // FNV-1a over each file's size and time of change.
    std::uint64_t h = 14695981039346656037ULL;
    const auto mix = [&h](std::uint64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ULL;
    };
    bool any = false;
    for (const CopyStep& step : kSteps) {
        xbase::FileFigures f;
        const std::string path =
            xbase::findFileNoCase(fs, local(dataDir), std::string(step.alias) + ".dbf");
        if (fs->figures(path, &f).isOk()) {
            any = true;
            mix(f.size);
            mix(static_cast<std::uint64_t>(f.modifiedNs));
        } else {
            mix(~std::uint64_t(0));
        }
    }
    return any ? QString::number(h, 16) : QString();
}

Result CopyDataFiles(DataStore& books, bool toBackup, const QString& dir, const QString& dataDir,
                     CopyQuestions& questions, QStringList* keptAside) {
    QStringList ignored;
    if (keptAside == nullptr) keptAside = &ignored;
    keptAside->clear();
    if (dir.trimmed().isEmpty()) return Result::failure("No folder was given for the backup.");
    ShowStatus("Copying Data Files");
    ShowProgress(10);
    const QString folder = withSeparator(dir);
    // A restore replaces the tables: no reading of this process beside it.
    std::unique_ptr<SoleUse> sole = toBackup ? nullptr : std::make_unique<SoleUse>();
    return toBackup ? backup(folder, dataDir, questions, keptAside)
                    : restore(books, folder, dataDir, questions, keptAside);
}

Result FinishPutBack(const QString& dataDir, bool* finished) {
    if (finished) *finished = false;
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string dir = local(dataDir);
    const std::string note = xbase::joinPath(dir, kPutBackNote);
    if (fs->kind(note) == xbase::EntryKind::Missing) return Result::ok();
    if (const QString why = StandsInTheWay(note, true); !why.isEmpty())
        return Result::failure("The tables could not be put in place: " + why);
    std::unique_ptr<File> f;
    Status s = fs->open(note, OpenMode::Read, &f);
    uint64_t size = 0;
    if (s.isOk()) s = f->size(&size);
    std::string text(static_cast<size_t>(std::min<uint64_t>(size, 1 << 20)), '\0');
    size_t got = 0;
    if (s.isOk()) s = f->read(0, text.data(), text.size(), &got);
    f.reset();
    if (!s.isOk())
        return Result::failure("The tables could not be put in place: " + shown(s.message()));
    text.resize(got);

    struct Entry {
        std::string staged, target, kept;
        uint64_t size = 0;
    };
    std::vector<Entry> entries;
    auto sizeOf = [fs](const std::string& path, uint64_t* n) {
        std::unique_ptr<File> file;
        return fs->open(path, OpenMode::Read, &file).isOk() && file->size(n).isOk();
    };
    // Forward when every file of the set is there whole, staged or already
    // in place; else back to the tables kept aside.
    bool forward = true;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const QStringList fields =
            QString::fromStdString(text.substr(at, end - at)).split(QLatin1Char('\t'));
        at = end + 1;
        if (fields.size() != 4) continue;
        Entry e;
        e.staged = xbase::joinPath(dir, fields[0].toStdString());
        e.target = xbase::joinPath(dir, fields[1].toStdString());
        if (!fields[2].isEmpty()) e.kept = xbase::joinPath(dir, fields[2].toStdString());
        e.size = fields[3].toULongLong();
        uint64_t n = 0;
        const bool staged = fs->plainFile(e.staged);
        if (!sizeOf(staged ? e.staged : e.target, &n) || n != e.size) forward = false;
        entries.push_back(e);
    }
    if (entries.empty()) forward = false;

    s = Status::ok();
    for (const Entry& e : entries) {
        if (!s.isOk()) break;
        if (forward && fs->plainFile(e.staged)) s = fs->rename(e.staged, e.target);
        if (!forward && !e.kept.empty() && fs->plainFile(e.kept)) s = fs->rename(e.kept, e.target);
    }
    if (s.isOk()) s = fs->syncDir(dir);
    if (!s.isOk())
        return Result::failure("The tables could not be put in place: " + shown(s.message()));
    for (const Entry& e : entries) {
        fs->remove(e.staged);
        if (!e.kept.empty()) fs->remove(e.kept);
    }
    s = fs->remove(note);
    if (s.isOk()) s = fs->syncDir(dir);
    if (!s.isOk())
        return Result::failure("The tables could not be put in place: " + shown(s.message()));
    if (finished) *finished = true;
    return Result::ok();
}

bool OnRemovableMedia(const QString& dir) {
    if (removableRule()) return removableRule()(dir);
    const QString path = QDir::fromNativeSeparators(dir.trimmed());
    if (path.size() >= 2 && path[1] == ':' &&
        (path[0].toUpper() == 'A' || path[0].toUpper() == 'B'))
        return true;
    const QStorageInfo volume(path);
    if (!volume.isValid()) return false;
    const QString root = volume.rootPath();
    if (root.startsWith("/media/") || root.startsWith("/run/media/")) return true;
    const QString device = QString::fromLocal8Bit(volume.device());
    return device.startsWith("/dev/") && sysfsRemovable(device);
}

void SetRemovableMediaRule(std::function<bool(const QString&)> rule) {
    removableRule() = std::move(rule);
}
