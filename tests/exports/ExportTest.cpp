// Reports and the journal as data, read back by independent readers: the
// system Python's csv module and openpyxl (read_table.py). Small books whose
// records are chosen to trip a careless export: a payee with a comma, quotes
// and a line break, Latin-1 letters, a payee a spreadsheet would take for a
// formula, refunds, an archived record, records just outside the period and
// in a folder left out.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <cmath>
#include <set>

#include "core/conversions/DbUtil.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"
#include "support/CliRun.h"
#include "tax/TaxBooks.h"
#include "support/TestSupport.h"

namespace {

// The store's numeric date for a year, month and day; addIncome and addExpense write it to the
// table as the DateToKey text.
double day(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// A file as its reader saw it: each sheet's rows of [type, value] cells.
struct Sheet {
    QString name;
    // The frozen-pane cell the reader reports; the journal workbook must give "A2", which keeps
    // the header row in view.
    QString freeze;
    QJsonArray rows;
    QJsonArray formats;
};

// Runs the system Python on the reader script with the file, allows two minutes, and parses
// standard output as JSON holding a "sheets" array. A failed run is only recorded by EXPECT, and
// whatever sheets parsed (possibly none) are still returned, so callers assert the list is not
// empty before indexing it.
std::vector<Sheet> readBack(const QString& file) {
    QProcess p;
    p.start(TALLYWICK_SYSTEM_PYTHON, {TALLYWICK_READ_TABLE_SCRIPT, file});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    std::vector<Sheet> sheets;
    // Sheets keep the reader's order: the journal or report is sheet 0, and in a workbook the
    // account and folder lists follow it.
    for (const QJsonValue s : o.value("sheets").toArray()) {
        const QJsonObject so = s.toObject();
        sheets.push_back({so.value("name").toString(), so.value("freeze").toString(),
                          so.value("rows").toArray(), so.value("formats").toArray()});
    }
    return sheets;
}

// The first element of a cell pair; the tests expect "str", "number", "date" or "none".
QString type(const QJsonValue& cell) {
    return cell.toArray().at(0).toString();
}
QString text(const QJsonValue& cell) {
    const QJsonValue v = cell.toArray().at(1);
    // A numeric cell is printed with two decimals, so a workbook's 110 compares equal to the CSV
    // text "110.00"; any other cell's value comes back as its string.
    return v.isDouble() ? QString::number(v.toDouble(), 'f', 2) : v.toString();
}
// A money cell in cents, whichever reader read it.
long long cents(const QJsonValue& cell) {
    const QJsonValue v = cell.toArray().at(1);
    // CSV money arrives as text and workbook money as a double; both are scaled by 100 and rounded
    // to the nearest cent, so 330.33 gives 33033 despite binary fraction error.
    return std::llround((v.isDouble() ? v.toDouble() : v.toString().toDouble()) * 100);
}

class ExportTest : public ::testing::Test {
  protected:
    // Fresh tables in a temp folder for each test. The records of 2025-12-31 and 2026-02-01 fall
    // just outside January, and the 4000.00 expense is archived. The engine is released at the end
    // so the command-line runs open the files themselves.
    void SetUp() override {
        ASSERT_TRUE(CreateTables(dir(), false, true));
        InitEngine(store, dir());
        addAccount(TableId::IncomeAccounts, 1, "Sales", true);
        addAccount(TableId::IncomeAccounts, 2, "Grants", false);
        addAccount(TableId::ExpenseAccounts, 1, "Stock", true);
        addAccount(TableId::ExpenseAccounts, 2, "Wages", false);
        addFolder(1, "Shop");
        // The folder and payee names carry single-byte Latin-1 letters, which every export must
        // give back as the accented text in the expected rows.
        addFolder(2, "Caf\xE9");
        addIncome(day(2026, 1, 5), 1, 1, "Sale", 110.00, 10.00);
        addIncome(day(2026, 1, 31), 2, 2, "Grant", 5000.00, 0);
        addIncome(day(2026, 1, 10), 1, 1, "Refund, \"late\"", -22.00, -2.00);
        addIncome(day(2025, 12, 31), 1, 1, "Before", 999.99, 90.91);
        addExpense(day(2026, 1, 5), 1, 1, 101, "Smith, \"Jones\" & Co", "line one\nline two",
                   330.33, 30.03);
        addExpense(day(2026, 1, 20), 2, 2, 0, "M\xFCller Caf\xE9", "", 4000.00, 0, true);
        addExpense(day(2026, 1, 21), 1, 1, 0, "=SUM(A1)", "", -33.00, -3.00);
        addExpense(day(2026, 2, 1), 1, 1, 0, "After", "", 44.00, 4.00);
        ReleaseEngine(store);
    }
    QString dir() const { return QString::fromStdString(books.path()); }
    QString out(const char* name) const { return QString::fromStdString(books.file(name)); }
    // The period appended to most command-line runs. Grant on 2026-01-31 appears in the journal
    // while the records of 2025-12-31 and 2026-02-01 do not, so both bounds are inclusive.
    static QStringList january() { return {"--from", "2026-01-01", "--through", "2026-01-31"}; }

    void addAccount(TableId id, int number, const char* name, bool flag) {
        taxtest::AddAccount(store, id, number, name, flag);
    }
    void addFolder(int number, const char* name) {
        // Each add opens its table, appends a blank record, fills it and closes the table again,
        // so no record waits on a later call to reach the file.
        ASSERT_TRUE(store.open(TableId::Folders));
        ASSERT_EQ(d4appendBlank(store.folders().data), 0);
        f4assignInt(store.folders().FolNo, number);
        f4assign(store.folders().FolName, name);
        ASSERT_TRUE(store.close(TableId::Folders));
    }
    void addIncome(double date, int account, int folder, const char* desc, double amount,
                   double tax) {
        ASSERT_TRUE(store.open(TableId::Income));
        const IncomeTable& t = store.income();
        ASSERT_EQ(d4appendBlank(t.data), 0);
        f4assign(t.IncDate, DateToKey(date).toLatin1().constData());
        f4assignInt(t.IncAcc, account);
        f4assignInt(t.FolNo, folder);
        f4assignDouble(t.IncAmt, amount);
        f4assignDouble(t.GstI, tax);
        // The includes-GST flag is "T" exactly when the tax is non-zero, which is why Grant, with
        // tax 0, shows "no" in the Includes GST column.
        f4assign(t.lGstI, tax != 0 ? "T" : "F");
        f4assign(t.IncDesc, desc);
        f4assign(t.Archive, "F");
        ASSERT_TRUE(store.close(TableId::Income));
    }
    void addExpense(double date, int account, int folder, long check, const char* payTo,
                    const char* memo, double amount, double tax, bool archived = false) {
        ASSERT_TRUE(store.open(TableId::Expenses));
        const ExpenseTable& t = store.expenses();
        ASSERT_EQ(d4appendBlank(t.data), 0);
        f4assign(t.ExpDate, DateToKey(date).toLatin1().constData());
        f4assignInt(t.AccNo, account);
        f4assignInt(t.FolNo, folder);
        // A check number of 0 stands for no check: the expected journal shows an empty Check No
        // cell for those expenses.
        f4assignInt(t.CheckNo, static_cast<int>(check));
        f4assignDouble(t.Amount, amount);
        f4assignDouble(t.GSTE, tax);
        f4assign(t.LGSTE, tax != 0 ? "T" : "F");
        f4assign(t.PayTo, payTo);
        f4assign(t.EMemo, memo);
        f4assign(t.Archive, archived ? "T" : "F");
        ASSERT_TRUE(store.close(TableId::Expenses));
    }

    testsupport::TempDir books;
    DataStore store;
};

// Every row as long as the header.
void expectRectangular(const Sheet& s) {
    ASSERT_FALSE(s.rows.isEmpty());
    // The header row sets the width; a row that is shorter or longer fails with its index.
    const qsizetype width = s.rows.at(0).toArray().size();
    for (qsizetype r = 0; r < s.rows.size(); ++r)
        EXPECT_EQ(s.rows.at(r).toArray().size(), width) << "row " << r;
}

TEST_F(ExportTest, TheJournalReadsBackCellForCell) {
    // The journal in date order, income first on a day; CSV text as written,
    // with what a spreadsheet would take for a formula quoted away.
    const std::vector<QStringList> expected = {
        {"Kind", "Date", "Check No", "Payee / Description", "Memo", "Account", "Account Name",
         "Folder", "Folder Name", "Amount", "GST", "Amount Without GST", "Includes GST",
         "Archived"},
        {"Income", "2026-01-05", "", "Sale", "", "1", "Sales", "1", "Shop", "110.00", "10.00",
         "100.00", "yes", "no"},
        {"Expense", "2026-01-05", "101", "Smith, \"Jones\" & Co", "line one\nline two", "1",
         "Stock", "1", "Shop", "330.33", "30.03", "300.30", "yes", "no"},
        {"Income", "2026-01-10", "", "Refund, \"late\"", "", "1", "Sales", "1", "Shop", "-22.00",
         "-2.00", "-20.00", "yes", "no"},
        {"Expense", "2026-01-20", "", "Müller Café", "", "2", "Wages", "2", "Café", "4000.00",
         "0.00", "4000.00", "no", "yes"},
        {"Expense", "2026-01-21", "", "'=SUM(A1)", "", "1", "Stock", "1", "Shop", "-33.00", "-3.00",
         "-30.00", "yes", "no"},
        {"Income", "2026-01-31", "", "Grant", "", "2", "Grants", "2", "Café", "5000.00", "0.00",
         "5000.00", "no", "no"},
    };
    // Zero-based columns: Check No, Account, Folder, Amount, GST and Amount Without GST. Amount
    // Without GST is the amount less the GST, for example 330.33 - 30.03 = 300.30.
    const std::set<int> numbers = {2, 5, 7, 9, 10, 11};  // columns read as numbers

    for (const char* format : {"csv", "xlsx"}) {
        SCOPED_TRACE(format);
        const bool csv = std::string(format) == "csv";
        const QString file = out(csv ? "journal.csv" : "journal.xlsx");
        const CliRun r = cli(
            QStringList{"export-journal", dir(), "--format", format, "--out", file} + january());
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        const std::vector<Sheet> sheets = readBack(file);
        ASSERT_FALSE(sheets.empty());
        const Sheet& j = sheets[0];
        expectRectangular(j);
        // The header plus the six January records: the archived expense is kept, and the two
        // records outside the period are dropped.
        ASSERT_EQ(j.rows.size(), static_cast<qsizetype>(expected.size()));
        for (std::size_t row = 0; row < expected.size(); ++row) {
            const QJsonArray cells = j.rows.at(static_cast<qsizetype>(row)).toArray();
            for (int c = 0; c < expected[row].size(); ++c) {
                SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(c));
                const QJsonValue cell = cells.at(c);
                QString want = expected[row][c];
                if (csv) {
                    // CSV compares every column as text, numbers included, and a missing check
                    // number or memo must be an empty string.
                    EXPECT_EQ(text(cell), want);
                    continue;
                }
                // The workbook keeps text as typed: no formula is made of it.
                if (want.startsWith("'=")) want.remove(0, 1);
                if (row == 0 || !numbers.count(c)) {
                    // Column 1 must be a real date cell whose text still matches the ISO form
                    // expected.
                    if (c == 1 && row > 0) {
                        EXPECT_EQ(type(cell), "date");
                        EXPECT_EQ(text(cell), want);
                    } else if (want.isEmpty()) {
                        EXPECT_EQ(type(cell), "none");
                    } else {
                        EXPECT_EQ(type(cell), "str");
                        EXPECT_EQ(text(cell), want);
                    }
                } else if (want.isEmpty()) {
                    EXPECT_EQ(type(cell), "none");
                } else {
                    EXPECT_EQ(type(cell), "number");
                    // Numbers are compared in cents, so float representation cannot fail an equal
                    // amount.
                    EXPECT_EQ(cents(cell), std::llround(want.toDouble() * 100));
                }
            }
        }
        // The accounts and folders: a second sheet, or a file beside.
        const std::vector<Sheet> lists = csv ? readBack(out("journal-accounts.csv"))
                                             : std::vector<Sheet>(sheets.begin() + 1, sheets.end());
        ASSERT_FALSE(lists.empty());
        expectRectangular(lists[0]);
        // The header, two income accounts, two expense accounts and two folders. Row 6, the last,
        // is the second folder, whose name in column 2 must read back as "Café".
        ASSERT_EQ(lists[0].rows.size(), 1 + 2 + 2 + 2);
        EXPECT_EQ(text(lists[0].rows.at(6).toArray().at(2)), "Café");
        if (!csv) {
            EXPECT_EQ(j.name, "Journal");
            EXPECT_EQ(lists[0].name, "Accounts");
            EXPECT_EQ(j.freeze, "A2");
        }
    }
}

TEST_F(ExportTest, AFolderChosenAndAnEmptyPeriod) {
    const QString file = out("shop.csv");
    CliRun r = cli(
        QStringList{"export-journal", dir(), "--format", "csv", "--folders", "1", "--out", file} +
        january());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const std::vector<Sheet> shop = readBack(file);
    // In folder 1 during January: Sale, Refund, the Smith expense and the =SUM payee make four
    // records, each of which must show "Shop" in column 8, the folder name.
    ASSERT_EQ(shop[0].rows.size(), 1 + 4);
    for (qsizetype i = 1; i < shop[0].rows.size(); ++i)
        EXPECT_EQ(text(shop[0].rows.at(i).toArray().at(8)), "Shop");

    // No record in the period: the header alone, in both forms.
    for (const char* format : {"csv", "xlsx"}) {
        const QString none = out(std::string(format) == "csv" ? "none.csv" : "none.xlsx");
        r = cli({"export-journal", dir(), "--format", format, "--out", none, "--from", "2024-01-01",
                 "--through", "2024-01-31"});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        const std::vector<Sheet> sheets = readBack(none);
        ASSERT_EQ(sheets[0].rows.size(), 1) << format;
        // An empty export still writes the full 14-column journal header.
        EXPECT_EQ(sheets[0].rows.at(0).toArray().size(), 14) << format;
    }

    // A file that cannot be made: told, and nothing left behind.
    r = cli(QStringList{"export-journal", dir(), "--format", "xlsx", "--out",
                        out("no-such-folder/j.xlsx")} +
            january());
    // An output path in a folder that does not exist must fail with exit code 1 and the "Unable to
    // save to: " message.
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("Unable to save to: ")) << r.err.toStdString();
    r = cli(QStringList{"export-journal", dir(), "--format", "pdf"} + january());
    // An unknown format is refused with exit code 2, distinct from the failure to write a file.
    EXPECT_EQ(r.rc, 2);
}

// Each report as data: a header starting with "Line", rows of one length,
// kinds from the list, dates and numbers as such, and every total the sum of
// the lines it closes (the ledger's balance, a running figure, aside).
TEST_F(ExportTest, EveryReportAsDataAddsUp) {
    struct Case {
        const char* report;
        // -1 for the charts: lastTotal keeps its starting value when no total row ever holds a
        // money figure.
        long long firstMoneyTotal;  // the last total's first money column, in cents
    };
    const Case cases[] = {
        // January's expenses 4,297.33 and income 5,088.00 (taxable 88.00);
        // the ledger's credits take in the income of the day before too.
        {"expense-summary", 429733}, {"income-summary", 508800}, {"expense-detail", 429733},
        {"income-detail", 508800},   {"monthly-profit", 8800},   {"weekly-profit", 8800},
        {"tax-summary", 429733},     {"general-ledger", 608799}, {"expense-chart", -1},
        {"income-chart", -1},
    };
    for (const Case& c : cases) {
        for (const char* format : {"csv", "xlsx"}) {
            SCOPED_TRACE(std::string(c.report) + " " + format);
            const bool csv = std::string(format) == "csv";
            const QString file = out(csv ? "report.csv" : "report.xlsx");
            const CliRun r =
                cli(QStringList{"report", dir(), c.report, "--format", format, "--out", file} +
                    january());
            ASSERT_EQ(r.rc, 0) << r.err.toStdString();
            const std::vector<Sheet> sheets = readBack(file);
            ASSERT_FALSE(sheets.empty());
            const Sheet& s = sheets[0];
            expectRectangular(s);
            const QJsonArray header = s.rows.at(0).toArray();
            EXPECT_EQ(text(header.at(0)), "Line");
            // Which columns hold money: the CSV cannot say, the workbook's
            // second row can; the names do for both.
            std::vector<bool> money(static_cast<std::size_t>(header.size()));
            for (qsizetype col = 0; col < header.size(); ++col) {
                const QString n = text(header.at(col));
                money[static_cast<std::size_t>(col)] =
                    n.contains("Total") || n.contains("Income") || n.contains("Expenses") ||
                    n.contains("Profit") || n == "Amount" || n == "GST" || n == "Credit" ||
                    n == "Debit" || n == "Year To Date";
            }
            // One running sum per column, fed by record and opening rows and set back to zero
            // after each total, so every total is checked against the rows since the one before.
            // Subtotal rows neither add to it nor reset it.
            std::vector<long long> sums(money.size());
            long long lastTotal = -1;  // the last total's first money figure
            // Only the first money column of a total row is taken as its figure; the flag is
            // cleared after every row, so a later total row overwrites lastTotal and the last one
            // wins.
            bool figureTaken = false;
            for (qsizetype row = 1; row < s.rows.size(); ++row) {
                const QJsonArray cells = s.rows.at(row).toArray();
                const QString kind = text(cells.at(0));
                EXPECT_TRUE(kind == "record" || kind == "subtotal" || kind == "total" ||
                            kind == "opening")
                    << kind.toStdString();
                for (qsizetype col = 1; col < cells.size(); ++col) {
                    const QString name = text(header.at(col));
                    const QJsonValue cell = cells.at(col);
                    // Blank cells are skipped, so a missing figure neither adds to a sum nor is
                    // checked against one.
                    if (type(cell) == "none" || text(cell).isEmpty()) continue;
                    // Date columns and every column whose name ends in "Ending" must be text in
                    // CSV and date cells in the workbook, and in both cases valid ISO dates.
                    if (name == "Date" || name.endsWith("Ending")) {
                        EXPECT_EQ(type(cell), csv ? "str" : "date");
                        EXPECT_TRUE(QDate::fromString(text(cell), Qt::ISODate).isValid());
                    }
                    if (!money[static_cast<std::size_t>(col)]) continue;
                    if (!csv) EXPECT_EQ(type(cell), "number") << name.toStdString();
                    // CSV money must carry no thousands separator: 4297.33, not 4,297.33.
                    if (csv) EXPECT_FALSE(text(cell).contains(',')) << text(cell).toStdString();
                    const long long v = cents(cell);
                    auto& sum = sums[static_cast<std::size_t>(col)];
                    if (kind == "record" || kind == "opening") sum += v;
                    if (kind == "total") {
                        EXPECT_EQ(v, sum) << name.toStdString() << " row " << row;
                        sum = 0;
                        if (!figureTaken) lastTotal = v;
                        figureTaken = true;
                    }
                }
                figureTaken = false;
            }
            EXPECT_EQ(lastTotal, c.firstMoneyTotal);
        }
    }
}

}  // namespace
