#include "core/safety/RestorePoints.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>

#include "core/conversions/DbUtil.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderSettings.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/seams/StatusLine.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/OwnFiles.h"
#include "core/store/Schema.h"
#include "core/store/TableAccess.h"
#include "xbase/FileSystem.h"

const char* const kRestorePointsFolder = "RestorePoints";

namespace {

using xbase::FileSystem;
using xbase::Status;

const char kFailureHead[] = "A restore point could not be written: ";
const char kFailureTail[] = ". Nothing was changed.";
// Folders being written or removed; never offered, and cleared away.
const char kNewMark[] = ".new ";
const char kOldMark[] = ".old ";
const char kManifest[] = "Tables.txt";

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
QString shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString pointsFolder(const QString& dataDir) {
    return shown(xbase::joinPath(local(dataDir), kRestorePointsFolder));
}

QString baseOf(const QString& path) {
    return shown(xbase::baseName(local(path)));
}

// The minute of a day number, as the day and the minutes since midnight.
void splitMinute(double when, double* day, int* minutes) {
    *day = std::floor(when);
    const double seconds = std::floor((when - *day) * 86400.0 + 1e-6);
    *minutes = std::clamp(static_cast<int>(seconds / 60), 0, 24 * 60 - 1);
}

QString minuteText(double when) {
    double day = 0;
    int minutes = 0;
    splitMinute(when, &day, &minutes);
    int y = 0, m = 0, d = 0;
    DecodeDate(day, &y, &m, &d);
    return QString::asprintf("%04d-%02d-%02d %02d.%02d", y, m, d, minutes / 60, minutes % 60);
}

// The operation as a folder's name can hold it on any system.
QString nameSafe(const QString& operation) {
    QString out;
    for (QChar c : operation.simplified()) {
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            out += '-';
        else
            out += c;
    }
    out = out.left(120).trimmed();
    while (out.endsWith('.')) out.chop(1);
    return out.isEmpty() ? QStringLiteral("Operation") : out;
}

bool parsePoint(const QString& name, RestorePoint* point) {
    static const QRegularExpression pattern(
        R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2})\.(\d{2})(?: \((\d+)\))? (.+)$)");
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) return false;
    double day = 0;
    if (!TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), &day))
        return false;
    const int hh = m.captured(4).toInt(), mm = m.captured(5).toInt();
    if (hh > 23 || mm > 59) return false;
    point->time = day + (hh * 60 + mm) / 1440.0;
    point->serial = m.captured(6).isEmpty() ? 1 : m.captured(6).toInt();
    point->operation = m.captured(7);
    return true;
}

// The names a point folder holds: its tables and the manifest (and the
// manifest's new file, should a write of it have been cut short).
bool pointFileName(const std::string& name) {
    if (name == kManifest || name == std::string(kManifest) + ".new") return true;
    for (const char* kept : FilesKeptWithTheTables())
        if (name == kept || name == std::string(kept) + ".new") return true;
    for (const TableSchema& t : AllTables())
        if (name == std::string(t.alias) + ".dbf") return true;
    return false;
}

// Removes a point folder and what it holds: renamed out of the way first,
// so that a removal cut short leaves no half point under a point's name.
// Only a real folder is removed, and in it only the files a point holds: a
// link at the folder's name, or in the folder, is never followed, and
// anything else found there keeps the folder (and itself) where it is.
void removeFolder(FileSystem* fs, const QString& parent, const QString& name) {
    const std::string folder = xbase::joinPath(local(parent), local(name));
    if (fs->kind(folder) != xbase::EntryKind::Folder) return;
    QString doomed = name;
    if (!name.startsWith('.')) {
        doomed = kOldMark + name;
        if (!fs->rename(folder, xbase::joinPath(local(parent), local(doomed))).isOk()) return;
    }
    const std::string path = xbase::joinPath(local(parent), local(doomed));
    if (fs->kind(path) != xbase::EntryKind::Folder) return;
    std::vector<std::string> names;
    if (fs->list(path, &names).isOk())
        for (const std::string& n : names) {
            const std::string file = xbase::joinPath(path, n);
            if (pointFileName(n) && fs->kind(file) != xbase::EntryKind::Folder) fs->remove(file);
        }
    static_cast<void>(fs->removeFolder(path));
}

// Whether name is one the points folder holds: a point's, or a point's
// being written or removed.
bool pointEntryName(const QString& name) {
    RestorePoint p;
    return name.startsWith(kNewMark) || name.startsWith(kOldMark) || parsePoint(name, &p);
}

// The entries of the points folder, by name (none when it is not a folder).
QStringList entriesOf(FileSystem* fs, const std::string& parent) {
    QStringList out;
    std::vector<std::string> names;
    if (fs->kind(parent) != xbase::EntryKind::Folder || !fs->list(parent, &names).isOk())
        return out;
    for (const std::string& n : names)
        if (n != "." && n != "..") out << shown(n);
    return out;
}

// Each table is given a second name in the point: no bytes move, and the
// engine gives the live table a copy of its own before it next changes it
// in place (xbase/Dbf.h), so that the point keeps the file as it is now.
// Where the file system has no such names the table is copied. The
// manifest records each shared file's size and modification time as the
// point saw them: a program that wrote the table in place behind the
// engine's back would have changed the point's file too.
Status takeTables(FileSystem* fs, const QString& dataDir, const QString& into) {
    std::string manifest;
    for (const TableSchema& t : AllTables()) {
        const std::string name = std::string(t.alias) + ".dbf";
        std::string source;
        if (!xbase::locateFileNoCase(fs, local(dataDir), name, &source))
            return Status::error(XB_ERR_OPEN, "the table " + name + " is missing");
        const std::string target = xbase::joinPath(local(into), name);
        xbase::FileFigures figures;
        if (fs->link(source, target).isOk()) {
            // The engine's writes may not all have reached the disk yet.
            std::unique_ptr<xbase::File> f;
            Status s = fs->open(target, xbase::OpenMode::Read, &f);
            if (s.isOk()) s = f->sync();
            f.reset();
            if (s.isOk() && fs->figures(target, &figures).isOk()) {
                manifest += name + " " + std::to_string(figures.size) + " " +
                            std::to_string(figures.modifiedNs) + "\n";
                continue;
            }
            // A shared file the point cannot watch over is no use to it.
            fs->remove(target);
            if (!s.isOk()) return s;
        }
        Status s = fs->copyFile(source, target);
        if (!s.isOk()) return s;
    }
    if (!manifest.empty()) {
        Status s = xbase::writeWholeFile(fs, xbase::joinPath(local(into), kManifest), manifest);
        if (!s.isOk()) return s;
    }
    // The books' own files that go with the tables are small: copied whole.
    if (Result kept = CopyKeptFiles(dataDir, into, SameName); !kept)
        return Status::error(XB_ERR_WRITE, kept.message().toStdString());
    return fs->syncDir(local(into));
}

// Whether the point's shared files are as the point saw them. The tables
// the manifest does not name (all, in a point made without one) are copies
// of the point's own.
bool pointIntact(FileSystem* fs, const QString& pointDir) {
    // Every table must be a file of the point's own: a link there would put
    // back whatever it points to.
    for (const TableSchema& t : AllTables())
        if (fs->kind(xbase::joinPath(local(pointDir), std::string(t.alias) + ".dbf")) !=
            xbase::EntryKind::File)
            return false;
    for (const char* kept : FilesKeptWithTheTables()) {
        const xbase::EntryKind k = fs->kind(xbase::joinPath(local(pointDir), kept));
        if (k != xbase::EntryKind::File && k != xbase::EntryKind::Missing) return false;
    }
    const std::string path = xbase::joinPath(local(pointDir), kManifest);
    const xbase::EntryKind manifestKind = fs->kind(path);
    if (manifestKind == xbase::EntryKind::Missing) return true;
    if (manifestKind != xbase::EntryKind::File) return false;
    std::unique_ptr<xbase::File> file;
    uint64_t size = 0;
    if (!fs->open(path, xbase::OpenMode::Read, &file).isOk() || !file->size(&size).isOk())
        return false;
    std::string text(static_cast<size_t>(std::min<uint64_t>(size, 1 << 20)), '\0');
    size_t got = 0;
    if (!file->read(0, text.data(), text.size(), &got).isOk()) return false;
    text.resize(got);
    std::map<QString, std::pair<qulonglong, qlonglong>> seen;
    for (const QByteArray& line : QByteArray::fromStdString(text).split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 3) continue;
        seen[QString::fromLatin1(parts[0])] = {parts[1].toULongLong(), parts[2].toLongLong()};
    }
    if (seen.empty()) return false;
    for (const auto& [name, was] : seen) {
        xbase::FileFigures now;
        if (!fs->figures(xbase::joinPath(local(pointDir), local(name)), &now).isOk() ||
            now.size != was.first || now.modifiedNs != static_cast<int64_t>(was.second))
            return false;
    }
    return true;
}

// What the engine holds of the open tables reaches the files before they are copied.
Status flushOpenTables(DataStore& books) {
    if (books.engine() != nullptr && code4flush(books.engine()) != 0)
        return Status::error(XB_ERR_WRITE, EngineFailure(books).toStdString());
    return Status::ok();
}

Result failed(const std::string& why) {
    QString reason = FailureCause(shown(why));
    while (reason.endsWith('.')) reason.chop(1);
    return Result::failure(kFailureHead + reason + kFailureTail);
}

// Points being written or removed when the work stopped.
void removeCutShort(FileSystem* fs, const QString& parent) {
    for (const QString& name : entriesOf(fs, local(parent)))
        if (name.startsWith(kNewMark) || name.startsWith(kOldMark)) removeFolder(fs, parent, name);
}

// Leaves the newest `kept` points and clears away what a crash left behind.
void prune(FileSystem* fs, const QString& dataDir, int kept) {
    const QString parent = pointsFolder(dataDir);
    removeCutShort(fs, parent);
    const std::vector<RestorePoint> points = ListRestorePoints(dataDir);
    for (size_t i = static_cast<size_t>(std::max(kept, 1)); i < points.size(); ++i)
        removeFolder(fs, parent, baseOf(points[i].path));
    fs->syncDir(local(parent));
}

}  // namespace

Result MakeRestorePoint(DataStore& books, const QString& dataDir, const QString& operation,
                        RestorePoint* made) {
    if (made) *made = RestorePoint{};
    if (books.restorePointsOff()) return Result::ok();
    FileSystem* fs = xbase::defaultFileSystem();
    if (Status s = flushOpenTables(books); !s.isOk()) return failed(s.message());
    const QString parent = pointsFolder(dataDir);
    const xbase::EntryKind parentKind = fs->kind(local(parent));
    if (parentKind != xbase::EntryKind::Missing && parentKind != xbase::EntryKind::Folder)
        return failed(local(parent) + " is " +
                      (parentKind == xbase::EntryKind::Link ? "a link" : "no folder") +
                      ", not the folder of the restore points; it was left as it is");
    const bool madeParent = parentKind == xbase::EntryKind::Missing;
    if (madeParent) {
        if (Status s = fs->makeFolder(local(parent)); !s.isOk()) return failed(s.message());
    }

    // Unique within its minute, after every point there is.
    const QString minute = minuteText(Now());
    int serial = 0;
    for (const QString& taken : entriesOf(fs, local(parent))) {
        RestorePoint p;
        if (parsePoint(taken, &p) && minuteText(p.time) == minute)
            serial = std::max(serial, p.serial);
    }
    const QString name = minute + (serial > 0 ? QString(" (%1)").arg(serial + 1) : QString()) +
                         " " + nameSafe(operation);
    const std::string staging = xbase::joinPath(local(parent), local(kNewMark + name));
    auto unmakeParent = [&] {
        if (madeParent) static_cast<void>(fs->removeFolder(local(parent)));
    };

    removeFolder(fs, parent, kNewMark + name);
    if (Status s = fs->makeFolder(staging);
        !s.isOk() || fs->kind(staging) != xbase::EntryKind::Folder) {
        unmakeParent();
        return failed(s.isOk() ? staging + " could not be made" : s.message());
    }
    Status s = takeTables(fs, dataDir, shown(staging));
    bool named = false;
    if (s.isOk()) {
        s = fs->rename(staging, xbase::joinPath(local(parent), local(name)));
        named = s.isOk();
    }
    if (s.isOk()) s = fs->syncDir(local(parent));
    if (s.isOk() && madeParent) s = fs->syncDir(local(dataDir));
    if (!s.isOk()) {
        // A point the operation does not go on from is not offered.
        removeFolder(fs, parent, named ? name : kNewMark + name);
        unmakeParent();
        return failed(s.message());
    }
    prune(fs, dataDir, LoadFolderSettings(dataDir).restorePointsKept);
    if (made && parsePoint(name, made))
        made->path = shown(xbase::joinPath(local(parent), local(name)));
    return Result::ok();
}

Result MakeRestorePoint(DataStore& books, const QString& operation) {
    return MakeRestorePoint(books, books.dir(), operation);
}

void SetRestorePointsOff(DataStore& books, bool off) {
    books.setRestorePointsOff(off);
}

bool IsRestorePointFailure(const Result& failure) {
    return !failure.isOk() && failure.message().startsWith(kFailureHead);
}

std::vector<RestorePoint> ListRestorePoints(const QString& dataDir) {
    std::vector<RestorePoint> points;
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string parent = local(pointsFolder(dataDir));
    for (const QString& name : entriesOf(fs, parent)) {
        RestorePoint p;
        if (!parsePoint(name, &p)) continue;
        const std::string path = xbase::joinPath(parent, local(name));
        // Only a folder of the program's: a link is never a point.
        if (fs->kind(path) != xbase::EntryKind::Folder) continue;
        p.path = shown(path);
        bool whole = true;
        for (const TableSchema& t : AllTables())
            if (!fs->exists(xbase::joinPath(path, std::string(t.alias) + ".dbf"))) whole = false;
        if (whole) points.push_back(p);
    }
    std::sort(points.begin(), points.end(), [](const RestorePoint& a, const RestorePoint& b) {
        if (a.time != b.time) return a.time > b.time;
        return a.serial > b.serial;
    });
    return points;
}

void RemoveRestorePointsCutShort(const QString& dataDir) {
    FileSystem* fs = xbase::defaultFileSystem();
    const QString parent = pointsFolder(dataDir);
    if (fs->kind(local(parent)) != xbase::EntryKind::Folder) return;
    removeCutShort(fs, parent);
    fs->syncDir(local(parent));
}

QStringList RestorePointsLeftAlone(const QString& dataDir) {
    FileSystem* fs = xbase::defaultFileSystem();
    const std::string parent = local(pointsFolder(dataDir));
    QStringList told;
    for (const QString& name : entriesOf(fs, parent)) {
        if (!pointEntryName(name)) continue;
        const xbase::EntryKind kind = fs->kind(xbase::joinPath(parent, local(name)));
        if (kind == xbase::EntryKind::Folder || kind == xbase::EntryKind::Missing) continue;
        told << QString("%1/%2 is %3, not a restore point of Tallywick's; it was left alone.")
                    .arg(QLatin1String(kRestorePointsFolder), name,
                         kind == xbase::EntryKind::Link ? "a link" : "no folder");
    }
    return told;
}

QString RestorePointTimeText(const RestorePoint& point) {
    double day = 0;
    int minutes = 0;
    splitMinute(point.time + 1e-9, &day, &minutes);
    int y = 0, m = 0, d = 0;
    DecodeDate(day, &y, &m, &d);
    return QDate(y, m, d).toString(AppLocale().shortDateFormat) +
           QString::asprintf(" %02d:%02d", minutes / 60, minutes % 60);
}

Result UndoRestorePoint(const QString& dataDir, const RestorePoint& point, QStringList* keptAside) {
    const SoleUse sole;
    if (!pointIntact(xbase::defaultFileSystem(), point.path))
        return Result::failure("The restore point " + point.operation + " of " +
                               RestorePointTimeText(point) +
                               " was changed since it was made and cannot be used.");
    const int progress[] = {20, 30, 40, 70, 95, 100};
    std::vector<TableSource> sources;
    size_t i = 0;
    for (const TableSchema& t : AllTables())
        sources.push_back({t.alias,
                           shown(xbase::joinPath(local(point.path), std::string(t.alias) + ".dbf")),
                           progress[std::min(i++, std::size(progress) - 1)]});
    ShowStatus("Copying Data Files");
    ShowProgress(10);
    Result put = PutTablesInPlace(sources, dataDir, keptAside);
    ShowStatus("");
    if (!put) return put;
    // The tables are back: their own files follow, each in one step.
    if (Result kept = PutBackKeptFiles(point.path, dataDir, SameName); !kept)
        return Result::failure("The tables were put back, but " + kept.message() +
                               " The restore point is kept.");
    removeFolder(xbase::defaultFileSystem(), pointsFolder(dataDir), baseOf(point.path));
    xbase::defaultFileSystem()->syncDir(local(pointsFolder(dataDir)));
    return Result::ok();
}

void RemoveRestorePoint(const QString& dataDir, const QString& pointPath) {
    FileSystem* fs = xbase::defaultFileSystem();
    removeFolder(fs, pointsFolder(dataDir), baseOf(pointPath));
    fs->syncDir(local(pointsFolder(dataDir)));
}
