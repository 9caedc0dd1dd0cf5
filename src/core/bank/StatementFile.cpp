/*
 * Opens the file through the program's default xbase file system, takes its size, and reads it
 * whole from offset 0 into the caller's buffer. A failure at any step carries on as a status and
 * becomes the refusal's text, with failedLine left at 0.
 */
#include "core/bank/StatementFile.h"

#include <QFile>
#include <memory>

#include "xbase/FileSystem.h"

StatementRead ReadStatementFile(const QString& path, QByteArray* bytes) {
    StatementRead read;
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    std::unique_ptr<xbase::File> file;
    uint64_t size = 0;
    xbase::Status s = fs->open(QFile::encodeName(path).toStdString(), xbase::OpenMode::Read, &file);
    if (s.isOk()) s = file->size(&size);
    if (s.isOk() && size > uint64_t(kMaxStatementBytes)) {
        read.problem = QStringLiteral("The file is larger than any bank statement (64 MiB).");
        return read;
    }
    if (s.isOk()) {
        bytes->resize(qsizetype(size));
        size_t got = 0;
        s = file->read(0, bytes->data(), size_t(size), &got);
        // The buffer is cut back to the bytes actually read, so a short read leaves no unfilled
        // tail.
        bytes->resize(qsizetype(got));
    }
    if (!s.isOk())
        read.problem =
            QStringLiteral("The file cannot be read: %1").arg(QString::fromStdString(s.message()));
    return read;
}
