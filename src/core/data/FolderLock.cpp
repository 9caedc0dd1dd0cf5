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
    const QByteArray path = QDir(dir).filePath(kLockFileName).toLocal8Bit();
    // Opened without truncation: a second program must change no file.
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EROFS || errno == EACCES)) {
        // Perhaps only the lock file is read-only: a lock on it for reading still counts.
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return true;
    }
    if (fd < 0) {
        *error = QString("The data folder %1 cannot be locked: %2")
                     .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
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
        // File systems without locks: go on unlocked rather than refuse the books.
        if (err == ENOLCK || err == EOPNOTSUPP) return true;
        *error = QString("The data folder %1 cannot be locked: %2")
                     .arg(dir, QString::fromLocal8Bit(std::strerror(err)));
        return false;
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
