#include "core/safety/FolderLock.h"

#include <QFile>
#include <cerrno>
#include <string>

#include "xbase/Errors.h"
#include "xbase/FileSystem.h"

const char* const kAlreadyRunningText = "Tallywick is already running on this folder.";

namespace {
const char kLockFileName[] = "tallywick.lock";

// The system's words for the cause at the end of a file operation's message.
QString causeOf(const xbase::Status& s) {
    const std::string& m = s.message();
    const size_t at = m.rfind(": ");
    return QString::fromLocal8Bit(at == std::string::npos ? m : m.substr(at + 2));
}
}  // namespace

FolderLock::~FolderLock() {
    release();
}

Result FolderLock::acquire(const QString& dir) {
    release();
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string path = xbase::joinPath(QFile::encodeName(dir).toStdString(), kLockFileName);
    const QString lockPath = QFile::decodeName(QByteArray::fromStdString(path));
    auto refuse = [&](const QString& why) {
        return Result::failure(QString("The data folder %1 cannot be locked: %2").arg(dir, why));
    };
    auto cannot = [&](const char* what, const xbase::Status& s) {
        return refuse(
            QString("its lock file %1 cannot be %2 (%3).").arg(lockPath, what, causeOf(s)));
    };
    // A lock taken through a link would be held on some other file, or make one elsewhere.
    if (fs->kind(path) == xbase::EntryKind::Link)
        return refuse(
            QString("its lock file %1 is a link, which is never followed.").arg(lockPath));
    // Opened without truncation: a second program must change no file.
    std::unique_ptr<xbase::File> file;
    const xbase::Status opened = fs->open(path, xbase::OpenMode::OpenOrCreate, &file);
    if (!opened.isOk()) {
        const bool readOnlyDisk = xbase::causedBy(opened, EROFS);
        if (!readOnlyDisk && !xbase::causedBy(opened, EACCES)) return cannot("opened", opened);
        // Perhaps only the lock file is read-only: a lock on it for reading still counts.
        const xbase::Status read = fs->open(path, xbase::OpenMode::Read, &file);
        if (!read.isOk()) {
            const bool none = xbase::causedBy(read, ENOENT);
            // Read-only media without a lock file: nobody writes there, so no lock is needed.
            if (none && readOnlyDisk) return Result::ok();
            // Anything else (another user's lock file we may not open, a folder we
            // may not write) could let two programs write the books at once.
            return none ? cannot("made", opened) : cannot("opened", read);
        }
    }
    const xbase::Status locked = file->lockWhole();
    if (!locked.isOk()) {
        if (locked.code() == XB_ERR_LOCKED) {
            return Result::failure(kAlreadyRunningText);
        }
        // A file system without locks cannot keep a second writer out either.
        if (xbase::causedBy(locked, ENOLCK) || xbase::causedBy(locked, EOPNOTSUPP))
            return refuse(QString("its file system keeps no locks (%1).").arg(causeOf(locked)));
        return cannot("locked", locked);
    }
    file_ = std::move(file);
    return Result::ok();
}

void FolderLock::release() {
    file_.reset();
}
