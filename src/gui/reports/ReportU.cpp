/*
 * The report viewer: a dialog that draws a ReportWriter's rows on a white paint box with its own
 * scroll bar, an optional chart above, and menus to print or export. setReport picks the report
 * and shows or hides the data exports and the chart. Each show and each resize of the paint box
 * runs layOut, which sets the line height, the visible row count and the scroll range; painting
 * then draws rows firstRow_ through LastRow. Printing and PDF follow the printer set-up in the
 * folder settings, and every save goes through saveAs. The free functions at the end give the page
 * layout of a printer choice and the number of report lines a printed page holds.
 */
#include "gui/reports/ReportU.h"

#include "core/seams/StatusLine.h"
#include "core/store/DataStore.h"
#include "gui/platform/JobProgress.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "core/seams/Prompts.h"
#include "gui/app/MainState.h"
#include "gui/platform/Platform.h"
#include "gui/reports/ReportChart.h"

namespace {

// MeasureReport receives this as the smallest size the preview may use.
constexpr int kPreviewMinPoints = 8;

const char kExportCaption[] = "Export Report";
const char kNoPrinterOfferPdf[] =
    "No printer is installed. Print the report to a PDF file instead?";
const char kPrintFailed[] = "The report could not be printed.";

// The same set-and-restore pair as BusyCursor, kept local to this file.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The printer of the books' printer set-up as the system has it now, and
// its page.
struct ChosenPrinter {
    // Member order matters: printer points into printers, and layout is built from printer. The
    // members are therefore declared, and so initialised, in that order.
    explicit ChosenPrinter(const FolderSettings& settings)
        : printers(Platform().systemPrinters()),
          printer(PrinterFor(printers, settings.printer.name)),
          layout(ReportPageLayout(printer, settings.printer)) {}
    const QList<SystemPrinter> printers;
    const SystemPrinter* const printer;  // into printers; null when there is none
    const QPageLayout layout;
};

}  // namespace

// ---- The drawing area ------------------------------------------------------------------

ReportPaintBox::ReportPaintBox(TReportF* form) : QWidget(form), form_(form) {
    setObjectName("PaintBox1");
    // FormPaint fills the whole box with white itself, so Qt does not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReportPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    form_->FormPaint(&painter);
}

void ReportPaintBox::wheelEvent(QWheelEvent* event) {
    // While the scroll bar is disabled the whole report fits, so the wheel does nothing.
    if (form_->ScrollBar1->isEnabled()) QCoreApplication::sendEvent(form_->ScrollBar1, event);
}

void ReportPaintBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new size changes how many rows fit, so the report is measured again.
    form_->layOut();
}

// ---- TReportF ----------------------------------------------------------------------------

TReportF::TReportF(DataStore& books, QWidget* parent) : QDialog(parent), books_(books) {
    setObjectName("TReportF");
    setWindowTitle("Report");
    setSizeGripEnabled(true);
    // White with black text makes the area read as paper whatever the program's theme.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    mExit = MainMenu1->addAction("E&xit");
    mExit->setObjectName("mExit");
    mPrint = MainMenu1->addAction("Print");
    mPrint->setObjectName("mPrint");
    mExport = MainMenu1->addMenu("&Export");
    mExport->setObjectName("mExport");
    AsciiText1 = mExport->addAction("Ascii &Text");
    AsciiText1->setObjectName("AsciiText1");
    TabDelimited1 = mExport->addAction("Tab &Delimited");
    TabDelimited1->setObjectName("TabDelimited1");
    PDF1 = mExport->addAction(QString("PDF") + QChar(0x2026));
    PDF1->setObjectName("PDF1");
    mExport->addSeparator();
    CsvData1 = mExport->addAction(QString("&CSV (for spreadsheets)") + QChar(0x2026));
    CsvData1->setObjectName("CsvData1");
    Workbook1 = mExport->addAction(QString("Excel &Workbook") + QChar(0x2026));
    Workbook1->setObjectName("Workbook1");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFixedHeight(1);
    layout->addWidget(Bevel1);
    // The keys stay with the rows.
    Chart1 = new ChartView(this);
    Chart1->setObjectName("Chart1");
    // The chart never takes the focus, so arrow and page keys reach keyPressEvent and scroll the
    // rows.
    Chart1->setFocusPolicy(Qt::NoFocus);
    Chart1->hide();
    // Stretch factors of 2 and 3 split the free height between the chart and the rows.
    layout->addWidget(Chart1, 2);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    PaintBox1 = new ReportPaintBox(this);
    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    ScrollBar1->setObjectName("ScrollBar1");
    body->addWidget(PaintBox1, 1);
    body->addWidget(ScrollBar1);
    layout->addLayout(body, 3);

    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TReportF::ScrollBar1Change);
    connect(mExit, &QAction::triggered, this, &TReportF::mExitClick);
    connect(mPrint, &QAction::triggered, this, &TReportF::mPrintClick);
    connect(AsciiText1, &QAction::triggered, this, &TReportF::AsciiText1Click);
    connect(TabDelimited1, &QAction::triggered, this, &TReportF::TabDelimited1Click);
    connect(PDF1, &QAction::triggered, this, &TReportF::PDF1Click);
    connect(CsvData1, &QAction::triggered, this, [this] { ExportData(DataFormat::Csv); });
    connect(Workbook1, &QAction::triggered, this, [this] { ExportData(DataFormat::Workbook); });
}

void TReportF::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TReportF::setReport(const ReportWriter* report) {
    report_ = report;
    // The CSV and workbook exports are offered only when the report kept its rows as data.
    const bool asData = report != nullptr && report->data() != nullptr;
    CsvData1->setVisible(asData);
    Workbook1->setVisible(asData);
    showChart();
}

void TReportF::showChart() {
    const std::optional<ChartData> chart = ReportChart(report());
    if (chart) {
        // The program's colours, light or dark as they are now, rather than
        // the white page the rows are drawn on: each role set, so that none
        // is taken from the page.
        const QPalette program = QApplication::palette();
        QPalette own = program;
        for (QPalette::ColorRole role :
             {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Mid,
              QPalette::Midlight, QPalette::Highlight})
            own.setColor(role, program.color(role));
        Chart1->setPalette(own);
        // Room for the plot beside the title, labels and legend at any font size.
        Chart1->setMinimumHeight(16 * Chart1->fontMetrics().height());
        Chart1->setData(*chart);
        Chart1->setAccessibleName(chart->title);
    }
    Chart1->setVisible(chart.has_value());
}

FrontPage TReportF::chartPage() const {
    std::optional<ChartData> chart = ReportChart(report());
    if (!chart) return {};
    // Reports without a chart get an empty FrontPage. The chart and font are captured by value, so
    // the function still works after this call returns.
    return
        [chart = std::move(*chart), font = ReportFont(books_)](
            QPainter& painter, const QRect& area) { DrawChartOnPage(painter, area, chart, font); };
}

const ReportWriter& TReportF::report() const {
    // With no report set, the empty member none_ is used, so report() always returns a reference.
    return report_ != nullptr ? *report_ : none_;
}

void TReportF::FormShow() {
    setWindowState(windowState() | Qt::WindowMaximized);
    // Signals are blocked while the scroll bar returns to 0, so ScrollBar1Change does not repaint
    // before layOut has measured.
    firstRow_ = 0;
    ScrollBar1->blockSignals(true);
    ScrollBar1->setValue(0);
    ScrollBar1->blockSignals(false);
    showChart();
    layOut();
}

void TReportF::layOut() {
    MeasuringSurface measure(PaintBox1);
    screen_ = MeasureReport(measure, ReportFont(books_), report().width(), PaintBox1->width(),
                            kPreviewMinPoints);
    // Only whole rows are counted: a 400-pixel box with 18-pixel lines shows 22 rows. A line
    // height of 0 gives 0 rows.
    visibleRows_ = screen_.lineHeight > 0 ? PaintBox1->height() / screen_.lineHeight : 0;
    const int rows = report().doc().rowCount();
    ScrollBar1->blockSignals(true);
    if (visibleRows_ < rows) {
        ScrollBar1->setEnabled(true);
        // The maximum is the first row of the last full screen: 100 rows with 22 visible gives a
        // range of 0 to 78. A page step of 21 keeps one row from the previous page in view.
        ScrollBar1->setRange(0, rows - visibleRows_);
        ScrollBar1->setPageStep(std::max(1, visibleRows_ - 1));
        ScrollBar1->setSingleStep(1);
    } else {
        // When everything fits, the range collapses to 0, which also forces the value to 0.
        ScrollBar1->setRange(0, 0);
        ScrollBar1->setEnabled(false);
    }
    // setRange clamps the value, so firstRow_ picks up the clamped position. Signals stay blocked
    // until this point, so the box repaints once, through the update below.
    firstRow_ = ScrollBar1->value();
    ScrollBar1->blockSignals(false);
    PaintBox1->update();
}

int TReportF::LastRow() const {
    // With firstRow_ 78, 22 visible and 100 rows, min(99, 99) gives 99. An empty report gives -1,
    // and FormPaint draws no rows.
    return std::min(firstRow_ + visibleRows_ - 1, report().doc().rowCount() - 1);
}

void TReportF::FormPaint(QPainter* painter) {
    PainterSurface surface(painter, nullptr);
    // The whole box is filled, because opaque painting left the background uncleared.
    surface.fillRect(PaintBox1->rect(), Qt::white);
    int y = 0;
    const int last = LastRow();
    const ReportTable& doc = report().doc();
    for (int r = firstRow_; r <= last; ++r) {
        // DrawRow receives y by pointer; after it, y moves down one more line height.
        DrawRow(surface, screen_, doc, r, &y);
        y += screen_.lineHeight;
        // A row whose style holds 'U' gets a rule under it, drawn between the measured margins.
        if (doc.styleHas(r, 'U'))
            surface.drawLine(screen_.leftMargin, y, screen_.rightEdge, y, false);
    }
}

void TReportF::keyPressEvent(QKeyEvent* event) {
    struct Move {
        int key;
        bool alsoWithCtrl;
        QAbstractSlider::SliderAction action;
    };
    static const Move kMoves[] = {
        {Qt::Key_Down, false, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_Up, false, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_PageDown, false, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_PageUp, false, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_Home, true, QAbstractSlider::SliderToMinimum},
        {Qt::Key_End, true, QAbstractSlider::SliderToMaximum},
    };
    // The keypad flag is ignored so that keypad arrows and page keys act like the main ones.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    for (const Move& move : kMoves) {
        if (event->key() != move.key) continue;
        // Any other modifier, e.g. Shift+Down or Ctrl+Up, goes to the base handler; only Home and
        // End also accept Ctrl on its own.
        if (modifiers != Qt::NoModifier && !(move.alsoWithCtrl && modifiers == Qt::ControlModifier))
            break;
        // The key is consumed even while the scroll bar is disabled.
        if (ScrollBar1->isEnabled()) ScrollBar1->triggerAction(move.action);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TReportF::ScrollBar1Change(int position) {
    // The scroll value is the index of the first row drawn.
    firstRow_ = position;
    PaintBox1->update();
}

void TReportF::mExitClick() {
    close();
}

void TReportF::mPrintClick() {
    const ChosenPrinter chosen(books_.folderSettings());
    // With no printer, a PDF is offered instead, using the layout built from the set-up's paper
    // and orientation.
    if (chosen.printer == nullptr) {
        if (ShowPrompt(PromptKind::Confirmation, kNoPrinterOfferPdf, BtnYes | BtnNo) == BtnYes)
            savePdf("Print to PDF", chosen.layout);
        return;
    }
    const QString name = chosen.printer->name;
    int pages = 0;
    Result sent = Result::ok();
    JobProgress job(this, "Print");
    {
        // The cursor is restored when this block ends, before any message below.
        WaitCursor busy;
        // The pages go to the printing system as a PDF file: it names the
        // job and tells whether the job was taken.
        QTemporaryFile file(QDir::temp().filePath("tallywick-print-XXXXXX.pdf"));
        // The temporary file lasts until the end of this block, after printPdf has used it. A file
        // that cannot be opened leaves pages at 0.
        if (file.open()) {
            ShowStatus("Printing");
            pages = WriteReportPdf(report(), &file, ReportFont(books_), chosen.layout, chartPage());
            ShowStatus(QString());
            // A failed flush counts as a failed print: with pages 0, nothing is sent.
            if (!file.flush()) pages = 0;
            file.close();
        }
        // Only a PDF with at least one page is handed on, together with the printer name, the
        // report title and the layout.
        if (pages > 0)
            sent =
                Platform().printPdf({name, file.fileName(), ReportTitle(report()), chosen.layout});
    }
    // This is checked before pages, so a stopped job shows no message at all.
    if (job.stopped()) return;  // stopped by the user: nothing sent, nothing to say
    if (pages == 0) {
        ShowPrompt(PromptKind::Warning, kPrintFailed, BtnOk);
    } else if (!sent) {
        ShowPrompt(PromptKind::Warning,
                   QString("The printer %1 did not take the report:\n%2").arg(name, sent.message()),
                   BtnOk);
    } else {
        // One page reads "1 page"; three read "3 pages".
        ShowPrompt(PromptKind::Information,
                   (pages == 1 ? QString("1 page") : QString("%1 pages").arg(pages)) +
                       " of the report went to the printer " + name + ".",
                   BtnOk);
    }
}

void TReportF::AsciiText1Click() {
    ExportReport(ExportMode::PlainText);
}

void TReportF::TabDelimited1Click() {
    ExportReport(ExportMode::TabDelimited);
}

void TReportF::PDF1Click() {
    // The PDF export uses the set-up's page layout even without a printer; ReportPageLayout
    // accepts a null printer.
    savePdf(kExportCaption, ChosenPrinter(books_.folderSettings()).layout);
}

void TReportF::ExportReport(ExportMode mode) {
    const bool plain = mode == ExportMode::PlainText;
    // Tab-delimited output uses the .asc suffix. The lambda captures by reference, which holds
    // because saveAs calls it before returning.
    saveAs(kExportCaption, plain ? "Text files (*.txt)" : "Delimited files (*.asc)",
           plain ? "txt" : "asc",
           [&](const QString& fileName) { return SaveExport(report().doc(), mode, fileName); });
}

void TReportF::ExportData(DataFormat format) {
    const ReportData* table = report().data();
    // This guards direct calls as well, since the menu items are already hidden when there is no
    // data.
    if (table == nullptr) return;
    const bool csv = format == DataFormat::Csv;
    saveAs(kExportCaption, csv ? "CSV files (*.csv)" : "Excel workbooks (*.xlsx)",
           csv ? "csv" : "xlsx", [&](const QString& fileName) {
               return SaveReportData(*table, report().titles(), format, fileName);
           });
}

void CollectForViewer(ReportWriter& writer) {
    // This turns on data collection for a writer whose report will be shown here; setReport offers
    // the data exports only when data() is not null.
    writer.collectData(true);
}

void TReportF::savePdf(const QString& caption, const QPageLayout& layout) {
    saveAs(caption, "PDF files (*.pdf)", "pdf", [&](const QString& fileName) {
        return SaveReportPdf(report(), fileName, ReportFont(books_), layout, chartPage());
    });
}

void TReportF::saveAs(const QString& caption, const QString& filter, const QString& suffix,
                      const std::function<Result(const QString&)>& save) {
    // The books folder stays the current folder, as the user left it:
    // whatever the dialog does to it is undone.
    const QString current = QDir::currentPath();
    const QString fileName = Platform().saveFileName(this, caption, QString(), filter, suffix);
    QDir::setCurrent(current);
    // An empty name means a cancelled dialog: nothing is saved and nothing is said.
    if (fileName.isEmpty()) return;
    Result saved = Result::ok();
    // The job lives until the function ends, so stopped() can still be read after save returns.
    JobProgress job(this, caption);
    {
        WaitCursor busy;
        saved = save(fileName);
    }
    // Stopped by the user: no file (or the old one), and nothing to say.
    if (!saved && !job.stopped()) ShowPrompt(PromptKind::Information, saved.message(), BtnOk);
}

// ---- The page --------------------------------------------------------------------------

QPageLayout ReportPageLayout(const SystemPrinter* printer, const PrinterChoice& choice) {
    // Starts from the default layout; only the paper size and orientation are changed below.
    QPageLayout layout = DefaultReportPageLayout();
    QPageSize paper;
    if (!choice.paper.isEmpty()) {
        // When the printer lists its papers, the set-up's key is matched among them, and the last
        // match wins.
        if (printer != nullptr && !printer->papers.isEmpty()) {
            for (const QPageSize& p : printer->papers)
                if (p.key() == choice.paper) paper = p;
        } else {
            // Without a printer's list, the standard page sizes are searched in id order, stopping
            // at the first match.
            for (int id = 0; id <= QPageSize::LastPageSize && !paper.isValid(); ++id)
                if (QPageSize::key(QPageSize::PageSizeId(id)) == choice.paper)
                    paper = QPageSize(QPageSize::PageSizeId(id));
        }
    }
    // An empty or unmatched paper name falls back to the printer's default; with no printer
    // either, the default layout's size stays.
    if (!paper.isValid() && printer != nullptr) paper = printer->defaultPaper;
    if (paper.isValid()) layout.setPageSize(paper);
    layout.setOrientation(choice.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return layout;
}

int PrinterPageLines(DataStore& books) {
    const ChosenPrinter chosen(books.folderSettings());
    if (chosen.printer == nullptr) return 0;
    // Measured as the pages are printed: on a PDF of the printer's page.
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter page(&nowhere);
    page.setPageLayout(chosen.layout);
    // The line height is taken in the PDF's device units, the same units as page.height().
    const int h = QFontMetrics(ReportFont(books), &page).height();
    if (h <= 0) return 0;
    // Six lines of each page are not counted: a page 3300 units high with 50-unit lines gives 66 -
    // 6 = 60.
    return page.height() / h - 6;
}
