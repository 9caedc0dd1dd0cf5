// The expense and income summaries and the detail reports (of every account
// or of one).
#include <QString>
#include <cmath>
#include <utility>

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

// ---- Summaries -----------------------------------------------------------------------

struct SummaryTables {
    // The chart of accounts walked in its own tag order, once for each of the two sections.
    AccountTable* accounts;
    DATA4* records;
    // Must order the records as noted: the seek in summaryReport lands on an account's first
    // record from the fiscal year start, and the scan stops at the first record of another
    // account.
    TAG4* accountTag;  // account, then date
    FIELD4* account;
    FIELD4* date;
    FIELD4* amount;
    FIELD4* folder;
    const char* title;
    // Subtitles of the two sections; the first is used for accounts whose AcDed flag is set, the
    // second for the others.
    const char* sections[2];
};

// The summary's line; account 0 for a total line. Kept as data too when the
// writer collects it, under the section the line belongs to.
void putSummaryLine(ReportWriter& w, LineCells& line, MoneyFormat& money, const std::string& number,
                    const std::string& name, long long ytd, long long prior, long long period,
                    const char* kind = line_kind::kRecord) {
    // The data row has six cells: section, account number (empty for total lines), trimmed name,
    // then period, prior and year-to-date. The printed line that follows has no section cell.
    if (ReportData* d = w.data()) {
        DataRow& r = d->next(kind);
        r.text(ToUtf8(w.subTitle()));
        if (number.empty())
            r.empty();
        else
            r.text(number);
        r.text(TrimmedEnd(name)).money(period).money(prior).money(ytd);
        d->add();
    }
    // Called with the line after the current one, before any cell of this line is put.
    w.newPageIfFull(w.pageLine() + 1, true);
    // The cell indices 0 to 4 and their codes follow the order given to setColCodes in
    // summaryReport.
    line.put(0, "R05", number);
    line.put(1, "L07", name);
    line.put(2, "R50", money.view(period));
    line.put(3, "R63", money.view(prior));
    line.put(4, "R76", money.view(ytd));
    line.newRow();
}

// Sums each account's records from the fiscal year start to the period's end. For example, with a
// year starting 1 July and a period of 1 to 31 October, an entry on 15 August is added to prior,
// one on 10 October to period, and one on 3 November ends that account's scan. Year to date is
// period plus prior.
ReportOutcome summaryReport(DataStore& books, ReportWriter& w, ReportRequest request,
                            const SummaryTables& t) {
    // Any result other than Shown from the folder step ends the report before anything is written.
    if (const ReportEnd prepared = PrepareFolders(books, request); prepared != ReportEnd::Shown)
        return FoldersNotReady(prepared);
    // 76 matches the rightmost column code, R76. 6 is one more than the five printed columns, and
    // index 5 is the cell marked "U" below.
    w.begin(76, 6);
    w.setTitles(QStringList{TitleWithFolder(books, request.folders, t.title),
                            PeriodLine(request.from, request.to)});
    w.setColCodes(QStringList{"R05", "L07", "R50", "R63", "R76"});
    // Row 0 holds only the upper words of the three money headings. Row 1 holds every column.
    w.headingRows().setRowCount(2);
    w.setHeading(0, 2, "R50", "Period");
    w.setHeading(0, 3, "R63", "Prior");
    w.setHeading(0, 4, "R76", "Year");
    w.setHeading(1, 0, "R05", "Acnt.");
    w.setHeading(1, 1, "L07", "Account Name");
    w.setHeading(1, 2, "R50", "Totals");
    w.setHeading(1, 3, "R63", "Totals");
    w.setHeading(1, 4, "R76", "To Date");
    w.headingRows().setCell(5, 1, u"U");
    // The data has one more column than the print: the section name comes first.
    if (ReportData* d = w.data())
        d->setColumns({{"Section", DataType::Text},
                       {"Account", DataType::Integer},
                       {"Account Name", DataType::Text},
                       {"Period Total", DataType::Money},
                       {"Prior Total", DataType::Money},
                       {"Year To Date", DataType::Money}});

    MoneyFormat money;
    LineCells line(w);
    const FolderSet folders(request.folders);
    // Prior covers the fiscal year start up to the day before request.from. Period covers
    // request.from through request.to.
    const double fyStart = FiscalYearStart(books, request.from);
    // Dates are compared as integers in year-month-day form, so 15 August 2024 is 20240815.
    const int fromYmd = DayYmd(request.from), toYmd = DayYmd(request.to);
    const int fyYmd = DayYmd(fyStart);
    const std::string fyKey = DateToKey(fyStart).toStdString();
    w.setSubTitle(t.sections[0]);
    d4tagSelect(t.records, t.accountTag);
    DATA4* acc = t.accounts->data;
    d4tagSelect(acc, t.accounts->tag);
    // Twice the account count, because accounts are walked once per section. k keeps counting
    // across both passes.
    const long long n = 2LL * RecordCount(acc);
    Progress progress;
    progress.start("Building Report");
    long long grandPeriod = 0, grandPrior = 0;
    long long k = 0;

    for (int s = 0; s < 2; ++s) {
        const bool deductible = s == 0;
        long long secPeriod = 0, secPrior = 0;
        // A nonzero rc ends the walk. ReadFailed, after the loop, tells an error apart from the
        // end of the table.
        int rc = d4top(acc);
        for (; rc == 0; rc = d4skip(acc, 1)) {
            long long period = 0, prior = 0;
            const int accNo = f4int(t.accounts->AccNo);
            // Accounts of the other section are passed over but still advance the progress, adding
            // zero to the section totals.
            if ((f4true(t.accounts->AcDed) != 0) == deductible) {
                // The account number padded to four places, then the fiscal-year-start key.
                // Because the tag orders by account then date, this finds the account's first
                // record on or after the year start.
                const std::string key = PadNumber(accNo, 4).toStdString() + fyKey;
                int r = d4seek(t.records, key.c_str());
                // XB_AFTER means no key matched exactly and the record after it was chosen. That
                // is the usual case, since few records fall exactly on the year start.
                for (; r == 0 || r == XB_AFTER; r = d4skip(t.records, 1)) {
                    // Also stops when the seek landed past the account, i.e. the account has no
                    // records from the year start.
                    if (FieldInt(t.account) != accNo) break;
                    const int d = FieldYmd(t.date);
                    // Within an account the records come in date order:
                    // nothing after the period counts. (A period that ends
                    // before it starts still has its prior days.)
                    if (d > toYmd && d >= fromYmd) break;
                    // A record of a folder that was not requested is skipped, but it does not end
                    // the scan.
                    if (!folders.has(static_cast<int>(FieldInt(t.folder)))) continue;
                    if (d >= fyYmd && d < fromYmd)
                        prior += FieldCents(t.amount);
                    else if (d >= fromYmd)
                        period += FieldCents(t.amount);
                }
                if (ReadFailed(r)) return FailedOutcome(books);
                // Accounts with nothing in either range are left out. The year-to-date argument is
                // period plus prior.
                if (period != 0 || prior != 0)
                    putSummaryLine(w, line, money, std::to_string(accNo),
                                   FieldUtf8(t.accounts->AcDesc, false), period + prior, prior,
                                   period);
            }
            secPeriod += period;
            secPrior += prior;
            progress.at(++k, n);
        }
        if (ReadFailed(rc)) return FailedOutcome(books);
        progress.clear();
        // The last account line is styled "U" before the section's total line goes under it.
        if (w.hasRows()) {
            w.styleLastRow("U");
            putSummaryLine(w, line, money, std::string(), ToUtf8("Total " + w.subTitle()),
                           secPeriod + secPrior, secPrior, secPeriod, line_kind::kSubtotal);
        }
        grandPeriod += secPeriod;
        grandPrior += secPrior;
        // After the first pass the subtitle changes for the second section. After the second it is
        // cleared, so the grand total's data row has an empty section.
        if (s == 0) {
            w.setSubTitle(t.sections[1]);
            w.sectionHeader();
        } else {
            w.setSubTitle(QString());
        }
    }

    // With no rows at all, nothing is shown and no total is written.
    if (!w.hasRows()) return NoDataOutcome();
    w.styleLastRow("U");
    w.newRow();
    putSummaryLine(w, line, money, std::string(), "GRAND TOTAL", grandPeriod + grandPrior,
                   grandPrior, grandPeriod, line_kind::kTotal);
    PutIncludedFolders(books, w, request.folders);
    ShowReport(w);
    return ShownOutcome();
}

// ---- Details ---------------------------------------------------------------------------

// The account of an account detail report: its number and trimmed
// description, or an outcome when there is none.
bool chooseAccount(DataStore& books, AccountKind kind, AccountTable& table, int* accNo,
                   QString* desc, ReportOutcome* outcome) {
    // The value is used as the record number for d4go on the accounts table.
    const long chosen = ChooseAccount(kind);
    // The picker's New (0) chooses no account, as Exit (-1) does.
    if (chosen <= 0) {
        *outcome = {ReportEnd::NotRun, QString()};
        return false;
    }
    // A table that is not open, or a record that cannot be reached, ends the report as failed.
    if (table.data == nullptr || d4go(table.data, chosen) != 0) {
        *outcome = FailedOutcome(books);
        return false;
    }
    *accNo = f4int(table.AccNo);
    *desc = FieldText(table.AcDesc).trimmed();
    return true;
}

// A record's line; the check number and account are left empty when
// numbered is not set (the total line).
// The total line: the check number and account cells hold only their codes.
void putExpenseTotal(ReportWriter& w, LineCells& line, MoneyFormat& money, long long amount,
                     long long tax) {
    // Asks for room for two lines, as a record line with its memo does.
    w.newPageIfFull(w.pageLine() + 2, true);
    line.put(0, "L00", "TOTAL EXPENSES");
    // Empty cells still carry their codes, so the total's money cells sit under the record
    // columns.
    line.put(1, "R19", {});
    line.put(2, "R24", {});
    line.put(3, "L26", {});
    line.put(4, "R67", money.view(amount));
    line.put(5, "R80", money.view(tax));
    line.newRow();
    if (ReportData* d = w.data()) {
        // Date 0 and empty check number and account. The label takes the Paid To column, and the
        // Memo column stays empty.
        d->next(line_kind::kTotal)
            .date(0)
            .empty()
            .empty()
            .text("TOTAL EXPENSES")
            .empty()
            .money(amount)
            .money(tax);
        d->add();
    }
}

// The current record's line, and its memo's when it has one. The paid-to
// and memo texts go from the record straight into the line.
void putExpenseLine(DataStore& books, ReportWriter& w, LineCells& line, MoneyFormat& money, int ymd,
                    std::string_view date, long check, int account, long long amount, long long tax,
                    FieldBuffer& text) {
    // The data row keeps paid-to and memo in separate columns. The print puts the memo on its own
    // row under the paid-to text.
    if (ReportData* d = w.data()) {
        DataRow& r = d->next(line_kind::kRecord).date(ymd);
        if (check != 0)
            r.integer(check);
        else
            r.empty();
        r.integer(account);
        r.text(text.read(books.expenses().PayTo, true));
        r.text(text.read(books.expenses().EMemo, true)).money(amount).money(tax);
        d->add();
    }
    w.newPageIfFull(w.pageLine() + 2, true);
    line.put(0, "L00", date);
    // The data row writes an empty cell for check number 0. The print passes the number as it is.
    line.putNumber(1, "R19", check);
    line.putNumber(2, "R24", account);
    line.putField(3, "L26", books.expenses().PayTo, true);
    line.put(4, "R67", money.view(amount));
    line.put(5, "R80", money.view(tax));
    line.newRow();
    // The memo goes into the same column on the next row. When the memo puts nothing, clear drops
    // that row instead of printing a blank one.
    if (line.putField(3, "L26", books.expenses().EMemo, true) > 0)
        line.newRow();
    else
        line.clear();
}

// The current record's line when numbered, the total line (its account
// cell only a code, no description) when not.
void putIncomeLine(DataStore& books, ReportWriter& w, LineCells& line, MoneyFormat& money, int ymd,
                   std::string_view date, bool numbered, int account, long long amount,
                   long long tax, FieldBuffer& text) {
    if (ReportData* d = w.data()) {
        // The total's data row has date 0, an empty account, and the date text ("Total") in the
        // Description column.
        DataRow& r = d->next(numbered ? line_kind::kRecord : line_kind::kTotal).date(ymd);
        if (numbered)
            r.integer(account).text(text.read(books.income().IncDesc, true));
        else
            r.empty().text(date);
        r.money(amount).money(tax);
        d->add();
    }
    // Income lines have no memo row, so only one line is needed.
    w.newPageIfFull(w.pageLine() + 1, true);
    line.put(0, "L00", date);
    if (numbered) {
        line.putNumber(1, "R15", account);
        line.putField(2, "L17", books.income().IncDesc, false);
    } else {
        line.put(1, "R15", {});
        line.put(2, "L17", {});
    }
    line.put(3, "R61", money.view(amount));
    line.put(4, "R75", money.view(tax));
    line.newRow();
}

// Walks the date tag from request.from to request.to's day. It keeps records of the requested
// folders, and when accountDetail is set only those of the chosen account. It prints each one and
// sums amount and tax in cents for the closing total.
ReportOutcome detailReport(DataStore& books, ReportWriter& w, ReportRequest request, bool income,
                           bool accountDetail) {
    AccountTable& accounts = income ? books.incomeAccounts() : books.expenseAccounts();
    int chosenAcc = 0;
    QString accDesc;
    // The account is chosen before the folders are prepared. Leaving the picker ends with NotRun.
    if (accountDetail) {
        ReportOutcome outcome;
        if (!chooseAccount(books, income ? AccountKind::Income : AccountKind::Expense, accounts,
                           &chosenAcc, &accDesc, &outcome))
            return outcome;
    }
    if (const ReportEnd prepared = PrepareFolders(books, request); prepared != ReportEnd::Shown)
        return FoldersNotReady(prepared);
    const QString taxName = books.settings().GSTString.trimmed();
    QString title = income ? "Income Detail Report" : "Expense Detail Report";
    if (accountDetail) title = accDesc + " " + title;
    // The first argument matches the last column code (R75 or R80). The second is one more than
    // the column count, which is also the index given to setCell for the "U" mark.
    if (income)
        w.begin(75, 6);
    else
        w.begin(80, 7);
    w.setTitles(QStringList{TitleWithFolder(books, request.folders, title),
                            PeriodLine(request.from, request.to)});
    if (income) {
        w.setColumns({{"L00", "Date"},
                      {"R15", "Account"},
                      {"L17", "Description"},
                      {"R61", "Amount"},
                      {"R75", taxName}});
        w.headingRows().setCell(5, 0, u"U");
        if (ReportData* d = w.data())
            d->setColumns({{"Date", DataType::Date},
                           {"Account", DataType::Integer},
                           {"Description", DataType::Text},
                           {"Amount", DataType::Money},
                           {taxName, DataType::Money}});
    } else {
        // Paid to and memo share one printed column, so the expense data has seven columns against
        // six printed ones.
        w.setColumns({{"L00", "Date"},
                      {"R19", "Check No"},
                      {"R24", "Acnt"},
                      {"L26", "Paid to / Memo"},
                      {"R67", "Amount"},
                      {"R80", taxName}});
        w.headingRows().setCell(6, 0, u"U");
        if (ReportData* d = w.data())
            d->setColumns({{"Date", DataType::Date},
                           {"Check No", DataType::Integer},
                           {"Account", DataType::Integer},
                           {"Paid To", DataType::Text},
                           {"Memo", DataType::Text},
                           {"Amount", DataType::Money},
                           {taxName, DataType::Money}});
    }

    MoneyFormat money;
    LineCells line(w);
    const FolderSet folders(request.folders);
    DateCells dates(w.dateFormat());
    FieldBuffer text;
    DATA4* data = income ? books.income().data : books.expenses().data;
    FIELD4* date = income ? books.income().IncDate : books.expenses().ExpDate;
    FIELD4* folder = income ? books.income().FolNo : books.expenses().FolNo;
    FIELD4* account = income ? books.income().IncAcc : books.expenses().AccNo;
    FIELD4* amount = income ? books.income().IncAmt : books.expenses().Amount;
    FIELD4* tax = income ? books.income().GstI : books.expenses().GSTE;
    // The date tag brings records in date order, which the break on the first later date relies
    // on.
    d4tagSelect(data, income ? books.income().tags.IncDate : books.expenses().eDate);

    long long totalAmount = 0, totalTax = 0;
    // Going through the date key drops any time of day from request.to, so every record of the
    // last day is included.
    const int lastYmd = KeyYmd(DateToKey(request.to));
    // Starts at the first record dated on or after request.from. If the seek fails with an error,
    // the report ends as failed before any line is written.
    int rc = d4seek(data, DateToKey(request.from).toLatin1().constData());
    if (ReadFailed(rc)) return FailedOutcome(books);
    // Progress goes by the days of the period already passed: counting the
    // records first would walk the period twice.
    const double firstDay = std::floor(request.from);
    // Inclusive count of days: from day 100 to day 102 is 3.
    const auto days = static_cast<long long>(std::floor(request.to) - firstDay) + 1;
    Progress progress;
    progress.start("Building Report");
    // -1 matches no date, so the first record always moves the progress bar.
    int lastDay = -1;
    for (; rc == 0 || rc == XB_AFTER; rc = d4skip(data, 1)) {
        const int d = FieldYmd(date);
        // The first record after the last day ends the walk.
        if (d > lastYmd) break;
        const int f = static_cast<int>(FieldInt(folder));
        if (folders.has(f)) {
            const int acc = static_cast<int>(FieldInt(account));
            if (!accountDetail || acc == chosenAcc) {
                // Only records that pass both filters add to the totals.
                const long long a = FieldCents(amount), x = FieldCents(tax);
                if (income)
                    putIncomeLine(books, w, line, money, d, dates.text(d), true, acc, a, x, text);
                else
                    putExpenseLine(books, w, line, money, d, dates.text(d),
                                   FieldInt(books.expenses().CheckNo), acc, a, x, text);
                totalAmount += a;
                totalTax += x;
            }
        }
        // Progress moves once per new date. With the period starting on day 100, a record of day
        // 102 reports 3 of days.
        if (d != lastDay) {
            lastDay = d;
            progress.at(static_cast<long long>(YmdDay(d) - firstDay) + 1, days);
        }
    }
    // A skip that ends in an error, rather than at the end of the table, fails the whole report.
    if (ReadFailed(rc)) return FailedOutcome(books);
    progress.clear();

    // With no lines, there is no total and no report.
    if (!w.hasRows()) return NoDataOutcome();
    w.styleLastRow("U");
    if (income)
        putIncomeLine(books, w, line, money, 0, "Total", false, 0, totalAmount, totalTax, text);
    else
        putExpenseTotal(w, line, money, totalAmount, totalTax);
    PutIncludedFolders(books, w, request.folders);
    ShowReport(w);
    return ShownOutcome();
}

}  // namespace

// Uses the expenses' eAcc tag, which summaryReport needs ordered by account then date. The first
// section is deductible expenses.
ReportOutcome ExpenseSummaryReport(DataStore& books, ReportWriter& w, ReportRequest request) {
    return summaryReport(books, w, std::move(request),
                         {&books.expenseAccounts(),
                          books.expenses().data,
                          books.expenses().eAcc,
                          books.expenses().AccNo,
                          books.expenses().ExpDate,
                          books.expenses().Amount,
                          books.expenses().FolNo,
                          "Expense Summary Report",
                          {"Deductible Expenses", "Non-Deductible Expenses"}});
}

// The first section, "Taxable Income", holds the income accounts whose AcDed flag is set.
ReportOutcome IncomeSummaryReport(DataStore& books, ReportWriter& w, ReportRequest request) {
    return summaryReport(books, w, std::move(request),
                         {&books.incomeAccounts(),
                          books.income().data,
                          books.income().tags.IncAcc,
                          books.income().IncAcc,
                          books.income().IncDate,
                          books.income().IncAmt,
                          books.income().FolNo,
                          "Income Summary Report",
                          {"Taxable Income", "Non-Taxable Income"}});
}

// The expense and income detail reports differ only in the income flag passed on. accountDetail
// limits either report to one picked account.
ReportOutcome ExpenseDetailReport(DataStore& books, ReportWriter& w, ReportRequest request,
                                  bool accountDetail) {
    return detailReport(books, w, std::move(request), false, accountDetail);
}

ReportOutcome IncomeDetailReport(DataStore& books, ReportWriter& w, ReportRequest request,
                                 bool accountDetail) {
    return detailReport(books, w, std::move(request), true, accountDetail);
}
