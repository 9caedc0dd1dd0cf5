// The report page of the main window: each entry opens the tables of its
// report, runs it through the folder selection, the account picker and the
// viewer, tells the user what there is to tell, and closes every table.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <memory>

#include "ReportBooks.h"
#include "ReportFixture.h"
#include "core/reports/ReportExport.h"
#include "core/seams/StatusLine.h"
#include "core/store/DataStore.h"
#include "gui/app/MainU.h"
#include "gui/ledger/LedgerWindows.h"
#include "gui/ledger/PickAccU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordWindows.h"
#include "gui/reports/ReportU.h"
#include "gui/reports/ReportWindows.h"
#include "support/Controls.h"
#include "support/StatusSpy.h"

using testsupport::Control;

namespace reporttest {
namespace {

// Exit codes passed to the program-exit hook are collected here instead of ending the process. The
// store is a function-local static because the hook's lambda captures nothing, and SetUp clears it
// so calls from one test never carry into the next.
std::vector<int>& exits() {
    static std::vector<int> calls;
    return calls;
}

// What the viewer was shown: the report's lines as plain text and the
// tables open while it was shown.
struct Shown {
    // One entry for each row of the viewer's document, written through AppendExportLine in
    // plain-text mode, so each string matches an exported text line.
    QStringList lines;
    // Filled in the order of the fixed list in modal(), not the order the tables were opened, so
    // the expected lists in the tests follow that same order.
    QList<TableId> open;
};

// Runs the real main window on books written to the test's folder; every modal dialog the platform
// would show goes to modal(), which answers it from the fields below.
class ReportMenuTest : public ReportWindowTest {
  protected:
    // The exit hook is in place before start() creates any window, so no exit during a test can
    // end the process.
    void SetUp() override {
        ReportWindowTest::SetUp();
        exits().clear();
        SetProgramExit([](int code) { exits().push_back(code); });
    }
    // The window is closed, then destroyed, and both happen before the base fixture's tear-down.
    void TearDown() override {
        if (main) main->close();
        main.reset();
        ReportWindowTest::TearDown();
    }
    // The order matters: the tables are written before the store is pointed at the folder, and the
    // record, ledger and report windows need the main window as their parent before StartUp runs.
    // Dialogs go to modal() only once StartUp has returned.
    void start(const BookSet& books) {
        WriteBooks(dir.path(), books);
        books_.setDir(q(dir.path()));
        main = std::make_unique<TFormMain>(books_);
        CreateRecordWindows(books_, main.get());
        CreateLedgerWindows(books_, main.get());
        CreateReportWindows(books_, main.get());
        ASSERT_TRUE(main->StartUp());
        platform.onModal = [this](QDialog* d) { return modal(d); };
    }
    // The pickers do not require the start to come before the end; some tests set the dates in
    // reverse on purpose.
    void setPeriod(QDate from, QDate through) {
        Control<DatePicker>(*main, "DateTimePicker1")->setDate(from);
        Control<DatePicker>(*main, "DateTimePicker2")->setDate(through);
    }
    // An entry may be a menu action or a button; an action with that object name is used first,
    // and a missing button fails the test with the entry's name.
    void press(const QString& entry) {
        if (auto* a = main->findChild<QAction*>(entry)) {
            a->trigger();
        } else {
            auto* b = main->findChild<QAbstractButton*>(entry);
            ASSERT_NE(b, nullptr) << entry.toStdString();
            b->click();
        }
    }
    // The ASSERT ends only this helper, not the calling test, when the button is missing.
    static void click(QDialog* d, const char* name) {
        auto* b = d->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Dispatches on the dialog's object name. The folder selection gets each of folderButtons
    // clicked in order, the account picker gets pickRow selected (unless it is negative) and then
    // pickButton clicked, and the viewer has its rows and open tables recorded. Dialogs with any
    // other name are left alone. Rejected is returned in every case, so nothing waits on a real
    // event loop.
    int modal(QDialog* d) {
        const QString name = d->objectName();
        if (name == "TMultFol") {
            for (const char* b : folderButtons) click(d, b);
        } else if (name == "TPickAcc") {
            if (pickRow >= 0) {
                auto* grid = d->findChild<QTableWidget*>("StringGrid1");
                grid->setCurrentCell(pickRow, 0);
            }
            click(d, pickButton);
        } else if (name == "TReportF") {
            Shown s;
            const ReportTable& doc = qobject_cast<TReportF*>(d)->report().doc();
            for (int r = 0; r < doc.rowCount(); ++r) {
                std::string line;
                AppendExportLine(doc, r, ExportMode::PlainText, &line);
                s.lines << QString::fromStdString(line);
            }
            for (TableId id : {TableId::ExpenseAccounts, TableId::IncomeAccounts, TableId::Folders,
                               TableId::Expenses, TableId::Income, TableId::ProgramSettings})
                if (books().isOpen(id)) s.open << id;
            shown.push_back(s);
        }
        return QDialog::Rejected;
    }

    testsupport::ProgramExitGuard programExit_;
    std::unique_ptr<TFormMain> main;
    std::vector<Shown> shown;
    // By default every folder is chosen and then the report is run; a test that leaves out BtnAll
    // runs with no folder chosen.
    std::vector<const char*> folderButtons = {"BtnAll", "BtnRun"};
    // Row 0 is the first account in the picker's grid.
    int pickRow = 0;
    const char* pickButton = "BtnSelect";
};

// For each of the twelve entries: exactly one viewer, its title on the third line, the right
// tables open while it was shown, and no table handle left afterwards.
TEST_F(ReportMenuTest, EachEntryRunsItsReportOnItsTablesAndClosesThem) {
    start(MarchBooks());
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    using T = TableId;
    struct Case {
        const char* entry;
        QString title;
        QList<TableId> open;
    };
    const std::vector<Case> cases = {
        {"ExpenseSummary", "Expense Summary Report", {T::ExpenseAccounts, T::Folders, T::Expenses}},
        {"ExpenseDetail", "Expense Detail Report", {T::ExpenseAccounts, T::Folders, T::Expenses}},
        {"ExpenseAccountDetail",
         "Rent Expense Detail Report",
         {T::ExpenseAccounts, T::Folders, T::Expenses}},
        {"ExpenseChart", "Expense Accounts", {T::ExpenseAccounts}},
        {"IncomeSummary", "Income Summary Report", {T::IncomeAccounts, T::Folders, T::Income}},
        {"IncomeDetail", "Income Detail Report", {T::IncomeAccounts, T::Folders, T::Income}},
        {"IncomeAccountDetail",
         "Sales Income Detail Report",
         {T::IncomeAccounts, T::Folders, T::Income}},
        {"IncomeChart", "Income Accounts", {T::IncomeAccounts}},
        {"WeeklyProfit",
         "Profit Report",
         {T::ExpenseAccounts, T::IncomeAccounts, T::Folders, T::Expenses, T::Income}},
        {"MonthlyProfit",
         "Profit Report",
         {T::ExpenseAccounts, T::IncomeAccounts, T::Folders, T::Expenses, T::Income}},
        {"BtnGLRpt", "General Ledger", {T::Folders, T::Expenses, T::Income}},
        {"BtnGSTSRpt",
         "GST Summary Report",
         {T::ExpenseAccounts, T::IncomeAccounts, T::Folders, T::Expenses, T::Income}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Both records are cleared for each case, so a size of 1 means that this entry alone
        // showed the viewer once.
        shown.clear();
        platform.modalShown.clear();
        press(c.entry);
        ASSERT_EQ(shown.size(), 1u);
        // value() returns an empty string for a report of fewer than three lines, so a short
        // report fails the comparison rather than reading past the list.
        EXPECT_EQ(shown[0].lines.value(2).trimmed(), c.title);
        EXPECT_EQ(shown[0].open, c.open);
        EXPECT_TRUE(NoTableHandles(books()));
    }
    // The account reports choose from the accounts of their own kind.
    auto* picker = qobject_cast<TPickAcc*>(TaskWindow("TPickAcc"));
    ASSERT_NE(picker, nullptr);
    press("ExpenseAccountDetail");
    EXPECT_EQ(picker->kind(), AccountKind::Expense);
    press("IncomeAccountDetail");
    EXPECT_EQ(picker->kind(), AccountKind::Income);
    // No entry, including the two extra presses, asked the program to exit.
    EXPECT_TRUE(exits().empty());
}

// A period that ends before it starts, which the pickers allow, has nothing
// in it, but its prior column still runs from the fiscal year's start to the
// day before it.
TEST_F(ReportMenuTest, AReversedPeriodKeepsItsPriorDays) {
    start(MarchBooks());
    setPeriod(QDate(2024, 3, 31), QDate(2024, 3, 1));
    press("ExpenseSummary");
    ASSERT_EQ(shown.size(), 1u);
    // On failure the whole report is printed, one line each, for comparison with the expected
    // line.
    EXPECT_TRUE(shown[0].lines.contains(
        "    1  Rent                                   0.00     2,000.00     2,000.00"))
        << shown[0].lines.join('\n').toStdString();
    EXPECT_TRUE(shown[0].lines.contains(
        "    2  Wages                                  0.00       500.00       500.00"));
}

TEST_F(ReportMenuTest, TheUserIsToldOfNoFoldersAndOfNoData) {
    // The books keep their accounts and entries but have no folders at all.
    BookSet noFolders = MarchBooks();
    noFolders.folders.clear();
    start(noFolders);
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    for (const char* entry : {"ExpenseSummary", "ExpenseDetail", "IncomeSummary", "IncomeDetail",
                              "WeeklyProfit", "MonthlyProfit", "BtnGLRpt", "BtnGSTSRpt"}) {
        SCOPED_TRACE(entry);
        // Set before each press, because the scripted prompter expects exactly this one message,
        // answered with Ok.
        prompts.expect(PromptKind::Information, "Create folders before running reports", BtnOk,
                       BtnOk);
        press(entry);
        EXPECT_TRUE(prompts.done());
        EXPECT_TRUE(NoTableHandles(books()));
    }
    EXPECT_TRUE(shown.empty());
    // Nothing was shown modally, not even the folder selection, so the check comes before any
    // dialog opens.
    EXPECT_EQ(platform.modalShown, std::vector<QString>{});
}

TEST_F(ReportMenuTest, AnEmptyPeriodHasNoDataButTheLedgerIsAlwaysShown) {
    start(MarchBooks());
    setPeriod(QDate(2030, 1, 1), QDate(2030, 1, 31));
    for (const char* entry :
         {"ExpenseSummary", "ExpenseDetail", "IncomeSummary", "IncomeDetail", "BtnGSTSRpt"}) {
        SCOPED_TRACE(entry);
        prompts.expect(PromptKind::Information, "Report contains no data.", BtnOk, BtnOk);
        press(entry);
        EXPECT_TRUE(prompts.done());
        EXPECT_TRUE(NoTableHandles(books()));
    }
    EXPECT_TRUE(shown.empty());
    // A profit report whose start is after its end.
    setPeriod(QDate(2030, 1, 31), QDate(2030, 1, 1));
    prompts.expect(PromptKind::Information, "Report contains no data.", BtnOk, BtnOk);
    press("WeeklyProfit");
    EXPECT_TRUE(shown.empty());
    // The ledger's two opening lines are always there.
    setPeriod(QDate(2030, 1, 1), QDate(2030, 1, 31));
    press("BtnGLRpt");
    ASSERT_EQ(shown.size(), 1u);
    // Even an empty period leaves the prior-year line on the ninth line of the ledger.
    EXPECT_TRUE(shown[0].lines.value(8).contains("Prior Year Totals"));
}

TEST_F(ReportMenuTest, TheAccountPickersNewAndExitRunNoReport) {
    start(MarchBooks());
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    for (const char* button : {"BtnNew", "BtnExit"}) {
        for (const char* entry : {"ExpenseAccountDetail", "IncomeAccountDetail"}) {
            SCOPED_TRACE(std::string(entry) + " " + button);
            // New and Exit both close the picker without choosing, so the report stops there.
            pickButton = button;
            platform.modalShown.clear();
            press(entry);
            // No folder selection, no viewer and no message after the picker.
            EXPECT_EQ(platform.modalShown, std::vector<QString>{"TPickAcc"});
            EXPECT_TRUE(NoTableHandles(books()));
        }
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(ReportMenuTest, CancellingTheFolderSelectionRunsNoReport) {
    start(MarchBooks());
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    for (auto buttons :
         {std::vector<const char*>{"BtnCancel"}, std::vector<const char*>{"BtnRun"}}) {
        folderButtons = buttons;
        press("ExpenseSummary");
        press("BtnGLRpt");
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(NoTableHandles(books()));
}

using testsupport::StatusSpy;

TEST_F(ReportMenuTest, TheStatusLineShowsTheBuildAndIsClearedAfterIt) {
    start(MarchBooks());
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    struct Case {
        const char* entry;
        QStringList texts;  // the status texts in order
    };
    const std::vector<Case> cases = {
        // Each section clears the line; the second goes on with the bar alone.
        {"ExpenseSummary", {"Building Report", "", ""}},
        {"ExpenseDetail", {"Building Report", ""}},
        {"IncomeChart", {"Building Report", ""}},
        {"WeeklyProfit", {"Building Report", ""}},
        {"BtnGLRpt", {"Building Report", ""}},
        {"BtnGSTSRpt", {"Building Income Section", "", "", "Building Report", "", ""}},
    };
    // A fresh spy for each entry records only that entry's status and progress calls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        StatusSpy spy(main.get());
        press(c.entry);
        QStringList texts;
        int lastPercent = -1;
        for (const QString& call : spy.calls) {
            // "status:" is seven characters and "progress:" is nine, hence the two mid() offsets.
            if (call.startsWith("status:")) {
                texts << call.mid(7);
                // Each new status text starts a new section, so the percentages only have to rise
                // strictly within a section, and never past 100.
                lastPercent = -1;
            } else {
                const int percent = call.mid(9).toInt();
                EXPECT_GT(percent, lastPercent) << call.toStdString();
                EXPECT_LE(percent, 100);
                lastPercent = percent;
            }
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_TRUE(spy.calls.filter("progress:").size() > 0);
        // Once the report is done, the status label is empty again.
        EXPECT_EQ(Control<QLabel>(*main, "StatusText")->text(), "");
    }
}

TEST_F(ReportMenuTest, MonthlyProfitStartsOnTheFirstButKeepsTheUsersPeriod) {
    start(MarchBooks());
    setPeriod(QDate(2024, 2, 15), QDate(2024, 4, 10));
    press("MonthlyProfit");
    ASSERT_EQ(shown.size(), 1u);
    // The monthly report's heading starts on the first of the month, while the main window's
    // period and its picker keep the 15th, and the next report uses the 15th.
    EXPECT_EQ(shown[0].lines.value(3).trimmed(), "for 1/2/2024 through 10/4/2024");
    EXPECT_EQ(main->reportPeriod().from, EncodeDate(2024, 2, 15));
    EXPECT_EQ(Control<DatePicker>(*main, "DateTimePicker1")->date(), QDate(2024, 2, 15));
    press("IncomeSummary");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].lines.value(3).trimmed(), "for 15/2/2024 through 10/4/2024");
}

}  // namespace
}  // namespace reporttest
