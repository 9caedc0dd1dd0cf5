// Reads an OFX statement (1.x SGML or 2.x XML, also sold as .qfx) through
// libofx.
#pragma once

#include <QString>

#include "core/bank/StatementLine.h"

// Reads the statement in the file at path. Each transaction becomes one
// line: the posted date, the amount rounded to cents, NAME and MEMO joined
// by " ", and FITID as transactionId. libofx reports no line numbers, so a
// line's lineNo is the transaction's position in the file (1, 2, ...), and
// a refusal names that position too. The statement's closing balance
// (LEDGERBAL) belongs to no one line, so balanceCents stays empty.
//
// Refused, with no lines: a file larger than 64 MiB or unreadable, a file
// that is not OFX, OFX that holds no transactions, and a transaction
// without a posted date or an amount, with a date before 1900 or with an
// amount beyond any statement's.
//
// libofx keeps its state in globals; calls are serialised, so this may be
// called from any thread. Nothing libofx would print reaches stderr.
StatementRead ReadOfxStatement(const QString& path);
