// The spreadsheet exports through the real windows, in a German locale: the
// viewer's "CSV (for spreadsheets)…" and "Excel Workbook…" after a report
// run from the report page, and File Maintenance's Export for Accountant,
// each against what tallywick-cli writes for the same books and period.
// Whatever the desktop's figures look like, the files say 2024-03-05 and
// 1234.50.
#include <QAction>
#include <QComboBox>
#include <QJsonDocument>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "gui/app/MainU.h"
#include "gui/ledger/LedgerWindows.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/JobProgress.h"
#include "gui/records/RecordWindows.h"
#include "gui/reports/AccountantExportU.h"
#include "gui/reports/ReportU.h"
#include "gui/reports/ReportWindows.h"
#include "reports/ReportBooks.h"
#include "reports/ReportFixture.h"
#include "support/CliRun.h"
#include "support/Controls.h"

using testsupport::Control;

namespace reporttest {
namespace {

// The file as the independent reader sees it (read_table.py), as JSON text:
// two workbooks with the same cells read the same, whenever they were made.
QByteArray readBack(const QString& file) {
    QProcess p;
    p.start(TALLYWICK_SYSTEM_PYTHON, {TALLYWICK_READ_TABLE_SCRIPT, file});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QByteArray bytes(const QString& file) {
    return QByteArray::fromStdString(testsupport::readFile(file.toStdString()));
}

class ExportWindowTest : public ReportWindowTest {
  protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        SetAppLocale({',', '.', "dd.MM.yyyy"});
        WriteBooks(dir.path(), MarchBooks());
        books().setDir(q(dir.path()));
        main = std::make_unique<TFormMain>(books());
        CreateRecordWindows(books(), main.get());
        CreateLedgerWindows(books(), main.get());
        CreateReportWindows(books(), main.get());
        ASSERT_TRUE(main->StartUp());
        Control<DatePicker>(*main, "DateTimePicker1")->setDate(QDate(2024, 3, 1));
        Control<DatePicker>(*main, "DateTimePicker2")->setDate(QDate(2024, 3, 31));
    }
    void TearDown() override {
        if (main) main->close();
        main.reset();
        ReportWindowTest::TearDown();
    }
    static void click(QDialog* d, const char* name) {
        auto* b = d->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    void press(const char* entry) {
        if (auto* a = main->findChild<QAction*>(entry))
            a->trigger();
        else
            Control<QAbstractButton>(*main, entry)->click();
    }
    QString file(const char* name) const { return q(dir.file(name)); }

    std::unique_ptr<TFormMain> main;
};

TEST_F(ExportWindowTest, TheViewerWritesTheReportAsTheCommandLineDoes) {
    struct Case {
        const char* entry;
        const char* report;
        bool dated;  // lines with dates
    };
    for (const Case& c :
         {Case{"ExpenseDetail", "expense-detail", true},
          Case{"IncomeSummary", "income-summary", false}, Case{"BtnGLRpt", "general-ledger", true},
          Case{"MonthlyProfit", "monthly-profit", true},
          Case{"BtnGSTSRpt", "tax-summary", false}}) {
        for (const char* action : {"CsvData1", "Workbook1"}) {
            SCOPED_TRACE(std::string(c.entry) + " " + action);
            const bool csv = std::string(action) == "CsvData1";
            const QString suffix = csv ? "csv" : "xlsx";
            platform.saveCalls.clear();
            platform.saveAnswer = file("window.") + suffix;
            int viewers = 0;
            platform.onModal = [&](QDialog* d) {
                if (d->objectName() == "TMultFol") {
                    click(d, "BtnAll");
                    click(d, "BtnRun");
                } else if (d->objectName() == "TReportF") {
                    ++viewers;
                    auto* a = d->findChild<QAction*>(action);
                    EXPECT_TRUE(a != nullptr && a->isVisible());
                    if (a != nullptr) a->trigger();
                }
                return QDialog::Rejected;
            };
            press(c.entry);
            ASSERT_EQ(viewers, 1);
            ASSERT_EQ(platform.saveCalls.size(), 1u);
            EXPECT_EQ(platform.saveCalls[0].caption, "Export Report");
            EXPECT_EQ(platform.saveCalls[0].filter,
                      csv ? "CSV files (*.csv)" : "Excel workbooks (*.xlsx)");

            const QString byCli = file("cli.") + suffix;
            const CliRun r = cli({"report", q(dir.path()), c.report, "--from", "2024-03-01",
                                  "--through", "2024-03-31", "--format", suffix, "--out", byCli});
            ASSERT_EQ(r.rc, 0) << r.err.toStdString();
            if (csv) {
                EXPECT_EQ(bytes(platform.saveAnswer), bytes(byCli));
                EXPECT_EQ(bytes(byCli).contains("2024-03-"), c.dated);
                EXPECT_FALSE(bytes(byCli).contains("03.2024"));
            } else {
                EXPECT_EQ(readBack(platform.saveAnswer), readBack(byCli));
            }
        }
    }
}

TEST_F(ExportWindowTest, ExportForAccountantWritesTheJournalOfThePeriodTyped) {
    for (const char* format : {"csv", "xlsx"}) {
        SCOPED_TRACE(format);
        const bool csv = std::string(format) == "csv";
        platform.saveCalls.clear();
        platform.saveAnswer = file("journal.") + format;
        bool asked = false;
        platform.onModal = [&](QDialog* d) -> int {
            if (d->objectName() == "TMultFol") {
                asked = true;
                click(d, "BtnAll");
                click(d, "BtnRun");
                return QDialog::Rejected;
            }
            auto* w = qobject_cast<TAccountantExport*>(d);
            EXPECT_NE(w, nullptr) << d->objectName().toStdString();
            if (w == nullptr) return QDialog::Rejected;
            EXPECT_EQ(w->windowTitle(), "Export for Accountant");
            // The report page's period to start with; then typed as the
            // locale writes dates.
            EXPECT_EQ(w->DateFrom->date(), QDate(2024, 3, 1));
            w->DateFrom->setText("05.03.2024");
            w->DateThrough->setText("20.03.2024");
            w->FormatBox->setCurrentIndex(csv ? 0 : 1);
            EXPECT_EQ(w->FormatBox->currentText(),
                      csv ? "CSV (for spreadsheets)" : "Excel Workbook");
            w->BitBtn1->click();
            w->BtnExport->click();
            return w->result();
        };
        prompts.expect(PromptKind::Information,
                       csv ? "The journal was saved to " + platform.saveAnswer +
                                 ", the accounts and folders to " + file("journal-accounts.csv") +
                                 "."
                           : "The journal was saved to " + platform.saveAnswer + ".",
                       BtnOk, BtnOk);
        press("BtnAccountantExport");
        EXPECT_TRUE(prompts.done());
        EXPECT_TRUE(asked);
        ASSERT_EQ(platform.saveCalls.size(), 1u);
        EXPECT_EQ(platform.saveCalls[0].caption, "Export for Accountant");
        EXPECT_EQ(platform.helpTopics.back(), kAccountantExportHelp);
        EXPECT_TRUE(NoTableHandles(books()));

        const QString byCli = file("cli-journal.") + format;
        const CliRun r = cli({"export-journal", q(dir.path()), "--from", "2024-03-05", "--through",
                              "2024-03-20", "--format", format, "--out", byCli});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        if (csv) {
            EXPECT_EQ(bytes(platform.saveAnswer), bytes(byCli));
            EXPECT_EQ(bytes(file("journal-accounts.csv")), bytes(file("cli-journal-accounts.csv")));
            // The period typed, not the page's: nothing from before the 5th.
            EXPECT_FALSE(bytes(byCli).contains("2024-03-01"));
            EXPECT_TRUE(bytes(byCli).contains("2024-03-"));
        } else {
            EXPECT_EQ(readBack(platform.saveAnswer), readBack(byCli));
        }
    }
    // The File menu has the same window.
    EXPECT_NE(main->findChild<QAction*>("mF_AccountantExport"), nullptr);
}

// Cancel in the progress window of a long job: the file already there stays
// as it was, no new file is left beside it, and nothing is said.
TEST_F(ExportWindowTest, CancelLeavesTheOldFile) {
    // The progress window at once, and pressed as it shows; as before after.
    struct Put {
        ~Put() {
            JobProgress::showAfterMs = 1000;
            JobProgress::onShown = nullptr;
        }
    } back;
    JobProgress::showAfterMs = 0;
    int shown = 0;
    JobProgress::onShown = [&shown](QProgressDialog* window) {
        ++shown;
        EXPECT_EQ(window->labelText(), "Exporting") << shown;
        window->cancel();
    };
    const auto old = [this](const char* name) {
        testsupport::writeFile(dir.file(name), "old");
        return file(name);
    };
    // The folder as it was before the job, the old file in it: nothing
    // added, nothing changed.
    auto before = testsupport::folderSnapshot(dir.path());
    const auto unchanged = [this, &before](const char* name) {
        EXPECT_EQ(testsupport::readFile(dir.file(name)), "old") << name;
        EXPECT_EQ(testsupport::folderSnapshot(dir.path()), before) << name;
    };

    // A report's data, from the viewer of the report page.
    platform.saveAnswer = old("detail.csv");
    before = testsupport::folderSnapshot(dir.path());
    platform.onModal = [](QDialog* d) {
        if (d->objectName() == "TMultFol") {
            click(d, "BtnAll");
            click(d, "BtnRun");
        } else if (d->objectName() == "TReportF") {
            d->findChild<QAction*>("CsvData1")->trigger();
        }
        return QDialog::Rejected;
    };
    press("ExpenseDetail");
    unchanged("detail.csv");

    // A PDF of many pages.
    WritePages(report, 30);
    TReportF viewer(books());
    viewer.setReport(&report);
    platform.saveAnswer = old("pages.pdf");
    before = testsupport::folderSnapshot(dir.path());
    viewer.PDF1->trigger();
    unchanged("pages.pdf");

    // The journal: the window stays open for another try.
    platform.saveAnswer = old("journal.csv");
    before = testsupport::folderSnapshot(dir.path());
    platform.onModal = [](QDialog* d) -> int {
        if (d->objectName() == "TMultFol") {
            click(d, "BtnAll");
            click(d, "BtnRun");
            return QDialog::Rejected;
        }
        auto* w = qobject_cast<TAccountantExport*>(d);
        w->BtnExport->click();
        EXPECT_TRUE(w->isVisibleTo(nullptr) || w->result() != QDialog::Accepted);
        return w->result();
    };
    press("BtnAccountantExport");
    unchanged("journal.csv");
    EXPECT_FALSE(testsupport::fileExists(dir.file("journal-accounts.csv")));
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(NoTableHandles(books()));
}

}  // namespace
}  // namespace reporttest
