/*
 * Reads and writes the program's own small files in the data folder by path, and copies the files
 * kept with the tables between the data folder and another folder. ReadOwnFile refuses links,
 * entries that are not regular files and files over a caller's byte limit. CopyKeptFiles and
 * PutBackKeptFiles walk FilesKeptWithTheTables and take a naming function, SameName or
 * BackupNameOf, that gives a kept file's name on the other side. Both read each file whole before
 * writing it whole, so a failed read leaves the target untouched.
 */
#include "core/store/OwnFiles.h"

#include <memory>

#include "xbase/FileSystem.h"

const char* const kCategoriesFile = "tallywick-categories.txt";

namespace {

// Far above what a kept file holds.
constexpr qint64 kMaxKeptBytes = 16 * 1024 * 1024;

std::string pathOf(const QString& dataDir, const char* name) {
    return xbase::joinPath(dataDir.toStdString(), name);
}

}  // namespace

// A missing file is no failure: *bytes stays empty and the result is ok, just as for an empty
// file.
Result ReadOwnFile(const QString& dataDir, const char* name, qint64 maxBytes, QByteArray* bytes) {
    bytes->clear();
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string path = pathOf(dataDir, name);
    switch (fs->kind(path)) {
        case xbase::EntryKind::Missing:
            return Result::ok();
        case xbase::EntryKind::File:
            break;
        case xbase::EntryKind::Link:
            return Result::failure(QStringLiteral("it is a link, which is never followed."));
        default:
            return Result::failure(QStringLiteral("it is not a regular file."));
    }
    std::unique_ptr<xbase::File> f;
    uint64_t size = 0;
    xbase::Status s = fs->open(path, xbase::OpenMode::Read, &f);
    if (s.isOk()) s = f->size(&size);
    // The limit in the message is whole MiB by integer division: kMaxKeptBytes shows as "16 MiB".
    if (s.isOk() && size > static_cast<uint64_t>(maxBytes))
        return Result::failure(
            QStringLiteral("it is larger than %1 MiB.").arg(maxBytes / (1024 * 1024)));
    if (s.isOk()) {
        bytes->resize(static_cast<qsizetype>(size));
        size_t got = 0;
        s = f->read(0, bytes->data(), static_cast<size_t>(size), &got);
        // Shrinks the array to what was actually read, so a file that shrank between size and read
        // leaves no zero bytes at the end.
        bytes->resize(static_cast<qsizetype>(got));
    }
    if (!s.isOk()) return Result::failure(QString::fromStdString(s.message()));
    return Result::ok();
}

Result WriteOwnFile(const QString& dataDir, const char* name, const QByteArray& bytes) {
    const xbase::Status s = xbase::writeOwnFile(xbase::defaultFileSystem(), pathOf(dataDir, name),
                                                std::string(bytes.constData(), bytes.size()));
    if (s.isOk()) return Result::ok();
    return Result::failure(QString::fromStdString(s.message()));
}

std::vector<const char*> FilesKeptWithTheTables() {
    return {kCategoriesFile};
}

// "tallywick-categories.txt" becomes "tallywick-categories.bak"; a name with no dot keeps all of
// it, since left(-1) is the whole string.
QString BackupNameOf(const char* name) {
    QString n = QLatin1String(name);
    return n.left(n.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".bak");
}

QString SameName(const char* name) {
    return QLatin1String(name);
}

Result CopyKeptFiles(const QString& fromDir, const QString& toDir,
                     QString (*nameInTo)(const char* name)) {
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    for (const char* name : FilesKeptWithTheTables()) {
        QByteArray bytes;
        // Read first: a link or an oversize file at the source ends the copy, its name put before
        // the reason.
        if (Result r = ReadOwnFile(fromDir, name, kMaxKeptBytes, &bytes); !r)
            return Result::failure(QStringLiteral("%1: %2").arg(QLatin1String(name), r.message()));
        const QByteArray target = nameInTo(name).toLocal8Bit();
        const std::string targetPath = pathOf(toDir, target.constData());
        // Asked again because ReadOwnFile gives the same empty bytes for a missing file and an
        // empty one; an empty file is still copied.
        if (fs->kind(pathOf(fromDir, name)) == xbase::EntryKind::Missing) {
            // What the books do not have, the copy does not keep either.
            if (fs->kind(targetPath) == xbase::EntryKind::File) fs->remove(targetPath);
            continue;
        }
        if (Result r = WriteOwnFile(toDir, target.constData(), bytes); !r) return r;
    }
    return Result::ok();
}

Result PutBackKeptFiles(const QString& fromDir, const QString& dataDir,
                        QString (*nameInFrom)(const char* name)) {
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    for (const char* name : FilesKeptWithTheTables()) {
        const QByteArray source = nameInFrom(name).toLocal8Bit();
        // A kept file the other folder lacks is skipped, so the data folder's own stays as it is.
        if (fs->kind(pathOf(fromDir, source.constData())) == xbase::EntryKind::Missing) continue;
        QByteArray bytes;
        if (Result r = ReadOwnFile(fromDir, source.constData(), kMaxKeptBytes, &bytes); !r)
            return Result::failure(
                QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(source), r.message()));
        if (Result r = WriteOwnFile(dataDir, name, bytes); !r) return r;
    }
    return Result::ok();
}
