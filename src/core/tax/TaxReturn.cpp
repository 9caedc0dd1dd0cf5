/*
 * Builds tax returns from the books, records lodged returns and compares them with the books as
 * they stand now. Chosen account categories come from a tab-separated file and lay over the
 * defaults that come from tax flags. BuildTaxReturn and ReturnRecords turn them into one
 * CategoryOf map per kind, then walk the period's income and expense records by date tag.
 * BuildTaxReturn sums the records by category for WorkOutBoxes; ReturnRecords lists the records
 * behind one box. Lodged returns live in a JSON file in the data folder. LodgeAndLock writes that
 * file before it locks the records, and AdjustmentsToLodged rebuilds each lodged period to show
 * which boxes have changed.
 */
#include "core/tax/TaxReturn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>
#include <memory>

#include <QDate>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportLines.h"
#include "core/store/DataStore.h"
#include "core/store/OpenedTables.h"
#include "core/store/OwnFiles.h"
#include "core/store/TableAccess.h"

// The name of the lodged returns' file in the data folder.
const char* const kReturnsFile = "tallywick-returns.json";

namespace {

// The size cap passed to ReadOwnFile: an own file larger than this is not read.
constexpr qint64 kMaxFileBytes = 16ull * 1024 * 1024;

Result unreadable(const char* name, const QString& why) {
    return Result::failure(
        QStringLiteral("The file %1 cannot be read: %2").arg(QLatin1String(name), why));
}

// Reads one of the program's own files from the data folder and puts the file's name in front of
// any failure.
Result readOwn(const QString& dataDir, const char* name, QByteArray* bytes) {
    if (Result r = ReadOwnFile(dataDir, name, kMaxFileBytes, bytes); !r)
        return unreadable(name, r.message());
    return Result::ok();
}

Result writeOwn(const QString& dataDir, const char* name, const QByteArray& bytes) {
    if (Result r = WriteOwnFile(dataDir, name, bytes); !r)
        return Result::failure(QStringLiteral("The file %1 could not be written: %2")
                                   .arg(QLatin1String(name), r.message()));
    return Result::ok();
}

// The accounts' categories by number, for one kind: a number an account
// does not have reads as an account the books no longer have.
class CategoryOf {
  public:
    // Grows the table to reach account, filling the new places with kNone. For example, set(5, c)
    // on an empty table gives six places, of which only the last is set. Negative numbers are
    // ignored.
    void set(int account, ReturnCategory c) {
        if (account < 0) return;
        if (static_cast<size_t>(account) >= byNumber_.size())
            byNumber_.resize(static_cast<size_t>(account) + 1, kNone);
        byNumber_[static_cast<size_t>(account)] = static_cast<int>(c);
    }
    // A record of an account the books no longer have counts as its flagless default.
    ReturnCategory of(long account, bool income) const {
        if (account >= 0 && static_cast<size_t>(account) < byNumber_.size() &&
            byNumber_[static_cast<size_t>(account)] != kNone)
            return static_cast<ReturnCategory>(byNumber_[static_cast<size_t>(account)]);
        // This is DefaultCategory without the tax flag: tax-free sales for income, not reported
        // for an expense.
        return DefaultCategory(income, false);
    }

  private:
    // Marks a place no account has set. Categories are stored as their enum values, which are
    // never negative.
    static constexpr int kNone = -1;
    std::vector<int> byNumber_;
};

// The records of one kind dated from..through, through the date tag.
struct KindTable {
    bool income;
    DATA4* data;
    TAG4* dateTag;
    // kindTable fills these fields by position, so their order here must match its braces: date,
    // account, folder, amount, tax, text.
    FIELD4 *date, *account, *folder, *amount, *tax, *text;
};

// The text field is the description for an income record and the payee for an expense record.
KindTable kindTable(DataStore& books, bool income) {
    if (income) {
        IncomeTable& t = books.income();
        return {true,    t.data,   t.tags.IncDate, t.IncDate, t.IncAcc,
                t.FolNo, t.IncAmt, t.GstI,         t.IncDesc};
    }
    ExpenseTable& t = books.expenses();
    return {false, t.data, t.eDate, t.ExpDate, t.AccNo, t.FolNo, t.Amount, t.GSTE, t.PayTo};
}

// Visits the records of the period in date order, with each one's yyyymmdd.
template <typename Visit>
Result forEachInPeriod(DataStore& books, const KindTable& t, double from, double through,
                       Visit visit) {
    // Selects the date tag, seeks to from's key and skips forward one record at a time. A seek
    // that lands after the key (XB_AFTER) still starts the walk. The loop goes on only while the
    // code is 0 or XB_AFTER, and only a negative code is reported as a failure.
    const int fromYmd = rpt::DayYmd(from), throughYmd = rpt::DayYmd(through);
    d4tagSelect(t.data, t.dateTag);
    int rc = d4seek(t.data, DateToKey(from).toLatin1().constData());
    for (; rc == 0 || rc == XB_AFTER; rc = d4skip(t.data, 1)) {
        const int ymd = rpt::FieldYmd(t.date);
        // Records come in date order through the tag, so the first record past through ends the
        // walk. visit runs only for days inside from..through.
        if (ymd > throughYmd) break;
        if (ymd >= fromYmd) visit(ymd);
    }
    if (rc < 0) return PendingEngineFailure(books.engine());
    return Result::ok();
}

// Every account's category, by kind (0 expense, 1 income).
Result categoryMaps(DataStore& books, const AccountCategories& categories, CategoryOf maps[2],
                    std::vector<CategorisedAccount>* listed = nullptr) {
    std::vector<CategorisedAccount> accounts;
    if (Result r = ListCategorisedAccounts(books, categories, &accounts); !r) return r;
    for (const CategorisedAccount& a : accounts) maps[a.income].set(a.number, a.category);
    if (listed) *listed = std::move(accounts);
    return Result::ok();
}

}  // namespace

// ---- Categories ------------------------------------------------------------------

ReturnCategory AccountCategories::of(bool income, int account, bool taxFlag) const {
    // A chosen category wins; otherwise the account gets the default from its tax flag.
    ReturnCategory c{};
    return chosen(income, account, &c) ? c : DefaultCategory(income, taxFlag);
}

bool AccountCategories::chosen(bool income, int account, ReturnCategory* category) const {
    // Chosen categories are keyed by (kind, number), so an income account and an expense account
    // may share a number.
    const auto it = chosen_.find({income, account});
    if (it == chosen_.end()) return false;
    *category = it->second;
    return true;
}

void AccountCategories::choose(bool income, int account, ReturnCategory category) {
    chosen_[{income, account}] = category;
}

void AccountCategories::forget(bool income, int account) {
    chosen_.erase({income, account});
}

// Each line is a kind, an account number and a category key, separated by tabs, such as
// "expense\t412\tcapital-purchases". Blank lines are skipped. The first bad line fails the whole
// load, named by its 1-based number, and *categories then stays empty. A later line for the same
// account overrides an earlier one.
Result LoadAccountCategories(const QString& dataDir, AccountCategories* categories) {
    *categories = AccountCategories{};
    QByteArray bytes;
    if (Result r = readOwn(dataDir, kCategoriesFile, &bytes); !r) return r;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    AccountCategories read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const QStringList parts = line.split(QLatin1Char('\t'));
        bool number = false;
        // toInt is tried only on a three-part line. Otherwise number stays false, and the check
        // below refuses the line.
        const int account = parts.size() == 3 ? parts[1].toInt(&number) : 0;
        ReturnCategory c{};
        const bool income = parts.value(0) == QLatin1String("income");
        if (parts.size() != 3 || (!income && parts[0] != QLatin1String("expense")) || !number ||
            !CategoryFromKey(parts[2], &c))
            return unreadable(kCategoriesFile,
                              QStringLiteral("line %1 is no account's category.").arg(i + 1));
        read.choose(income, account, c);
    }
    *categories = std::move(read);
    return Result::ok();
}

// Writes the lines that LoadAccountCategories reads, one per chosen account, in chosenAll's order.
// With none chosen, the file is written empty.
Result SaveAccountCategories(const QString& dataDir, const AccountCategories& categories) {
    QByteArray bytes;
    for (const auto& [key, category] : categories.chosenAll())
        bytes += QStringLiteral("%1\t%2\t%3\n")
                     .arg(key.first ? QStringLiteral("income") : QStringLiteral("expense"))
                     .arg(key.second)
                     .arg(CategoryKey(category))
                     .toUtf8();
    return writeOwn(dataDir, kCategoriesFile, bytes);
}

// Lists income accounts first, then expense accounts, each with the category it has now: the
// chosen one, or its tax flag's default. The account tables are opened for the listing, and the
// result of closing them is the result returned.
Result ListCategorisedAccounts(DataStore& books, const AccountCategories& categories,
                               std::vector<CategorisedAccount>* accounts) {
    accounts->clear();
    OpenedTables tables(books);
    if (Result r = tables.open({TableId::IncomeAccounts, TableId::ExpenseAccounts}); !r) return r;
    for (const bool income : {true, false}) {
        std::vector<AccountEntry> listed;
        if (Result r = ListAccounts(
                books, income ? books.incomeAccounts() : books.expenseAccounts(), &listed);
            !r)
            return r;
        for (const AccountEntry& e : listed)
            accounts->push_back({income, e.number, e.description, e.taxFlag,
                                 categories.of(income, e.number, e.taxFlag)});
    }
    return tables.close();
}

// ---- The return ------------------------------------------------------------------

Result BuildTaxReturn(DataStore& books, const TaxForm& form, const AccountCategories& categories,
                      double from, double through, TaxReturn* taxReturn) {
    *taxReturn = TaxReturn{};
    CategoryOf maps[2];
    std::vector<CategorisedAccount> accounts;
    // Every listed account must have a category the form knows. All the accounts that fail this
    // are named at once, before any record is read.
    if (Result r = categoryMaps(books, categories, maps, &accounts); !r) return r;
    QStringList unknown;
    for (const CategorisedAccount& a : accounts)
        if (!form.knows(a.category))
            unknown << QStringLiteral("%1 account %2 %3 (%4)")
                           .arg(a.income ? QStringLiteral("income") : QStringLiteral("expense"))
                           .arg(a.number)
                           .arg(a.description, CategoryWords(a.category));
    if (!unknown.isEmpty())
        return Result::failure(
            QStringLiteral("The form %1 has no place for these accounts' category: %2.")
                .arg(form.id, unknown.join(QStringLiteral(", "))));

    OpenedTables tables(books);
    if (Result r = tables.open({TableId::Income, TableId::Expenses}); !r) return r;
    TaxReturn made;
    made.form = form.id;
    made.from = from;
    made.through = through;
    // Each record adds its amount and its tax, in cents, to the sums of its account's category. An
    // account number that is not listed falls to the flagless default.
    for (const bool income : {true, false}) {
        const KindTable t = kindTable(books, income);
        Result r = forEachInPeriod(books, t, from, through, [&](int) {
            const int i = static_cast<int>(maps[income].of(rpt::FieldInt(t.account), income));
            made.sums.gross[i] += rpt::FieldCents(t.amount);
            made.sums.tax[i] += rpt::FieldCents(t.tax);
        });
        if (!r) return r;
    }
    if (Result r = tables.close(); !r) return r;
    // The boxes are worked out rounded, at the tax rate in the settings.
    made.figures = WorkOutBoxes(form, made.sums, books.settings().GSTRate);
    *taxReturn = std::move(made);
    return Result::ok();
}

// Lists the period's records behind one box: those whose account's category is among the
// BoxCategories of that box. Income records come first, and each kind is in date order. A box code
// the form lacks gives no records.
Result ReturnRecords(DataStore& books, const TaxForm& form, const AccountCategories& categories,
                     double from, double through, const QString& box,
                     std::vector<ReturnRecord>* records) {
    records->clear();
    const std::vector<ReturnCategory> wanted = BoxCategories(form, box);
    CategoryOf maps[2];
    if (Result r = categoryMaps(books, categories, maps); !r) return r;
    OpenedTables tables(books);
    if (Result r = tables.open({TableId::Income, TableId::Expenses}); !r) return r;
    for (const bool income : {true, false}) {
        const KindTable t = kindTable(books, income);
        Result r = forEachInPeriod(books, t, from, through, [&](int ymd) {
            ReturnRecord rec;
            rec.income = income;
            rec.account = f4int(t.account);
            rec.category = maps[income].of(rec.account, income);
            if (std::find(wanted.begin(), wanted.end(), rec.category) == wanted.end()) return;
            rec.date = rpt::YmdDay(ymd);
            rec.folder = f4int(t.folder);
            rec.cents = rpt::FieldCents(t.amount);
            rec.taxCents = rpt::FieldCents(t.tax);
            rec.payee = FieldText(t.text).trimmed();
            records->push_back(std::move(rec));
        });
        if (!r) return r;
    }
    return tables.close();
}

// Finds the latest period of the given number of months, counted from the fiscal year's start,
// that ends before today. today is a day number counted from 1899-12-30, as the conversion below
// shows. months must be positive, since 12 / months is taken. Example: with a start of 1 July
// 2024, months 3 and today 15 November 2024, the loop keeps 1 July–30 September 2024. It stops at
// October–December, whose end is not before today.
void ReturnPeriodBefore(DataStore& books, double today, int months, double* from, double* through) {
    int y, m, d;
    DecodeDate(FiscalYearStart(books, today), &y, &m, &d);
    const QDate start(y, m, d);
    const QDate now = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(today)));
    // Each period counted from the year's start, not from the period before
    // it: a start day past a short month's end comes back after it. The
    // periods of the year before end before today, so one is always found.
    QDate first, last;
    for (int k = -12 / months; k < 12 / months; ++k) {
        const QDate a = start.addMonths(k * months),
                    b = start.addMonths((k + 1) * months).addDays(-1);
        if (b >= now) break;
        first = a;
        last = b;
    }
    *from = EncodeDate(first.year(), first.month(), first.day());
    *through = EncodeDate(last.year(), last.month(), last.day());
}

// ---- Lodged returns -----------------------------------------------------------------

Result LoadLodgedReturns(const QString& dataDir, std::vector<LodgedReturn>* returns) {
    // The file is a JSON array of objects with form, the ISO days from, through and lodged, and
    // boxes of code and whole cents. An empty file means no returns.
    returns->clear();
    QByteArray bytes;
    if (Result r = readOwn(dataDir, kReturnsFile, &bytes); !r) return r;
    if (bytes.isEmpty()) return Result::ok();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return unreadable(kReturnsFile, QStringLiteral("it is not a list of lodged returns."));
    int n = 0;
    for (const QJsonValue& v : doc.array()) {
        ++n;
        const QJsonObject o = v.toObject();
        LodgedReturn l;
        l.form = o.value("form").toString();
        bool ok = !l.form.isEmpty() && ReadIsoDay(o.value("from").toString(), &l.from) &&
                  ReadIsoDay(o.value("through").toString(), &l.through) &&
                  ReadIsoDay(o.value("lodged").toString(), &l.lodged);
        for (const QJsonValue& b : o.value("boxes").toArray()) {
            const QJsonObject box = b.toObject();
            // A missing or non-number cents reads as 0.5. That is not whole, so the return is
            // refused, just as it is for a fraction of a cent.
            const double cents = box.value("cents").toDouble(0.5);
            ok = ok && !box.value("code").toString().isEmpty() && cents == std::floor(cents);
            l.boxes.emplace_back(box.value("code").toString(), static_cast<long long>(cents));
        }
        // n is the return's 1-based place in the array.
        if (!ok) return unreadable(kReturnsFile, QStringLiteral("return %1 is not one.").arg(n));
        returns->push_back(std::move(l));
    }
    return Result::ok();
}

// Rewrites the whole file. A return already lodged for the same form and period is replaced, not
// added to. figures must hold one figure per box of form, as BuildTaxReturn makes them with the
// same form.
Result LodgeReturn(const QString& dataDir, const TaxForm& form, const TaxReturn& taxReturn,
                   double day) {
    std::vector<LodgedReturn> returns;
    if (Result r = LoadLodgedReturns(dataDir, &returns); !r) return r;
    returns.erase(std::remove_if(returns.begin(), returns.end(),
                                 [&](const LodgedReturn& l) {
                                     return l.form == form.id && l.from == taxReturn.from &&
                                            l.through == taxReturn.through;
                                 }),
                  returns.end());
    LodgedReturn l;
    l.form = form.id;
    l.from = taxReturn.from;
    l.through = taxReturn.through;
    l.lodged = day;
    for (size_t i = 0; i < form.boxes.size(); ++i)
        l.boxes.emplace_back(form.boxes[i].code, taxReturn.figures[i]);
    returns.push_back(std::move(l));
    QJsonArray out;
    for (const LodgedReturn& r : returns) {
        QJsonArray boxes;
        for (const auto& [code, cents] : r.boxes)
            boxes.append(QJsonObject{{"code", code}, {"cents", static_cast<double>(cents)}});
        out.append(QJsonObject{{"form", r.form},
                               {"from", IsoDay(r.from)},
                               {"through", IsoDay(r.through)},
                               {"lodged", IsoDay(r.lodged)},
                               {"boxes", boxes}});
    }
    return writeOwn(dataDir, kReturnsFile, QJsonDocument(out).toJson(QJsonDocument::Indented));
}

// Matches the form and both days exactly, and gives the first match.
bool FindLodged(const std::vector<LodgedReturn>& returns, const QString& form, double from,
                double through, LodgedReturn* lodged) {
    for (const LodgedReturn& l : returns)
        if (l.form == form && l.from == from && l.through == through) {
            *lodged = l;
            return true;
        }
    return false;
}

// The returns file is written before the lock, so a failed lock can be undone by writing back the
// bytes read first. settings receives the folder settings as they stand afterwards.
Result LodgeAndLock(const QString& dataDir, const TaxForm& form, const TaxReturn& taxReturn,
                    double day, FolderSettings* settings) {
    QByteArray before;
    if (Result r = readOwn(dataDir, kReturnsFile, &before); !r) return r;
    if (Result r = LodgeReturn(dataDir, form, taxReturn, day); !r) return r;
    FolderSettings next = LoadFolderSettings(dataDir);
    // A lock that is already on, at or past the period's end, is left where it is.
    if (next.lockEnabled && next.lockDate >= taxReturn.through) {
        *settings = next;
        return Result::ok();
    }
    // A lock that was off moves to the period's end, not to a later date it
    // still holds: the records after the period stay open.
    next.lockEnabled = true;
    // A lock that was on at an earlier day also moves forward to the period's end.
    next.lockDate = taxReturn.through;
    if (Result locked = SaveFolderSettings(dataDir, next); !locked) {
        // An empty file holds no returns, as a missing one.
        const Result back = writeOwn(dataDir, kReturnsFile, before);
        return Result::failure(
            QStringLiteral("The records could not be locked, so the return is not lodged: %1%2")
                .arg(locked.message(),
                     back ? QString()
                          : QStringLiteral("\nThe lodged returns could not be put back: ") +
                                back.message()));
    }
    *settings = next;
    return Result::ok();
}

// Looks at each return lodged on this form for a period that ends before the day given as before.
// It builds that period again from the books as they are now and compares each lodged box with
// today's figure. Codes the form no longer has are passed over, and a return with no changed box
// is left out. Each change is {code, {lodged, now}}, for example {"1A", {120000, 121500}}.
Result AdjustmentsToLodged(DataStore& books, const TaxForm& form,
                           const AccountCategories& categories, double before,
                           std::vector<Adjustment>* adjustments) {
    adjustments->clear();
    std::vector<LodgedReturn> returns;
    if (Result r = LoadLodgedReturns(books.dir(), &returns); !r) return r;
    for (const LodgedReturn& l : returns) {
        if (l.form != form.id || l.through >= before) continue;
        TaxReturn now;
        if (Result r = BuildTaxReturn(books, form, categories, l.from, l.through, &now); !r)
            return r;
        Adjustment a;
        a.lodged = l;
        for (const auto& [code, lodged] : l.boxes) {
            for (size_t i = 0; i < form.boxes.size(); ++i)
                if (form.boxes[i].code == code && now.figures[i] != lodged)
                    a.boxes.push_back({code, {lodged, now.figures[i]}});
        }
        if (!a.boxes.empty()) adjustments->push_back(std::move(a));
    }
    return Result::ok();
}
