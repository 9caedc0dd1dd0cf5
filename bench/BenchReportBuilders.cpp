// The report builders on the benchmark's books: a million expense and a
// million income records over ten fiscal years, 200 expense and 100 income
// accounts, 20 folders, all folders selected and one whole fiscal year as
// the period. In the same run:
//   ours    the builder writing the whole document (the presenter's work,
//           the text export and reading the totals, is not counted)
//   sqlite  SQLite answering the same question on the same data, with the
//           same indexes: one query, or the smallest set, the result read
//           in full (SqliteReports.cpp)
//   walk    the engine's own tag walks the report needs, without a
//           document: for the summaries, tax summary and profit the seeks
//           and walks the report makes; for the details and the ledger the
//           full date-order walk of the table(s), plus the report's export
// Each figure is the best of --repeat runs (3); the ratios are what the targets are
// about: ours/sqlite, and ours/walk.
//
//   bench_report_builders [--records N] [--dir PATH] [--check] [--only REPORT] [--repeat N]
//
// --check compares the report totals with SQLite's and fails on a difference.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchData.h"
#include "SqliteReports.h"
#include "core/conversions/DbUtil.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Expense;

// Seconds elapsed on the steady clock since the given point, as a fraction, so wall-clock changes
// cannot skew a timing.
double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Prints the message with the program's name to stderr and ends the process with status 1; every
// failure in this benchmark goes through here.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_report_builders: %s\n", what.c_str());
    std::exit(1);
}

// A negative return code from an engine call counts as a failure, and the engine's error text is
// added to the name of the call.
void check(DataStore& books, int rc, const char* call) {
    if (rc < 0) die(std::string(call) + ": " + code4errorText(books.engine()));
}

// ---- The books on our engine ------------------------------------------------------

void put(DataStore& books, DATA4* d, const char* field, const char* text) {
    // Assigns text to the named field of the current record of d; a failure is reported under the
    // field's name.
    check(books, f4assign(d4field(d, field), text), field);
}

// Formats whole cents as a decimal amount with two places, with the sign taken apart so the
// remainder is never negative: -1234 gives "-12.34" and 5 gives "0.05".
std::string money(int32_t cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d.%02d", cents < 0 ? "-" : "", std::abs(cents) / 100,
                  std::abs(cents) % 100);
    return buf;
}

void writeOurs(DataStore& books, const bench::DataSet& exp, const bench::DataSet& inc) {
    code4autoOpen(books.engine(), 0);
    DATA4* d = d4open(books.engine(), "FOLDER");
    if (d == nullptr) die("FOLDER");
    // Folders 1 to 20, the same numbers AllFolders hands to the builders.
    for (int f = 1; f <= 20; ++f) {
        check(books, d4appendBlank(d), "append");
        put(books, d, "FOLNO", std::to_string(f).c_str());
        put(books, d, "FOLNAME", ("Folder " + std::to_string(f)).c_str());
    }
    check(books, d4close(d), "close");
    for (const char* alias : {"ACC", "ACCI"}) {
        // ACC gets 200 accounts and ACCI gets 100, matching the expense and income account counts
        // in the header.
        const int n = std::strcmp(alias, "ACC") == 0 ? 200 : 100;
        d = d4open(books.engine(), alias);
        if (d == nullptr) die(alias);
        for (int a = 1; a <= n; ++a) {
            check(books, d4appendBlank(d), "append");
            put(books, d, "ACCNO", std::to_string(a).c_str());
            put(books, d, "ACDESC", ("Account " + std::to_string(a)).c_str());
            // Every third account is "F" and the rest are "T": 134 of the 200 expense accounts and
            // 67 of the 100 income accounts are "T". accountWalks splits its passes on this field.
            put(books, d, "ACDED", a % 3 != 0 ? "T" : "F");
        }
        check(books, d4close(d), "close");
    }
    char date[9];
    d = d4open(books.engine(), "GSTEXP1");
    if (d == nullptr) die("GSTEXP1");
    for (const Expense& e : exp.records) {
        check(books, d4appendBlank(d), "append");
        bench::dateText(e.date, date);
        put(books, d, "EXPDATE", date);
        put(books, d, "CHECKNO", std::to_string(e.checkNo).c_str());
        put(books, d, "ACCNO", std::to_string(e.account).c_str());
        put(books, d, "FOLNO", std::to_string(e.folder).c_str());
        put(books, d, "PAYTO", exp.payees[e.payee].c_str());
        put(books, d, "AMOUNT", money(e.cents).c_str());
        put(books, d, "LGSTE", e.includesGst ? "T" : "F");
        put(books, d, "GSTE", money(e.gstCents).c_str());
        put(books, d, "EMEMO", exp.memos[e.memo].c_str());
        put(books, d, "ARCHIVE", e.archived ? "T" : "F");
    }
    check(books, d4close(d), "close");
    d = d4open(books.engine(), "GSTINC1");
    if (d == nullptr) die("GSTINC1");
    for (const Expense& e : inc.records) {
        check(books, d4appendBlank(d), "append");
        bench::dateText(e.date, date);
        put(books, d, "INCACC", std::to_string(bench::IncomeAccount(e)).c_str());
        put(books, d, "INCDATE", date);
        put(books, d, "INCDESC", inc.payees[e.payee].c_str());
        put(books, d, "INCAMT", money(e.cents).c_str());
        put(books, d, "LGSTI", e.includesGst ? "T" : "F");
        put(books, d, "GSTI", money(e.gstCents).c_str());
        put(books, d, "FOLNO", std::to_string(e.folder).c_str());
        // Every income record gets "F" here; no record of the data set sets this field.
        put(books, d, "INCIMP", "F");
        put(books, d, "ARCHIVE", e.archived ? "T" : "F");
    }
    check(books, d4close(d), "close");
    code4autoOpen(books.engine(), 1);
    // Runs only after auto-open is back on, so each table's indexes are rebuilt from the finished
    // data in one go.
    for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"}) {
        const Result r = RecreateIndexes(books, alias);
        if (!r) die(r.message().toStdString());
    }
}

// ---- Running a builder ------------------------------------------------------------

class AllFolders : public ReportChooser {
  public:
    // All twenty folder numbers, so every builder reports on every folder.
    QList<int> chooseFolders() override {
        QList<int> folders;
        for (int f = 1; f <= 20; ++f) folders << f;
        return folders;
    }
    long chooseAccount(AccountKind) override { return -1; }
};

// Exports the document to nothing, timing it, and keeps what the checks read.
class Measure : public ReportPresenter {
  public:
    // Runs when a builder hands over its finished document: it records the sizes, times a
    // plain-text export to a sink that only counts bytes, and, when asked, collects the totals
    // rows.
    void present(const ReportWriter& report) override {
        const ReportTable& doc = report.doc();
        const auto started = Clock::now();
        // The row count and byte counts are taken before the export, so main can report the rows
        // and the detail overhead after the builder returns.
        rows = doc.rowCount();
        overhead = doc.overheadBytes();
        text = doc.textBytes();
        const auto t0 = Clock::now();
        long long bytes = 0;
        WriteExport(doc, ExportMode::PlainText, [&bytes](std::string_view piece) {
            bytes += static_cast<long long>(piece.size());
            return true;
        });
        exportSeconds = seconds(t0);
        exported = bytes;
        // The totals the checks compare: the cells of the rows that name them.
        totals.clear();
        // When readTotals is off, r starts at the row count and the scan is skipped, which keeps
        // the timed presenter work small.
        for (int r = readTotals ? 0 : doc.rowCount(); r < doc.rowCount(); ++r) {
            // The label must have at least one cell after it; the row's last cell is never treated
            // as a label.
            for (int c = 0; c + 1 < doc.rowCells(); ++c) {
                const QString cell = doc.cell(c, r);
                if (cell.endsWith("GRAND TOTAL") || cell.endsWith("TOTAL EXPENSES") ||
                    cell.endsWith("TOTAL INCOME") || cell == "L00Total" || cell == "L00Totals" ||
                    cell.endsWith("Fiscal YTD Totals")) {
                    // Collects one number for each cell after the label, up to but not including
                    // the row's last cell. A blank cell counts as 0, so the positions line up with
                    // SQLite's totals.
                    std::vector<long long> v;
                    for (int k = c + 1; k + 1 < doc.rowCells(); ++k) {
                        QString t = doc.cell(k, r).mid(3).trimmed();
                        if (t.isEmpty()) {
                            v.push_back(0);
                            continue;
                        }
                        t.remove(',').remove('.');
                        v.push_back(t.toLongLong());
                    }
                    totals.push_back(v);
                }
            }
        }
        // Covers the whole of present, including the export and the totals scan; main subtracts it
        // from the build time.
        presentSeconds = seconds(started);
    }
    double presentSeconds = 0;
    // Set only with --check, so normal runs never scan the document for totals.
    bool readTotals = false;
    int rows = 0;
    std::size_t overhead = 0, text = 0;
    double exportSeconds = 0;
    long long exported = 0;
    // One vector for each totals row found, in document order; main compares only the last one.
    std::vector<std::vector<long long>> totals;
};

struct Timing {
    // Starts far above any timing, so the first add always sets it; later adds keep the smallest.
    double best = 1e300;
    void add(double s) { best = std::min(best, s); }
};

// ---- The engine's walks -----------------------------------------------------------

int ymd(double day) {
    int y, m, d;
    DecodeDate(day, &y, &m, &d);
    return y * 10000 + m * 100 + d;
}

// Reads the first eight characters of the date field as a yyyymmdd number. A field shorter than
// eight characters or starting with a blank gives 0, which sorts before any real date.
int fieldYmd(FIELD4* f) {
    const std::string s = f4str(f);
    return s.size() >= 8 && s[0] != ' ' ? std::atoi(s.substr(0, 8).c_str()) : 0;
}

// Each account of the account table: seek account + from, walk to the
// account's last record of the period.
long long accountWalks(AccountTable& acc, DATA4* data, TAG4* tag, FIELD4* account, FIELD4* date,
                       FIELD4* folder, FIELD4* amount, double from, double to) {
    // Selects both tags so that top, skip and seek below follow account order on the account table
    // and the key order of tag on the data.
    d4tagSelect(acc.data, acc.tag);
    d4tagSelect(data, tag);
    const std::string fromKey = DateToKey(from).toStdString();
    const int last = ymd(to);
    long long sum = 0;
    // Pass 0 visits only the accounts whose AcDed field is true and pass 1 only the rest, so each
    // account is walked once.
    for (int pass = 0; pass < 2; ++pass) {
        for (int rc = d4top(acc.data); rc == 0; rc = d4skip(acc.data, 1)) {
            const int a = f4int(acc.AccNo);
            if ((f4true(acc.AcDed) != 0) != (pass == 0)) continue;
            // The seek key is the account number padded to four places, followed by the key of the
            // start date, so the walk starts at that account's first record on or after from.
            const std::string key = PadNumber(a, 4).toStdString() + fromKey;
            // Both an exact hit and XB_AFTER start the walk, since a seek usually lands on the
            // next key rather than on an exact match. The check on the next line stops the walk at
            // another account or past the last date.
            for (int r = d4seek(data, key.c_str()); r == 0 || r == XB_AFTER; r = d4skip(data, 1)) {
                if (f4int(account) != a || fieldYmd(date) > last) break;
                // The sum is only a digest that makes each walk read its fields. Amounts become
                // whole cents by truncating amount times 100.
                sum += f4int(folder) + static_cast<long long>(f4double2(amount) * 100);
            }
        }
    }
    return sum;
}

// The period walks of the profit report, in date order.
long long periodWalks(DATA4* data, TAG4* tag, FIELD4* date, FIELD4* folder, FIELD4* account,
                      FIELD4* amount, const std::vector<std::pair<double, double>>& periods) {
    // Uses the date-order tag and walks each period from its start key until the first record
    // dated after the period's end.
    d4tagSelect(data, tag);
    long long sum = 0;
    for (const auto& [s, e] : periods) {
        const int last = ymd(e);
        // A seek on the date key alone; as in accountWalks, XB_AFTER still starts the walk at the
        // first later date.
        for (int r = d4seek(data, DateToKey(s).toLatin1().constData()); r == 0 || r == XB_AFTER;
             r = d4skip(data, 1)) {
            if (fieldYmd(date) > last) break;
            sum += f4int(folder) + f4int(account) + static_cast<long long>(f4double2(amount) * 100);
        }
    }
    return sum;
}

// The whole table in tag order from top to bottom, with no date limit, which is the baseline for
// the detail and ledger reports.
long long fullDateWalk(DATA4* data, TAG4* tag, FIELD4* date, FIELD4* folder, FIELD4* amount) {
    d4tagSelect(data, tag);
    long long sum = 0;
    for (int r = d4top(data); r == 0; r = d4skip(data, 1))
        sum += fieldYmd(date) + f4int(folder) + static_cast<long long>(f4double2(amount) * 100);
    return sum;
}

// Splits from..to into consecutive spans. A weekly span is seven days. A monthly span runs from s
// to the last day with the same MonthOf as s, found by stepping back from s plus 31. The last span
// is clipped to `to`. For the fiscal year below this gives 53 weekly spans (the last is one day)
// and 12 monthly spans.
std::vector<std::pair<double, double>> periods(bool weekly, double from, double to) {
    std::vector<std::pair<double, double>> out;
    for (double s = from; s <= to;) {
        double e = s + 6;
        if (!weekly) {
            e = s + 31;
            while (MonthOf(e) != MonthOf(s)) e -= 1;
        }
        e = std::min(e, to);
        out.emplace_back(s, e);
        s = e + 1;
    }
    return out;
}

}  // namespace

// Builds the same books in the engine and in SQLite, then times each report row its repeat count
// of times against SQLite and the bare walks, and prints one line for each report.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long records = 1000000;
    QString dirArg;
    bool checking = false;
    std::string only;
    int repeat = 3;
    // Flags are read in any order. A flag missing its value, or any unknown argument, ends the run
    // with the usage text.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--records" && i + 1 < argc)
            records = std::atol(argv[++i]);
        else if (a == "--dir" && i + 1 < argc)
            dirArg = argv[++i];
        else if (a == "--check")
            checking = true;
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else
            die("usage: bench_report_builders [--records N] [--dir PATH] [--check] [--only REPORT] "
                "[--repeat N]");
    }
    QTemporaryDir temp;
    const QString dir = dirArg.isEmpty() ? temp.path() : dirArg;
    // Creates a --dir path that does not exist yet; the temporary directory is used only when no
    // --dir is given.
    QDir().mkpath(dir);
    AppLocaleInfo locale;  // decimal point, thousands comma, day/month dates
    // Measure strips ',' and '.' from the totals before reading them, which relies on this
    // locale's thousands comma and decimal point.
    SetAppLocale(locale);
    SetFixedNow(EncodeDate(2026, 6, 30));

    std::printf("books: %ld expense and %ld income records, 20 folders, in %s\n", records, records,
                dir.toLocal8Bit().constData());
    auto t0 = Clock::now();
    const bench::DataSet exp = bench::DataSet::generate(records, 11);
    const bench::DataSet inc = bench::DataSet::generate(records, 23);
    if (Result made = CreateTables(dir, false, true); !made) die(made.message().toStdString());
    DataStore books;
    InitEngine(books, dir);
    writeOurs(books, exp, inc);
    std::printf("our tables written and indexed: %.1f s\n", seconds(t0));
    t0 = Clock::now();
    SqliteReports sqlite((dir + "/reports.sqlite").toStdString(), exp, inc);
    std::printf("SQLite tables written and indexed: %.1f s\n", seconds(t0));

    // One whole fiscal year, all folders.
    ReportRequest request;
    request.from = EncodeDate(2024, 7, 1);
    request.to = EncodeDate(2025, 6, 30);
    // Sets the fiscal year start before FiscalYearStart is called for the summary walks below.
    books.settings().FyMonth = 7;
    books.settings().FyDay = 1;
    books.settings().GSTString = "GST";
    AllFolders chooser;
    Measure measure;
    measure.readTotals = checking;
    // The builders reach the chooser and the presenter through these globals. Both point at locals
    // of main and are reset before the end of main.
    SetReportChooser(&chooser);
    SetReportPresenter(&measure);
    // SQLite gets the period as yyyymmdd integers, the same form that fieldYmd reads from the
    // engine's date fields.
    const SqliteReports::Period period{ymd(request.from), ymd(request.to), 20240701};

    struct Row {
        const char* name;
        QList<TableId> tables;
        // build makes the document, sqliteRun answers the same question in SQLite, and walk does
        // the engine reads alone. walkPlusExport adds the export time to the walk baseline.
        std::function<ReportOutcome(DataStore&, ReportWriter&, const ReportRequest&)> build;
        std::function<long long()> sqliteRun;  // returns a digest
        std::function<long long()> walk;
        bool walkPlusExport;
    };
    using T = TableId;
    const QList<T> expTables{T::Folders, T::Expenses, T::ExpenseAccounts};
    const QList<T> incTables{T::Folders, T::Income, T::IncomeAccounts};
    const QList<T> all{T::Folders, T::Expenses, T::Income, T::ExpenseAccounts, T::IncomeAccounts};
    const auto weeks = periods(true, request.from, request.to);
    const auto months = periods(false, request.from, request.to);
    std::vector<std::pair<int, int>> weekYmd, monthYmd;
    // The same spans as yyyymmdd pairs for the SQLite profit queries.
    for (const auto& [s, e] : weeks) weekYmd.emplace_back(ymd(s), ymd(e));
    for (const auto& [s, e] : months) monthYmd.emplace_back(ymd(s), ymd(e));

    const std::vector<Row> rows = {
        {"expense summary", expTables, ExpenseSummaryReport,
         [&] { return sqlite.summary(false, period); },
         [&] {
             // The summaries walk from the start of the fiscal year that FiscalYearStart gives for
             // the period's start, while the tax summary below walks only the period itself.
             return accountWalks(
                 books.expenseAccounts(), books.expenses().data, books.expenses().eAcc,
                 books.expenses().AccNo, books.expenses().ExpDate, books.expenses().FolNo,
                 books.expenses().Amount, FiscalYearStart(books, request.from), request.to);
         },
         false},
        {"income summary", incTables, IncomeSummaryReport,
         [&] { return sqlite.summary(true, period); },
         [&] {
             return accountWalks(
                 books.incomeAccounts(), books.income().data, books.income().tags.IncAcc,
                 books.income().IncAcc, books.income().IncDate, books.income().FolNo,
                 books.income().IncAmt, FiscalYearStart(books, request.from), request.to);
         },
         false},
        {"tax summary", all, TaxSummaryReport, [&] { return sqlite.taxSummary(period); },
         [&] {
             return accountWalks(books.incomeAccounts(), books.income().data,
                                 books.income().tags.IncAcc, books.income().IncAcc,
                                 books.income().IncDate, books.income().FolNo,
                                 books.income().IncAmt, request.from, request.to) +
                    accountWalks(books.expenseAccounts(), books.expenses().data,
                                 books.expenses().eAcc, books.expenses().AccNo,
                                 books.expenses().ExpDate, books.expenses().FolNo,
                                 books.expenses().Amount, request.from, request.to);
         },
         false},
        {"weekly profit", all,
         [](DataStore& on, ReportWriter& w, const ReportRequest& r) {
             return ProfitReport(on, w, r, true);
         },
         [&] { return sqlite.profit(weekYmd); },
         [&] {
             return periodWalks(books.income().data, books.income().tags.IncDate,
                                books.income().IncDate, books.income().FolNo, books.income().IncAcc,
                                books.income().IncAmt, weeks) +
                    periodWalks(books.expenses().data, books.expenses().eDate,
                                books.expenses().ExpDate, books.expenses().FolNo,
                                books.expenses().AccNo, books.expenses().Amount, weeks);
         },
         false},
        {"monthly profit", all,
         [](DataStore& on, ReportWriter& w, const ReportRequest& r) {
             return ProfitReport(on, w, r, false);
         },
         [&] { return sqlite.profit(monthYmd); },
         [&] {
             return periodWalks(books.income().data, books.income().tags.IncDate,
                                books.income().IncDate, books.income().FolNo, books.income().IncAcc,
                                books.income().IncAmt, months) +
                    periodWalks(books.expenses().data, books.expenses().eDate,
                                books.expenses().ExpDate, books.expenses().FolNo,
                                books.expenses().AccNo, books.expenses().Amount, months);
         },
         false},
        {"expense detail", expTables,
         [](DataStore& on, ReportWriter& w, const ReportRequest& r) {
             return ExpenseDetailReport(on, w, r, false);
         },
         [&] { return sqlite.expenseDetail(period); },
         [&] {
             return fullDateWalk(books.expenses().data, books.expenses().eDate,
                                 books.expenses().ExpDate, books.expenses().FolNo,
                                 books.expenses().Amount);
         },
         true},
        {"income detail", incTables,
         [](DataStore& on, ReportWriter& w, const ReportRequest& r) {
             return IncomeDetailReport(on, w, r, false);
         },
         [&] { return sqlite.incomeDetail(period); },
         [&] {
             return fullDateWalk(books.income().data, books.income().tags.IncDate,
                                 books.income().IncDate, books.income().FolNo,
                                 books.income().IncAmt);
         },
         true},
        {"general ledger", QList<T>{T::Folders, T::Expenses, T::Income}, GeneralLedgerReport,
         [&] { return sqlite.ledger(period); },
         [&] {
             return fullDateWalk(books.income().data, books.income().tags.IncDate,
                                 books.income().IncDate, books.income().FolNo,
                                 books.income().IncAmt) +
                    fullDateWalk(books.expenses().data, books.expenses().eDate,
                                 books.expenses().ExpDate, books.expenses().FolNo,
                                 books.expenses().Amount);
         },
         true},
    };

    std::printf("\nperiod 1/7/2024 - 30/6/2025, all 20 folders; best of %d, seconds\n", repeat);
    std::printf("%-16s %8s %8s %8s %7s %8s %9s %7s %9s\n", "report", "ours", "export", "sqlite",
                "/sqlite", "walk", "walk+exp", "/walk", "rows");
    int failures = 0;
    double detailOverhead = 0;
    for (const Row& row : rows) {
        // --only must match a row name exactly, for example "weekly profit".
        if (!only.empty() && only != row.name) continue;
        Timing ours, sql, walk, exportTime;
        long long digest = 0;
        for (int run = 0; run < repeat; ++run) {
            auto report = [&] {
                // Each run opens exactly the tables the row lists and closes them all afterwards,
                // so every run starts with freshly opened tables.
                for (T id : row.tables)
                    if (!books.open(id)) die("open");
                const auto t = Clock::now();
                // The writer goes within the time, as the document goes
                // when a report is done.
                const ReportOutcome outcome = [&] {
                    ReportWriter writer;
                    return row.build(books, writer, request);
                }();
                const double built = seconds(t);
                // Any outcome other than Shown ends the benchmark, since no document was presented
                // for the timing or the checks.
                if (outcome.end != ReportEnd::Shown) die(std::string(row.name) + ": not shown");
                // Takes out the presenter's own time as Measure recorded it, so the export and the
                // totals scan are not counted in ours.
                ours.add(built - measure.presentSeconds);
                exportTime.add(measure.exportSeconds);
                if (!books.closeAll()) die("close");
            };
            // The walks on freshly opened tables too, as the report has them.
            auto walks = [&] {
                for (T id : row.tables)
                    if (!books.open(id)) die("open");
                const auto t = Clock::now();
                const long long w = row.walk();
                walk.add(seconds(t));
                // The digest is discarded; it was computed so that the walk's reads could not be
                // left out.
                static_cast<void>(w);
                if (!books.closeAll()) die("close");
            };
            // Turn about, so that neither always finds the other's reads cached.
            if (run % 2 == 0) {
                report();
                walks();
            } else {
                walks();
                report();
            }
            // SQLite runs after both engine measurements in every run.
            auto t = Clock::now();
            digest = row.sqliteRun();
            sql.add(seconds(t));
        }
        // The detail and ledger rows compare against the walk plus the best export time; the other
        // rows compare against the walk alone.
        const double walkBase = row.walkPlusExport ? walk.best + exportTime.best : walk.best;
        // The walk+exp column prints "-" for rows whose baseline is the walk alone.
        std::printf(
            "%-16s %8.3f %8.3f %8.3f %7.2f %8.3f %9s %7.2f %9d\n", row.name, ours.best,
            exportTime.best, sql.best, ours.best / sql.best, walk.best,
            row.walkPlusExport ? QString::number(walkBase, 'f', 3).toLatin1().constData() : "-",
            ours.best / walkBase, measure.rows);
        if (checking) {
            // Both sides come from the last run: the last totals row Measure found and SQLite's
            // last answer. When no totals row was found, an empty vector is compared.
            const std::vector<long long> expected = sqlite.lastTotals();
            const std::vector<long long> got =
                measure.totals.empty() ? std::vector<long long>{} : measure.totals.back();
            if (got != expected) {
                ++failures;
                std::printf("  check failed: ours");
                for (long long v : got) std::printf(" %lld", v);
                std::printf(", sqlite");
                for (long long v : expected) std::printf(" %lld", v);
                std::printf("\n");
            }
        }
        static_cast<void>(digest);
        // The per-row overhead comes from the last expense detail document and is printed once
        // after the table.
        if (std::strcmp(row.name, "expense detail") == 0 && measure.rows > 0)
            detailOverhead = static_cast<double>(measure.overhead) / measure.rows;
    }
    std::printf("\nexpense detail document: %.1f bytes a row beyond its text\n", detailOverhead);
    // The globals are cleared before chooser and measure go out of scope at the end of main.
    SetReportPresenter(nullptr);
    SetReportChooser(nullptr);
    ReleaseEngine(books);
    if (checking) std::printf("checks: %s\n", failures == 0 ? "all totals agree" : "FAILED");
    // The exit status is 1 when any check failed; without --check it is always 0.
    return failures == 0 ? 0 : 1;
}
