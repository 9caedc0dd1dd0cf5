#include "core/store/OwnFiles.h"

#include <memory>

#include "xbase/FileSystem.h"

namespace {

std::string pathOf(const QString& dataDir, const char* name) {
    return xbase::joinPath(dataDir.toStdString(), name);
}

}  // namespace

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
    if (s.isOk() && size > static_cast<uint64_t>(maxBytes))
        return Result::failure(
            QStringLiteral("it is larger than %1 MiB.").arg(maxBytes / (1024 * 1024)));
    if (s.isOk()) {
        bytes->resize(static_cast<qsizetype>(size));
        size_t got = 0;
        s = f->read(0, bytes->data(), static_cast<size_t>(size), &got);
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
