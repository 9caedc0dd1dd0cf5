#include "data/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstring>

const char* const kAlreadyRunningText = "Tallywick is already running on this folder.";

namespace {
const char kLockFileName[] = "tallywick.lock";
}

FolderLock::~FolderLock() {
    release();
}

bool FolderLock::acquire(const QString& dir, QString* error) {
    release();
    const QString lockPath = QDir(dir).filePath(kLockFileName);
    const QByteArray path = lockPath.toLocal8Bit();
    auto refuse = [&](const QString& why) {
        *error = QString("The data folder %1 cannot be locked: %2").arg(dir, why);
        return false;
    };
    auto cannot = [&](const char* what, int err) {
        return refuse(QString("its lock file %1 cannot be %2 (%3).")
                          .arg(lockPath, what, QString::fromLocal8Bit(std::strerror(err))));
    };
    // Opened without truncation: a second program must change no file.
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EROFS || errno == EACCES)) {
        const int refused = errno;
        // Perhaps only the lock file is read-only: a lock on it for reading still counts.
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // Read-only media without a lock file: nobody writes there, so no lock is needed.
        if (fd < 0 && refused == EROFS && errno == ENOENT) return true;
        // Anything else (another user's lock file we may not open, a folder we
        // may not write) could let two programs write the books at once.
        if (fd < 0 && errno == ENOENT) return cannot("made", refused);
        if (fd < 0) return cannot("opened", errno);
    }
    if (fd < 0) return cannot("opened", errno);
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            *error = kAlreadyRunningText;
            return false;
        }
        // A file system without locks cannot keep a second writer out either.
        if (err == ENOLCK || err == EOPNOTSUPP)
            return refuse(QString("its file system keeps no locks (%1).")
                              .arg(QString::fromLocal8Bit(std::strerror(err))));
        return cannot("locked", err);
    }
    fd_ = fd;
    return true;
}

void FolderLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
