// The program's own small files beside the tables (what the bank import
// remembers, the accounts' return categories, the lodged returns): read
// whole and bounded, written whole in one step (a new file synced and
// renamed over the old), and never through a link, which may lead to a file
// of someone else's.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/Result.h"

// The bytes of name in dataDir; none when there is no such file. Fails with
// the reason alone ("it is a link, which is never followed.", "it is larger
// than 64 MiB.", the system's words), for the caller to name the file.
Result ReadOwnFile(const QString& dataDir, const char* name, qint64 maxBytes, QByteArray* bytes);
// Replaces name in dataDir by bytes. Fails with the reason alone; the old
// file is then as it was.
Result WriteOwnFile(const QString& dataDir, const char* name, const QByteArray& bytes);
