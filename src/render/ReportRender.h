// Drawing the report document: one renderer for a row (DrawRow) over a
// drawing surface, so that the preview, the printer and the PDF file show
// the same thing. This part needs Qt's painting only, no widgets: the
// command-line tool uses it for PDF files.
#pragma once

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <QVector>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Result.h"

class QPagedPaintDevice;
class ReportTable;
class ReportWriter;

// What the renderer asks of a surface. Coordinates are the surface's pixels;
// a text is placed by its top-left corner.
class ReportSurface {
  public:
    virtual ~ReportSurface() = default;
    // The printer (pages, stretched pictures) or the screen.
    virtual bool isPrinter() const = 0;
    virtual void setFont(const QFont& font) = 0;
    virtual int textWidth(const QString& text) = 0;
    virtual int textHeight(const QString& text) = 0;
    virtual void drawText(int x, int y, const QString& text) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, bool dotted) = 0;
    virtual void fillRect(const QRect& rect, const QColor& color) = 0;
    // At its own size (screen), or stretched into rect (printer).
    virtual void drawImage(int x, int y, const QImage& image) = 0;
    virtual void drawImageStretched(const QRect& rect, const QImage& image) = 0;
    // Printer only: the next page; its width and resolution.
    virtual bool newPage() { return false; }
    virtual int pageWidth() const { return 0; }
    virtual int resolutionX() const { return 96; }
    virtual int resolutionY() const { return 96; }
};

// A surface over a painter: the preview's widget, a printer or a PDF writer.
// device is set for paged devices (printer, PDF), null for the screen.
class PainterSurface : public ReportSurface {
  public:
    PainterSurface(QPainter* painter, QPagedPaintDevice* device);
    bool isPrinter() const override { return device_ != nullptr; }
    void setFont(const QFont& font) override;
    int textWidth(const QString& text) override;
    int textHeight(const QString& text) override;
    void drawText(int x, int y, const QString& text) override;
    void drawLine(int x1, int y1, int x2, int y2, bool dotted) override;
    void fillRect(const QRect& rect, const QColor& color) override;
    void drawImage(int x, int y, const QImage& image) override;
    void drawImageStretched(const QRect& rect, const QImage& image) override;
    bool newPage() override;
    int pageWidth() const override;
    int resolutionX() const override;
    int resolutionY() const override;
    // The pages begun on the device so far, the first included.
    int pages() const { return pages_; }

  private:
    // A font's glyphs as the page draws them, found once per character: a
    // report draws the same few characters thousands of times, and laying
    // each text out again is most of a PDF's time.
    struct Glyphs {
        QFont font;
        QRawFont raw;
        qreal ascent = 0;
        std::unordered_map<char16_t, std::pair<quint32, qreal>> of;
    };
    // The glyphs and advances of text in the current font; false when one
    // of its characters has no glyph there or is not drawn by its glyph alone
    // (a right-to-left or joined script, a mark): the painter then lays the
    // text out itself.
    bool glyphsOf(const QString& text, qreal* width);

    QPainter* painter_;
    QPagedPaintDevice* device_;
    int pages_ = 1;
    std::vector<Glyphs> fonts_;
    Glyphs* current_ = nullptr;
    QVector<quint32> indexes_;
    QVector<QPointF> positions_;
};

// Measures texts as a device would draw them and draws nothing: for laying
// out the preview outside its paint event.
class MeasuringSurface : public ReportSurface {
  public:
    explicit MeasuringSurface(const QPaintDevice* device) : device_(device) {}
    bool isPrinter() const override { return false; }
    void setFont(const QFont& font) override { font_ = font; }
    int textWidth(const QString& text) override;
    int textHeight(const QString& text) override;
    void drawText(int, int, const QString&) override {}
    void drawLine(int, int, int, int, bool) override {}
    void fillRect(const QRect&, const QColor&) override {}
    void drawImage(int, int, const QImage&) override {}
    void drawImageStretched(const QRect&, const QImage&) override {}

  private:
    const QPaintDevice* device_;
    QFont font_;
};

// The placement of the report on a surface.
struct ReportMetrics {
    QFont font;              // the report font at the size in use
    int charWidth = 0;       // width of "B"
    int lineHeight = 0;      // height of "A"
    int availableWidth = 0;  // what the report is centred in
    int leftMargin = 0;
    int rightEdge = 0;
    int topMargin = 0;  // where each printed page starts
};

// Measures the report font on the surface and centres reportWidth columns
// in availableWidth. The font shrinks one point at a time while the report
// is wider than availableWidth and the size is above minPoints (8 for the
// preview, 1 for the printer, whose driver might report no width at all); a
// size already at or below the minimum stays.
ReportMetrics MeasureReport(ReportSurface& surface, const QFont& reportFont, int reportWidth,
                            int availableWidth, int minPoints);

// Draws the document's row with the top of its line at *y. An "EJECT" cell
// draws a dotted line across the preview, or starts a new printed page and
// moves *y so that the next row starts at the top margin.
void DrawRow(ReportSurface& surface, const ReportMetrics& m, const ReportTable& doc, int row,
             int* y);

// A picture drawn on a page of its own before the report's rows (a
// report's chart): the painter, and the part of the page it may fill. The
// rows keep the pages the writer gave them.
using FrontPage = std::function<void(QPainter& painter, const QRect& area)>;

// Prints every row of the report's document in one job on device: pages break at the
// "EJECT" rows, each starting three line heights down; front, when given, on
// a first page before them. The number of pages; 0 when the device cannot be
// painted on.
int PrintReportPages(const ReportWriter& report, QPagedPaintDevice* device, const QFont& reportFont,
                     const FrontPage& front = {});

// The report's name for a print job and a PDF file's title: its first title line.
QString ReportTitle(const ReportWriter& report);

// The printed pages as PDF with the given page layout, written to device
// (open for writing) and titled with ReportTitle. The number of pages; 0
// when they could not be written.
int WriteReportPdf(const ReportWriter& report, QIODevice* device, const QFont& reportFont,
                   const QPageLayout& layout, const FrontPage& front = {});

// The printed pages as a PDF file with the given page layout, written beside
// fileName and put in its place when complete; fails with
// "Unable to save to: " + fileName.
Result SaveReportPdf(const ReportWriter& report, const QString& fileName, const QFont& reportFont,
                     const QPageLayout& layout, const FrontPage& front = {});

// The page layout of a PDF when no printer says otherwise: A4, portrait.
QPageLayout DefaultReportPageLayout();
