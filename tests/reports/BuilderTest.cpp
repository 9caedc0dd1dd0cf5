// Every report built from the same small books through tallywick-cli
// report, compared line by line with the text expected of it, under a
// locale with a decimal point and day/month dates and under one with a
// decimal comma and year-first dates; and the reports' messages and exits.
#include <QTextStream>

#include "cli/Cli.h"
#include "reports/ReportBooks.h"
#include "reports/ReportFixture.h"

namespace reporttest {
namespace {

struct CliRun {
    int rc;
    QString out, err;
};

CliRun cli(const QStringList& args) {
    CliRun r;
    QTextStream out(&r.out), err(&r.err);
    r.rc = RunCli(args, out, err);
    return r;
}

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
        {"tax-summary",
         "2024-03-01",
         "2024-03-31",
         {"--folders", "2"},
         "tax-summary-online.txt"},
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

}  // namespace
}  // namespace reporttest
