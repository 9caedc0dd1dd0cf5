// TReportF: the report viewer. Shows a finished report's document row by
// row under a menu (Exit, Print, Export), prints it on the printer of the
// books' printer set-up and exports it as plain text, tab-delimited text or
// PDF. It reads the document and never changes it; every showing lays it
// out again for the report it is given.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>

#include "core/reports/ReportExport.h"
#include "core/reports/ReportWriter.h"
#include "gui/platform/Platform.h"
#include "render/ReportRender.h"

class ChartView;
class DataStore;
class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QScrollBar;
class TReportF;

// The area left of the scroll bar where the rows are drawn.
class ReportPaintBox : public QWidget {
    Q_OBJECT
  public:
    explicit ReportPaintBox(TReportF* form);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The wheel over the rows moves the scroll bar.
    void wheelEvent(QWheelEvent* event) override;

  private:
    TReportF* form_;
};

class TReportF : public QDialog {
    Q_OBJECT
  public:
    explicit TReportF(DataStore& books, QWidget* parent = nullptr);

    QMenuBar* MainMenu1;
    QAction* mExit;
    QAction* mPrint;
    QMenu* mExport;
    QAction* AsciiText1;
    QAction* TabDelimited1;
    QAction* PDF1;
    QAction* CsvData1;
    QAction* Workbook1;
    QFrame* Bevel1;
    // The report's chart above its rows, for the reports that have one
    // (ReportChart.h); hidden for the others.
    ChartView* Chart1;
    ReportPaintBox* PaintBox1;
    QScrollBar* ScrollBar1;

    // The report shown from now on (not owned; it must outlive its
    // showing); null shows an empty one.
    void setReport(const ReportWriter* report);
    const ReportWriter& report() const;

    Q_INVOKABLE void FormShow();
    void FormPaint(QPainter* painter);
    void ScrollBar1Change(int position);
    void mExitClick();
    void mPrintClick();
    void AsciiText1Click();
    void TabDelimited1Click();
    void PDF1Click();
    // Asks for a file in the save dialog and writes the document to it.
    void ExportReport(ExportMode mode);
    // The same for the report as data (ReportData.h): the two entries are
    // offered only when the report was kept as data.
    void ExportData(DataFormat format);

    // The layout of the preview: metrics, rows shown at once, the first and
    // last rows drawn (last < first when nothing is drawn).
    const ReportMetrics& ScreenMetrics() const { return screen_; }
    int VisibleRows() const { return visibleRows_; }
    int FirstRow() const { return firstRow_; }
    int LastRow() const;

  protected:
    void showEvent(QShowEvent* event) override;
    // The keys move through the rows as the scroll bar does: Down and Up a
    // row, Page Down and Page Up a screen, Home and End (with Ctrl or
    // without) to the first and the last rows.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    friend class ReportPaintBox;
    // Measures the font (shrinking it for a wide report) and sets the scroll
    // bar for the current size of the drawing area; keeps the first row.
    void layOut();
    // The printed pages as a PDF file chosen in the save dialog.
    void savePdf(const QString& caption, const QPageLayout& layout);
    // Asks for a file in the save dialog under caption, and writes it with
    // save while the job's progress shows; tells a failure, unless the user
    // stopped the job.
    void saveAs(const QString& caption, const QString& filter, const QString& suffix,
                const std::function<Result(const QString&)>& save);
    // Shows the chart of the report given, or hides it.
    void showChart();
    // The chart's page before the printed rows; none without a chart.
    FrontPage chartPage() const;

    const ReportWriter* report_ = nullptr;
    const ReportWriter none_;
    ReportMetrics screen_;
    int visibleRows_ = 0;
    int firstRow_ = 0;

    DataStore& books_;  // the books the window works on
};

// The page of a printed or PDF report: the chosen paper when the printer
// takes it (a printer that names none takes any), else the printer's own,
// else A4; the chosen orientation; the margins of DefaultReportPageLayout.
QPageLayout ReportPageLayout(const SystemPrinter* printer, const PrinterChoice& choice);

// The writer of a report about to be shown in the viewer: it keeps the
// report as data too, for the spreadsheet exports.
void CollectForViewer(ReportWriter& writer);

// The lines of a printed page for a writer's begin: the report font's height on
// the page of the books' printer; 0 when the system has no printer (the
// page then holds 60 rows).
int PrinterPageLines(DataStore& books);
