/*
 * Turns a bank statement file into records of the books in three steps. OpenStatement sniffs the
 * bytes as OFX, QIF or CSV and reads lines, with a CSV's columns mapped by a named profile, a
 * remembered one or a guess. PreviewStatement makes one row per line: it suggests an account,
 * folder and tax from a rule or from the payee's latest record, and flags a row as a duplicate
 * against records dated near the statement, unticking it. The SetRow functions let the caller edit
 * rows, keeping the tax consistent. ImportStatementRows appends the ticked rows in one bulk change
 * and remembers their line ids in BankMemory, which a later preview reads back to spot them.
 */
#include "core/bank/BankImport.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "core/bank/OfxStatement.h"
#include "core/bank/QifStatement.h"
#include "core/bank/StatementFile.h"
#include "core/conversions/DbUtil.h"
#include "core/period/PeriodLock.h"
#include "core/records/RecordOps.h"
#include "core/reports/ReportLines.h"
#include "core/seams/StatusLine.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/OpenedTables.h"
#include "core/store/Records.h"
#include "core/store/TableAccess.h"
#include "xbase/Number.h"

namespace {

// The width of the payee (PAYTO) and description (INCDESC) fields, and of
// the expense memo (EMEMO) that takes the rest of a long description.
constexpr int kTextWidth = 30;
// A hand-typed record this many days either side of a line may be the same payment.
constexpr double kNearDays = 3;

// ---- The file ----------------------------------------------------------------

bool looksLikeOfx(const QByteArray& bytes) {
    // Only the first 4096 bytes are looked at, upper-cased so that a lower-case header matches
    // too; OFX is tested before QIF, so a file that passes both is read as OFX.
    const QByteArray head = bytes.left(4096).toUpper();
    return head.contains("OFXHEADER") || head.contains("<OFX>");
}

bool looksLikeQif(const QByteArray& bytes) {
    // A UTF-8 byte order mark and any leading blanks or line ends are skipped; the file counts as
    // QIF only when the first character left is '!', the opening of a QIF header line.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i < bytes.size() && bytes[i] == '!';
}

QString orderWords(CsvDateOrder order) {
    switch (order) {
        case CsvDateOrder::DayFirst:
            return QStringLiteral("day first");
        case CsvDateOrder::MonthFirst:
            return QStringLiteral("month first");
        case CsvDateOrder::YearFirst:
            return QStringLiteral("year first");
    }
    // Reached only for a value outside the enumeration; the note then names no order.
    return QString();
}

// ---- Amounts -----------------------------------------------------------------

// The tax in an amount as the editors show it: two decimals, rounded half away from zero.
long long taxCents(long long amountCents, double ratePercent) {
    // The rounded tax is printed with exactly two decimals and the point is taken out, so the text
    // gives the cents: "12.34" becomes 1234 and "-1.50" becomes -150.
    const std::string text =
        xbase::formatFixed(TaxContained(static_cast<double>(amountCents) / 100.0, ratePercent), 2);
    QString digits = QString::fromLatin1(text.c_str());
    digits.remove(QLatin1Char('.'));
    return digits.toLongLong();
}

void workOutTax(const ImportPreview& preview, ImportRow* row) {
    // A row without tax always gets 0, so a stale tax does not survive clearing the flag.
    row->taxCents = row->taxIncluded ? taxCents(row->recordCents(), preview.taxRate) : 0;
}

QString money(long long cents) {
    // The format pads to nine characters; trimming leaves the bare figure, such as "-12.50".
    return FormatNumber("%9.2f", static_cast<double>(cents) / 100.0).trimmed();
}

// ---- Records in the books ----------------------------------------------------

// What a record of the books tells the preview.
struct BookRecord {
    RecordKind kind = RecordKind::Expense;
    double date = 0;
    long long cents = 0;  // the record's amount
    QString text;         // payee or description, trimmed
    int account = 0, folder = 0;
    bool taxIncluded = false;
};

// A date field's day; 0 for a blank or unreadable date.
double fieldDate(const FIELD4* f) {
    return rpt::YmdDay(rpt::FieldYmd(f));
}

// The fields of one kind's table that the preview reads.
struct RecordFields {
    RecordKind kind;
    DATA4* data;
    TAG4* dateTag;
    FIELD4 *date, *amount, *text, *account, *folder, *tax;
};

RecordFields expenseFields(DataStore& books) {
    ExpenseTable& t = books.expenses();
    return {RecordKind::Expense,
            t.data,
            t.eDate,
            t.ExpDate,
            t.Amount,
            t.PayTo,
            t.AccNo,
            t.FolNo,
            t.LGSTE};
}
RecordFields incomeFields(DataStore& books) {
    IncomeTable& t = books.income();
    return {RecordKind::Income, t.data,   t.tags.IncDate, t.IncDate, t.IncAmt,
            t.IncDesc,          t.IncAcc, t.FolNo,        t.lGstI};
}

BookRecord readRecord(const RecordFields& f, double date) {
    BookRecord r;
    r.kind = f.kind;
    r.date = date;
    r.cents = rpt::FieldCents(f.amount);
    r.text = FieldText(f.text).trimmed();
    r.account = f4int(f.account);
    r.folder = f4int(f.folder);
    r.taxIncluded = f4true(f.tax) != 0;
    return r;
}

// The records of a table dated from..through, through its date tag.
Result readNear(DataStore& books, const RecordFields& f, double from, double through,
                std::vector<BookRecord>* near) {
    // The date tag orders by date, so the seek lands on the first record at or after from
    // (XB_AFTER when no key is equal), and the loop ends at the first date past through, at the
    // end of the tag, or on an error.
    d4tagSelect(f.data, f.dateTag);
    int rc = d4seek(f.data, DateToKey(from).toLatin1().constData());
    for (; rc == 0 || rc == XB_AFTER; rc = d4skip(f.data, 1)) {
        const double date = fieldDate(f.date);
        if (date > through) break;
        if (!d4deleted(f.data) && date >= from) near->push_back(readRecord(f, date));
    }
    // Only a negative code is an engine error; a positive code from the skip is the end of the
    // tag.
    if (rc < 0) return PendingEngineFailure(books.engine());
    return Result::ok();
}

// The latest record of each payee key in *wanted, found keys taken out of
// it. Most statements are of payees the books met lately: the newest records
// are read first, along the date tag; what is still wanted after them is
// looked for in one read of the whole table in the order it is stored, the
// latest date winning. A payee's key is worked out once for each text met.
class LatestOfPayees {
  public:
    // The object keeps references to books, f and wanted, so all three must outlive find. Keys are
    // removed from *wanted as they are found; the caller's set shrinks.
    LatestOfPayees(DataStore& books, const RecordFields& f, QSet<QString>* wanted)
        : books_(books), f_(f), wanted_(wanted) {}

    Result find(QHash<QString, BookRecord>* latest) {
        if (wanted_->isEmpty()) return Result::ok();
        // Newest first, as far as the newest records go.
        d4tagSelect(f_.data, f_.dateTag);
        // Records are visited from the newest date backward; the first one met for a key is its
        // latest, and taking the key out of wanted makes wantedKey refuse older ones.
        int rc = d4bottom(f_.data);
        // At most kNewestFirst records are read this way, and the walk stops early once every
        // wanted key is found.
        for (long n = 0; rc == 0 && n < kNewestFirst && !wanted_->isEmpty();
             rc = d4skip(f_.data, -1), ++n) {
            if (d4deleted(f_.data)) continue;
            const QString* key = wantedKey();
            if (key == nullptr) continue;
            latest->insert(*key, readRecord(f_, fieldDate(f_.date)));
            wanted_->remove(*key);
        }
        if (rc < 0) return PendingEngineFailure(books_.engine());
        if (wanted_->isEmpty()) return Result::ok();
        // The rest in one read of the table as it is stored.
        d4tagSelect(f_.data, nullptr);
        QHash<QString, BookRecord> found;
        // In stored order the dates come unsorted, so every record of a key is compared; on equal
        // dates the later-stored one wins because of the greater-or-equal test.
        for (rc = d4top(f_.data); rc == 0; rc = d4skip(f_.data, 1)) {
            if (d4deleted(f_.data)) continue;
            const QString* key = wantedKey();
            if (key == nullptr) continue;
            const double date = fieldDate(f_.date);
            auto at = found.find(*key);
            if (at == found.end())
                found.insert(*key, readRecord(f_, date));
            else if (date >= at->date)
                *at = readRecord(f_, date);
        }
        if (rc < 0) return PendingEngineFailure(books_.engine());
        // Keys are taken out of wanted only after the whole read, so that wantedKey keeps
        // accepting each key until every record has been compared.
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            latest->insert(it.key(), it.value());
            wanted_->remove(it.key());
        }
        return Result::ok();
    }

  private:
    static constexpr long kNewestFirst = 50000;

    // The current record's payee key when it is wanted; null otherwise.
    const QString* wantedKey() {
        // The raw field bytes are looked up first, so PayeeKey is worked out once per distinct
        // text however many records share it.
        const std::string_view raw = f4view(f_.text);
        auto it = keys_.find(raw);
        if (it == keys_.end()) {
            const QString key =
                PayeeKey(QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())));
            // The text is copied into the deque before it is used as a map key: the map's
            // string_view keys point into these strings, and a deque keeps its elements in place
            // when it grows.
            texts_.emplace_back(raw);
            // The cached key is empty when the payee was not wanted at its first meeting; since
            // wanted only shrinks, such a text can never become wanted later.
            it = keys_.emplace(texts_.back(), wanted_->contains(key) ? key : QString()).first;
        }
        // A key that was wanted but has since been found, and so removed, gives null as well.
        return it->second.isEmpty() || !wanted_->contains(it->second) ? nullptr : &it->second;
    }

    DataStore& books_;
    const RecordFields& f_;
    QSet<QString>* wanted_;
    // Each payee text met, and its key when it is wanted (else empty).
    std::deque<std::string> texts_;
    std::unordered_map<std::string_view, QString> keys_;
};

// Words of a payee key that say who the payee is: three characters or more, not all figures.
QSet<QString> nameWords(const QString& key) {
    // Key "ACME 24 HR 123" gives only "ACME": "24" and "123" are all figures and "HR" is shorter
    // than three.
    QSet<QString> words;
    for (const QString& w : key.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool figures = true;
        for (QChar c : w) figures = figures && c.isDigit();
        if (w.size() >= 3 && !figures) words.insert(w);
    }
    return words;
}

Result readChoices(DataStore& books, ImportPreview* preview) {
    // The expense list is read only when the income list succeeded; deleted folder records are
    // left out of the choices.
    Result r = ListAccounts(books, books.incomeAccounts(), &preview->incomeAccounts);
    if (r) r = ListAccounts(books, books.expenseAccounts(), &preview->expenseAccounts);
    if (!r) return r;
    FolderTable& f = books.folders();
    int rc = d4top(f.data);
    for (; rc == 0; rc = d4skip(f.data, 1))
        if (!d4deleted(f.data))
            preview->folders.push_back({f4int(f.FolNo), FieldText(f.FolName).trimmed()});
    if (rc < 0) return PendingEngineFailure(books.engine());
    return Result::ok();
}

// ---- The import --------------------------------------------------------------

// The payee as the field keeps it.
QString storedText(const QString& description) {
    // Cut and converted as the table field stores it, so it compares equal to the text later read
    // back from the record and trimmed.
    return QString::fromLatin1(TableText(PayeeText(description))).trimmed();
}

// Appends the row's record to its table, assigned as a store assigns it; the
// bulk change makes it durable with the others.
Result appendRecord(DataStore& books, const ImportRow& row) {
    // The row's record amount and tax are cents, turned into the units the record fields take.
    const double amount = static_cast<double>(row.recordCents()) / 100.0;
    const double tax = static_cast<double>(row.taxCents) / 100.0;
    const QString description = row.line.description.simplified();
    const QString payee = PayeeText(description);
    if (row.kind == RecordKind::Expense) {
        if (Result appended = AppendBlankRecord(books, books.expenses().data); !appended)
            return appended;
        ExpenseRecord& r = books.expenseRec();
        r = ExpenseRecord{};
        r.ExpDate = row.line.date;
        r.AccNo = row.account;
        r.FolNo = row.folder;
        r.PayTo = payee;
        r.Amount = amount;
        r.LGSTE = row.taxIncluded;
        r.GSTE = tax;
        // The memo takes what PayeeText cut off the description, up to 30 characters; an income
        // record has no memo, so there the rest of the description is not kept.
        r.EMemo = description.mid(payee.size()).trimmed().left(kTextWidth);
        return AssignExpenseRec(books);
    }
    if (Result appended = AppendBlankRecord(books, books.income().data); !appended) return appended;
    IncomeRecord& r = books.incomeRec();
    r = IncomeRecord{};
    r.IncDate = row.line.date;
    r.IncAcc = row.account;
    r.FolNo = row.folder;
    r.IncDesc = payee;
    r.IncAmt = amount;
    r.lGstI = row.taxIncluded;
    r.GstI = tax;
    return AssignIncomeRec(books);
}

Result importFailed() {
    return Result::failure(QStringLiteral("The statement could not be imported."));
}

}  // namespace

// ---- The file ----------------------------------------------------------------

Statement OpenStatement(const QString& path, const BankMemory& memory, const QString& profileName) {
    // The path is kept even when reading fails; a failure leaves the kind unset and the reason in
    // read.
    Statement s;
    s.path = path;
    QByteArray bytes;
    s.read = ReadStatementFile(path, &bytes);
    if (!s.read.ok()) return s;
    if (looksLikeOfx(bytes)) {
        s.kind = StatementKind::Ofx;
        // An OFX statement is read again from the path by its own reader rather than from the
        // bytes already read.
        s.read = ReadOfxStatement(path);
        return s;
    }
    if (looksLikeQif(bytes)) {
        s.kind = StatementKind::Qif;
        QifStatementRead qif = ReadQifStatement(bytes);
        // The note is set only for a good read whose month-first order was an assumption, not a
        // certainty.
        if (qif.ok() && qif.dateOrderAssumed)
            s.dateNote = QStringLiteral(
                "No date in the file has a day above 12, so the dates were read month first, "
                "as QIF files usually write them.");
        s.read = std::move(qif);
        return s;
    }
    s.kind = StatementKind::Csv;
    s.csv = ReadCsvTable(bytes);
    // A CSV that cannot be parsed carries its failed line and problem over into read, so the
    // caller finds the reason in the same place for every kind.
    if (!s.csv.ok()) {
        s.read.failedLine = s.csv.failedLine;
        s.read.problem = s.csv.problem;
        return s;
    }
    const CsvProfile* profile = nullptr;
    // A profile asked for by name must exist; otherwise the one remembered for this file's column
    // layout key is used, and only when there is none is a mapping guessed.
    if (!profileName.isEmpty()) {
        profile = memory.profileNamed(profileName);
        if (profile == nullptr) {
            s.read.problem = QStringLiteral("There is no profile named %1.").arg(profileName);
            return s;
        }
    } else {
        profile = memory.profileForKey(CsvProfileKey(s.csv));
    }
    if (profile != nullptr) {
        s.profile = profile->name;
        RemapStatement(&s, profile->mapping);
        return s;
    }
    CsvMapping guess = GuessCsvMapping(s.csv);
    // More than one date column or order fitting the file makes the guess uncertain, and the note
    // tells the user which order was used.
    if (guess.dateCandidates.size() > 1)
        s.dateNote = QStringLiteral("The date order is not certain: %1. The dates were read %2.")
                         .arg(guess.dateWhy, orderWords(guess.dateOrder));
    RemapStatement(&s, guess);
    return s;
}

// The parsed CSV table stays in the statement, so the caller can apply a changed mapping again
// without reading the file.
void RemapStatement(Statement* statement, const CsvMapping& mapping) {
    statement->mapping = mapping;
    statement->read = ApplyCsvMapping(statement->csv, mapping);
}

// ---- The rows ----------------------------------------------------------------

const AccountChoice* ImportPreview::account(RecordKind kind, int number) const {
    // Account number 0 never matches, so a row with no account always gives null.
    for (const AccountChoice& a : accounts(kind))
        if (a.number == number && number != 0) return &a;
    return nullptr;
}

bool ImportPreview::hasFolder(int number) const {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const FolderChoice& f) { return f.number == number; });
}

QString ImportPreview::missing(const ImportRow& row) const {
    QStringList lacks;
    if (account(row.kind, row.account) == nullptr) lacks << QStringLiteral("no account");
    // Folder 0 means none, even when a folder numbered 0 is listed.
    if (row.folder == 0 || !hasFolder(row.folder)) lacks << QStringLiteral("no folder");
    return lacks.join(QStringLiteral(", "));
}

QString ImportedLineId(const StatementLine& line, int earlierAlike) {
    // A statement's own transaction id is used whenever there is one, as it stays the same across
    // downloads.
    if (!line.transactionId.isEmpty()) return QStringLiteral("fitid:") + line.transactionId;
    // Without one, the id is a SHA-1 hash of the line's day, amount, simplified description,
    // balance and how many identical lines came before it in the statement: two equal payments on
    // one day get counts 0 and 1 and so different ids, while reading the same statement again
    // gives the same ids.
    const QString whole =
        QStringLiteral("%1|%2|%3|%4|%5")
            .arg(IsoDay(line.date))
            .arg(line.cents)
            .arg(line.description.simplified())
            .arg(line.balanceCents ? QString::number(*line.balanceCents) : QString())
            .arg(earlierAlike);
    return QStringLiteral("line:") +
           QString::fromLatin1(
               QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString PayeeText(const QString& description) {
    const QString text = description.simplified();
    // A longer text is cut at the last space at or before position 30: "ACME HARDWARE SUPPLIES
    // NORTH BRANCH 42" becomes "ACME HARDWARE SUPPLIES NORTH", whose space at position 28 is the
    // last; with no such space it is cut at 30 characters.
    if (text.size() <= kTextWidth) return text;
    const qsizetype cut = text.lastIndexOf(QLatin1Char(' '), kTextWidth);
    return text.left(cut > 0 ? cut : kTextWidth).trimmed();
}

QString PayeeKey(const QString& payee) {
    // The text goes through the table's character conversion first, so a payee compares as the
    // stored field would.
    const QString kept = QString::fromLatin1(TableText(payee.simplified().left(kTextWidth)));
    QString key;
    key.reserve(kept.size());
    bool space = false;
    // Letters and digits are upper-cased; any run of other characters becomes one space, with none
    // at either end: "Acme-Hardware  #12" gives "ACME HARDWARE 12".
    for (QChar c : kept) {
        if (c.isLetterOrNumber()) {
            if (space && !key.isEmpty()) key += QLatin1Char(' ');
            key += c.toUpper();
            space = false;
        } else {
            space = true;
        }
    }
    return key;
}

Result PreviewStatement(DataStore& books, const StatementRead& read, const BankMemory& memory,
                        int defaultFolder, ImportPreview* preview) {
    *preview = ImportPreview{};
    preview->taxRate = books.settings().GSTRate;
    preview->taxName = books.settings().GSTString.trimmed();
    OpenedTables tables(books);
    Result r = tables.open({TableId::IncomeAccounts, TableId::ExpenseAccounts, TableId::Folders,
                            TableId::Income, TableId::Expenses});
    if (r) r = readChoices(books, preview);
    if (!r) return r;

    // The rows, with what the rules say.
    QHash<QString, int> alike;
    double from = 0, through = 0;
    // Indexed by whether the kind is income: 0 holds expense keys and 1 income keys, matching the
    // order of fields and latest below.
    QSet<QString> wanted[2];  // payee keys still to look up, income and expense
    for (const StatementLine& line : read.lines) {
        ImportRow row;
        row.line = line;
        // A negative amount is an expense; zero and positive amounts are income.
        row.kind = line.cents < 0 ? RecordKind::Expense : RecordKind::Income;
        row.folder = defaultFolder;
        const QString same = QStringLiteral("%1|%2|%3|%4")
                                 .arg(line.date)
                                 .arg(line.cents)
                                 .arg(line.description)
                                 .arg(line.balanceCents ? *line.balanceCents : 0);
        // The count is of lines identical in date, amount, description and balance met so far,
        // which ImportedLineId mixes into the id.
        row.id = ImportedLineId(line, alike[same]++);
        // A matching rule decides the row; only rows no rule matched have their payee looked up in
        // the books.
        if (const BankRule* rule = memory.ruleFor(row.kind, line.description)) {
            row.suggestedBy = Suggestion::Rule;
            row.account = rule->account;
            // A rule without a folder leaves the line in the default one.
            if (rule->folder != 0) row.folder = rule->folder;
            row.taxIncluded = rule->taxIncluded;
        } else {
            wanted[row.kind == RecordKind::Income].insert(PayeeKey(PayeeText(line.description)));
        }
        // from starts at 0 and takes the first line's date, then the smallest; through is the
        // largest date.
        from = from == 0 ? line.date : std::min(from, line.date);
        through = std::max(through, line.date);
        preview->rows.push_back(std::move(row));
    }

    // The books' records near the statement's dates, and the latest of each payee.
    std::vector<BookRecord> near;
    QHash<QString, BookRecord> latest[2];
    const RecordFields fields[2] = {expenseFields(books), incomeFields(books)};
    for (int k = 0; k < 2 && r; ++k) {
        // The window reaches kNearDays either side of the statement; an empty statement reads no
        // nearby records.
        if (!read.lines.empty())
            r = readNear(books, fields[k], from - kNearDays, through + kNearDays, &near);
        if (r) r = LatestOfPayees(books, fields[k], &wanted[k]).find(&latest[k]);
    }
    // The tables are closed before the result is checked, so an early failure does not leave them
    // open; a read failure is reported in preference to a close failure.
    Result closed = tables.close();
    if (!r) return r;
    if (!closed) return closed;

    std::unordered_map<long long, std::vector<const BookRecord*>> byCents;
    // The nearby records grouped by exact amount; the pointers stay valid because near no longer
    // grows.
    for (const BookRecord& b : near) byCents[b.cents].push_back(&b);
    QHash<QString, const ImportedLine*> imported;
    for (const ImportedLine& l : memory.imported) imported.insert(l.id, &l);

    for (ImportRow& row : preview->rows) {
        if (row.suggestedBy == Suggestion::None) {
            const auto found = latest[row.kind == RecordKind::Income].constFind(
                PayeeKey(PayeeText(row.line.description)));
            if (found != latest[row.kind == RecordKind::Income].constEnd()) {
                row.suggestedBy = Suggestion::Record;
                row.account = found->account;
                row.folder = found->folder;
                row.taxIncluded = found->taxIncluded;
            }
        }
        // An account the books no longer have suggests nothing: the user gives one.
        if (preview->account(row.kind, row.account) == nullptr) row.account = 0;
        // A row with neither suggestion nor account starts without tax.
        if (row.suggestedBy == Suggestion::None && row.account == 0) row.taxIncluded = false;
        workOutTax(*preview, &row);

        // Only a record of exactly the same amount can be a duplicate; a row with none keeps its
        // tick.
        const auto candidates = byCents.find(row.recordCents());
        if (candidates == byCents.end()) continue;
        // Imported before, and its record is still there as the import wrote it.
        if (const ImportedLine* was = imported.value(row.id)) {
            for (const BookRecord* b : candidates->second)
                if (b->kind == was->kind && b->date == was->date && b->cents == was->cents &&
                    b->text == was->text) {
                    row.duplicate = Duplicate::Imported;
                    break;
                }
        }
        if (row.duplicate == Duplicate::None) {
            const QSet<QString> words = nameWords(PayeeKey(PayeeText(row.line.description)));
            for (const BookRecord* b : candidates->second) {
                // Otherwise a record of the same kind within three days is a possible duplicate
                // when it falls on the same day, or, on another day, when its payee shares a name
                // word with the line's.
                if (b->kind != row.kind || std::fabs(b->date - row.line.date) > kNearDays) continue;
                if (b->date != row.line.date && !words.intersects(nameWords(PayeeKey(b->text))))
                    continue;
                row.duplicate = Duplicate::MaybeEntered;
                row.duplicateWhy =
                    QStringLiteral("%1 of %2 on %3, \"%4\"")
                        .arg(b->kind == RecordKind::Income ? QStringLiteral("income")
                                                           : QStringLiteral("expense"),
                             money(b->cents), IsoDay(b->date), b->text);
                break;
            }
        }
        // Duplicates of either sort are unticked, so they are not imported unless the user ticks
        // them again.
        if (row.duplicate != Duplicate::None) row.ticked = false;
    }
    return Result::ok();
}

void SetRowKind(const ImportPreview& preview, ImportRow* row, RecordKind kind) {
    // Choosing the same kind changes nothing; a new kind clears the account, since the income and
    // expense accounts are separate lists.
    if (row->kind == kind) return;
    row->kind = kind;
    row->account = 0;
    workOutTax(preview, row);
}

void SetRowAccount(const ImportPreview& preview, ImportRow* row, int account) {
    row->account = account;
    // An account in the list sets the tax flag from its own flag, and only when the tax rate is
    // above zero; a number not in the list leaves the flag as it was.
    if (const AccountChoice* a = preview.account(row->kind, account))
        row->taxIncluded = a->taxFlag && preview.taxRate > 0;
    workOutTax(preview, row);
}

void SetRowTaxIncluded(const ImportPreview& preview, ImportRow* row, bool included) {
    row->taxIncluded = included;
    workOutTax(preview, row);
}

namespace {

// The editors' refusal of a tax that the amount cannot contain.
Result taxRefused(const ImportPreview& preview, const ImportRow& row, long long tax) {
    const long long amount = row.recordCents();
    // With an amount of -1000 cents, a tax of -1500 is larger and refused; a tax of 50 has the
    // other sign and is refused; a tax or amount of zero passes the sign test.
    const bool larger = std::llabs(tax) > std::llabs(amount);
    const bool otherSign = tax != 0 && amount != 0 && (tax < 0) != (amount < 0);
    if (larger)
        return Result::failure(QStringLiteral("The %1 amount %2 is larger than the amount %3: the "
                                              "%1 is contained in the amount.")
                                   .arg(preview.taxName, money(tax), money(amount)));
    if (otherSign)
        return Result::failure(QStringLiteral("The %1 amount %2 and the amount %3 have different "
                                              "signs: the %1 is contained in the amount.")
                                   .arg(preview.taxName, money(tax), money(amount)));
    return Result::ok();
}

}  // namespace

Result SetRowTax(const ImportPreview& preview, ImportRow* row, long long tax) {
    Result r = taxRefused(preview, *row, tax);
    // A refused tax leaves the row's tax as it was.
    if (r) row->taxCents = tax;
    return r;
}

BankRule RuleFromRow(const ImportRow& row) {
    QStringList words;
    // The rule matches on at most the first three words of the payee key that hold no digit: "ACME
    // HARDWARE 12 NORTH BRANCH" gives "ACME HARDWARE NORTH".
    for (const QString& w : PayeeKey(PayeeText(row.line.description)).split(QLatin1Char(' ')))
        if (!w.isEmpty() && std::none_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); }))
            if (words.size() < 3) words << w;
    BankRule rule;
    rule.contains = words.join(QLatin1Char(' '));
    rule.kind = row.kind;
    rule.account = row.account;
    rule.folder = row.folder;
    rule.taxIncluded = row.taxIncluded;
    return rule;
}

// ---- The import --------------------------------------------------------------

Result ImportStatementRows(DataStore& books, const ImportPreview& preview,
                           const QString& statementPath, BankMemory* memory, ImportDone* done,
                           QString* warning) {
    *done = ImportDone{};
    // The done counts and the warning are cleared first, so a failure leaves no stale values
    // behind.
    if (warning) warning->clear();
    std::vector<const ImportRow*> ticked;
    for (const ImportRow& row : preview.rows)
        if (row.ticked) ticked.push_back(&row);
    // Every ticked row is checked before anything is written; the first row lacking an account or
    // folder, or with a refused tax, stops the import, and the message names its line.
    for (const ImportRow* row : ticked) {
        if (preview.account(row->kind, row->account) == nullptr)
            return Result::failure(
                QStringLiteral("Line %1 has no account. Give it one or untick it.")
                    .arg(row->line.lineNo));
        if (!preview.hasFolder(row->folder))
            return Result::failure(
                QStringLiteral("Line %1 has no folder. Give it one or untick it.")
                    .arg(row->line.lineNo));
        if (Result tax = taxRefused(preview, *row, row->taxCents); !tax)
            return Result::failure(
                QStringLiteral("Line %1: %2").arg(row->line.lineNo).arg(tax.message()));
    }
    // With nothing ticked the import succeeds without opening a table.
    if (ticked.empty()) return Result::ok();
    {
        // Each row's date is passed to the period lock, whose verdict can refuse the import before
        // any table is opened.
        LockedCount locked(books);
        for (const ImportRow* row : ticked) locked.date(row->line.date);
        if (Result verdict = locked.verdict(); !verdict) return verdict;
    }

    OpenedTables tables(books);
    if (Result opened = tables.open({TableId::Expenses, TableId::Income}); !opened) return opened;
    BulkChange change(books);
    // The bulk change is begun, and named after the statement file, before the first record is
    // appended, so that a failure can roll every record back.
    if (Result point = change.begin("Bank import " + QFileInfo(statementPath).fileName()); !point)
        return point;
    ShowStatus(QStringLiteral("Importing the statement"));
    ImportDone added;
    Result written = Result::ok();
    int lastPercent = -1;
    // Appending stops at the first failure; the counts include only records appended.
    for (size_t i = 0; i < ticked.size() && written; ++i) {
        written = appendRecord(books, *ticked[i]);
        if (written) ++(ticked[i]->kind == RecordKind::Income ? added.income : added.expenses);
        const int percent = static_cast<int>(100 * (i + 1) / ticked.size());
        // Progress is shown only when the whole percentage changes, not once per row.
        if (percent != lastPercent) ShowProgress(lastPercent = percent);
    }
    // Every record is durable before the change counts as done: the flushes
    // for tables the caller keeps open, the closes for the others.
    for (DATA4* d : {books.expenses().data, books.income().data})
        if (written && d4flush(d) != 0) written = Result::failure(EngineFailure(books));
    // The change is committed only when the writing and flushes succeeded and the tables closed.
    const Result ended = change.commitAfter(written, tables.close());
    ShowStatus(QString());
    if (!ended) {
        // The engine's error code is cleared before the rollback, so the error left by the failure
        // does not stand in the way of the rollback's own work.
        code4errorCode(books.engine(), 0);
        return change.rollBack(importFailed().message(), ended.message());
    }
    *done = added;

    std::vector<ImportedLine> lines;
    // Each imported line is remembered by id with its kind, date, amount and payee as stored, the
    // values a later preview compares with the record it finds.
    for (const ImportRow* row : ticked)
        lines.push_back({row->id, row->kind, row->line.date, row->recordCents(),
                         storedText(row->line.description.simplified())});
    memory->imported.insert(memory->imported.end(), lines.begin(), lines.end());
    // The records are already committed, so failing to save the remembered lines is only a
    // warning; the import still succeeds.
    if (Result kept = RememberImportedLines(books.dir(), lines); !kept && warning)
        *warning =
            kept.message() + QStringLiteral(
                                 " The records were imported; a later import of the same lines "
                                 "shows them as maybe entered already.");
    return Result::ok();
}
