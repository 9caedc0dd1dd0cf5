// Every report built from the same small books through tallywick-cli
// report, compared line by line with the text expected of it, under a
// locale with a decimal point and day/month dates and under one with a
// decimal comma and year-first dates; the reports' messages and exits;
// two builders writing into two writers at once; and the charts of the
// reports that have one, in the viewer and its PDF.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QLegend>
#include <QRegularExpression>
#include <QTextStream>
#include <optional>
#include <utility>

#include "ReportBooks.h"
#include "ReportFixture.h"
#include "cli/Cli.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "gui/reports/ReportChart.h"
#include "gui/reports/ReportU.h"
#include "support/CliRun.h"

namespace reporttest {
namespace {

QStringList Lines(const QString& text) {
    QStringList lines = text.split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The expected text of a fixture file, lines ending in "\n" (a "|" marks the
// end of a line whose last characters are blanks).
QStringList Expected(const std::string& name) {
    const QString text =
        QString::fromUtf8(testsupport::readFile(testsupport::fixtureFile("reports/" + name)));
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith('|')) l.chop(1);
    return lines;
}

void ExpectSameLines(const QStringList& actual, const QStringList& expected) {
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const QString a = i < actual.size() ? actual[i] : "<no line>";
        const QString e = i < expected.size() ? expected[i] : "<no line>";
        if (a != e) {
            ADD_FAILURE() << "line " << i + 1 << "\n  actual:   [" << a.toStdString()
                          << "]\n  expected: [" << e.toStdString() << "]\n"
                          << "whole report:\n"
                          << actual.join('\n').toStdString();
            return;
        }
    }
}

class BuilderTest : public ReportWindowTest {
  protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        WriteBooks(dir.path(), MarchBooks());
    }
    CliRun run(const QString& name, const QString& from, const QString& through,
               const QStringList& more = {}) {
        return cli(QStringList{"report", q(dir.path()), name, "--from", from, "--through", through,
                               "--format", "txt"} +
                   more);
    }
    void setCommaLocale() {
        AppLocaleInfo l;
        l.decimalSeparator = ',';
        l.thousandSeparator = '.';
        l.shortDateFormat = "yyyy-MM-dd";
        SetAppLocale(l);
    }
};

struct Case {
    const char* report;
    const char* from;
    const char* through;
    QStringList more;
    const char* expected;
};

void RunCases(BuilderTest* t, const std::vector<Case>& cases,
              const std::function<CliRun(const Case&)>& run) {
    static_cast<void>(t);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report) + " " + c.expected);
        const CliRun r = run(c);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        ExpectSameLines(Lines(r.out), Expected(c.expected));
    }
}

const std::vector<Case>& PointCases() {
    static const std::vector<Case> cases = {
        {"expense-summary", "2024-03-01", "2024-03-31", {}, "expense-summary.txt"},
        {"income-summary", "2024-03-01", "2024-03-31", {}, "income-summary.txt"},
        {"expense-detail", "2024-03-01", "2024-03-31", {}, "expense-detail.txt"},
        {"income-detail", "2024-03-01", "2024-03-31", {}, "income-detail.txt"},
        {"expense-account-detail",
         "2024-03-01",
         "2024-03-31",
         {"--account", "1", "--folders", "1"},
         "expense-account-detail-shop.txt"},
        {"income-account-detail",
         "2024-03-01",
         "2024-03-31",
         {"--account", "1"},
         "income-account-detail.txt"},
        {"expense-chart", "2024-03-01", "2024-03-31", {}, "expense-chart.txt"},
        {"income-chart", "2024-03-01", "2024-03-31", {}, "income-chart.txt"},
        {"weekly-profit", "2024-03-06", "2024-03-31", {}, "weekly-profit.txt"},
        {"monthly-profit", "2024-02-15", "2024-04-10", {}, "monthly-profit.txt"},
        {"general-ledger", "2024-03-01", "2024-03-31", {}, "general-ledger.txt"},
        {"tax-summary", "2024-03-01", "2024-03-31", {}, "tax-summary.txt"},
        {"tax-summary", "2024-03-01", "2024-03-31", {"--folders", "2"}, "tax-summary-online.txt"},
        {"expense-summary",
         "2023-07-01",
         "2023-08-31",
         {"--folders", "3,1"},
         "expense-summary-fiscal-start.txt"},
    };
    return cases;
}

TEST_F(BuilderTest, EveryReportUnderADecimalPoint) {
    RunCases(this, PointCases(),
             [this](const Case& c) { return run(c.report, c.from, c.through, c.more); });
}

TEST_F(BuilderTest, ReportsUnderADecimalCommaAndYearFirstDates) {
    setCommaLocale();
    const std::vector<Case> cases = {
        {"expense-summary", "2024-03-01", "2024-03-31", {}, "comma/expense-summary.txt"},
        {"expense-detail", "2024-03-01", "2024-03-31", {}, "comma/expense-detail.txt"},
        {"general-ledger", "2024-03-01", "2024-03-31", {}, "comma/general-ledger.txt"},
        {"monthly-profit", "2024-02-15", "2024-04-10", {}, "comma/monthly-profit.txt"},
        {"tax-summary", "2024-03-01", "2024-03-31", {}, "comma/tax-summary.txt"},
    };
    RunCases(this, cases,
             [this](const Case& c) { return run(c.report, c.from, c.through, c.more); });
}

TEST_F(BuilderTest, WhatCannotBeShownIsSaidOnStandardErrorWithAnExitCode) {
    struct Failing {
        const char* report;
        const char* from;
        const char* through;
        QStringList more;
        int rc;
        QString message;
    };
    const std::vector<Failing> cases = {
        {"expense-summary", "2030-01-01", "2030-01-31", {}, 1, "Report contains no data."},
        {"income-detail", "2030-01-01", "2030-01-31", {}, 1, "Report contains no data."},
        {"tax-summary", "2030-01-01", "2030-01-31", {}, 1, "Report contains no data."},
        // A period that ends before it starts is refused before any report is
        // made (the report page's pickers still allow it).
        {"weekly-profit",
         "2024-03-31",
         "2024-03-01",
         {},
         2,
         "The period ends before it starts: --through 2024-03-01 is before --from 2024-03-31."},
        // An account without records.
        {"expense-account-detail",
         "2024-03-01",
         "2024-03-31",
         {"--account", "3"},
         1,
         "Report contains no data."},
        {"expense-account-detail",
         "2024-03-01",
         "2024-03-31",
         {},
         1,
         "This report is about one account: name it with --account N."},
        {"income-account-detail",
         "2024-03-01",
         "2024-03-31",
         {"--account", "7"},
         1,
         "There is no account 7."},
        // Folder 4 was deleted: it must not be taken for the next folder.
        {"tax-summary",
         "2024-03-01",
         "2024-03-31",
         {"--folders", "1,4"},
         2,
         "There is no folder 4."},
        {"general-ledger",
         "2024-03-01",
         "2024-03-31",
         {"--folders", "9"},
         2,
         "There is no folder 9."},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(std::string(c.report) + " " + c.more.join(' ').toStdString());
        const CliRun r = run(c.report, c.from, c.through, c.more);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err.split('\n').value(0), c.message) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    const CliRun unknown = run("expense-summaries", "2024-03-01", "2024-03-31");
    EXPECT_EQ(unknown.rc, 2);
    EXPECT_TRUE(unknown.err.contains(
        "Reports: expense-summary, income-summary, expense-detail, income-detail, "
        "expense-account-detail, income-account-detail, expense-chart, income-chart, "
        "weekly-profit, monthly-profit, general-ledger, tax-summary."))
        << unknown.err.toStdString();
}

TEST_F(BuilderTest, WithoutFoldersOnlyTheChartsAreMade) {
    BookSet books = MarchBooks();
    books.folders.clear();
    WriteBooks(dir.path(), books);
    for (const char* name : {"expense-summary", "income-summary", "expense-detail", "income-detail",
                             "weekly-profit", "monthly-profit", "general-ledger", "tax-summary"}) {
        SCOPED_TRACE(name);
        const CliRun r = run(name, "2024-03-01", "2024-03-31");
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err, "Create folders before running reports\n");
    }
    EXPECT_EQ(run("expense-chart", "2024-03-01", "2024-03-31").rc, 0);
}

TEST_F(BuilderTest, ChartsAndSummariesWithoutAFirstSectionStartOnTheSecond) {
    BookSet books = MarchBooks();
    for (BookAccount& a : books.expenseAccounts) a.ded = false;
    WriteBooks(dir.path(), books);
    const QStringList chart = Lines(run("expense-chart", "2024-03-01", "2024-03-31").out);
    EXPECT_EQ(chart.value(4), "Non-Deductible Accounts");
    EXPECT_FALSE(chart.contains("Deductible Accounts"));
    // Only wages in the markets folder: no first section and no total for it.
    const QStringList summary =
        Lines(run("expense-summary", "2024-03-01", "2024-03-31", {"--folders", "3"}).out);
    EXPECT_EQ(summary.value(2).trimmed(), "Markets Expense Summary Report");
    EXPECT_EQ(summary.value(5), "Non-Deductible Expenses");
    EXPECT_FALSE(summary.join('\n').contains("Total Deductible"));
}

// A fiscal year said to start on 29 February (a settings table written by
// another tool) starts on the 28th in other years, not at the dawn of time.
TEST_F(BuilderTest, AFiscalYearFromTheTwentyNinthOfFebruary) {
    BookSet books = MarchBooks();
    books.expenses.push_back({"20221201", 0, 1, 1, "Landlord", "1000.00", "90.91", ""});
    WriteBooks(dir.path(), books);
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path());
    DATA4* z = d4open(c4, "ZORN1");
    ASSERT_NE(z, nullptr);
    d4top(z);
    f4assignInt(d4field(z, "FYMONTH"), 2);
    f4assignInt(d4field(z, "FYDAY"), 29);
    code4initUndoP(c4);
    const QStringList lines = Lines(run("expense-summary", "2023-09-01", "2023-09-30").out);
    // Prior: 30 June and 10 August 2023, not 1 December 2022.
    EXPECT_TRUE(lines.contains(
        "    1  Rent                                   0.00     2,000.00     2,000.00"))
        << lines.join('\n').toStdString();
}

// Thirty expenses with a memo each and thirty without: an expense and its
// memo row always share a page.
TEST_F(BuilderTest, AnExpenseAndItsMemoStayOnOnePage) {
    BookSet books = MarchBooks();
    static std::vector<std::string> memos;
    memos.clear();
    for (int i = 0; i < 60; ++i) memos.push_back(i % 2 ? "memo " + std::to_string(i) : "");
    for (int i = 0; i < 60; ++i)
        books.expenses.push_back(
            {"20240315", 0, 1, 2, "Payee", "1.00", "0.00", memos[static_cast<size_t>(i)].c_str()});
    WriteBooks(dir.path(), books);
    const QStringList lines = Lines(run("expense-detail", "2024-03-01", "2024-03-31").out);
    int pages = 0, memoRows = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith("Page ")) ++pages;
        if (lines[i].startsWith(QString(26, ' ') + "memo ")) {
            ++memoRows;
            EXPECT_TRUE(lines[i - 1].startsWith("15/03/2024")) << "line " << i;
        }
    }
    EXPECT_EQ(memoRows, 30);
    EXPECT_EQ(pages, 3);
    // Page 1: its header and 51 rows, then the break (an empty line) where
    // an expense and its memo would have passed the 60th row.
    EXPECT_EQ(lines.indexOf("Page 2" + QString(65, ' ') + "14/3/2025"), 60);
    EXPECT_EQ(lines[58],
              "15/03/2024        0    1  Payee                                1.00         0.00");
    // The folder list breaks its page without headings.
    EXPECT_EQ(lines.mid(lines.size() - 2),
              QStringList({"", "                  Markets                       "}));
}

// The exports as a bookkeeper reads them, byte for byte. In the text no
// cell runs into the one before it: a date with its month's name and the
// description after it, an amount and a balance of seven figures. In the
// tab-delimited text every row has its amounts under its headings, a total
// row too, whether written to standard output or to a file.
TEST_F(BuilderTest, ExportsKeepCellsApartAndAmountsUnderTheirHeadings) {
    auto bytes = [](const std::string& fixture) { return Expected(fixture).join("\r\n") + "\r\n"; };
    const QString file = q(dir.file("tax-summary.asc"));
    const CliRun tab = cli({"report", q(dir.path()), "tax-summary", "--from", "2024-03-01",
                            "--through", "2024-03-31", "--format", "tab"});
    const CliRun tabFile = cli({"report", q(dir.path()), "tax-summary", "--from", "2024-03-01",
                                "--through", "2024-03-31", "--format", "tab", "--out", file});
    ASSERT_EQ(tab.rc, 0) << tab.err.toStdString();
    ASSERT_EQ(tabFile.rc, 0) << tabFile.err.toStdString();
    EXPECT_EQ(tab.out, bytes("tax-summary.tab"));
    EXPECT_EQ(testsupport::readFile(dir.file("tax-summary.asc")),
              bytes("tax-summary.tab").toStdString());

    BookSet large;
    large.folders = {{1, "Main"}};
    large.expenseAccounts = {{1, "Bank fees", true}, {2, "Building", true}};
    large.incomeAccounts = {{1, "Interest", false}};
    large.expenses = {
        {"20250815", 0, 2, 1, "Builder", "1780486.76", "0.00", ""},
        {"20260702", 0, 1, 1, "Bank fees", "13.55", "0.00", ""},
    };
    large.income = {{1, "20260701", "Interest on cheque account", "2.50", "0.00", 1}};
    testsupport::TempDir largeDir;
    WriteBooks(largeDir.path(), large);
    AppLocaleInfo l;
    l.shortDateFormat = "dd MMM yyyy";
    SetAppLocale(l);
    const CliRun ledger = cli({"report", q(largeDir.path()), "general-ledger", "--from",
                               "2026-07-01", "--through", "2026-07-31", "--format", "txt"});
    ASSERT_EQ(ledger.rc, 0) << ledger.err.toStdString();
    EXPECT_EQ(ledger.out, bytes("general-ledger-large.txt")) << ledger.out.toStdString();
}

// ---- Two reports at once ---------------------------------------------------------

// A document as the plain text export writes it.
QString ExportText(const ReportTable& doc) {
    std::string text;
    WriteExport(doc, ExportMode::PlainText, [&text](std::string_view bytes) {
        text.append(bytes);
        return true;
    });
    return QString::fromStdString(text);
}

// Every folder of the small books, as the folder selection gives them.
class EveryFolder : public ReportChooser {
  public:
    QList<int> chooseFolders() override { return {1, 2, 3}; }
    long chooseAccount(AccountKind) override { return -1; }
};

// Keeps the text of every report shown, then runs whatever a test asks to
// run while the report is on the screen.
class KeepingPresenter : public ReportPresenter {
  public:
    void present(const ReportWriter& report) override {
        shown << ExportText(report.doc());
        if (auto during = std::exchange(whileShown, nullptr)) during();
    }
    QStringList shown;
    std::function<void()> whileShown;
};

// The books of folder dir with the tables every builder reads open, as the
// report page leaves them, and the settings loaded.
void OpenForReports(DataStore& books, const std::string& dir) {
    InitEngine(books, q(dir));
    ASSERT_TRUE(books.open(TableId::ProgramSettings));
    LoadSettings(books);
    ASSERT_TRUE(books.close(TableId::ProgramSettings));
    for (TableId id : {TableId::Folders, TableId::Expenses, TableId::Income,
                       TableId::ExpenseAccounts, TableId::IncomeAccounts})
        ASSERT_TRUE(books.open(id));
}

// The builders called as the report page calls them: the tables open, every
// folder chosen, March 2024.
class TwoWritersTest : public BuilderTest {
  protected:
    void SetUp() override {
        BuilderTest::SetUp();
        OpenForReports(books, dir.path());
        SetReportChooser(&chooser);
        SetReportPresenter(&presenter);
        march.from = EncodeDate(2024, 3, 1);
        march.to = EncodeDate(2024, 3, 31);
    }
    void TearDown() override {
        SetReportChooser(nullptr);
        SetReportPresenter(nullptr);
        static_cast<void>(books.closeAll());
        ReleaseEngine(books);
        BuilderTest::TearDown();
    }

    DataStore books;
    EveryFolder chooser;
    KeepingPresenter presenter;
    ReportRequest march;
};

// Two builders on two writers: each writer keeps its own document, the same
// as the builder gives alone and as the command line prints it, whether the
// second report is built after the first or while the first is shown.
TEST_F(TwoWritersTest, TwoBuildersOnTwoWritersGiveWhatEachGivesAlone) {
    ReportWriter ledger, summary;
    ASSERT_EQ(GeneralLedgerReport(books, ledger, march).end, ReportEnd::Shown);
    ASSERT_EQ(ExpenseSummaryReport(books, summary, march).end, ReportEnd::Shown);
    ASSERT_EQ(presenter.shown.size(), 2);
    const QString ledgerAlone = presenter.shown[0], summaryAlone = presenter.shown[1];
    ExpectSameLines(Lines(ledgerAlone), Expected("general-ledger.txt"));
    ExpectSameLines(Lines(summaryAlone), Expected("expense-summary.txt"));
    // The ledger's writer still holds the ledger after the summary was written.
    EXPECT_EQ(ExportText(ledger.doc()), ledgerAlone);
    EXPECT_EQ(ExportText(summary.doc()), summaryAlone);

    ReportWriter outer, inner;
    presenter.whileShown = [&] {
        EXPECT_EQ(ExpenseSummaryReport(books, inner, march).end, ReportEnd::Shown);
    };
    ASSERT_EQ(GeneralLedgerReport(books, outer, march).end, ReportEnd::Shown);
    ASSERT_EQ(presenter.shown.size(), 4);
    EXPECT_EQ(presenter.shown[2], ledgerAlone);
    EXPECT_EQ(presenter.shown[3], summaryAlone);
    EXPECT_EQ(ExportText(outer.doc()), ledgerAlone);
    EXPECT_EQ(ExportText(inner.doc()), summaryAlone);
}

// Two books on two folders, each with its tables open: a report built from
// one while a report of the other is on the screen gives each its own
// figures and names, as the command line prints them for its folder.
TEST_F(TwoWritersTest, ReportsOfTwoBooksSideBySideGiveEachItsOwnFigures) {
    BookSet other = MarchBooks();
    other.folders = {{1, "Kiosk"}, {2, "Van"}, {3, "Stall"}};
    other.expenses[2].amount = "1500.00";  // the March rent
    other.expenses[5].amount = "70.70";
    other.income[2].amount = "2345.60";
    testsupport::TempDir otherDir;
    WriteBooks(otherDir.path(), other);
    DataStore otherBooks;
    OpenForReports(otherBooks, otherDir.path());

    for (const char* name : {"expense-summary", "general-ledger"}) {
        SCOPED_TRACE(name);
        const ReportBuilder* builder = nullptr;
        for (const ReportBuilder& b : ReportBuilders())
            if (QString(b.name) == name) builder = &b;
        ASSERT_NE(builder, nullptr);
        ReportWriter mine, theirs;
        presenter.shown.clear();
        presenter.whileShown = [&] {
            EXPECT_EQ(builder->run(otherBooks, theirs, march).end, ReportEnd::Shown);
        };
        ASSERT_EQ(builder->run(books, mine, march).end, ReportEnd::Shown);
        ASSERT_EQ(presenter.shown.size(), 2);
        EXPECT_NE(presenter.shown[0], presenter.shown[1]);
        ExpectSameLines(Lines(ExportText(mine.doc())), Expected(std::string(name) + ".txt"));
        const CliRun printed = cli({"report", q(otherDir.path()), name, "--from", "2024-03-01",
                                    "--through", "2024-03-31", "--format", "txt"});
        ASSERT_EQ(printed.rc, 0) << printed.err.toStdString();
        ExpectSameLines(Lines(ExportText(theirs.doc())), Lines(printed.out));
    }
}

// The charts of the reports, on the small books: drawn from the report's
// own rows, shown by the viewer above them and printed on a page before them.
class ReportChartTest : public TwoWritersTest {
  protected:
    // The named builder's report of the period, kept as data as the viewer
    // keeps it.
    void build(const char* name, ReportWriter& w, const ReportRequest& request) {
        const ReportBuilder* builder = nullptr;
        for (const ReportBuilder& b : ReportBuilders())
            if (QString(b.name) == name) builder = &b;
        ASSERT_NE(builder, nullptr) << name;
        CollectForViewer(w);
        ASSERT_EQ(builder->run(books, w, request).end, ReportEnd::Shown) << name;
    }
    ReportRequest profitPeriod() const {
        ReportRequest r;
        r.from = EncodeDate(2024, 2, 1);
        r.to = EncodeDate(2024, 4, 10);
        return r;
    }
};

struct SeriesCase {
    const char* name;
    std::vector<long long> cents;
};

void ExpectSeries(const std::vector<ChartSeries>& actual, const std::vector<SeriesCase>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].cents, expected[i].cents) << expected[i].name;
    }
}

// The figures are the ones the fixture texts print, row for row: the
// expenses bar is the deductible and nondeductible expenses together.
TEST_F(ReportChartTest, TheChartHasTheFiguresOfTheReportsRows) {
    ReportWriter profit;
    build("monthly-profit", profit, profitPeriod());
    ExpectSameLines(Lines(ExportText(profit.doc())), Expected("monthly-profit.txt"));
    const std::optional<ChartData> months = ReportChart(profit);
    ASSERT_TRUE(months.has_value());
    EXPECT_EQ(months->title, "Profit Report");
    EXPECT_EQ(months->categories.size(), 3);  // the months' rows; not the totals
    EXPECT_FALSE(months->horizontal);
    ExpectSeries(months->bars, {{"Taxable Income", {0, 131450, 40000}},
                                {"Nontaxable Income", {0, 5525, 0}},
                                {"Expenses", {0, 175000, 100000}}});
    ExpectSeries(months->lines, {{"Net Profit", {0, -38025, -60000}}});

    // A year of weeks: every week a bar and read out, at most thirteen named
    // on the axis.
    ReportWriter weeks;
    ReportRequest year;
    year.from = EncodeDate(2023, 7, 1);
    year.to = EncodeDate(2024, 6, 30);
    build("weekly-profit", weeks, year);
    const std::optional<ChartData> byWeek = ReportChart(weeks);
    ASSERT_TRUE(byWeek.has_value());
    ASSERT_EQ(byWeek->categories.size(), 53);
    EXPECT_EQ(byWeek->spokenCategories.size(), 53);
    EXPECT_EQ(byWeek->spokenCategories.filter(QRegularExpression("^Week ending .+")).size(), 53);
    const qsizetype named = 53 - byWeek->categories.count(QString());
    EXPECT_LE(named, 13);
    EXPECT_GE(named, 10);

    struct Summary {
        const char* name;
        QStringList accounts;
        std::vector<long long> period;
        int colour;  // blue for income, orange for expenses
    } summaries[] = {
        {"income-summary", {"Sales", "Interest"}, {131450, 525}, 0},
        {"expense-summary", {"Rent", "Wages"}, {100000, 75000}, 1},
    };
    for (const Summary& k : summaries) {
        SCOPED_TRACE(k.name);
        ReportWriter w;
        build(k.name, w, march);
        ExpectSameLines(Lines(ExportText(w.doc())), Expected(std::string(k.name) + ".txt"));
        const std::optional<ChartData> accounts = ReportChart(w);
        ASSERT_TRUE(accounts.has_value());
        EXPECT_EQ(accounts->categories, k.accounts);
        EXPECT_TRUE(accounts->horizontal);
        ExpectSeries(accounts->bars, {{"Period Total", k.period}});
        EXPECT_EQ(accounts->bars[0].colour, k.colour);
        EXPECT_TRUE(accounts->lines.empty());
    }
}

// The viewer shows the chart above the rows for the four reports that have
// one, with the figures read out, and none for the others; the keys still
// move through the rows.
TEST_F(ReportChartTest, TheViewerShowsAChartOnlyForTheChartedReports) {
    TReportF viewer(books);
    const struct {
        const char* name;
        bool charted;
    } cases[] = {
        {"monthly-profit", true},   {"weekly-profit", true},   {"income-summary", true},
        {"expense-summary", true},  {"income-detail", false},  {"expense-detail", false},
        {"general-ledger", false},  {"tax-summary", false},    {"expense-chart", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ReportWriter w;
        build(k.name, w, QString(k.name).endsWith("profit") ? profitPeriod() : march);
        viewer.setReport(&w);
        viewer.show();
        QApplication::processEvents();
        EXPECT_EQ(viewer.Chart1->isVisible(), k.charted);
        if (k.charted) {
            const std::optional<ChartData> chart = ReportChart(w);
            ASSERT_TRUE(chart.has_value());
            EXPECT_EQ(viewer.Chart1->data().categories, chart->categories);
            EXPECT_EQ(viewer.Chart1->accessibleDescription(), DescribeChart(*chart));
            EXPECT_GT(viewer.PaintBox1->height(), 0);
            EXPECT_EQ(viewer.Chart1->focusPolicy(), Qt::NoFocus);
        }
        viewer.hide();
        viewer.setReport(nullptr);
    }
    EXPECT_FALSE(viewer.Chart1->isVisibleTo(&viewer));
}

// The chart takes the program's colours, light or dark, rather than the
// white page of the rows, and the program's font at any size; its figures
// are read out in the locale's format.
TEST_F(ReportChartTest, TheViewersChartFollowsTheProgramsColoursAndFont) {
    const QPalette light = QApplication::palette();
    const QFont font = QApplication::font();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    QFont large = font;
    large.setPointSize(14);
    struct Restore {
        QPalette palette;
        QFont font;
        ~Restore() {
            QApplication::setPalette(palette);
            QApplication::setFont(font);
        }
    } restore{light, font};

    ReportWriter profit;
    build("monthly-profit", profit, profitPeriod());
    TReportF viewer(books);
    for (const QPalette& p : {dark, light}) {
        QApplication::setPalette(p);
        QApplication::setFont(p == dark ? large : font);
        viewer.setReport(&profit);
        viewer.show();
        QApplication::processEvents();
        QChart* chart = viewer.Chart1->chart();
        EXPECT_EQ(chart->backgroundBrush().color(), p.color(QPalette::Base));
        EXPECT_EQ(chart->legend()->labelColor(), p.color(QPalette::WindowText));
        EXPECT_EQ(chart->legend()->font().pointSize(), (p == dark ? large : font).pointSize());
        // The page of the rows stays white.
        EXPECT_EQ(viewer.palette().color(QPalette::Window), QColor(Qt::white));
        viewer.hide();
    }
    EXPECT_TRUE(viewer.Chart1->accessibleDescription().contains("Taxable Income 1,314.50"))
        << viewer.Chart1->accessibleDescription().toStdString();
    EXPECT_EQ(viewer.Chart1->accessibleName(), "Profit Report");
}

// The PDF of a charted report has the chart on a page of its own, its
// title and legend as text, and then the report's own pages, their text
// whole; an uncharted report keeps its pages.
TEST_F(ReportChartTest, ThePdfHasTheChartBeforeTheRowsAndKeepsTheirText) {
    TReportF viewer(books);
    ReportWriter profit;
    build("monthly-profit", profit, profitPeriod());
    viewer.setReport(&profit);
    platform.saveAnswer = q(dir.file("profit.pdf"));
    viewer.findChild<QAction*>("PDF1")->trigger();
    ASSERT_EQ(PdfPages(platform.saveAnswer), 2);
    const QString chartPage =
        RunTool(TALLYWICK_PDFTOTEXT, {"-f", "1", "-l", "1", platform.saveAnswer, "-"});
    for (const char* text : {"Profit Report", "Taxable Income", "Nontaxable Income", "Expenses",
                             "Net Profit"})
        EXPECT_TRUE(chartPage.contains(text)) << text << "\n" << chartPage.toStdString();
    EXPECT_TRUE(PdfPageStart(platform.saveAnswer, 2).startsWith("Page 1"));
    const QString rows =
        RunTool(TALLYWICK_PDFTOTEXT, {"-f", "2", "-l", "2", "-layout", platform.saveAnswer, "-"});
    EXPECT_TRUE(rows.contains("31/03/2024")) << rows.toStdString();
    EXPECT_TRUE(rows.contains("1,314.50")) << rows.toStdString();

    ReportWriter detail;
    build("income-detail", detail, march);
    viewer.setReport(&detail);
    platform.saveAnswer = q(dir.file("detail.pdf"));
    viewer.findChild<QAction*>("PDF1")->trigger();
    EXPECT_EQ(PdfPages(platform.saveAnswer), 1);
    EXPECT_TRUE(PdfPageStart(platform.saveAnswer, 1).startsWith("Page 1"));
}

}  // namespace
}  // namespace reporttest
