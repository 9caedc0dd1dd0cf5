#include "core/store/BulkChange.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/safety/RestorePoints.h"
#include "core/store/DataStore.h"
#include "core/store/Schema.h"
#include "core/store/TableAccess.h"
#include "xbase/FileSystem.h"

const char* const kBulkChangeNote = "tallywick.bulkchange";

namespace {

using xbase::FileSystem;
using xbase::Status;

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
QString shown(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

std::string notePath(const QString& dataDir) {
    return xbase::joinPath(local(dataDir), kBulkChangeNote);
}

// The note: the point's folder name (in RestorePoints) on the first line,
// the operation on the second.
struct Note {
    QString pointName;
    QString operation;
};

bool readNote(FileSystem* fs, const QString& dataDir, Note* note, Status* why) {
    std::unique_ptr<xbase::File> f;
    *why = fs->open(notePath(dataDir), xbase::OpenMode::Read, &f);
    uint64_t size = 0;
    if (why->isOk()) *why = f->size(&size);
    std::string text(static_cast<size_t>(std::min<uint64_t>(size, 1 << 16)), '\0');
    size_t got = 0;
    if (why->isOk()) *why = f->read(0, text.data(), text.size(), &got);
    if (!why->isOk()) return false;
    text.resize(got);
    const QStringList lines = shown(text).split('\n');
    note->pointName = lines.value(0).trimmed();
    note->operation = lines.value(1).trimmed();
    return true;
}

// Only a name the program gives a point, never a path that leads elsewhere.
bool plainPointName(const QString& name) {
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." &&
           name != "..";
}

bool sameFile(FileSystem* fs, const std::string& a, const std::string& b) {
    xbase::FileFigures fa, fb;
    return fs->figures(a, &fa).isOk() && fs->figures(b, &fb).isOk() && fa.inode != 0 &&
           fa.device == fb.device && fa.inode == fb.inode;
}

// Moves each of the point's tables that is still there into the live
// table's place; those already moved (a put-back cut short) are passed by,
// and so are those the change never wrote (the point's name and the live
// one are the same file). *moved, when given, receives the aliases moved.
Status moveTablesBack(FileSystem* fs, const QString& dataDir, const QString& pointDir,
                      std::vector<const TableSchema*>* moved = nullptr) {
    const std::string dir = local(dataDir);
    for (const TableSchema& t : AllTables()) {
        const std::string name = std::string(t.alias) + ".dbf";
        const std::string kept = xbase::joinPath(local(pointDir), name);
        if (!fs->plainFile(kept)) continue;
        std::string live;
        if (!xbase::locateFileNoCase(fs, dir, name, &live)) live = xbase::joinPath(dir, name);
        if (sameFile(fs, kept, live)) continue;
        if (Status s = fs->rename(kept, live); !s.isOk()) return s;
        if (moved) moved->push_back(&t);
    }
    return fs->syncDir(dir);
}

Status removeNote(FileSystem* fs, const QString& dataDir) {
    Status s = fs->remove(notePath(dataDir));
    if (!s.isOk() && fs->exists(notePath(dataDir))) return s;
    return fs->syncDir(local(dataDir));
}

// The end of a put-back: the point and then the note go. The note goes
// last, so that whatever stops a put-back part-way is finished by the next try.
Status dropPointAndNote(const QString& dataDir, const QString& pointDir) {
    RemoveRestorePoint(dataDir, pointDir);
    return removeNote(xbase::defaultFileSystem(), dataDir);
}

QString pointDirOf(const QString& dataDir, const QString& name) {
    return QDir(QDir(dataDir).filePath(kRestorePointsFolder)).filePath(name);
}

const TableId kTables[] = {TableId::ExpenseAccounts, TableId::IncomeAccounts,
                           TableId::Folders,         TableId::Expenses,
                           TableId::Income,          TableId::ProgramSettings};

}  // namespace

QString FailureCause(const QString& engineText) {
    for (int error : {ENOSPC, EDQUOT})
        if (engineText.contains(QString::fromLocal8Bit(std::strerror(error))))
            return "There is not enough space on the disk holding the books.";
    return engineText.trimmed();
}

Result BulkChange::begin(const QString& operation) {
    dir_ = books_.dir();
    point_.clear();
    RestorePoint made;
    if (Result point = MakeRestorePoint(books_, dir_, operation, &made); !point) return point;
    if (made.path.isEmpty()) return Result::ok();
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string text =
        local(QDir(made.path).dirName()) + "\n" + operation.toUtf8().toStdString() + "\n";
    Status s = xbase::writeWholeFile(fs, notePath(dir_), text);
    if (s.isOk()) s = fs->syncDir(local(dir_));
    if (!s.isOk()) {
        // Without its note the change would not be taken back after a crash.
        static_cast<void>(fs->remove(notePath(dir_)));
        RemoveRestorePoint(dir_, made.path);
        QString reason = FailureCause(shown(s.message()));
        while (reason.endsWith('.')) reason.chop(1);
        return Result::failure("A restore point could not be written: " + reason +
                               ". Nothing was changed.");
    }
    point_ = made.path;
    operation_ = operation;
    return Result::ok();
}

Result BulkChange::commitAfter(const Result& work, const Result& closed) {
    if (!work) return work;
    if (!closed) return closed;
    return commit();
}

Result BulkChange::commit() {
    if (!begun()) return Result::ok();
    if (Status s = removeNote(xbase::defaultFileSystem(), dir_); !s.isOk())
        return Result::failure(shown(s.message()));
    point_.clear();
    return Result::ok();
}

Result BulkChange::rollBack(const QString& headline, const QString& cause) {
    QString text = headline;
    if (!cause.trimmed().isEmpty()) text += "\n" + FailureCause(cause);
    if (!begun()) return Result::failure(text);
    std::vector<TableId> wasOpen;
    for (TableId id : kTables)
        if (books_.isOpen(id)) wasOpen.push_back(id);
    static_cast<void>(books_.closeAll());
    code4errorCode(books_.engine(), 0);
    std::vector<const TableSchema*> moved;
    Status s = moveTablesBack(xbase::defaultFileSystem(), dir_, point_, &moved);
    if (!s.isOk())
        return Result::failure(text + "\nThe books could not be put back as they were: " +
                               FailureCause(shown(s.message())) +
                               "\nThey will be put back when the program next starts.");
    text += "\nThe books are as they were.";
    // The tags of the tables put back were written for the ones that are
    // gone. Until they fit again the note stays: the next start makes them.
    Result rebuilt = Result::ok();
    for (const TableSchema* t : moved)
        if (rebuilt && t->groupName != nullptr) rebuilt = RecreateIndexes(books_, t->alias);
    if (rebuilt) s = dropPointAndNote(dir_, point_);
    if (rebuilt && s.isOk()) point_.clear();
    if (!rebuilt)
        text +=
            "\nTheir index files could not be made again; they will be when the program "
            "next starts: " +
            FailureCause(rebuilt.message());
    for (TableId id : wasOpen)
        if (Result opened = books_.open(id); !opened)
            return Result::openFailure(opened.unopenedFile(), text + "\n" + opened.message());
    return Result::failure(text);
}

Result FinishBulkChange(const QString& dataDir, bool* rolledBack, QString* told) {
    if (rolledBack) *rolledBack = false;
    if (told) told->clear();
    FileSystem* fs = xbase::defaultFileSystem();
    if (!fs->exists(notePath(dataDir))) return Result::ok();
    Note note;
    Status s;
    if (!readNote(fs, dataDir, &note, &s))
        return Result::failure("The books could not be put back as they were: " +
                               shown(s.message()));
    // A note without a point of ours has nothing to put back: it goes.
    if (plainPointName(note.pointName)) {
        const QString pointDir = pointDirOf(dataDir, note.pointName);
        s = moveTablesBack(fs, dataDir, pointDir);
        if (s.isOk()) s = dropPointAndNote(dataDir, pointDir);
    } else {
        s = removeNote(fs, dataDir);
    }
    if (!s.isOk())
        return Result::failure("The books could not be put back as they were: " +
                               FailureCause(shown(s.message())));
    if (rolledBack) *rolledBack = true;
    if (told)
        *told = "The operation \"" + note.operation +
                "\" did not finish when the program last ran. The books were put back as they "
                "were before it.";
    return Result::ok();
}

Result TablesFreeToReplace(const QString& dataDir) {
    // The program's own readings on contexts apart end by themselves.
    { const SoleUse waited; }
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string dir = local(dataDir);
    for (const TableSchema& t : AllTables()) {
        std::vector<std::string> names = {std::string(t.alias) + ".dbf"};
        if (t.groupName != nullptr) names.push_back(std::string(t.groupName) + ".cgp");
        for (const TAG4INFO& tag : t.tags)
            if (tag.name != nullptr) names.push_back(std::string(tag.name) + ".ntx");
        for (const std::string& name : names) {
            std::string path;
            if (!xbase::locateFileNoCase(fs, dir, name, &path) || !fs->plainFile(path)) continue;
            std::unique_ptr<xbase::File> f;
            // Sole use is a writer's lock: the file is opened to write, and nothing is written.
            Status s = fs->open(path, xbase::OpenMode::ReadWrite, &f);
            if (s.isOk()) s = f->lock(true);
            if (s.code() == XB_ERR_LOCKED)
                return Result::failure(shown(path) + " is in use by another program.");
        }
    }
    return Result::ok();
}

QString LeaveIndexFilesToRebuild(const QString& dataDir, const Result& why) {
    FileSystem* fs = xbase::defaultFileSystem();
    for (const TableSchema& t : AllTables()) {
        std::string path;
        if (t.groupName != nullptr &&
            xbase::locateFileNoCase(fs, local(dataDir), std::string(t.groupName) + ".cgp", &path) &&
            fs->plainFile(path))
            static_cast<void>(fs->remove(path));
    }
    static_cast<void>(fs->syncDir(local(dataDir)));
    QString reason = why.message().trimmed();
    while (reason.endsWith('.')) reason.chop(1);
    return "Warning: the index files could not be made again: " + reason +
           "; the next start of the program or the next writing command makes them.";
}
