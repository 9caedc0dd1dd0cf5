// A bank statement on its way into the books. The file is read whatever its
// kind; each of its lines becomes a row that says which record it will be
// (money in an income record, money out an expense record) under which
// account and folder, with the tax it contains; lines already in the books
// are found and unticked; the ticked rows go in as one operation.
//
//   Statement s = OpenStatement(path, memory);            // refused: s.read.problem
//   ImportPreview p;
//   PreviewStatement(books, s.read, memory, folder, &p);  // the user corrects p.rows
//   ImportStatementRows(books, p, s.path, &memory, &done);
//
// Where a row's account, folder and tax flag come from, in order: the
// user's rules (core/bank/BankMemory.h); else the most recent record of the
// same kind whose payee (expenses) or description (income) is the line's,
// compared as PayeeKey does; else none, and the row cannot be imported until
// the user gives an account or unticks it. The tax contained is worked out
// as the editors do: TaxContained(amount, the settings' rate) when the tax
// flag is set, else nothing.
#pragma once

#include <QString>
#include <vector>

#include "core/Result.h"
#include "core/bank/BankMemory.h"
#include "core/bank/CsvStatement.h"
#include "core/bank/StatementLine.h"
#include "core/store/TableAccess.h"  // AccountEntry

class DataStore;

// ---- The file ----------------------------------------------------------------

enum class StatementKind { Csv, Ofx, Qif };

struct Statement {
    QString path;
    StatementKind kind = StatementKind::Csv;
    CsvTable csv;        // CSV: the file as a table
    CsvMapping mapping;  // CSV: what the lines were read with
    QString profile;     // CSV: the profile that gave the mapping; empty when it was guessed
    StatementRead read;  // the lines, or why the file is refused
    // The file's dates could be read in more than one order and one was
    // taken: why, for the user to check (empty when the order is certain).
    QString dateNote;
};

// Reads the statement at path: OFX when it begins as OFX does (an OFX
// header or an <OFX> element), QIF when its first line is a "!" line,
// CSV otherwise. A CSV file is read with the profile named by profileName
// (refused when there is none of that name), else the profile found by its
// header row, else the guessed mapping.
Statement OpenStatement(const QString& path, const BankMemory& memory,
                        const QString& profileName = QString());
// Reads a CSV statement's lines again with mapping (the mapping step).
void RemapStatement(Statement* statement, const CsvMapping& mapping);

// ---- The rows ----------------------------------------------------------------

enum class Duplicate {
    None,
    Imported,      // the line was imported before and its record is still in the books
    MaybeEntered,  // a record typed by hand looks like it: same amount, within three days
};

enum class Suggestion { None, Rule, Record };

struct ImportRow {
    StatementLine line;
    RecordKind kind = RecordKind::Expense;
    int account = 0;  // 0: none yet
    int folder = 0;   // 0: none
    bool taxIncluded = false;
    long long taxCents = 0;  // of the same sign as the record's amount
    bool ticked = true;
    Duplicate duplicate = Duplicate::None;
    QString duplicateWhy;  // for MaybeEntered: the record it looks like, in words
    Suggestion suggestedBy = Suggestion::None;
    QString id;  // the line's ImportedLineId

    // The record's amount in cents: positive for what the line's kind
    // expects (money in as income, money out as expense), negative for a
    // refund filed against the other kind.
    long long recordCents() const { return kind == RecordKind::Income ? line.cents : -line.cents; }
};

using AccountChoice = AccountEntry;

struct FolderChoice {
    int number = 0;
    QString name;  // trimmed
};

struct ImportPreview {
    std::vector<ImportRow> rows;
    std::vector<AccountChoice> incomeAccounts, expenseAccounts;
    std::vector<FolderChoice> folders;
    double taxRate = 0;  // percent, the settings'
    QString taxName;     // "GST", "VAT": the settings'

    const std::vector<AccountChoice>& accounts(RecordKind kind) const {
        return kind == RecordKind::Income ? incomeAccounts : expenseAccounts;
    }
    // The account of that kind and number; null when the books have none.
    const AccountChoice* account(RecordKind kind, int number) const;
    bool hasFolder(int number) const;
    // What the row lacks to be imported, in words ("no account", "no
    // folder"; both joined by ", "); empty when it lacks nothing.
    QString missing(const ImportRow& row) const;
};

// The line's id for the memory of imported lines: the bank's own id where
// the file has one (OFX), else a fingerprint of its date, amount,
// description and balance and of how many lines alike came before it in
// the same file (so that two equal lines of one day stay two).
QString ImportedLineId(const StatementLine& line, int earlierAlike);

// The part of a line's description that becomes the record's payee (an
// expense's PAYTO, an income's INCDESC): as much as the field holds, cut
// after a whole word where it is longer. What is left over goes into an
// expense's memo.
QString PayeeText(const QString& description);
// The text a payee is compared by: letters and digits only, in capitals,
// words one space apart.
QString PayeeKey(const QString& payee);

// Makes the rows of read's lines and the choices to correct them with.
// Opens the tables it reads and closes them again; the books must have
// their engine. defaultFolder is given to rows no rule or record files
// (0: none). Fails, naming the table, when a table cannot be read.
Result PreviewStatement(DataStore& books, const StatementRead& read, const BankMemory& memory,
                        int defaultFolder, ImportPreview* preview);

// The row's corrections, keeping what the editors keep:
// another kind clears the account (it is one of the other kind's) and works the tax out again;
void SetRowKind(const ImportPreview& preview, ImportRow* row, RecordKind kind);
// an account sets the tax flag from the account's and works the tax out again;
void SetRowAccount(const ImportPreview& preview, ImportRow* row, int account);
// the tax flag works the tax out again;
void SetRowTaxIncluded(const ImportPreview& preview, ImportRow* row, bool included);
// a tax typed by the user is refused, with the editors' message, when it is
// larger than the amount or of the other sign.
Result SetRowTax(const ImportPreview& preview, ImportRow* row, long long taxCents);

// The rule that files lines like row's as row is filed: the description's
// words without figures (at most the first three), and the row's account,
// folder and tax flag.
BankRule RuleFromRow(const ImportRow& row);

// ---- The import --------------------------------------------------------------

struct ImportDone {
    long income = 0;    // income records added
    long expenses = 0;  // expense records added
};

// Imports the ticked rows, in the file's order: one income or expense record
// each, filed as the row says, not archived and not marked as imported
// payments (the payment import replaces those). Refuses, changing nothing:
// a ticked row that lacks an account or a folder ("Line N has no account.
// Give it one or untick it."), and any ticked row dated in the locked
// period (the lock's message). Otherwise one bulk change with its restore
// point ("Bank import " + the file's name): all or nothing, undone by Undo
// Last Operation. Once the records are whole in the books, the imported
// lines are added to memory and appended to its file; should that fail, the
// records stay (the import is told as done with the warning), and a later
// import finds them as maybe entered already. Tables it opened are closed
// at the end.
Result ImportStatementRows(DataStore& books, const ImportPreview& preview,
                           const QString& statementPath, BankMemory* memory, ImportDone* done,
                           QString* warning = nullptr);
