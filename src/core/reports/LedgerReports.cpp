// The chart of accounts, the weekly and monthly profit, the general ledger
// and the tax summary.
#include <QString>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportLines.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/store/Records.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"

using namespace rpt;

namespace {

// ---- Chart of accounts -------------------------------------------------------------

ReportOutcome chartReport(DataStore& books, ReportWriter& w, bool income) {
    AccountTable& t = income ? books.incomeAccounts() : books.expenseAccounts();
    w.begin(40, 3);
    w.setTitles(QStringList{income ? "Income Accounts" : "Expense Accounts"});
    w.setColumns({{"R05", "Acnt."}, {"L10", "Account Name"}});
    w.headingRows().setCell(2, 0, u"U");
    w.setSubTitle(income ? "Taxable Accounts" : "Deductible Accounts");
    if (ReportData* d = w.data())
        d->setColumns({{"Section", DataType::Text},
                       {"Account", DataType::Integer},
                       {"Account Name", DataType::Text}});
    // Both passes visit every record, so progress runs to twice the record count and reaches it
    // only after the second pass.
    const long long n = 2LL * RecordCount(t.data);
    Progress progress;
    progress.start("Building Report");
    long long k = 0;
    LineCells line(w);
    // With no open table the tag is not selected, the pass loop does not run, and the report ends
    // as having no data.
    if (t.data != nullptr) d4tagSelect(t.data, t.tag);
    for (int pass = 0; pass < 2 && t.data != nullptr; ++pass) {
        // The first pass lists accounts whose AcDed flag is set, under the taxable or deductible
        // subtitle; the second lists the rest.
        const bool flagged = pass == 0;
        int rc = d4top(t.data);
        for (; rc == 0; rc = d4skip(t.data, 1)) {
            // f4true is compared with 0 first so any nonzero flag value counts as set before it is
            // matched against the pass.
            if ((f4true(t.AcDed) != 0) == flagged) {
                w.newPageIfFull(w.pageLine() + 1, true);
                line.putNumber(0, "R05", f4int(t.AccNo));
                line.put(1, "L10", FieldUtf8(t.AcDesc, false));
                line.newRow();
                // The data row carries the subtitle current at the time, so each row names the
                // section it was printed under.
                if (ReportData* d = w.data()) {
                    d->next(line_kind::kRecord)
                        .text(ToUtf8(w.subTitle()))
                        .integer(f4int(t.AccNo))
                        .text(FieldUtf8(t.AcDesc, true));
                    d->add();
                }
            }
            // Every record visited counts toward progress, listed or not.
            progress.at(++k, n);
        }
        // When ReadFailed judges the code that ended a pass a failure, the whole report is
        // abandoned rather than shown partly built.
        if (ReadFailed(rc)) return FailedOutcome(books);
        if (pass == 0) {
            w.setSubTitle(income ? "Non-Taxable Accounts" : "Non-Deductible Accounts");
            // After the first pass any rows belong to the first section, so the underline and the
            // header for the second section are only added when it produced something.
            if (w.hasRows()) {
                w.styleLastRow("U");
                w.sectionHeader();
            }
        } else {
            w.setSubTitle(QString());
        }
    }
    progress.clear();
    // No account in either section means no report at all.
    if (!w.hasRows()) return NoDataOutcome();
    w.styleLastRow("U");
    w.newRow();
    ShowReport(w);
    return ShownOutcome();
}

// ---- Profit ----------------------------------------------------------------------------

// IsTaxable / IsDeductible of each account, asked once a report.
class AccountFlags {
  public:
    // known_ holds one entry per account number 0 to 9999: -1 not yet asked, 0 false, 1 true.
    AccountFlags(DataStore& books, bool (*test)(DataStore&, int))
        : books_(books), test_(test), known_(10000, -1) {}
    bool operator()(int account) {
        // Numbers outside the cache are passed straight to the test on every call instead of being
        // stored.
        if (account < 0 || account >= static_cast<int>(known_.size()))
            return test_(books_, account);
        signed char& k = known_[static_cast<size_t>(account)];
        // Example: account 4010 first seen calls the test once and stores 1 or 0; every later
        // record of 4010 reads the stored answer.
        if (k < 0) k = test_(books_, account) ? 1 : 0;
        return k == 1;
    }

  private:
    DataStore& books_;
    bool (*test_)(DataStore&, int);
    std::vector<signed char> known_;
};

// A period's line, dated by its last day (ymd), or the totals (ymd 0).
void putProfitLine(ReportWriter& w, LineCells& line, MoneyFormat& money, int ymd,
                   std::string_view label, long long ti, long long de, long long ni, long long ne) {
    if (ReportData* d = w.data()) {
        // Both profits are derived here rather than passed in: ti 1000, de 400, ni 50, ne 20 give
        // taxable profit 600 and net profit 630.
        d->next(ymd != 0 ? line_kind::kRecord : line_kind::kTotal)
            .date(ymd)
            .money(ti)
            .money(de)
            .money(ti - de)
            .money(ni)
            .money(ne)
            .money(ti - de + ni - ne);
        d->add();
    }
    w.newPageIfFull(w.pageLine() + 1, true);
    line.put(0, "L00", label);
    line.put(1, "R29", money.view(ti));
    line.put(2, "R43", money.view(de));
    line.put(3, "R57", money.view(ti - de));
    line.put(4, "R71", money.view(ni));
    line.put(5, "R85", money.view(ne));
    line.put(6, "R99", money.view(ti - de + ni - ne));
    line.newRow();
}

// Sums the amounts of the selected folders' records dated from the seek
// key's day to lastYmd into flagged or other. Returns the last engine code.
template <class Flag>
int sumDays(DATA4* data, FIELD4* date, FIELD4* folder, FIELD4* account, FIELD4* amount,
            const QString& fromKey, int lastYmd, const FolderSet& folders, Flag& flag,
            long long* flagged, long long* other) {
    // XB_AFTER means the seek landed on the first key after fromKey, so a period whose first day
    // has no records still starts at its next record.
    int rc = d4seek(data, fromKey.toLatin1().constData());
    for (; rc == 0 || rc == XB_AFTER; rc = d4skip(data, 1)) {
        // The table is in date-tag order, so the first record past lastYmd ends the period; the
        // next period seeks again rather than continuing from here.
        if (FieldYmd(date) > lastYmd) break;
        if (!folders.has(static_cast<int>(FieldInt(folder)))) continue;
        if (flag(static_cast<int>(FieldInt(account))))
            *flagged += FieldCents(amount);
        else
            *other += FieldCents(amount);
    }
    // A break leaves rc at 0 or XB_AFTER; running off the table leaves the engine's end code,
    // which the caller passes to ReadFailed.
    return rc;
}

ReportOutcome profitReport(DataStore& books, ReportWriter& w, ReportRequest request, bool weekly) {
    const ReportEnd prepared = PrepareFolders(books, request);
    if (prepared != ReportEnd::Shown) return FoldersNotReady(prepared);
    w.begin(99, 8);
    // A monthly report starts on the first of the month; the request
    // keeps the user's date.
    double start = std::floor(request.from);
    if (!weekly) {
        int y, m, d;
        DecodeDate(start, &y, &m, &d);
        // Example: the 17th gives d = 17, and subtracting 16 days lands on the 1st of the same
        // month.
        start -= d - 1;
    }
    w.setTitles(QStringList{TitleWithFolder(books, request.folders, "Profit Report"),
                            PeriodLine(start, request.to)});
    w.setColCodes(QStringList{"L00", "R29", "R43", "R57", "R71", "R85", "R99"});
    w.headingRows().setRowCount(2);
    const char* codes[] = {"L00", "R29", "R43", "R57", "R71", "R85", "R99"};
    const char* row1[] = {
        weekly ? "Week" : "Month", "Taxable", "Deductible", "Taxable", "Nontaxable",
        "Nondeductible",           "Net"};
    const char* row2[] = {"Ending", "Income", "Expenses", "Profit", "Income", "Expenses", "Profit"};
    for (int c = 0; c < 7; ++c) {
        w.setHeading(0, c, codes[c], row1[c]);
        w.setHeading(1, c, codes[c], row2[c]);
    }
    w.headingRows().setCell(7, 1, u"U");
    if (ReportData* d = w.data())
        d->setColumns({{weekly ? "Week Ending" : "Month Ending", DataType::Date},
                       {"Taxable Income", DataType::Money},
                       {"Deductible Expenses", DataType::Money},
                       {"Taxable Profit", DataType::Money},
                       {"Nontaxable Income", DataType::Money},
                       {"Nondeductible Expenses", DataType::Money},
                       {"Net Profit", DataType::Money}});

    MoneyFormat money;
    LineCells line(w);
    const FolderSet folders(request.folders);
    AccountFlags taxable(books, IsTaxable), deductible(books, IsDeductible);
    const IncomeTable& income = books.income();
    const ExpenseTable& expenses = books.expenses();
    d4tagSelect(income.data, income.tags.IncDate);
    d4tagSelect(expenses.data, expenses.eDate);
    // The span only scales progress; a same-day range is counted as one day so the total is not
    // zero.
    double days = std::trunc(request.to - start);
    if (days == 0) days = 1;
    long long ti = 0, de = 0, ni = 0, ne = 0;
    Progress progress;
    progress.start("Building Report");
    double done = 0;
    for (double s = start; s <= request.to;) {
        long long pti = 0, pde = 0, pni = 0, pne = 0;
        double e;
        if (weekly) {
            e = s + 6;
        } else {
            // Stepping back from 31 days ahead finds the last day of s's month: from the 1st of
            // February, e starts early in March and is walked back to the end of February.
            e = s + 31;
            while (MonthOf(e) != MonthOf(s)) e -= 1;
        }
        // The last period is cut at the requested end, so its line may cover fewer days than a
        // full week or month.
        if (e > request.to) e = request.to;
        const int lastYmd = DayYmd(e);
        // Both tables are seeked with the same key and the same last day, so income and expenses
        // of one line cover identical days.
        const QString fromKey = DateToKey(s);
        int rc = sumDays(income.data, income.IncDate, income.FolNo, income.IncAcc, income.IncAmt,
                         fromKey, lastYmd, folders, taxable, &pti, &pni);
        if (ReadFailed(rc)) return FailedOutcome(books);
        rc = sumDays(expenses.data, expenses.ExpDate, expenses.FolNo, expenses.AccNo,
                     expenses.Amount, fromKey, lastYmd, folders, deductible, &pde, &pne);
        if (ReadFailed(rc)) return FailedOutcome(books);
        putProfitLine(w, line, money, lastYmd, ToUtf8(ReportDateText(e, w.dateFormat())), pti, pde,
                      pni, pne);
        ti += pti;
        de += pde;
        ni += pni;
        ne += pne;
        // Each period adds its length in days, 6 for a full week, so done approaches days as the
        // loop advances.
        done += std::trunc(e - s);
        progress.at(static_cast<long long>(done), static_cast<long long>(days));
        // The next period starts the day after this one ended, leaving no gap or overlap between
        // lines.
        s = e + 1;
    }
    progress.clear();
    // Every period writes a line even with zero sums, so rows are missing only when no period ran.
    if (!w.hasRows()) return NoDataOutcome();
    w.styleLastRow("U");
    putProfitLine(w, line, money, 0, "Totals", ti, de, ni, ne);
    PutIncludedFolders(books, w, request.folders);
    ShowReport(w);
    return ShownOutcome();
}

// ---- General ledger ----------------------------------------------------------------

// A record's line (ymd its date), or a line of sums (ymd 0) of the given kind.
void putLedgerLine(ReportWriter& w, LineCells& line, MoneyFormat& money, int ymd,
                   std::string_view date, std::string_view description, long long credit,
                   long long debit, long long balance, const char* kind = line_kind::kRecord) {
    if (ReportData* d = w.data()) {
        DataRow& r = d->next(kind).date(ymd).text(TrimmedEnd(description));
        // A zero credit or debit is left empty in both the data row and the printed line, so each
        // record shows one of the two columns.
        if (credit != 0)
            r.money(credit);
        else
            r.empty();
        if (debit != 0)
            r.money(debit);
        else
            r.empty();
        r.money(balance);
        d->add();
    }
    w.newPageIfFull(w.pageLine() + 1, true);
    line.put(0, "L00", date);
    line.put(1, "L10", description);
    if (credit != 0) line.put(2, "R50", money.view(credit));
    if (debit != 0) line.put(3, "R61", money.view(debit));
    line.put(4, "R73", money.view(balance));
    line.newRow();
}

// One record table as the ledger reads it in date order.
struct LedgerSide {
    DATA4* data;
    FIELD4* date;
    FIELD4* folder;
    FIELD4* amount;
    FIELD4* description;
    int next = INT_MAX;  // the current record's date; INT_MAX at the end
    // The engine code of the side's last move; 0 while it stands on a record.
    int rc = 0;
};

// The sums before the period: prior years into *prior, the fiscal year
// before request.from into *ytd. Leaves the side on the first selected record
// of the period (or past it) with next set.
bool ledgerOpening(LedgerSide& side, const FolderSet& folders, int fromKeyYmd, int fyYmd,
                   long long* prior, long long* ytd, Progress& progress, long long* k,
                   long long n) {
    // In date order every record before the period's first day belongs to the opening sums, so the
    // walk starts at the top and stops there.
    int rc = d4top(side.data);
    for (; rc == 0; rc = d4skip(side.data, 1)) {
        const int d = FieldYmd(side.date);
        if (d >= fromKeyYmd) break;
        if (folders.has(static_cast<int>(FieldInt(side.folder)))) {
            // Example: fiscal year starting 20230701 and a record dated 20230615 falls into prior;
            // one dated 20230801 into ytd.
            if (d >= fyYmd)
                *ytd += FieldCents(side.amount);
            else
                *prior += FieldCents(side.amount);
        }
        // Unselected records are counted too, so progress reflects the table position rather than
        // the rows printed.
        progress.at(++*k, n);
    }
    // Moves past leading records of other folders so next is the date of a selected record, or the
    // end.
    for (; rc == 0 && !folders.has(static_cast<int>(FieldInt(side.folder)));
         rc = d4skip(side.data, 1))
        progress.at(++*k, n);
    if (ReadFailed(rc)) return false;
    side.rc = rc;
    // INT_MAX lies above any day of the period, so an exhausted side is not chosen again and stops
    // holding the main loop open.
    side.next = rc == 0 ? FieldYmd(side.date) : INT_MAX;
    return true;
}

ReportOutcome ledgerReport(DataStore& books, ReportWriter& w, ReportRequest request) {
    const ReportEnd prepared = PrepareFolders(books, request);
    if (prepared != ReportEnd::Shown) return FoldersNotReady(prepared);
    w.begin(73, 6);
    w.setTitles(QStringList{TitleWithFolder(books, request.folders, "General Ledger"),
                            PeriodLine(request.from, request.to)});
    w.setColumns({{"L00", "Date"},
                  {"L10", "Description"},
                  {"R50", "Credit"},
                  {"R61", "Debit"},
                  {"R73", "Balance"}});
    w.headingRows().setCell(5, 0, u"U");
    if (ReportData* d = w.data())
        d->setColumns({{"Date", DataType::Date},
                       {"Description", DataType::Text},
                       {"Credit", DataType::Money},
                       {"Debit", DataType::Money},
                       {"Balance", DataType::Money}});

    MoneyFormat money;
    LineCells line(w);
    const FolderSet folders(request.folders);
    DateCells dates(w.dateFormat());
    // Opening sums are split at the start of the fiscal year containing the period's first day.
    const int fyYmd = DayYmd(FiscalYearStart(books, request.from));
    const int fromKeyYmd = KeyYmd(DateToKey(request.from));
    const int toYmd = DayYmd(request.to);
    const IncomeTable& incomeTable = books.income();
    const ExpenseTable& expenses = books.expenses();
    LedgerSide inc{incomeTable.data, incomeTable.IncDate, incomeTable.FolNo, incomeTable.IncAmt,
                   incomeTable.IncDesc};
    LedgerSide exp{expenses.data, expenses.ExpDate, expenses.FolNo, expenses.Amount,
                   expenses.PayTo};
    d4tagSelect(inc.data, incomeTable.tags.IncDate);
    d4tagSelect(exp.data, expenses.eDate);
    // One counter spans both openings and the merge, since every record of both tables is stepped
    // over exactly once by them.
    const long long n = RecordCount(inc.data) + RecordCount(exp.data);
    long long k = 0;
    Progress progress;
    progress.start("Building Report");
    long long pi = 0, pe = 0, yi = 0, ye = 0;
    // Either opening failing ends the report before any line is printed.
    if (!ledgerOpening(inc, folders, fromKeyYmd, fyYmd, &pi, &yi, progress, &k, n) ||
        !ledgerOpening(exp, folders, fromKeyYmd, fyYmd, &pe, &ye, progress, &k, n))
        return FailedOutcome(books);

    // Example: prior income 5000 and prior expenses 3000 open at 2000; fiscal-year sums of 800 and
    // 300 then bring the balance to 2500.
    long long balance = pi - pe;
    putLedgerLine(w, line, money, 0, {}, "Prior Year Totals", pi, pe, balance, line_kind::kOpening);
    balance += yi - ye;
    putLedgerLine(w, line, money, 0, {}, "Fiscal YTD Totals", yi, ye, balance, line_kind::kOpening);
    w.styleLastRow("U");
    // The closing credit and debit sums start from all the opening sums and grow with each listed
    // record.
    long long ci = yi + pi, ce = ye + pe;
    FieldBuffer description;

    // The merge runs while either side still has a record dated within the period.
    while (exp.next <= toYmd || inc.next <= toYmd) {
        // On the same day income comes first.
        LedgerSide& side = inc.next > exp.next ? exp : inc;
        const bool income = &side == &inc;
        // The opening only skipped unselected records at the start, so each later record is
        // checked for its folder again.
        if (folders.has(static_cast<int>(FieldInt(side.folder)))) {
            const long long a = FieldCents(side.amount);
            if (income) {
                balance += a;
                ci += a;
                putLedgerLine(w, line, money, side.next, dates.text(side.next),
                              description.read(side.description, false), a, 0, balance);
            } else {
                balance -= a;
                ce += a;
                putLedgerLine(w, line, money, side.next, dates.text(side.next),
                              description.read(side.description, false), 0, a, balance);
            }
        }
        // Only the side just used advances; the other keeps its record for the next comparison.
        side.rc = d4skip(side.data, 1);
        if (ReadFailed(side.rc)) return FailedOutcome(books);
        side.next = side.rc == 0 ? FieldYmd(side.date) : INT_MAX;
        progress.at(++k, n);
    }
    progress.clear();
    w.styleLastRow("U");
    putLedgerLine(w, line, money, 0, {}, "Fiscal YTD Totals", ci, ce, balance, line_kind::kTotal);
    PutIncludedFolders(books, w, request.folders);
    ShowReport(w);
    return ShownOutcome();
}

// ---- Tax summary -------------------------------------------------------------------

// An account's line; a line of sums (number empty) of the given kind.
void putTaxLine(ReportWriter& w, LineCells& line, MoneyFormat& money, const std::string& number,
                const std::string& name, long long amount, long long tax,
                const char* kind = line_kind::kRecord) {
    if (ReportData* d = w.data()) {
        DataRow& r = d->next(kind).text(ToUtf8(w.subTitle()));
        if (number.empty())
            r.empty();
        else
            r.text(number);
        r.text(TrimmedEnd(name)).money(amount).money(tax);
        d->add();
    }
    w.newPageIfFull(w.pageLine() + 1, true);
    line.put(0, "R05", number);
    line.put(1, "L07", name);
    line.put(2, "R50", money.view(amount));
    line.put(3, "R65", money.view(tax));
    line.newRow();
}

struct TaxPart {
    AccountTable* accounts;
    DATA4* records;
    TAG4* accountTag;
    FIELD4* account;
    FIELD4* date;
    FIELD4* folder;
    FIELD4* amount;
    FIELD4* tax;
    const char* sections[2];
};

// The two sections of one part; the part's grand sums in *amount, *tax.
bool taxPart(ReportWriter& w, const ReportRequest& request, const TaxPart& p, LineCells& line,
             MoneyFormat& money, const FolderSet& folders, Progress& progress, long long* amount,
             long long* tax) {
    const int fromYmd = DayYmd(request.from), toYmd = DayYmd(request.to);
    // Records before the period count nowhere: each account's walk starts
    // at the period's first day.
    const std::string fromKey = DateToKey(request.from).toStdString();
    DATA4* acc = p.accounts->data;
    d4tagSelect(acc, p.accounts->tag);
    d4tagSelect(p.records, p.accountTag);
    // Each section walks every account once, so progress runs to twice the account count over the
    // two sections.
    const long long n = 2LL * RecordCount(acc);
    long long k = 0;
    for (int s = 0; s < 2; ++s) {
        const bool flagged = s == 0;
        long long secAmount = 0, secTax = 0;
        int rc = d4top(acc);
        for (; rc == 0; rc = d4skip(acc, 1)) {
            long long a = 0, x = 0;
            const int accNo = f4int(p.accounts->AccNo);
            if ((f4true(p.accounts->AcDed) != 0) == flagged) {
                // The records tag orders by account then date: the account number padded to four
                // characters followed by the date key seeks the account's first record on or after
                // the period's first day.
                const std::string key = PadNumber(accNo, 4).toStdString() + fromKey;
                int r = d4seek(p.records, key.c_str());
                for (; r == 0 || r == XB_AFTER; r = d4skip(p.records, 1)) {
                    // The walk ends at the first record of another account or past the period,
                    // since the tag keeps both contiguous.
                    if (FieldInt(p.account) != accNo) break;
                    const int d = FieldYmd(p.date);
                    if (d > toYmd) break;
                    // Records dated before the period or in unselected folders are stepped over
                    // without ending the walk.
                    if (d < fromYmd || !folders.has(static_cast<int>(FieldInt(p.folder)))) continue;
                    a += FieldCents(p.amount);
                    x += FieldCents(p.tax);
                }
                if (ReadFailed(r)) return false;
                // An account with neither amount nor tax gets no line; it adds only zeros to the
                // section sums.
                if (a != 0 || x != 0)
                    putTaxLine(w, line, money, std::to_string(accNo),
                               FieldUtf8(p.accounts->AcDesc, false), a, x);
            }
            secAmount += a;
            secTax += x;
            progress.at(++k, n);
        }
        if (ReadFailed(rc)) return false;
        progress.clear();
        // The subtotal line is written when the report holds any rows so far, and uses the
        // subtitle of the section just finished.
        if (w.hasRows()) {
            w.styleLastRow("U");
            putTaxLine(w, line, money, std::string(), ToUtf8("Total " + w.subTitle()), secAmount,
                       secTax, line_kind::kSubtotal);
        }
        *amount += secAmount;
        *tax += secTax;
        // The caller sets the first section's subtitle before calling; only the switch to the
        // second section happens here.
        if (s == 0) {
            w.setSubTitle(p.sections[1]);
            w.sectionHeader();
        } else {
            w.setSubTitle(QString());
        }
    }
    return true;
}

ReportOutcome taxReport(DataStore& books, ReportWriter& w, ReportRequest request) {
    const ReportEnd prepared = PrepareFolders(books, request);
    if (prepared != ReportEnd::Shown) return FoldersNotReady(prepared);
    // The tax name from settings is trimmed before it is placed in the title and the last column
    // heading.
    const QString taxName = books.settings().GSTString.trimmed();
    w.begin(65, 5);
    w.setTitles(QStringList{TitleWithFolder(books, request.folders, taxName + " Summary Report"),
                            PeriodLine(request.from, request.to)});
    w.setColumns({{"R05", "Acnt."},
                  {"L07", "Account Name"},
                  {"R50", "Income Total"},
                  {"R65", taxName + " Total"}});
    w.headingRows().setCell(4, 0, u"U");
    if (ReportData* d = w.data())
        d->setColumns({{"Section", DataType::Text},
                       {"Account", DataType::Integer},
                       {"Account Name", DataType::Text},
                       {"Total", DataType::Money},
                       {taxName + " Total", DataType::Money}});

    MoneyFormat money;
    LineCells line(w);
    const FolderSet folders(request.folders);
    Progress progress;

    w.setSubTitle("Taxable Income");
    progress.start("Building Income Section");
    long long amount = 0, tax = 0;
    const IncomeTable& income = books.income();
    if (!taxPart(w, request,
                 {&books.incomeAccounts(),
                  income.data,
                  income.tags.IncAcc,
                  income.IncAcc,
                  income.IncDate,
                  income.FolNo,
                  income.IncAmt,
                  income.GstI,
                  {"Taxable Income", "Non-Taxable Income"}},
                 line, money, folders, progress, &amount, &tax))
        return FailedOutcome(books);
    // TOTAL INCOME follows the income part only when something has been printed.
    if (w.hasRows()) {
        w.styleLastRow("U");
        w.newRow();
        putTaxLine(w, line, money, std::string(), "TOTAL INCOME", amount, tax, line_kind::kTotal);
    }

    w.setSubTitle("Deductible Expenses");
    // The same column layout serves the expense part; only the heading of the amount column
    // changes.
    w.setHeading(0, 2, "R50", "Expense Total");
    progress.start("Building Report");
    // The grand sums restart so TOTAL EXPENSES counts the expense part alone.
    amount = 0;
    tax = 0;
    w.sectionHeader();
    const ExpenseTable& expenses = books.expenses();
    if (!taxPart(w, request,
                 {&books.expenseAccounts(),
                  expenses.data,
                  expenses.eAcc,
                  expenses.AccNo,
                  expenses.ExpDate,
                  expenses.FolNo,
                  expenses.Amount,
                  expenses.GSTE,
                  {"Deductible Expenses", "Non-Deductible Expenses"}},
                 line, money, folders, progress, &amount, &tax))
        return FailedOutcome(books);

    // No data is reported only when neither the income nor the expense part wrote a row.
    if (!w.hasRows()) return NoDataOutcome();
    w.styleLastRow("U");
    w.newRow();
    putTaxLine(w, line, money, std::string(), "TOTAL EXPENSES", amount, tax, line_kind::kTotal);
    PutIncludedFolders(books, w, request.folders);
    ShowReport(w);
    return ShownOutcome();
}

}  // namespace

ReportOutcome ChartOfAccountsReport(DataStore& books, ReportWriter& w, bool income) {
    return chartReport(books, w, income);
}

// The request is moved into the worker, which takes it by value and may adjust it while preparing
// folders.
ReportOutcome ProfitReport(DataStore& books, ReportWriter& w, ReportRequest request, bool weekly) {
    return profitReport(books, w, std::move(request), weekly);
}

ReportOutcome GeneralLedgerReport(DataStore& books, ReportWriter& w, ReportRequest request) {
    return ledgerReport(books, w, std::move(request));
}

ReportOutcome TaxSummaryReport(DataStore& books, ReportWriter& w, ReportRequest request) {
    return taxReport(books, w, std::move(request));
}
