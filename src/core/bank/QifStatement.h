// Reads a QIF statement: the transactions of its bank and cash sections.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/bank/StatementLine.h"

// A QIF file says nowhere whether 03/04 is the 3rd of April or the 4th of
// March; the reader decides from all the file's dates at once.
struct QifStatementRead : StatementRead {
    bool dayFirst = false;  // the file's dates are day/month rather than month/day
    // No date in the file has a day above 12, so the order could not be told
    // and month/day, QIF's usual order, was taken: the user should check.
    bool dateOrderAssumed = false;
};

// Reads the QIF text in bytes (UTF-8, or Latin-1 when it is not valid
// UTF-8). Each record of a !Type:Bank or !Type:Cash section becomes one
// line: its date (D), amount (T, else U), and payee (P) and memo (M)
// joined by " "; lineNo is the line of the record's first field. Other
// fields and other sections are passed over. transactionId and
// balanceCents stay empty: QIF has neither.
//
// Dates: 12/31/2025, 12/31'25, 31/12/2025, 12-31-2025, 2025-12-31, with
// blanks allowed inside (" 1/ 5/25"). A year after an apostrophe is in the
// 2000s; another two-digit year is in the 2000s below 80, else the 1900s.
// Amounts: an optional sign, "," between groups of three digits, "." before
// the decimals; more than two decimals are rounded half away from zero.
//
// Refused, with the line and what is wrong: a date or amount that is not
// one, a date before 1900, a record without a date or an amount, dates
// that are day-first in one place and month-first in another, a line
// longer than 4096 characters, text before the first ! line; with line 0:
// bytes larger than 64 MiB, a file with no bank or cash transactions.
QifStatementRead ReadQifStatement(const QByteArray& bytes);

// Reads the file at path as ReadQifStatement does; a file that cannot be
// read or is larger than 64 MiB is refused with line 0.
QifStatementRead ReadQifStatementFile(const QString& path);
