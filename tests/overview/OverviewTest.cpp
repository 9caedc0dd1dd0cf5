// The overview: its figures against the report builders' own sums on the
// report tests' March books, the attention lines coming and going with
// their causes, and the page in the real main window, headless: "…" until
// the figures arrive, the drill-down into the reports, the refresh after a
// change, and the page shown again at the next start.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "../reports/ReportBooks.h"
#include "../reports/ReportFixture.h"
#include "core/overview/OverviewFigures.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportPresenter.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderSettings.h"
#include "core/store/Maintenance.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "core/tax/TaxReturn.h"
#include "gui/app/MainU.h"
#include "gui/ledger/LedgerWindows.h"
#include "gui/overview/Charts.h"
#include "gui/overview/OverviewPage.h"
#include "gui/records/RecordWindows.h"
#include "gui/reports/ReportU.h"
#include "gui/reports/ReportWindows.h"
#include "support/Controls.h"

using testsupport::Control;

namespace reporttest {
namespace {

double day(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// An amount of a report line in cents ("1.234,50" in the tests' locale); false
// for a word.
bool cents(QString text, long long* out) {
    // Separators are swapped in this order because in the tests' locale the thousands mark is '.':
    // removing it first turns "1.234,50" into "1234,50", then "1234.50", giving 123450 cents,
    // while replacing first and then removing would drop the decimal point as well.
    text.remove(AppLocale().thousandSeparator);
    text.replace(AppLocale().decimalSeparator, '.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Rounded rather than cut, since 0.29 * 100 comes out just under 29 in binary and would
    // otherwise give 28 cents.
    if (ok) *out = std::llround(v * 100);
    return ok;
}

// A report built by its command-line name on the books in dir, over the
// folders given, as plain text lines; none when it has no data.
QStringList ReportText(const std::string& dir, const char* name, double from, double to,
                       const QList<int>& folders) {
    // One local object answers both as presenter and as chooser, so a report runs with no window:
    // each row of the built document is exported as a plain-text line, the folder question is
    // answered with the folders given, and the account question with -1.
    struct Capture : ReportPresenter, ReportChooser {
        void present(const ReportWriter& r) override {
            for (int row = 0; row < r.doc().rowCount(); ++row) {
                std::string line;
                AppendExportLine(r.doc(), row, ExportMode::PlainText, &line);
                lines << QString::fromStdString(line);
            }
        }
        QList<int> chooseFolders() override { return folders; }
        long chooseAccount(AccountKind) override { return -1; }
        QStringList lines;
        QList<int> folders;
    } capture;
    capture.folders = folders;
    // The presenter and chooser in place are kept and put back at the end; left installed, they
    // would point at the local capture after this function returns.
    ReportPresenter* presenter = CurrentReportPresenter();
    ReportChooser* chooser = CurrentReportChooser();
    SetReportPresenter(&capture);
    SetReportChooser(&capture);
    // A store of its own over the given folder, read-only, so the reading changes no file of the
    // books it checks.
    DataStore books;
    InitEngine(books, q(dir));
    ReadOnlyEngine(books);
    // The program settings are read into the store and their table closed again before any report
    // table is opened.
    EXPECT_TRUE(books.open(TableId::ProgramSettings));
    LoadSettings(books);
    static_cast<void>(books.close(TableId::ProgramSettings));
    // Only builders whose name matches run, each with its own tables opened first and the period
    // passed with no further options; an unknown name leaves the lines empty.
    for (const ReportBuilder& b : ReportBuilders()) {
        if (QString(b.name) != name) continue;
        for (TableId id : b.tables) EXPECT_TRUE(books.open(id));
        ReportWriter w;
        static_cast<void>(b.run(books, w, {from, to, {}}));
    }
    // Tables are closed and the engine released before the earlier presenter and chooser come
    // back.
    static_cast<void>(CloseTables(books));
    ReleaseEngine(books);
    SetReportPresenter(presenter);
    SetReportChooser(chooser);
    return capture.lines;
}

// The amounts at the end of a line whose first words are not amounts:
// the line's words and the amounts after them.
std::vector<long long> Amounts(const QString& line, QStringList* words = nullptr) {
    // Empty parts are skipped so the padding between plain-text columns yields no words. Amounts
    // are taken from the end while they parse and stay in their order: "Totals 12,00 3,50" gives
    // the words {"Totals"} and the amounts {1200, 350}.
    QStringList parts = line.split(' ', Qt::SkipEmptyParts);
    std::vector<long long> amounts;
    long long c = 0;
    while (!parts.isEmpty() && cents(parts.last(), &c)) {
        amounts.insert(amounts.begin(), c);
        parts.removeLast();
    }
    if (words) *words = parts;
    return amounts;
}

// What the profit and tax summary reports say of a period.
PeriodSums FromReports(const std::string& dir, double from, double to, const QList<int>& folders) {
    // Only the period is set, so a sum whose line is not found in the reports stays zero.
    PeriodSums p{from, to};
    for (const QString& line : ReportText(dir, "monthly-profit", from, to, folders)) {
        QStringList words;
        const std::vector<long long> a = Amounts(line, &words);
        // The Totals line carries six amounts: the first and fourth add up to income, the second
        // and fifth to expenses, and the sixth must equal their difference, as with {1000, 400, 0,
        // 200, 100, 700}: income 1200, expenses 500, and 700 checked.
        if (words == QStringList{"Totals"} && a.size() == 6) {
            p.income = a[0] + a[3];
            p.expenses = a[1] + a[4];
            EXPECT_EQ(a[5], p.income - p.expenses);
        }
    }
    for (const QString& line : ReportText(dir, "tax-summary", from, to, folders)) {
        QStringList words;
        const std::vector<long long> a = Amounts(line, &words);
        // Lines of the tax summary with exactly two amounts are looked at; the second amount of
        // the total lines is the tax.
        if (a.size() != 2) continue;
        if (words.join(' ') == "TOTAL INCOME") p.taxCollected = a[1];
        if (words.join(' ') == "TOTAL EXPENSES") p.taxPaid = a[1];
    }
    return p;
}

// Reads the figures as the overview does for one day and folder (-1 for every folder); a failed
// reading fails the test with its message, and whatever was filled in is still returned.
OverviewFigures Read(const std::string& dir, double today, int folder) {
    OverviewFigures f;
    const Result r = ReadOverview(q(dir), {today, folder}, &f);
    EXPECT_TRUE(r) << r.message().toStdString();
    return f;
}

// The profit is compared as well as the sums it comes from, so its own arithmetic is checked on
// the same numbers.
void ExpectSame(const PeriodSums& overview, const PeriodSums& reports, const char* period) {
    SCOPED_TRACE(period);
    EXPECT_EQ(overview.from, reports.from);
    EXPECT_EQ(overview.income, reports.income);
    EXPECT_EQ(overview.expenses, reports.expenses);
    EXPECT_EQ(overview.profit(), reports.profit());
    EXPECT_EQ(overview.taxCollected, reports.taxCollected);
    EXPECT_EQ(overview.taxPaid, reports.taxPaid);
}

class OverviewTest : public ReportWindowTest {
  protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        // Amounts as a comma-decimal locale writes them.
        AppLocaleInfo l = AppLocale();
        // cents() reads amounts in this locale, so every report line of these tests is written
        // with a comma for decimals and a point for thousands.
        l.decimalSeparator = ',';
        l.thousandSeparator = '.';
        SetAppLocale(l);
    }
    std::string folder() const { return dir.path(); }
};

// ---- The figures ----------------------------------------------------------------

TEST_F(OverviewTest, FiguresAgreeWithTheReportsToTheCent) {
    // The March books from the report tests are written afresh into this test's folder.
    WriteBooks(folder(), MarchBooks());
    struct Case {
        double today;
        int folder;  // -1: every folder
        QList<int> folders;
        double quarter;  // the fiscal year runs from 1 July
    } cases[] = {
        {day(2024, 3, 20), -1, {1, 2, 3}, day(2024, 1, 1)},
        {day(2024, 3, 20), 1, {1}, day(2024, 1, 1)},
        {day(2024, 4, 2), -1, {1, 2, 3}, day(2024, 4, 1)},
        {day(2024, 4, 2), 2, {2}, day(2024, 4, 1)},
    };
    // Each case reads the overview on its day and folder, then runs the reports over the same
    // folders for the month, quarter and year it names; the month starts where the overview says,
    // and every period ends on the day.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "today " << IsoDay(c.today).toStdString() << ", folder " << c.folder);
        const OverviewFigures f = Read(folder(), c.today, c.folder);
        EXPECT_EQ(f.folders, c.folders);
        EXPECT_EQ(f.quarter.from, c.quarter);
        EXPECT_EQ(f.year.from, day(2023, 7, 1));
        ExpectSame(f.month, FromReports(folder(), f.month.from, c.today, c.folders), "month");
        ExpectSame(f.quarter, FromReports(folder(), c.quarter, c.today, c.folders), "quarter");
        ExpectSame(f.year, FromReports(folder(), day(2023, 7, 1), c.today, c.folders), "year");

        // The twelve months are the monthly profit report's rows.
        ASSERT_EQ(f.months.size(), 12u);
        // Month rows are the lines of a single word and six amounts other than Totals; twelve of
        // them are expected, from the first month's start to the day.
        std::vector<std::vector<long long>> rows;
        for (const QString& line :
             ReportText(folder(), "monthly-profit", f.months.front().from, c.today, c.folders)) {
            QStringList words;
            const std::vector<long long> a = Amounts(line, &words);
            if (a.size() == 6 && words.size() == 1 && words[0] != "Totals") rows.push_back(a);
        }
        ASSERT_EQ(rows.size(), 12u);
        for (size_t m = 0; m < 12; ++m) {
            SCOPED_TRACE(m);
            EXPECT_EQ(f.months[m].income, rows[m][0] + rows[m][3]);
            EXPECT_EQ(f.months[m].expenses, rows[m][1] + rows[m][4]);
            EXPECT_EQ(f.months[m].profit(), rows[m][5]);
        }
        // The last month is cut off on the day itself, not at its end.
        EXPECT_EQ(f.months.back().to, c.today);

        // The largest expense accounts are the expense summary's period column.
        std::vector<std::pair<long long, int>> summary;
        // Lines of the expense summary that start with an account number and carry three amounts,
        // the first above zero, are kept with that amount negated: a stable sort then puts the
        // largest first and leaves ties in the report's order, so {500, account 3} and {900,
        // account 7} sort as account 7, then account 3.
        for (const QString& line :
             ReportText(folder(), "expense-summary", f.year.from, c.today, c.folders)) {
            QStringList words;
            const std::vector<long long> a = Amounts(line, &words);
            bool numbered = false;
            const int account = words.value(0).toInt(&numbered);
            if (numbered && a.size() == 3 && a[0] > 0) summary.push_back({-a[0], account});
        }
        std::stable_sort(summary.begin(), summary.end());
        // The overview lists at most five accounts, fewer when fewer have expenses.
        ASSERT_EQ(f.largestExpenses.size(), std::min<size_t>(5, summary.size()));
        for (size_t i = 0; i < f.largestExpenses.size(); ++i) {
            EXPECT_EQ(f.largestExpenses[i].account, summary[i].second);
            EXPECT_EQ(f.largestExpenses[i].cents, -summary[i].first);
        }
    }
}

// ---- What needs attention -------------------------------------------------------

QStringList Lines(const std::string& dir, double today, AttentionKind kind) {
    // Attention lines of one kind, in the overview's order, read over every folder.
    QStringList lines;
    for (const AttentionLine& l : Read(dir, today, -1).attention)
        if (l.kind == kind) lines << l.text;
    return lines;
}

void AddIncome(const std::string& dir, const char* date, int folder) {
    CODE4* c4 = code4initP();
    code4directory(c4, dir);
    DATA4* d = d4open(c4, "GSTINC1");
    ASSERT_NE(d, nullptr);
    d4appendBlank(d);
    f4assign(d4field(d, "INCACC"), "1");
    f4assign(d4field(d, "INCDATE"), date);
    f4assign(d4field(d, "INCDESC"), "Late sale");
    f4assign(d4field(d, "INCAMT"), "110.00");
    f4assign(d4field(d, "GSTI"), "10.00");
    f4assign(d4field(d, "FOLNO"), std::to_string(folder).c_str());
    d4close(d);
    code4initUndoP(c4);
}

// A record editor packs its table at once after a delete, which no SoleUse
// holds back. A reading beside it (the overview's, on its own context) may
// hold the table's files open meanwhile: the pack still packs.
TEST_F(OverviewTest, APackWorksWhileAReadingIsBesideIt) {
    WriteBooks(folder(), MarchBooks());
    // The reader thread opens the expenses on a store of its own, signals, then holds the table
    // open for 300 ms before stopping, so the pack below runs while it is open.
    std::mutex m;
    std::condition_variable cv;
    bool reading = false;
    std::thread reader([&] {
        const ApartReading turn;
        DataStore apart;
        apart.startApart(q(folder()));
        ASSERT_TRUE(apart.open(TableId::Expenses));
        {
            const std::lock_guard<std::mutex> lock(m);
            reading = true;
        }
        cv.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        apart.stop();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // The flag is checked under the lock, so a signal sent before the wait begins is not
        // missed.
        cv.wait(lock, [&] { return reading; });
    }
    DataStore& store = books();
    InitEngine(store, q(folder()));
    ASSERT_TRUE(store.open(TableId::Expenses));
    // The first record is marked deleted and the table closed before the pack, as a record editor
    // leaves it.
    const long before = d4recCountDo(store.expenses().data);
    GoToRecord(store.expenses().data, 1);
    MarkRecordDeleted(store.expenses().data);
    ASSERT_TRUE(store.close(TableId::Expenses));
    const Result packed = PackTable(store, "GSTEXP1");
    // The reader is joined before the result is checked and the table reopened, so its stop has
    // happened by then.
    reader.join();
    EXPECT_TRUE(packed) << packed.message().toStdString();
    ASSERT_TRUE(store.open(TableId::Expenses));
    // The record deleted here, and the one the March books hold deleted.
    EXPECT_EQ(d4recCountDo(store.expenses().data), before - 2);
    ASSERT_TRUE(store.close(TableId::Expenses));
    ReleaseEngine(store);
}

TEST_F(OverviewTest, RecordsOutsideEveryFolderAskForAttentionWhileFoldersExist) {
    const double today = day(2024, 3, 20);
    BookSet set = MarchBooks();
    WriteBooks(folder(), set);
    EXPECT_EQ(Lines(folder(), today, AttentionKind::Unfiled), QStringList());
    // Folder 4 is deleted: its record is in no folder, as is one without any.
    AddIncome(folder(), "20240302", 4);
    EXPECT_EQ(Lines(folder(), today, AttentionKind::Unfiled),
              QStringList{"1 income record is in no folder, so no report counts them."});
    AddIncome(folder(), "20240303", 0);
    EXPECT_EQ(Lines(folder(), today, AttentionKind::Unfiled),
              QStringList{"2 income records are in no folder, so no report counts them."});

    // Without folders there is nothing to file records in.
    testsupport::TempDir bare;
    // The same books with no folders, written into a fresh folder.
    set.folders.clear();
    WriteBooks(bare.path(), set);
    EXPECT_EQ(Lines(bare.path(), today, AttentionKind::Unfiled), QStringList());
}

TEST_F(OverviewTest, ABackupIsAskedForAfterTheDaysSetOnceRecordsChangedSinceTheLast) {
    WriteBooks(folder(), MarchBooks());
    const double backedUp = day(2024, 3, 1);
    // Before any copy the books have no backup date, which gives its own line whatever the day.
    EXPECT_EQ(Lines(folder(), backedUp, AttentionKind::BackupDue),
              QStringList{"The books have never been backed up."});
    // The copy takes its time from the fixed clock: noon of 1 March becomes the last backup.
    SetFixedNow(backedUp + 0.5);
    struct NoQuestions : CopyQuestions {
        // Every question of the copy is answered no, so a disk problem would fail the copy instead
        // of waiting.
        bool diskFull(const QString&) override { return false; }
        bool writeProtected() override { return false; }
        bool insertDisk(const QString&) override { return false; }
        void notFound(const QString&) override {}
    } questions;
    testsupport::TempDir backups;
    DataStore store;
    ASSERT_TRUE(CopyDataFiles(store, true, q(backups.path()), q(folder()), questions));
    EXPECT_EQ(LoadFolderSettings(q(folder())).lastBackup, backedUp + 0.5);
    struct Case {
        double today;
        bool changed;  // a record added before the look
        QStringList lines;
    } cases[] = {
        {backedUp + 20, false, {}},
        {backedUp + 14, true, {}},
        {backedUp + 15, false, {"No backup for 15 days, and records have changed since."}},
    };
    // The cases run in order against the same books: age alone asks for nothing, a change within
    // the days asks for nothing, and the change added in the second case still stands when the
    // third looks 15 days on.
    for (const Case& c : cases) {
        if (c.changed) AddIncome(folder(), "20240305", 1);
        EXPECT_EQ(Lines(folder(), c.today, AttentionKind::BackupDue), c.lines);
    }
    // The days are the books' own setting.
    FolderSettings s = LoadFolderSettings(q(folder()));
    // With 30 days set in the books, the same 15 days no longer ask for a backup.
    s.backupReminderDays = 30;
    ASSERT_TRUE(SaveFolderSettings(q(folder()), s));
    EXPECT_EQ(Lines(folder(), backedUp + 15, AttentionKind::BackupDue), QStringList());
}

TEST_F(OverviewTest, ALodgedPeriodChangedOrLeftUnlockedAsksForAttention) {
    WriteBooks(folder(), MarchBooks());
    const double today = day(2024, 4, 20);
    {
        // A BAS return for January to March is built from the books and lodged on 15 April, five
        // days before the day looked at.
        DataStore store;
        InitEngine(store, q(folder()));
        ASSERT_TRUE(store.open(TableId::ProgramSettings));
        LoadSettings(store);
        ASSERT_TRUE(store.close(TableId::ProgramSettings));
        TaxForm form;
        ASSERT_TRUE(LoadTaxForm("au-bas", &form));
        TaxReturn lodged;
        ASSERT_TRUE(BuildTaxReturn(store, form, AccountCategories(), day(2024, 1, 1),
                                   day(2024, 3, 31), &lodged));
        ReleaseEngine(store);
        ASSERT_TRUE(LodgeReturn(q(folder()), form, lodged, day(2024, 4, 15)));
    }
    // The tax's name comes from the figures, so the expected texts do not depend on what the books
    // call it.
    const QString tax = Read(folder(), today, -1).taxName;
    EXPECT_EQ(Lines(folder(), today, AttentionKind::LodgedChanged), QStringList());
    EXPECT_EQ(Lines(folder(), today, AttentionKind::LockBehind),
              QStringList{"Records are not locked: those of the " + tax +
                          " return lodged to 31/3/2024 can still be changed."});

    // An income dated 10 March falls inside the lodged period, so its records no longer match the
    // return.
    AddIncome(folder(), "20240310", 1);
    EXPECT_EQ(Lines(folder(), today, AttentionKind::LodgedChanged),
              QStringList{"The " + tax +
                          " return lodged for 1/1/2024 to 31/3/2024 no longer matches the "
                          "records of its period."});

    FolderSettings s = LoadFolderSettings(q(folder()));
    s.lockEnabled = true;
    s.lockDate = day(2024, 3, 30);
    ASSERT_TRUE(SaveFolderSettings(q(folder()), s));
    EXPECT_EQ(Lines(folder(), today, AttentionKind::LockBehind),
              QStringList{"Records are locked up to 30/3/2024 only: those of the " + tax +
                          " return lodged to 31/3/2024 can still be changed."});
    // A lock up to the period's last day covers the lodged return, and the line goes.
    s.lockDate = day(2024, 3, 31);
    ASSERT_TRUE(SaveFolderSettings(q(folder()), s));
    EXPECT_EQ(Lines(folder(), today, AttentionKind::LockBehind), QStringList());
}

// ---- The page in the main window --------------------------------------------------

class OverviewPageTest : public OverviewTest {
  protected:
    // The main window is closed and destroyed before the fixture's own teardown runs.
    void TearDown() override {
        if (main) main->close();
        main.reset();
        OverviewTest::TearDown();
    }
    // Builds the main window with its record, ledger and report windows on the fixture's books;
    // every modal dialog is refused at once so none waits for a user, and each report viewer's
    // titles are kept in shown. The start-up must succeed.
    void start() {
        books().setDir(q(folder()));
        main = std::make_unique<TFormMain>(books());
        CreateRecordWindows(books(), main.get());
        CreateLedgerWindows(books(), main.get());
        CreateReportWindows(books(), main.get());
        platform.onModal = [this](QDialog* d) {
            if (auto* viewer = qobject_cast<TReportF*>(d))
                shown.push_back(viewer->report().titles());
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(main->StartUp());
    }
    OverviewPage* page() { return main->overviewPage(); }
    // Until the page has shown the figures and lines of its refreshes.
    void arrive() {
        bool done = false;
        const auto c = QObject::connect(page(), &OverviewPage::attentionShown, [&] {
            if (!page()->busy()) done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(c);
    }
    QString figure(const char* name) { return page()->figure(name)->text(); }

    std::unique_ptr<TFormMain> main;
    std::vector<QStringList> shown;  // the titles of each report the viewer showed
};

TEST_F(OverviewPageTest, TheFirstPageShowsTheFiguresOnceTheyArriveAndOpensTheReports) {
    WriteBooks(folder(), MarchBooks());
    SetFixedNow(day(2024, 3, 20) + 0.5);
    // The clock is fixed at noon of 20 March 2024, so the month runs from 1 March and the year
    // from 1 July 2023.
    start();
    auto* pages = Control<QTabWidget>(*main, "PageControl1");
    EXPECT_EQ(pages->tabText(0), "Overview");
    EXPECT_EQ(pages->currentWidget(), page());
    // Worked out beside the window: nothing has arrived before it goes on.
    EXPECT_EQ(figure("MonthIncome"), "…");
    arrive();

    const PeriodSums year = FromReports(folder(), day(2023, 7, 1), day(2024, 3, 20), {1, 2, 3});
    EXPECT_EQ(figure("YearIncome"), AmountText(year.income));
    EXPECT_EQ(figure("YearProfit"), AmountText(year.profit()));
    // More tax paid than collected this year: the difference comes back.
    ASSERT_LT(year.taxOwed(), 0);
    // Tax owed is collected less paid; below zero the page shows its size with "refundable"
    // instead of a minus sign.
    EXPECT_EQ(figure("YearTaxOwed"), AmountText(-year.taxOwed()) + " refundable");
    const QString tax = page()->figures().taxName;
    EXPECT_EQ(Control<QLabel>(*main, "TaxOwedLabel")->text(), tax + " owed");
    EXPECT_TRUE(page()
                    ->figure("YearProfit")
                    ->accessibleDescription()
                    .endsWith(": " + AmountText(year.profit())));
    EXPECT_TRUE(Control<ChartView>(*main, "MonthsChart")
                    ->accessibleDescription()
                    .contains("Income " + AmountText(page()->figures().months.back().income)));

    // A month clicked, and one chosen with the keyboard, opens its ledger.
    main->show();
    QCoreApplication::processEvents();
    auto* months = Control<ChartView>(*main, "MonthsChart");
    // The twelfth bar is the current month, cut off on the day; Left then moves to February, and
    // Return opens that month's ledger as well.
    QTest::mouseClick(months->viewport(), Qt::LeftButton, {}, months->barCentre(0, 11));
    months->setFocus();
    QTest::keyClick(months, Qt::Key_Left);
    QTest::keyClick(months, Qt::Key_Return);
    // The largest expense account, the top bar, opens its detail of the year.
    auto* accounts = Control<ChartView>(*main, "ExpenseAccountsChart");
    // The top bar is the last index, while the figures list the largest account first.
    const int top = static_cast<int>(page()->figures().largestExpenses.size()) - 1;
    QTest::mouseClick(accounts->viewport(), Qt::LeftButton, {}, accounts->barCentre(0, top));
    const std::vector<QStringList> expected = {
        {"General Ledger", "for 1/3/2024 through 20/3/2024"},
        {"General Ledger", "for 1/2/2024 through 29/2/2024"},
        {page()->figures().largestExpenses.front().name + " Expense Detail Report",
         "for 1/7/2023 through 20/3/2024"},
    };
    // Three viewers were shown, in the order asked for.
    EXPECT_EQ(shown, expected);
    // After the drill-downs no table handle is left open in the books.
    EXPECT_TRUE(NoTableHandles(books()));
}

TEST_F(OverviewPageTest, TheFiguresFollowEveryChangeAndThePageShownComesBackAtTheNextStart) {
    WriteBooks(folder(), MarchBooks());
    SetFixedNow(day(2024, 3, 20) + 0.5);
    start();
    arrive();
    EXPECT_EQ(Control<QLabel>(*main, "OverviewHeading")->text(), "All folders, to 20/3/2024");

    // The tax's name changed on the setup page.
    auto* taxName = Control<QLineEdit>(*main, "Edit3");
    // The change takes effect when editing finishes, and the figures are read again.
    taxName->setText("VAT");
    emit taxName->editingFinished();
    arrive();
    EXPECT_EQ(Control<QLabel>(*main, "TaxOwedLabel")->text(), "VAT owed");

    // The default folder chosen: the figures are that folder's.
    main->FolderCBoxChange(1);
    arrive();
    EXPECT_EQ(page()->figures().folders, QList<int>{1});
    const PeriodSums month = FromReports(folder(), day(2024, 3, 1), day(2024, 3, 20), {1});
    EXPECT_EQ(figure("MonthExpenses"), AmountText(month.expenses));

    // Its attention line opens the backup.
    Control<QPushButton>(*main, "AttentionBackupDue")->click();
    EXPECT_EQ(platform.modalShown.back(), "TDriveDir");

    // The Reports tab is left current when the window closes; the next start shows it again.
    Control<QTabWidget>(*main, "PageControl1")->setCurrentIndex(2);
    main->close();
    main.reset();
    start();
    EXPECT_EQ(Control<QTabWidget>(*main, "PageControl1")->currentWidget()->objectName(),
              "TabReports");
    arrive();
}

}  // namespace
}  // namespace reporttest
