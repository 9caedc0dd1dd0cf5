// What the books remember from one bank statement to the next: the column
// layouts of the banks' CSV files (profiles, found again by the header row),
// the user's rules that file a payee under an account, and the statement
// lines imported before.
//
// The profiles and rules live in a file beside the tables (kBankMemoryFile),
// JSON in UTF-8, written whole in one step (a new file synced and renamed
// over the old). The imported lines, which grow with every statement, are
// appended to a file of their own (kImportedLinesFile), a tab-separated line
// each, so that an import writes only its own lines. Neither is ever written
// through a link; missing files are an empty memory. Neither backups nor
// restore points carry them: a line counts as imported only while the record
// it became is still in the books (core/bank/BankImport.h), so an undo or a
// restore never leaves a line wrongly marked.
#pragma once

#include <QString>
#include <vector>

#include "core/Result.h"
#include "core/bank/CsvStatement.h"

extern const char* const kBankMemoryFile;     // "tallywick-bank.json"
extern const char* const kImportedLinesFile;  // "tallywick-bank-lines.txt"

// Money in becomes an income record, money out an expense record.
enum class RecordKind { Income, Expense };

// A bank's CSV layout under the name the user gave it.
struct CsvProfile {
    QString name;
    QString key;  // CsvProfileKey of the files it reads
    CsvMapping mapping;
};

// "Description contains text → this account and folder": the first rule of
// the list that matches a line of its kind files it.
struct BankRule {
    QString contains;  // matched without regard to case
    RecordKind kind = RecordKind::Expense;
    int account = 0;
    int folder = 0;           // 0: the folder the import gives lines no rule files
    bool taxIncluded = true;  // the record's tax flag
};

// A statement line that was imported, and the record it became (as the
// record holds it, so that the record can be found again).
struct ImportedLine {
    QString id;  // ImportedLineId of the line
    RecordKind kind = RecordKind::Expense;
    double date = 0;
    long long cents = 0;  // the record's amount in cents (positive)
    QString text;         // the record's payee or description as stored
};

struct BankMemory {
    std::vector<CsvProfile> profiles;
    std::vector<BankRule> rules;
    std::vector<ImportedLine> imported;

    // The profile of that name (case-insensitive) or of that header key; null when none.
    const CsvProfile* profileNamed(const QString& name) const;
    const CsvProfile* profileForKey(const QString& key) const;
    // Puts profile in place of one of the same name or key, or adds it.
    void keepProfile(const CsvProfile& profile);
    // The first rule of kind whose text the description contains; null when none.
    const BankRule* ruleFor(RecordKind kind, const QString& description) const;
};

// Reads the memory of the books in dataDir; missing files give an empty
// one. Fails, naming the file and what is wrong, when one cannot be read, is
// no such file (a link, a folder) or does not read as one: the user's
// profiles and rules are never silently dropped. The last imported line of
// its file, when an append was cut short before its end, is no line.
Result LoadBankMemory(const QString& dataDir, BankMemory* memory);
// Writes the profiles and rules whole in one step; the old file stays as it
// was on failure. The imported lines are not written here.
Result SaveBankMemory(const QString& dataDir, const BankMemory& memory);
// Appends lines to the imported lines' file and makes them durable; a line
// an earlier append left cut short is cut off first.
Result RememberImportedLines(const QString& dataDir, const std::vector<ImportedLine>& lines);
