// The Tax Return window through the main window's Report Generation page, in
// a German locale, on the tax tests' books (tax/TaxBooks.h): the period it
// proposes, its boxes against tallywick-cli's JSON, a box opened to its
// records in the viewer, lodging with its question and lock, a lodged period
// beside what the books say after a later change, and the return as PDF.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>

#include "core/reports/ReportExport.h"
#include "core/safety/FolderSettings.h"
#include "gui/reports/ReportU.h"
#include "gui/reports/ReportWindows.h"
#include "gui/reports/TaxReturnU.h"
#include "records/RecordsFixture.h"
#include "support/CliRun.h"
#include "tax/TaxBooks.h"

using taxtest::day;
using testsupport::Control;

namespace {

class TaxWindowTest : public recordtest::RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        CreateReportWindows(store, main.get());
        SetAppLocale({',', '.', "dd.MM.yyyy"});
        AccountCategories categories;
        taxtest::WriteTaxBooks(store, &categories);
        ASSERT_TRUE(SaveAccountCategories(folder(), categories));
        // The quarter January to March 2026 is the one due.
        SetFixedNow(day(2026, 4, 15) + 0.4);
    }

    QString folder() const { return q(dir.path()); }

    // The window opened from the Report Generation page, with step run in it.
    void openTaxReturn(std::function<void(TTaxReturn*)> step) {
        then<TTaxReturn>(std::move(step));
        Control<QPushButton>(*main, "BtnTaxRtn")->click();
        EXPECT_TRUE(steps.empty());
    }

    static void chooseForm(TTaxReturn* w, const QString& id) {
        const int at = w->FormCBox->findData(id);
        ASSERT_GE(at, 0) << id.toStdString();
        w->FormCBox->setCurrentIndex(at);
        emit w->FormCBox->activated(at);
    }
    static void choosePeriod(TTaxReturn* w, int kind) {
        w->PeriodCBox->setCurrentIndex(kind);
        emit w->PeriodCBox->activated(kind);
    }
    static QString cell(TTaxReturn* w, int row, int column) {
        QTableWidgetItem* item = w->BoxGrid->item(row, column);
        return item ? item->text() : QString();
    }
    static QStringList column(TTaxReturn* w, int column) {
        QStringList texts;
        for (int row = 0; row < w->BoxGrid->rowCount(); ++row) texts << cell(w, row, column);
        return texts;
    }
    // The whole return exported as plain text, its line ends as newlines.
    QString exported(TTaxReturn* w) {
        platform.saveAnswer = q(dir.file("return.txt"));
        w->AsciiText1->trigger();
        QFile file(platform.saveAnswer);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll()).replace("\r\n", "\n");
    }
    // The viewer's document as plain text, its lines without their blanks at the end.
    static QStringList viewerLines(TReportF* viewer) {
        std::string text;
        WriteExport(viewer->report().doc(), ExportMode::PlainText, [&](std::string_view s) {
            text.append(s);
            return true;
        });
        QStringList lines;
        for (const QString& l : QString::fromStdString(text).split("\r\n")) lines << l.trimmed();
        return lines;
    }

    DataStore& store = books();  // the books the main window works on
};

// The quarter or month that ended last before today, counted from the
// fiscal year of the settings; the dates then stay as the user types them.
TEST_F(TaxWindowTest, ProposesThePeriodDueFromTheFiscalYear) {
    EXPECT_EQ(Control<QPushButton>(*main, "BtnTaxRtn")->text(), "Tax Return");
    const struct {
        int fyMonth, fyDay;
        QDate today;
        int kind;
        QDate from, through;
    } cases[] = {
        {7, 1, {2026, 4, 15}, TTaxReturn::Quarter, {2026, 1, 1}, {2026, 3, 31}},
        {7, 1, {2026, 4, 15}, TTaxReturn::Month, {2026, 3, 1}, {2026, 3, 31}},
        // The day a quarter ends it is not yet due; the one before it is.
        {7, 1, {2026, 3, 31}, TTaxReturn::Quarter, {2025, 10, 1}, {2025, 12, 31}},
        {7, 1, {2026, 7, 1}, TTaxReturn::Quarter, {2026, 4, 1}, {2026, 6, 30}},
        // A year from 6 April: quarters 6 April to 5 July, and so on.
        {4, 6, {2026, 4, 10}, TTaxReturn::Quarter, {2026, 1, 6}, {2026, 4, 5}},
        {4, 6, {2026, 4, 10}, TTaxReturn::Month, {2026, 3, 6}, {2026, 4, 5}},
        {4, 6, {2026, 1, 5}, TTaxReturn::Month, {2025, 11, 6}, {2025, 12, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.kind));
        store.settings().FyMonth = c.fyMonth;
        store.settings().FyDay = c.fyDay;
        SetFixedNow(QDateToDay(c.today) + 0.4);
        openTaxReturn([&](TTaxReturn* w) {
            EXPECT_EQ(w->windowTitle(), "Tax Return");
            EXPECT_EQ(w->PeriodCBox->currentText(), "Quarter");
            choosePeriod(w, c.kind);
            EXPECT_EQ(w->DateTimePicker1->date(), c.from);
            EXPECT_EQ(w->DateTimePicker2->date(), c.through);
            EXPECT_EQ(w->DateTimePicker2->text(), c.through.toString("dd.MM.yyyy"));
            ASSERT_TRUE(w->ready()) << w->StateLabel->text().toStdString();
            EXPECT_EQ(w->view().made.from, QDateToDay(c.from));
        });
    }
    // Dates typed are any range, and the return follows them.
    openTaxReturn([&](TTaxReturn* w) {
        w->DateTimePicker1->setText("1.2.26");
        ASSERT_TRUE(w->DateTimePicker1->commit());
        EXPECT_EQ(w->PeriodCBox->currentText(), "Any dates");
        // Through 5 December 2025 still: no return until the period ends after it begins.
        EXPECT_FALSE(w->ready());
        EXPECT_EQ(w->StateLabel->text(),
                  "The period ends before it begins: choose its dates again.");
        w->DateTimePicker2->setText("28022026");
        ASSERT_TRUE(w->DateTimePicker2->commit());
        ASSERT_TRUE(w->ready());
        EXPECT_EQ(w->view().made.from, day(2026, 2, 1));
        EXPECT_EQ(w->view().made.through, day(2026, 2, 28));
    });
}

// Every form's boxes as tallywick-cli's JSON gives them for the same books
// and quarter, in the locale's figures; books whose categories do not read
// make no return, and the window says why.
TEST_F(TaxWindowTest, TheBoxesAreTheCommandLinesFigures) {
    openTaxReturn([&](TTaxReturn* w) {
        EXPECT_EQ(w->FormCBox->count(), 4);
        EXPECT_EQ(w->FormCBox->itemText(0), "Business Activity Statement: GST (Australia)");
        for (const QString& id : TaxFormIds()) {
            SCOPED_TRACE(id.toStdString());
            chooseForm(w, id);
            ASSERT_TRUE(w->ready()) << w->StateLabel->text().toStdString();
            EXPECT_EQ(w->StateLabel->text(), "Not lodged.");
            EXPECT_TRUE(w->BoxGrid->isColumnHidden(TTaxReturn::ColLodged));
            const CliRun r = cli({"tax-return", folder(), "--form", id, "--from", "2026-01-01",
                                  "--through", "2026-03-31", "--format", "json"});
            ASSERT_EQ(r.rc, 0) << r.err.toStdString();
            const QJsonArray boxes =
                QJsonDocument::fromJson(r.out.toUtf8()).object().value("boxes").toArray();
            ASSERT_EQ(w->BoxGrid->rowCount(), boxes.size());
            for (int row = 0; row < boxes.size(); ++row) {
                const QJsonObject b = boxes[row].toObject();
                EXPECT_EQ(cell(w, row, TTaxReturn::ColCode), b.value("code").toString());
                EXPECT_EQ(cell(w, row, TTaxReturn::ColLabel), b.value("label").toString());
                QString figure = cell(w, row, TTaxReturn::ColFigure);
                figure.remove('.').replace(',', '.');
                EXPECT_EQ(std::llround(figure.toDouble() * 100),
                          std::llround(b.value("figure").toDouble() * 100))
                    << b.value("code").toString().toStdString();
            }
        }
        // The BAS in whole dollars, the VAT return's first box to the penny.
        chooseForm(w, "au-bas");
        EXPECT_EQ(column(w, TTaxReturn::ColFigure),
                  (QStringList{"3.806", "2.000", "0", "22.000", "375", "160", "2.027", "-1.867"}));
        chooseForm(w, "uk-vat");
        EXPECT_EQ(cell(w, 0, TTaxReturn::ColFigure), "160,05");
    });
    ASSERT_TRUE(testsupport::writeFile(dir.file(kCategoriesFile), "income\t1\tno-such\n"));
    openTaxReturn([&](TTaxReturn* w) {
        EXPECT_FALSE(w->ready());
        EXPECT_EQ(w->StateLabel->text(),
                  "The file tallywick-categories.txt cannot be read: "
                  "line 1 is no account's category.");
        EXPECT_EQ(w->BoxGrid->rowCount(), 0);
        EXPECT_FALSE(w->BtnLodge->isEnabled());
        EXPECT_FALSE(w->BtnPreview->isEnabled());
    });
}

// Enter or a double click on a box shows its records in the viewer: their
// shares of the box add up to it before its rounding, and the box as the
// return has it closes the report.
TEST_F(TaxWindowTest, ABoxOpensToTheRecordsBehindIt) {
    openTaxReturn([&](TTaxReturn* w) {
        chooseForm(w, "uk-vat");
        then<TReportF>([&](TReportF* viewer) {
            const QStringList lines = viewerLines(viewer);
            EXPECT_TRUE(lines.contains("VAT Return: box 1")) << lines.join("\n").toStdString();
            EXPECT_TRUE(lines.contains("VAT due on sales and other outputs"));
            EXPECT_EQ(lines.filter("1 Sales").size(), 4);  // the archived sale and the refund too
            EXPECT_TRUE(
                lines.contains("10.02.2026 1 Sales                 1       -110,00        "
                               "-10,00        -10,00  Sale"));
            EXPECT_TRUE(
                lines.contains("Total                          1.760,55        160,05"
                               "        160,05"))
                << lines.join("\n").toStdString();
            EXPECT_TRUE(
                lines.contains("Box 1 on the return                                   "
                               "       160,05"));
        });
        w->BoxGrid->setFocus();
        w->BoxGrid->setCurrentCell(0, TTaxReturn::ColCode);
        recordtest::sendKey(w->BoxGrid, Qt::Key_Return);
        EXPECT_TRUE(steps.empty());

        chooseForm(w, "au-bas");
        then<TReportF>([&](TReportF* viewer) {
            const QStringList lines = viewerLines(viewer);
            EXPECT_EQ(lines.filter("1 Stock").size() + lines.filter("4 Fresh food").size(), 3);
            EXPECT_FALSE(lines.filter(QRegularExpression("^Total .* 375,03$")).isEmpty())
                << lines.join("\n").toStdString();
            EXPECT_FALSE(
                lines.filter(QRegularExpression("^Box G11 on the return +375$")).isEmpty());
        });
        w->show();
        const QRect g11 = w->BoxGrid->visualItemRect(w->BoxGrid->item(4, TTaxReturn::ColLabel));
        // A double click as the system delivers it: a click, then the double click.
        QTest::mouseClick(w->BoxGrid->viewport(), Qt::LeftButton, Qt::NoModifier, g11.center());
        QMouseEvent twice(QEvent::MouseButtonDblClick, g11.center(),
                          w->BoxGrid->viewport()->mapToGlobal(g11.center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->BoxGrid->viewport(), &twice);
        EXPECT_TRUE(steps.empty());
    });
}

// Lodge asks first; No changes nothing. Yes keeps the return as lodged and
// locks its quarter, which the setup page shows. A sale entered in the
// quarter later shows beside the lodged figures, and in the next quarter's
// return as an adjustment to the earlier one.
TEST_F(TaxWindowTest, LodgingAsksKeepsTheFiguresAndLocksThePeriod) {
    const QString question =
        "Lodge the Business Activity Statement: GST (Australia) for 01.01.2026 to 31.03.2026? "
        "Tallywick keeps its figures as lodged and locks the records dated up to 31.03.2026. It "
        "does not submit the return: lodge the figures with the tax office yourself.";
    openTaxReturn([&](TTaxReturn* w) {
        prompts.expect(PromptKind::Confirmation, question, BtnNo);
        w->BtnLodge->click();
        EXPECT_TRUE(prompts.done());
        std::vector<LodgedReturn> lodged;
        ASSERT_TRUE(LoadLodgedReturns(folder(), &lodged));
        EXPECT_TRUE(lodged.empty());
        EXPECT_FALSE(LoadFolderSettings(folder()).lockEnabled);
        EXPECT_EQ(w->StateLabel->text(), "Not lodged.");

        prompts.expect(PromptKind::Confirmation, question, BtnYes);
        w->BtnLodge->click();
        EXPECT_TRUE(prompts.done());
        ASSERT_TRUE(LoadLodgedReturns(folder(), &lodged));
        ASSERT_EQ(lodged.size(), 1u);
        EXPECT_EQ(lodged[0].form, "au-bas");
        EXPECT_EQ(lodged[0].lodged, day(2026, 4, 15));
        EXPECT_EQ(lodged[0].boxes[0], (std::pair<QString, long long>{"G1", 380600}));
        const FolderSettings lock = LoadFolderSettings(folder());
        EXPECT_TRUE(lock.lockEnabled);
        EXPECT_EQ(lock.lockDate, day(2026, 3, 31));
        EXPECT_TRUE(store.folderSettings().locks(day(2026, 3, 31)));
        EXPECT_FALSE(store.folderSettings().locks(day(2026, 4, 1)));
        EXPECT_EQ(w->StateLabel->text(),
                  "Lodged on 15.04.2026: the figures as lodged stand beside what the books say "
                  "now.");
    });
    EXPECT_TRUE(Control<QCheckBox>(*main, "CheckBox1")->isChecked());
    EXPECT_EQ(Control<DatePicker>(*main, "DateTimePicker3")->date(), QDate(2026, 3, 31));

    // A sale of 330.00 with 30.00 GST in the lodged quarter, entered later.
    taxtest::AddIncome(store, day(2026, 2, 2), 1, 330.00, 30.00);
    openTaxReturn([&](TTaxReturn* w) {
        EXPECT_FALSE(w->BoxGrid->isColumnHidden(TTaxReturn::ColLodged));
        EXPECT_EQ(w->BoxGrid->horizontalHeaderItem(TTaxReturn::ColFigure)->text(), "Books now");
        EXPECT_EQ(column(w, TTaxReturn::ColFigure),
                  (QStringList{"4.136", "2.000", "0", "22.000", "375", "190", "2.027", "-1.837"}));
        EXPECT_EQ(column(w, TTaxReturn::ColLodged),
                  (QStringList{"3.806", "2.000", "0", "22.000", "375", "160", "2.027", "-1.867"}));
        EXPECT_EQ(column(w, TTaxReturn::ColDifference),
                  (QStringList{"330", "", "", "", "", "30", "", "30"}));
        EXPECT_FALSE(w->AdjustmentsLabel->isVisibleTo(w));
        // The return as a report, exported as plain text: the lodged figures
        // beside the books' now.
        EXPECT_EQ(
            exported(w),
            R"(Page 1                                                                                   15.04.2026

                           Business Activity Statement: GST (Australia)
                                 for 01.01.2026 through 31.03.2026

Lodged on 15.04.2026

Box  Description                                             Books now      As lodged    Difference
G1   Total sales (including any GST)                             4.136          3.806           330
G2   Export sales                                                2.000          2.000
G3   Other GST-free sales                                            0              0
G10  Capital purchases (including any GST)                      22.000         22.000
G11  Non-capital purchases (including any GST)                     375            375
1A   GST on sales                                                  190            160            30
1B   GST on purchases                                            2.027          2.027
Net  Net GST: 1A less 1B (payable when positive,                -1.837         -1.867            30
     refundable when negative)

Whole dollars: the cents of every label are dropped (towards zero, also for a negative figure). 1A
and 1B are the GST recorded with the entries, summed, not worked out again from G1, G10 and G11;
the net amount is 1A less 1B as reported.

Prepared by Tallywick from the books, following Australian Taxation Office, "Completing your BAS
for GST" and the GST calculation worksheet for BAS (2024). Tallywick does not submit returns: lodge
the figures with the tax office yourself.
)");
    });
    SetFixedNow(day(2026, 7, 15) + 0.4);
    openTaxReturn([&](TTaxReturn* w) {
        EXPECT_EQ(w->DateTimePicker1->date(), QDate(2026, 4, 1));
        EXPECT_EQ(w->StateLabel->text(), "Not lodged.");
        EXPECT_TRUE(w->AdjustmentsLabel->isVisibleTo(w));
        EXPECT_EQ(w->AdjustmentsLabel->text(),
                  "Adjustments to earlier returns:\n01.01.2026 to 31.03.2026, lodged on "
                  "15.04.2026: G1 lodged 3.806, now 4.136; 1A lodged 160, now 190; Net lodged "
                  "-1.867, now -1.837");
        EXPECT_EQ(
            exported(w),
            R"(Page 1                                                                                   15.07.2026

                           Business Activity Statement: GST (Australia)
                                 for 01.04.2026 through 30.06.2026



Box  Description                                                Figure
G1   Total sales (including any GST)                               888
G2   Export sales                                                    0
G3   Other GST-free sales                                            0
G10  Capital purchases (including any GST)                           0
G11  Non-capital purchases (including any GST)                       0
1A   GST on sales                                                   80
1B   GST on purchases                                                0
Net  Net GST: 1A less 1B (payable when positive,                    80
     refundable when negative)


Adjustments to earlier returns

Box  Description                                             Books now      As lodged    Difference
01.01.2026 to 31.03.2026, lodged on 15.04.2026
G1   Total sales (including any GST)                             4.136          3.806           330
1A   GST on sales                                                  190            160            30
Net  Net GST: 1A less 1B (payable when positive,                -1.837         -1.867            30
     refundable when negative)

Whole dollars: the cents of every label are dropped (towards zero, also for a negative figure). 1A
and 1B are the GST recorded with the entries, summed, not worked out again from G1, G10 and G11;
the net amount is 1A less 1B as reported.

Prepared by Tallywick from the books, following Australian Taxation Office, "Completing your BAS
for GST" and the GST calculation worksheet for BAS (2024). Tallywick does not submit returns: lodge
the figures with the tax office yourself.
)");
    });
}

// A lock that cannot be written is told, and leaves the return unlodged.
TEST_F(TaxWindowTest, ALodgingThatCannotLockIsToldAndKeepsNothing) {
    std::filesystem::remove(dir.file(kFolderSettingsFile));
    ASSERT_TRUE(std::filesystem::create_directory(dir.file(kFolderSettingsFile)));
    openTaxReturn([&](TTaxReturn* w) {
        prompts.allowAny();  // Yes to the question
        w->BtnLodge->click();
        ASSERT_EQ(prompts.seen().size(), 2u);
        EXPECT_EQ(prompts.seen()[0].kind, PromptKind::Confirmation);
        EXPECT_EQ(prompts.seen()[1].kind, PromptKind::Warning);
        EXPECT_TRUE(prompts.seen()[1].text.startsWith(
            "The return could not be lodged:\nThe records could not be locked, so the return is "
            "not lodged: "))
            << prompts.seen()[1].text.toStdString();
        EXPECT_EQ(w->StateLabel->text(), "Not lodged.");
    });
    std::vector<LodgedReturn> lodged;
    ASSERT_TRUE(LoadLodgedReturns(folder(), &lodged));
    EXPECT_TRUE(lodged.empty());
    EXPECT_FALSE(store.folderSettings().lockEnabled);
}

QString PdfText(const QString& file) {
    QProcess p;
    p.start(TALLYWICK_PDFTOTEXT, {"-layout", file, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The return as data for a spreadsheet: a row a box, the figure as the form
// takes it, a plain number whatever the desktop's figures look like.
TEST_F(TaxWindowTest, TheReturnAsDataHasABoxARow) {
    platform.saveAnswer = q(dir.file("return.csv"));
    openTaxReturn([&](TTaxReturn* w) {
        chooseForm(w, "au-bas");
        w->CsvData1->trigger();
    });
    QFile file(platform.saveAnswer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 1 + 8);
    EXPECT_EQ(rows[0], "Line,Section,Box,Description,Figure,As Lodged,Difference");
    EXPECT_EQ(rows[1], "record,Return,G1,Total sales (including any GST),3806.00,,");
    QStringList figures;
    for (qsizetype i = 1; i < rows.size(); ++i) figures << rows[i].section(',', -3, -3);
    EXPECT_EQ(figures, (QStringList{"3806.00", "2000.00", "0.00", "22000.00", "375.00", "160.00",
                                    "2027.00", "-1867.00"}));
}

// The return as PDF from the window is the report the command line writes
// for the same books and quarter, with the return's text.
TEST_F(TaxWindowTest, ThePdfOfTheReturnHasItsText) {
    const QString fromWindow = q(dir.file("window.pdf")), fromCli = q(dir.file("cli.pdf"));
    platform.saveAnswer = fromWindow;
    openTaxReturn([&](TTaxReturn* w) { w->BtnPdf->click(); });
    EXPECT_EQ(platform.saveCaptions, std::vector<QString>{"Export Report"});
    const CliRun r = cli({"tax-return", folder(), "--form", "au-bas", "--from", "2026-01-01",
                          "--through", "2026-03-31", "--format", "pdf", "--out", fromCli});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString text = PdfText(fromWindow).simplified();
    for (const char* part :
         {"Business Activity Statement: GST (Australia)", "for 01.01.2026 through 31.03.2026",
          "G1 Total sales (including any GST) 3.806", "Net Net GST: 1A less 1B", "-1.867",
          "Tallywick does not submit returns"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
    EXPECT_EQ(PdfText(fromCli).simplified(), text);
}

}  // namespace
