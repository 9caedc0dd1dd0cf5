// The program's own small files beside the tables (what the bank import
// remembers, the accounts' return categories, the lodged returns): read
// whole and bounded, written whole in one step (a new file synced and
// renamed over the old), and never through a link, which may lead to a file
// of someone else's.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "core/Result.h"

// The bytes of name in dataDir; none when there is no such file. Fails with
// the reason alone ("it is a link, which is never followed.", "it is larger
// than 64 MiB.", the system's words), for the caller to name the file.
Result ReadOwnFile(const QString& dataDir, const char* name, qint64 maxBytes, QByteArray* bytes);
// Replaces name in dataDir by bytes. Fails with the reason alone; the old
// file is then as it was.
Result WriteOwnFile(const QString& dataDir, const char* name, const QByteArray& bytes);

// The accounts' categories for tax returns: part of the books, so that a
// restore point and a backup keep it with the tables and an undo and a
// restore put it back with them.
extern const char* const kCategoriesFile;  // "tallywick-categories.txt"

// The own files that travel with the tables. A point or a backup holds one
// when the books had it; putting back one that holds none leaves the books'
// own as it is (points and backups made before the file existed).
std::vector<const char*> FilesKeptWithTheTables();
// The name a kept file has in a backup folder: "tallywick-categories.bak".
QString BackupNameOf(const char* name);

// Copies each kept file of fromDir that is there into toDir under
// nameInTo(name), and removes from toDir a kept file fromDir does not have.
// Fails with the reason alone.
Result CopyKeptFiles(const QString& fromDir, const QString& toDir,
                     QString (*nameInTo)(const char* name));
// Puts back into dataDir each kept file that fromDir holds under
// nameInFrom(name); the others stay as they are. Fails with the reason alone.
Result PutBackKeptFiles(const QString& fromDir, const QString& dataDir,
                        QString (*nameInFrom)(const char* name));
// The name itself.
QString SameName(const char* name);
