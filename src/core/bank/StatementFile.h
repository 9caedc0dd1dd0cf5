// A statement file's bytes, read through the program's one door to the file
// system, for the readers that parse bytes themselves.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/bank/StatementLine.h"

// Puts the file's bytes into bytes and returns a read with no problem; or
// returns the refusal (line 0) of a file that cannot be read or is larger
// than kMaxStatementBytes, which is never read into memory.
StatementRead ReadStatementFile(const QString& path, QByteArray* bytes);
