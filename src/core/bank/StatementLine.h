// A bank statement as the readers give it: one line per transaction, in the
// file's order, whatever the file's kind (CSV, OFX, QIF). Amounts are kept in
// cents so that a statement's figures add up exactly; money in is positive,
// money out negative.
#pragma once

#include <QString>
#include <optional>
#include <vector>

struct StatementLine {
    int lineNo = 0;       // where the transaction starts in the file, counting from 1
    double date = 0;      // day number (EncodeDate)
    long long cents = 0;  // signed: money in > 0, money out < 0
    QString description;  // payee and memo as the file gives them, joined by " "
    std::optional<long long> balanceCents;  // the running balance, when the file has one
    QString transactionId;  // the bank's own id (OFX FITID); empty when the file has none
};

// What a reader makes of a file: the lines, or why the file is refused. A
// refusal names the line (counting from 1; 0 for the file as a whole) and
// what is wrong there; a refused file gives no lines at all.
struct StatementRead {
    std::vector<StatementLine> lines;
    int failedLine = 0;
    QString problem;  // empty when the file was read
    bool ok() const { return problem.isEmpty(); }
};

// No bank statement comes near this size; a larger file is refused unread.
constexpr long long kMaxStatementBytes = 64LL * 1024 * 1024;
