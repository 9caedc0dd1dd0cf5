// A bank's CSV statement: the file read into a table (encoding, delimiter,
// preamble and header row found on their own), the date format and decimal
// mark read off the values, and a mapping of columns to a statement's fields
// that is guessed from the header and the values and that the caller may
// change before it is applied.
//
//   CsvTable table = ReadCsvTable(bytes);          // refused: table.problem
//   CsvMapping mapping = GuessCsvMapping(table);   // mapping.dateCandidates
//   StatementRead read = ApplyCsvMapping(table, mapping);
//
// A statement comes from outside: every call here ends in a result or a
// refusal that names the line, never in a crash; what is read is bounded.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/bank/StatementLine.h"

// A row (with the line breaks inside its quoted fields) longer than this is refused.
constexpr int kMaxCsvRowChars = 64 * 1024;

enum class CsvEncoding { Utf8, Utf8WithBom, Windows1252 };

struct CsvRow {
    int lineNo = 0;  // the line the row starts on, counting from 1
    QStringList fields;
};

struct CsvTable {
    CsvEncoding encoding = CsvEncoding::Utf8;
    QChar delimiter = QLatin1Char(',');
    int headerLine = 0;        // 0 when the file has no header row
    QStringList header;        // empty when the file has no header row
    int columnCount = 0;       // the field count of the header (or of the first data row)
    std::vector<CsvRow> rows;  // the data rows below the header, blank lines left out
    int failedLine = 0;
    QString problem;  // empty when the file was read
    bool ok() const { return problem.isEmpty(); }
};

// Decodes and splits a statement file. Refuses a file that is empty, larger
// than kMaxStatementBytes, has an unclosed quote or a row longer than
// kMaxCsvRowChars.
CsvTable ReadCsvTable(const QByteArray& bytes);

// ---- Dates -----------------------------------------------------------------

enum class CsvDateOrder { DayFirst, MonthFirst, YearFirst };

// The date in text (d/m/y, m/d/y or y-m-d with '/', '.' or '-'), or false.
bool ParseCsvDate(const QString& text, CsvDateOrder order, double* date);

struct CsvDateFormat {
    // More than one when the values leave it open.
    std::vector<CsvDateOrder> candidates;
    QString why;       // when there is more than one candidate: why, in plain words
    int values = 0;    // non-blank values
    int readable = 0;  // of them, those that read as a date in some order
};
// The orders that read the most values (a value that reads in none is left
// for ApplyCsvMapping to refuse); blank values are passed over, and no
// readable value at all gives no candidates.
CsvDateFormat DetectCsvDateFormat(const QStringList& values);

// ---- Amounts -----------------------------------------------------------------

// The amount in cents, with decimalMark ('.' or ',') as the decimal mark and
// the other one, spaces and apostrophes as group separators; currency signs
// and codes, a leading or trailing minus, a plus and parentheses are read.
// False for a text that is no amount or has a fraction of a cent.
bool ParseCsvAmount(const QString& text, QChar decimalMark, long long* cents);

// The decimal mark of a column, from all its values; values that leave it
// open ("1,234") follow the others, and when every value does, the delimiter
// decides (a semicolon file writes a decimal comma).
QChar DetectCsvDecimalMark(const QStringList& values, QChar delimiter);

// ---- Mapping -----------------------------------------------------------------

enum class CsvAmountKind {
    Signed,       // one column, money out negative
    DebitCredit,  // money out in one column, money in in another
    Indicator,    // one column of amounts and one that says "DR"/"CR", "S"/"H" ...
};

struct CsvMapping {
    int dateColumn = -1;
    std::vector<int> descriptionColumns;  // joined with a space, in this order
    CsvAmountKind amountKind = CsvAmountKind::Signed;
    int amountColumn = -1;     // Signed and Indicator
    int debitColumn = -1;      // DebitCredit
    int creditColumn = -1;     // DebitCredit
    int indicatorColumn = -1;  // Indicator
    int balanceColumn = -1;    // -1 when the statement has none
    CsvDateOrder dateOrder = CsvDateOrder::DayFirst;
    QChar decimalMark = QLatin1Char('.');
    // What the guess saw: more than one candidate when the caller must pick
    // the date order, with the reason to show; empty when there is no date column.
    std::vector<CsvDateOrder> dateCandidates;
    QString dateWhy;
};

// A mapping from the header names (English and German) and the values;
// columns it cannot place stay -1.
CsvMapping GuessCsvMapping(const CsvTable& table);

// The statement's lines as mapping reads them, or the first row it cannot
// read: a short row, an amount or a date that does not read, or a mapping
// without a date or an amount column (line 0: the file is no statement).
StatementRead ApplyCsvMapping(const CsvTable& table, const CsvMapping& mapping);

// The header row trimmed, case-folded and joined: the same for every
// statement a bank writes in the same layout.
QString CsvProfileKey(const CsvTable& table);
