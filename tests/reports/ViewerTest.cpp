// The report viewer: the preview's layout and scrolling, the one renderer
// of a row, printing, and the exports through the Export menu.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "core/reports/ReportPresenter.h"
#include "core/store/DataStore.h"
#include "gui/reports/ReportU.h"
#include "gui/reports/ReportWindows.h"

namespace reporttest {
namespace {

// Records what the renderer draws. Texts are 7 pixels a character at 10
// points and scale with the size; a line is 10 pixels high.
class RecordingSurface : public ReportSurface {
  public:
    // The printer flag decides isPrinter(); the drawing test expects a page break on paper and a
    // dotted rule on screen for the same row.
    explicit RecordingSurface(bool printer) : printer_(printer) {}
    bool isPrinter() const override { return printer_; }
    void setFont(const QFont& font) override { font_ = font; }
    // Never nothing: a driver may answer so at any size.
    int textWidth(const QString& text) override {
        // "abc" at 10 points is 3 × 10 × 7 / 10 = 21; a single character at 9 points is 63 / 10 =
        // 6 after integer division. An empty string still measures 1.
        return std::max(1, static_cast<int>(text.size()) * font_.pointSize() * 7 / 10);
    }
    // Every text is 10 pixels high, whatever its font.
    int textHeight(const QString&) override { return 10; }
    // Logged as "text x,y string", with " bold" added when the current font is bold.
    void drawText(int x, int y, const QString& text) override {
        log.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " +
                      text.toStdString() + (font_.bold() ? " bold" : ""));
    }
    void drawLine(int x1, int y1, int x2, int y2, bool dotted) override {
        log.push_back(std::string(dotted ? "dots " : "line ") + std::to_string(x1) + "," +
                      std::to_string(y1) + "-" + std::to_string(x2) + "," + std::to_string(y2));
    }
    // Fills are not recorded, so the expected logs have no entries for them.
    void fillRect(const QRect&, const QColor&) override {}
    void drawImage(int x, int y, const QImage& image) override {
        log.push_back("image " + std::to_string(x) + "," + std::to_string(y) + " " +
                      std::to_string(image.width()) + "x" + std::to_string(image.height()));
    }
    // Only the target rectangle is logged; the image's own size does not show.
    void drawImageStretched(const QRect& r, const QImage&) override {
        log.push_back("stretched " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                      std::to_string(r.width()) + "x" + std::to_string(r.height()));
    }
    // Every page break succeeds.
    bool newPage() override {
        log.push_back("new page");
        return true;
    }
    // The horizontal and vertical resolutions differ, so a value scaled by the wrong one gives a
    // different result.
    int resolutionX() const override { return 100; }
    int resolutionY() const override { return 200; }

    // One entry for each drawing call, in the order they were made.
    std::vector<std::string> log;

  private:
    bool printer_;
    QFont font_;
};

class ViewerTest : public ReportWindowTest {
  protected:
    // The viewer shown, its drawing area rows lines high (and half a line).
    void showWithRows(TReportF& viewer, int rows) {
        viewer.show();
        QApplication::processEvents();
        viewer.setWindowState(Qt::WindowNoState);
        const int lh = viewer.ScreenMetrics().lineHeight;
        ASSERT_GT(lh, 0);
        const int extra = viewer.height() - viewer.PaintBox1->height();
        viewer.resize(700, extra + rows * lh + lh / 2);
        QApplication::processEvents();
        ASSERT_EQ(viewer.PaintBox1->height(), rows * lh + lh / 2);
    }
    // Calling this again on the same report, as the key test does, replaces its rows through
    // begin().
    void rows(int n, int width = 40) {
        report.begin(width, 2);
        for (int i = 0; i < n; ++i) {
            report.newRow();
            report.doc().setCell(0, report.curRow(), QString("L00row %1").arg(i));
        }
    }
    // EXPECT rather than ASSERT lets the test go on and returns nullptr when the action is
    // missing; MenuAndCaptions asserts on the result itself.
    QAction* action(TReportF& viewer, const char* name) {
        auto* a = viewer.findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
};

TEST_F(ViewerTest, MenuAndCaptions) {
    TReportF viewer(books());
    viewer.setReport(&report);
    EXPECT_EQ(viewer.windowTitle(), "Report");
    const std::vector<std::pair<const char*, const char*>> actions = {
        {"mExit", "E&xit"},
        {"mPrint", "Print"},
        {"AsciiText1", "Ascii &Text"},
        {"TabDelimited1", "Tab &Delimited"},
        {"PDF1", "PDF\xe2\x80\xa6"}};
    for (const auto& [name, text] : actions) {
        QAction* a = action(viewer, name);
        ASSERT_NE(a, nullptr);
        // The expected texts are byte strings read as UTF-8.
        EXPECT_EQ(a->text(), QString::fromUtf8(text));
    }
    EXPECT_EQ(viewer.mExport->title(), "&Export");
}

// With 100 rows and 40 visible, the bar runs from 0 to 100 − 40 = 60, a page is 40 − 1 = 39 rows,
// and the last row shown is the first plus 39.
TEST_F(ViewerTest, ScrollRangeFollowsTheRowsShown) {
    rows(100);
    TReportF viewer(books());
    viewer.setReport(&report);
    showWithRows(viewer, 40);
    EXPECT_EQ(viewer.VisibleRows(), 40);
    EXPECT_TRUE(viewer.ScrollBar1->isEnabled());
    EXPECT_EQ(viewer.ScrollBar1->minimum(), 0);
    EXPECT_EQ(viewer.ScrollBar1->maximum(), 60);
    EXPECT_EQ(viewer.ScrollBar1->pageStep(), 39);
    EXPECT_EQ(viewer.ScrollBar1->singleStep(), 1);
    EXPECT_EQ(viewer.FirstRow(), 0);
    EXPECT_EQ(viewer.LastRow(), 39);
    // The wheel over the rows scrolls them.
    QWheelEvent down(QPointF(10, 10), viewer.PaintBox1->mapToGlobal(QPointF(10, 10)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewer.PaintBox1, &down);
    EXPECT_GT(viewer.FirstRow(), 0);
    viewer.ScrollBar1->setValue(60);
    EXPECT_EQ(viewer.FirstRow(), 60);
    EXPECT_EQ(viewer.LastRow(), 99);
    // A new showing starts at the top again.
    viewer.hide();
    viewer.show();
    QApplication::processEvents();
    EXPECT_EQ(viewer.FirstRow(), 0);
}

TEST_F(ViewerTest, KeysScrollAsTheScrollBarDoes) {
    rows(100);
    TReportF viewer(books());
    viewer.setReport(&report);
    showWithRows(viewer, 40);
    ASSERT_EQ(viewer.ScrollBar1->maximum(), 60);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int firstRow;
    };
    // Traced from the bar's page of 39 rows: PageDown from 0 gives 39; from 40, PageDown would
    // give 79 and stops at 60; PageUp from 60 gives 21, and from 21 it stops at 0.
    const std::vector<Step> steps = {
        {Qt::Key_Up, Qt::NoModifier, 0},         // nothing above the first row
        {Qt::Key_PageDown, Qt::NoModifier, 39},  // a screen, less the row kept in view
        {Qt::Key_Down, Qt::NoModifier, 40},      // a row
        {Qt::Key_Down, Qt::KeypadModifier, 41},  // the keypad's arrow as well
        {Qt::Key_Up, Qt::NoModifier, 40},
        {Qt::Key_PageDown, Qt::NoModifier, 60},  // no further than the last screen
        {Qt::Key_Down, Qt::NoModifier, 60},
        {Qt::Key_PageUp, Qt::NoModifier, 21},
        {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_End, Qt::NoModifier, 60},
        {Qt::Key_Home, Qt::ControlModifier, 0},
        {Qt::Key_End, Qt::ControlModifier, 60},
        {Qt::Key_PageUp, Qt::NoModifier, 21},
        {Qt::Key_PageUp, Qt::NoModifier, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        // Sent where the rows are drawn; the window takes what the drawing
        // area leaves.
        QTest::keyClick(viewer.PaintBox1, step.key, step.modifiers);
        EXPECT_EQ(viewer.FirstRow(), step.firstRow);
        EXPECT_EQ(viewer.ScrollBar1->value(), step.firstRow);
    }
    EXPECT_TRUE(viewer.isVisible());

    // A report that fits does not move.
    rows(30);
    viewer.hide();
    showWithRows(viewer, 40);
    QTest::keyClick(viewer.PaintBox1, Qt::Key_PageDown);
    QTest::keyClick(&viewer, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(viewer.FirstRow(), 0);
    // Escape still closes the viewer.
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer.isVisible());
}

TEST_F(ViewerTest, AShortReportNeedsNoScrolling) {
    rows(30);
    TReportF viewer(books());
    viewer.setReport(&report);
    showWithRows(viewer, 40);
    EXPECT_FALSE(viewer.ScrollBar1->isEnabled());
    EXPECT_EQ(viewer.FirstRow(), 0);
    EXPECT_EQ(viewer.LastRow(), 29);
}

TEST_F(ViewerTest, PreviewFontShrinksToFitButNotBelowEightPoints) {
    struct Case {
        int configured;
        int width;  // of the drawing area
        const char* what;
    };
    // The configured size, the width of the drawing area, and the label used in the trace for each
    // case.
    for (const Case& k : {Case{14, 200, "narrow: down to 8"}, Case{14, 900, "fits part way down"},
                          Case{14, 3000, "wide: unchanged"}, Case{6, 200, "below 8 stays"}}) {
        SCOPED_TRACE(k.what);
        books().settings().FontName = "DejaVu Sans";
        books().settings().FontSize = k.configured;
        // 99 characters wide, to match the 99 columns the width lambda measures.
        rows(5, 99);
        TReportF viewer(books());
        viewer.setReport(&report);
        viewer.show();
        QApplication::processEvents();
        viewer.setWindowState(Qt::WindowNoState);
        // The scroll bar's width is added so that the drawing area itself comes out near the
        // case's width; the checks use the width actually measured.
        viewer.resize(k.width + viewer.ScrollBar1->width(), 400);
        QApplication::processEvents();
        const int available = viewer.PaintBox1->width();
        const ReportMetrics& m = viewer.ScreenMetrics();
        const int size = m.font.pointSize();
        auto width = [&viewer](int points) {
            return 99 * QFontMetrics(QFont("DejaVu Sans", points), viewer.PaintBox1)
                            .horizontalAdvance("B");
        };
        if (k.configured <= 8) {
            EXPECT_EQ(size, k.configured);
        } else {
            EXPECT_GE(size, 8);
            EXPECT_LE(size, k.configured);
            // The largest size that fits, or 8 when none does.
            if (size > 8) EXPECT_LE(width(size), available);
            if (size < k.configured) EXPECT_GT(width(size + 1), available);
        }
        // The character width is the 99-column width divided back down; with 900 pixels available
        // and 8 pixels a character, the left margin is 450 − 396 = 54.
        EXPECT_EQ(m.charWidth, width(size) / 99);
        EXPECT_EQ(m.leftMargin, static_cast<int>(available / 2.0 - 99 * m.charWidth / 2.0));
        EXPECT_EQ(m.rightEdge, 99 * m.charWidth + m.leftMargin);
        // Shrinking changes only the preview's metrics, never the stored font size.
        EXPECT_EQ(ReportFont(books()).pointSize(), k.configured);  // the setting is not changed
    }
}

TEST_F(ViewerTest, FontShrinkStopsAtItsLeastSize) {
    // A surface with no width at all: a printer driver that reports none.
    struct Case {
        int configured, least, expected;
    };
    for (const Case& k : {Case{12, 1, 1}, Case{12, 8, 8}, Case{6, 8, 6}}) {
        RecordingSurface surface(true);
        // An available width of 0 means nothing fits, since textWidth never returns less than 1,
        // so the font goes down to the least size given, and a size already below it stays as it
        // is.
        const ReportMetrics m =
            MeasureReport(surface, QFont("DejaVu Sans", k.configured), 80, 0, k.least);
        EXPECT_EQ(m.font.pointSize(), k.expected);
    }
}

TEST_F(ViewerTest, DrawRowPlacesEveryKindOfCell) {
    testsupport::TempDir pictures;
    const QString picture = q(pictures.file("logo.png"));
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));

    report.begin(40, 5);
    const std::vector<std::vector<QString>> doc = {
        {"L05abc", "R10de", "C20fgh", "", "B"},
        {"V05", "H0010"},
        {"EJECT"},
        {"IC10" + picture, "L00x", "", "", " 0.50 1.00"},
        {"IR10" + picture, "IL 2" + picture},
        {"IL05" + q(pictures.file("missing.bmp")), "L30y"},
    };
    for (const auto& cells : doc) {
        report.newRow();
        for (std::size_t c = 0; c < cells.size(); ++c)
            report.doc().setCell(static_cast<int>(c), report.curRow(), cells[c]);
    }
    for (bool printer : {false, true}) {
        SCOPED_TRACE(printer ? "printer" : "screen");
        RecordingSurface surface(printer);
        ReportMetrics m =
            MeasureReport(surface, QFont("DejaVu Sans", 10), report.width(), 700, printer ? 1 : 8);
        // The top margin is set after measuring, and only on paper.
        m.topMargin = printer ? 30 : 0;
        ASSERT_EQ(m.charWidth, 7);
        ASSERT_EQ(m.leftMargin, 210);  // 350 - 40 x 7 / 2
        int y = printer ? 30 : 0;
        for (int r = 0; r < report.doc().rowCount(); ++r) {
            DrawRow(surface, m, report.doc(), r, &y);
            y += m.lineHeight;
        }
        const int y0 = printer ? 30 : 0;
        const std::string a = std::to_string(y0), b = std::to_string(y0 + 10);
        // After the page break the next row is at the top margin on paper.
        const std::string c = printer ? "30" : std::to_string(y0 + 30);
        const std::string d = printer ? "40" : std::to_string(y0 + 40);
        const std::string e = printer ? "50" : std::to_string(y0 + 50);
        // Column n is at 210 + 7n: L05 starts at 245; R10 ends at 280, less 14 for "de", giving
        // 266; C20 centres at 350, less half of 21, giving 340. The rules run from column 5 down
        // one line and from column 0 to column 10.
        std::vector<std::string> expected = {
            "text 245," + a + " abc bold",
            "text 266," + a + " de bold",
            "text 340," + a + " fgh bold",
            "line 245," + b + "-245," + std::to_string(y0 + 20),
            "line 210," + b + "-280," + b,
            printer ? "new page" : "dots 0,25-699,25",
            printer ? "stretched 230," + c + " 100x100" : "image 270," + c + " 20x10",
            "text 210," + c + " x",
            // No picture size in the style: nothing on paper.
        };
        if (!printer) {
            // Right-aligned at column 10: 280 − 20 = 260; left-aligned at column 2: 210 + 14 =
            // 224.
            expected.push_back("image 260," + d + " 20x10");
            expected.push_back("image 224," + d + " 20x10");
        }
        // The picture that cannot be loaded leaves its place empty.
        expected.push_back("text 420," + e + " y");
        EXPECT_EQ(surface.log, expected);
    }
}

TEST_F(ViewerTest, ExportWritesTheChosenFile) {
    struct Case {
        const char* action;
        const char* filter;
        const char* suffix;
        const char* text;
    };
    // R05 puts "12" in columns 3–4, L07 starts "Rent" at column 7, and R20 ends "9.00" at column
    // 20, which leaves five spaces. The U cell writes nothing, and the EJECT row becomes the empty
    // second line. Lines end in CR LF, and the tab-delimited form joins the cells with no padding.
    for (const Case& k :
         {Case{"AsciiText1", "Text files (*.txt)", "txt", "   12  Rent     9.00\r\n\r\n"},
          Case{"TabDelimited1", "Delimited files (*.asc)", "asc", "12\tRent\t9.00\r\n\r\n"}}) {
        SCOPED_TRACE(k.action);
        report.begin(20, 4);
        report.newRow();
        report.doc().setCell(0, report.curRow(), u"R0512");
        report.doc().setCell(1, report.curRow(), u"L07Rent");
        report.doc().setCell(2, report.curRow(), u"R209.00");
        report.doc().setCell(3, report.curRow(), u"U");
        report.newRow();
        report.doc().setCell(0, report.curRow(), u"EJECT");
        TReportF viewer(books());
        viewer.setReport(&report);
        platform.saveCalls.clear();
        platform.saveAnswer = q(dir.file(std::string("report.") + k.suffix));
        // The dialog may leave another current folder behind; the tables are
        // found through it.
        const QString current = QDir::currentPath();
        // The save dialog is made to change the current folder; the check afterwards expects the
        // viewer to have put it back.
        platform.onSave = [] { QDir::setCurrent(QDir::tempPath()); };
        action(viewer, k.action)->trigger();
        EXPECT_EQ(QDir::currentPath(), current);
        ASSERT_EQ(platform.saveCalls.size(), 1u);
        EXPECT_EQ(platform.saveCalls[0].caption, "Export Report");
        EXPECT_EQ(platform.saveCalls[0].filter, k.filter);
        EXPECT_EQ(platform.saveCalls[0].suffix, k.suffix);
        EXPECT_EQ(testsupport::readFile(dir.file(std::string("report.") + k.suffix)), k.text);
    }
}

TEST_F(ViewerTest, CancelledExportWritesNothingAndSaysNothing) {
    WritePages(report, 1);
    TReportF viewer(books());
    viewer.setReport(&report);
    // An empty answer is a cancelled dialog: each export asks once, and the folder is left exactly
    // as it was.
    platform.saveAnswer.clear();
    const auto before = testsupport::folderSnapshot(dir.path());
    for (const char* name : {"AsciiText1", "TabDelimited1", "PDF1"})
        action(viewer, name)->trigger();
    EXPECT_EQ(platform.saveCalls.size(), 3u);
    EXPECT_EQ(testsupport::folderSnapshot(dir.path()), before);
}

TEST_F(ViewerTest, ExportToAFolderThatDoesNotExistSaysSo) {
    WritePages(report, 1);
    TReportF viewer(books());
    viewer.setReport(&report);
    for (const char* name : {"AsciiText1", "TabDelimited1", "PDF1"}) {
        SCOPED_TRACE(name);
        // A file in a subfolder that was never made.
        platform.saveAnswer = q(dir.file(std::string("gone/") + name));
        prompts.expect(PromptKind::Information, "Unable to save to: " + platform.saveAnswer, BtnOk,
                       BtnOk);
        action(viewer, name)->trigger();
        EXPECT_TRUE(prompts.done());
    }
}

TEST_F(ViewerTest, PrintingSaysHowManyPagesWentToWhichPrinter) {
    // With the default 20 lines a page, three pages hold 36 numbered rows.
    WritePages(report, 3);
    platform.printers = {APrinter("Office", true)};
    platform.printedFile = q(dir.file("printed.pdf"));
    TReportF viewer(books());
    viewer.setReport(&report);
    prompts.expect(PromptKind::Information, "3 pages of the report went to the printer Office.",
                   BtnOk, BtnOk);
    action(viewer, "mPrint")->trigger();
    EXPECT_TRUE(prompts.done());
    ASSERT_EQ(platform.printJobs.size(), 1u);
    const PrintJob& job = platform.printJobs[0];
    EXPECT_EQ(job.printer, "Office");
    // The job and the printed file carry the report's name.
    EXPECT_EQ(job.title, "Sample Report");
    EXPECT_EQ(PdfTitle(platform.printedFile), "Sample Report");
    ASSERT_EQ(PdfPages(platform.printedFile), 3);
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        // Each printed page starts with its number and the fixed day set in SetUp, in the d/M/yyyy
        // format.
        EXPECT_TRUE(
            PdfPageStart(platform.printedFile, p).startsWith(QString("Page %1 14/3/2025").arg(p)))
            << PdfPageStart(platform.printedFile, p).toStdString();
    }
    EXPECT_TRUE(platform.saveCalls.empty());
    // The file was the job's only: nothing is left of it.
    EXPECT_FALSE(QFile::exists(job.file));

    // A single page uses the singular form of the message.
    WritePages(report, 1);
    prompts.expect(PromptKind::Information, "1 page of the report went to the printer Office.",
                   BtnOk, BtnOk);
    action(viewer, "mPrint")->trigger();
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(platform.printJobs.size(), 2u);
}

TEST_F(ViewerTest, AJobThePrintingSystemRefusesIsShownWithItsReason) {
    WritePages(report, 1);
    platform.printers = {APrinter("Office", true)};
    // The refusal text is reported back word for word after the printer's name, as a warning, and
    // the job is still recorded as sent.
    platform.printRefusal = "Destination \"Office\" is not accepting jobs.";
    TReportF viewer(books());
    viewer.setReport(&report);
    prompts.expect(PromptKind::Warning,
                   "The printer Office did not take the report:\n"
                   "Destination \"Office\" is not accepting jobs.",
                   BtnOk, BtnOk);
    action(viewer, "mPrint")->trigger();
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(platform.printJobs.size(), 1u);
}

TEST_F(ViewerTest, PrintingFollowsThePrinterSetUp) {
    WritePages(report, 1);
    platform.printers = {APrinter("Office", true), APrinter("Back")};
    struct Case {
        PrinterChoice choice;
        const char* printer;
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
    };
    // A choice holds the printer's name, whether it is landscape, and the paper. An empty choice
    // means the default printer with A4 portrait; a missing printer falls back to the default but
    // keeps the paper and orientation; a paper the printer lacks falls back to A4.
    const std::vector<Case> cases = {
        {{}, "Office", QPageSize::A4, QPageLayout::Portrait},
        {{"Back", true, "Letter"}, "Back", QPageSize::Letter, QPageLayout::Landscape},
        // A printer the system no longer has gives way to its default.
        {{"Gone", false, "Letter"}, "Office", QPageSize::Letter, QPageLayout::Portrait},
        // So does a paper the printer does not take.
        {{"Back", false, "A3"}, "Back", QPageSize::A4, QPageLayout::Portrait},
    };
    TReportF viewer(books());
    viewer.setReport(&report);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.printer);
        books().folderSettings().printer = k.choice;
        platform.printJobs.clear();
        prompts.expect(PromptKind::Information,
                       QString("1 page of the report went to the printer %1.").arg(k.printer),
                       BtnOk, BtnOk);
        action(viewer, "mPrint")->trigger();
        ASSERT_EQ(platform.printJobs.size(), 1u);
        EXPECT_EQ(platform.printJobs[0].printer, k.printer);
        EXPECT_EQ(platform.printJobs[0].layout.pageSize().id(), k.paper);
        EXPECT_EQ(platform.printJobs[0].layout.orientation(), k.orientation);
    }
}

TEST_F(ViewerTest, PdfExportHasThePrintedPages) {
    WritePages(report, 3);
    TReportF viewer(books());
    viewer.setReport(&report);
    platform.saveAnswer = q(dir.file("report.pdf"));
    action(viewer, "PDF1")->trigger();
    ASSERT_EQ(platform.saveCalls.size(), 1u);
    EXPECT_EQ(platform.saveCalls[0].caption, "Export Report");
    EXPECT_EQ(platform.saveCalls[0].filter, "PDF files (*.pdf)");
    EXPECT_EQ(platform.saveCalls[0].suffix, "pdf");
    ASSERT_EQ(PdfPages(platform.saveAnswer), 3);
    EXPECT_TRUE(PdfPageStart(platform.saveAnswer, 3).startsWith("Page 3"));
}

TEST_F(ViewerTest, WithoutAPrinterPrintingOffersAPdfFile) {
    WritePages(report, 2);
    // No printers are installed, and the set-up asks for landscape Letter.
    books().folderSettings().printer = {QString(), true, "Letter"};
    TReportF viewer(books());
    viewer.setReport(&report);
    const QString offer = "No printer is installed. Print the report to a PDF file instead?";

    // Answering No stops before any file dialog; Yes leads to the save dialog and a PDF file.
    prompts.expect(PromptKind::Confirmation, offer, BtnNo, BtnYes | BtnNo);
    action(viewer, "mPrint")->trigger();
    EXPECT_TRUE(platform.saveCalls.empty());

    platform.saveAnswer = q(dir.file("printed.pdf"));
    prompts.expect(PromptKind::Confirmation, offer, BtnYes, BtnYes | BtnNo);
    action(viewer, "mPrint")->trigger();
    ASSERT_EQ(platform.saveCalls.size(), 1u);
    EXPECT_EQ(platform.saveCalls[0].caption, "Print to PDF");
    EXPECT_EQ(PdfPages(platform.saveAnswer), 2);
    // On the paper of the printer set-up.
    EXPECT_TRUE(PdfPageSize(platform.saveAnswer).startsWith("792 x 612"))
        << PdfPageSize(platform.saveAnswer).toStdString();
    EXPECT_TRUE(platform.printJobs.empty());
}

// Creating the report windows makes one viewer, and ShowReport shows that same viewer modally with
// the report given to it.
TEST_F(ViewerTest, BuildersShowTheOneViewer) {
    QWidget main;
    CreateReportWindows(books(), &main);
    ASSERT_NE(ReportForm(), nullptr);
    EXPECT_EQ(TaskWindow("TReportF"), ReportForm());
    // No printer: 60 rows a page.
    report.begin(0, 2);
    EXPECT_EQ(report.linesPerPage(), 60);
    report.newRow();
    report.doc().setCell(0, report.curRow(), u"L00x");
    int rowsSeen = -1;
    platform.onModal = [&rowsSeen](QDialog* d) {
        rowsSeen = qobject_cast<TReportF*>(d)->report().doc().rowCount();
        d->reject();
        return QDialog::Rejected;
    };
    ShowReport(report);
    EXPECT_EQ(platform.modalShown, std::vector<QString>{"TReportF"});
    EXPECT_EQ(rowsSeen, 1);
}

TEST_F(ViewerTest, PageLengthFollowsTheReportFontOnThePrinter) {
    QWidget main;
    CreateReportWindows(books(), &main);
    platform.printers = {APrinter("Office", true)};
    books().settings().FontName = "DejaVu Sans";
    books().settings().FontSize = 10;
    report.begin(0, 2);
    const int at10 = report.linesPerPage();
    books().settings().FontSize = 20;
    report.begin(0, 2);
    const int at20 = report.linesPerPage();
    // Doubling the font size should roughly halve the lines on a page, within the bounds of at10 /
    // 2 − 6 and at10 / 2 + 4.
    EXPECT_GT(at10, 40);
    EXPECT_LT(at20, at10 / 2 + 4);
    EXPECT_GT(at20, at10 / 2 - 6);
    // And the page of the printer set-up: landscape A4 holds fewer lines.
    books().folderSettings().printer.landscape = true;
    report.begin(0, 2);
    EXPECT_LT(report.linesPerPage(), at20 * 3 / 4);
}

// The page length is measured on the books the report windows were made on:
// it goes with them, and a report written after them pages as without a
// printer rather than reach books that may be gone.
TEST_F(ViewerTest, ThePageLengthGoesWithTheReportWindows) {
    platform.printers = {APrinter("Office", true)};
    {
        QWidget main;
        CreateReportWindows(books(), &main);
        report.begin(0, 2);
        // With the windows in place and a printer available, the page length is measured rather
        // than left at the default.
        EXPECT_NE(report.linesPerPage(), 60);
    }
    // The inner block has destroyed the windows, so the report is paged as if there were no
    // printer.
    report.begin(0, 2);
    EXPECT_EQ(report.linesPerPage(), 60);
}

}  // namespace
}  // namespace reporttest
