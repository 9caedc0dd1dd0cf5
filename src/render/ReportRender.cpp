/*
 * Lays report rows out on a ReportSurface and saves reports as PDF. PainterSurface draws through a
 * QPainter, setting simple text as glyph runs of a raw font and handing the rest to the painter,
 * while MeasuringSurface only measures. MeasureReport picks the font size and centred margins,
 * DrawRow draws one row's cells by their kind character, and PrintRows walks the rows, reporting
 * progress at each new page. A font must be set before measuring or drawing. WriteReportPdf writes
 * through PdfSurface when there is no front page and that surface is ready, otherwise through
 * QPdfWriter, and SaveReportPdf wraps either in a QSaveFile.
 */
#include "render/ReportRender.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "core/reports/ReportWriter.h"
#include "core/seams/StatusLine.h"
#include "render/PdfFont.h"
#include "render/PdfSurface.h"

namespace {

// Characters 2-3 (or 4-5) of a cell as a column number; leading blanks are
// allowed, anything else reads as 0.
int columnAt(const QString& cell, int from) {
    bool ok = false;
    // " 5" gives 5; a blank pair or letters give 0.
    const int c = cell.mid(from, 2).trimmed().toInt(&ok);
    return ok ? c : 0;
}

// A size in inches from the style cell of a picture row, written with a
// point or with the locale's decimal separator; 0 when it is no number.
double inches(const QString& text) {
    QString t = text.trimmed();
    // "1,5" and "1.5" both read 1.5; zero, a negative or no number give 0, which DrawRow takes as
    // nothing to draw.
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v > 0 ? v : 0;
}

}  // namespace

// ---- PainterSurface ------------------------------------------------------------------

PainterSurface::PainterSurface(QPainter* painter, QPagedPaintDevice* device)
    : painter_(painter), device_(device) {
    // A pen width of 0 is a cosmetic hairline whatever the device's resolution, and transparent
    // mode keeps text from painting a background.
    painter_->setBackgroundMode(Qt::TransparentMode);
    painter_->setPen(QPen(Qt::black, 0));
}

void PainterSurface::setFont(const QFont& font) {
    painter_->setFont(font);
    // Without a paged device no raw fonts are kept, so glyphsOf fails and text goes through the
    // painter.
    if (device_ == nullptr) return;
    current_ = nullptr;
    // Glyphs are kept per QFont, so a repeated font reuses its cache.
    for (Glyphs& g : fonts_)
        if (g.font == font) current_ = &g;
    if (current_ != nullptr) return;
    Glyphs g;
    g.font = font;
    g.raw = QRawFont::fromFont(font);
    // The painter sizes a font for the device it draws on.
    g.raw.setPixelSize(font.pointSizeF() * painter_->device()->logicalDpiY() / 72.0);
    // The painter's own ascent for this font, so both ways of drawing text share a baseline.
    g.ascent = painter_->fontMetrics().ascent();
    fonts_.push_back(std::move(g));
    current_ = &fonts_.back();
}

bool PainterSurface::glyphsOf(const QString& text, qreal* width) {
    // Reuses indexes_ and positions_ across calls and fills them fully only when it returns true.
    if (current_ == nullptr || !current_->raw.isValid()) return false;
    indexes_.resize(text.size());
    positions_.resize(text.size());
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        auto found = current_->of.find(c);
        if (found == current_->of.end()) {
            // Fails for surrogates, characters needing shaping, characters that come out as more
            // than one glyph, and those without a glyph other than space; callers then fall back
            // to the painter's own text drawing.
            if (QChar::isSurrogate(c) || !DrawnAlone(c)) return false;
            const QVector<quint32> g = current_->raw.glyphIndexesForString(QString(QChar(c)));
            if (g.size() != 1 || (g[0] == 0 && c != ' ')) return false;
            const QVector<QPointF> a = current_->raw.advancesForGlyphIndexes(g);
            // Each character's glyph and advance are looked up once per font.
            found = current_->of.emplace(c, std::make_pair(g[0], a.value(0).x())).first;
        }
        indexes_[i] = found->second.first;
        // Glyphs sit side by side on the baseline, each moved on by the advances before it.
        positions_[i] = QPointF(x, 0);
        x += found->second.second;
    }
    *width = x;
    return true;
}

int PainterSurface::textWidth(const QString& text) {
    qreal width = 0;
    if (glyphsOf(text, &width)) return static_cast<int>(std::lround(width));
    return painter_->fontMetrics().horizontalAdvance(text);
}

int PainterSurface::textHeight(const QString&) {
    return painter_->fontMetrics().height();
}

void PainterSurface::drawText(int x, int y, const QString& text) {
    qreal width = 0;
    if (glyphsOf(text, &width)) {
        QGlyphRun run;
        run.setRawFont(current_->raw);
        run.setGlyphIndexes(indexes_);
        run.setPositions(positions_);
        // The run is placed at the baseline, the row top plus ascent, as the fallback below is.
        painter_->drawGlyphRun(QPointF(x, y + current_->ascent), run);
        return;
    }
    painter_->drawText(x, y + painter_->fontMetrics().ascent(), text);
}

void PainterSurface::drawLine(int x1, int y1, int x2, int y2, bool dotted) {
    painter_->setPen(QPen(Qt::black, 0, dotted ? Qt::DotLine : Qt::SolidLine));
    painter_->drawLine(x1, y1, x2, y2);
    // Back to the solid hairline the constructor set.
    painter_->setPen(QPen(Qt::black, 0));
}

void PainterSurface::fillRect(const QRect& rect, const QColor& color) {
    painter_->fillRect(rect, color);
}

void PainterSurface::drawImage(int x, int y, const QImage& image) {
    painter_->drawImage(QPoint(x, y), image);
}

void PainterSurface::drawImageStretched(const QRect& rect, const QImage& image) {
    painter_->drawImage(rect, image);
}

bool PainterSurface::newPage() {
    // There are no pages to turn without a paged device.
    if (device_ == nullptr || !device_->newPage()) return false;
    ++pages_;
    return true;
}

int PainterSurface::pageWidth() const {
    return device_ != nullptr ? device_->width() : 0;
}

int PainterSurface::resolutionX() const {
    return painter_->device()->logicalDpiX();
}

int PainterSurface::resolutionY() const {
    return painter_->device()->logicalDpiY();
}

int MeasuringSurface::textWidth(const QString& text) {
    return QFontMetrics(font_, device_).horizontalAdvance(text);
}

int MeasuringSurface::textHeight(const QString&) {
    return QFontMetrics(font_, device_).height();
}

// ---- Placement -------------------------------------------------------------------------

ReportMetrics MeasureReport(ReportSurface& surface, const QFont& reportFont, int reportWidth,
                            int availableWidth, int minPoints) {
    ReportMetrics m;
    m.font = reportFont;
    m.font.setBold(false);
    surface.setFont(m.font);
    // The width of B stands for one character of the report's columns.
    m.charWidth = surface.textWidth("B");
    // Each step drops one point until the report's width in characters fits or minPoints is
    // reached; the product in long keeps large widths from overflowing.
    while (static_cast<long>(reportWidth) * m.charWidth > availableWidth &&
           m.font.pointSize() > minPoints) {
        m.font.setPointSize(m.font.pointSize() - 1);
        surface.setFont(m.font);
        m.charWidth = surface.textWidth("B");
    }
    m.lineHeight = surface.textHeight("A");
    m.availableWidth = availableWidth;
    // Centres the report: with 9400 pixels available, 132 characters and a width of 70, leftMargin
    // is 4700 - 4620 = 80 and rightEdge 9320.
    m.leftMargin = static_cast<int>(availableWidth / 2.0 - reportWidth * m.charWidth / 2.0);
    m.rightEdge = reportWidth * m.charWidth + m.leftMargin;
    return m;
}

// ---- DrawRow -----------------------------------------------------------------------------

void DrawRow(ReportSurface& surface, const ReportMetrics& m, const ReportTable& doc, int row,
             int* y) {
    QFont font = m.font;
    font.setBold(doc.styleHas(row, 'B'));
    surface.setFont(font);
    // The last cell is the style cell and is not drawn.
    const int columnCells = doc.rowCells() - 1;
    for (int c = 0; c < columnCells; ++c) {
        if (doc.cellEmpty(c, row)) continue;
        const QString cell = doc.cell(c, row);
        const QChar kind = cell.at(0);
        if (kind == 'E') {
            if (surface.isPrinter()) {
                surface.newPage();
                *y = m.topMargin - m.lineHeight;
            } else {
                // On screen a page break shows as a dotted line across the middle of the row.
                const int mid = *y + m.lineHeight / 2;
                surface.drawLine(0, mid, m.availableWidth - 1, mid, true);
            }
        } else if (kind == 'I') {
            const QChar align = cell.size() > 1 ? cell.at(1) : QChar('L');
            int x = columnAt(cell, 2) * m.charWidth + m.leftMargin;
            // A picture that cannot be loaded leaves its place empty.
            const QImage image(cell.mid(4, 60).trimmed());
            if (image.isNull()) continue;
            if (surface.isPrinter()) {
                const QString style = doc.cell(doc.rowCells() - 1, row);
                // Height from characters 1-5 and width from 6-10 of the style cell, in inches,
                // scaled by the surface's resolution.
                const double h = inches(style.mid(1, 5));
                const double w = inches(style.mid(6, 5));
                const int height = static_cast<int>(surface.resolutionY() * h);
                const int width = static_cast<int>(surface.resolutionX() * w);
                if (align == 'C')
                    x -= static_cast<int>(surface.resolutionX() * w / 2);
                else if (align == 'R')
                    x -= width;
                // A missing or zero size draws nothing.
                if (width > 0 && height > 0)
                    surface.drawImageStretched(QRect(x, *y, width, height), image);
            } else {
                // On screen a picture keeps its own pixel size.
                if (align == 'C')
                    x -= image.width() / 2;
                else if (align == 'R')
                    x -= image.width();
                surface.drawImage(x, *y, image);
            }
        } else if (kind == 'V') {
            const int x = columnAt(cell, 1) * m.charWidth + m.leftMargin;
            // A vertical rule one line tall at the column.
            surface.drawLine(x, *y, x, *y + m.lineHeight, false);
        } else if (kind == 'H') {
            // A horizontal rule along the row's top from the column in characters 1-2 to the one
            // in 3-4.
            surface.drawLine(columnAt(cell, 1) * m.charWidth + m.leftMargin, *y,
                             columnAt(cell, 3) * m.charWidth + m.leftMargin, *y, false);
        } else {
            const QString text = cell.mid(3);
            // Text starts at character 3; C centres it on the column, R ends it there, and any
            // other kind starts there.
            int x = columnAt(cell, 1) * m.charWidth + m.leftMargin;
            if (kind == 'C')
                x -= surface.textWidth(text) / 2;
            else if (kind == 'R')
                x -= surface.textWidth(text);
            surface.drawText(x, *y, text);
        }
    }
}

// ---- Printing ------------------------------------------------------------------------------

namespace {

// Draws the rows of the document from the top of the first page on; false
// when the user stopped it at a page's start.
template <typename Surface>
bool PrintRows(Surface& surface, const ReportMetrics& m, const ReportTable& doc) {
    int y = m.topMargin;
    const int rows = doc.rowCount();
    int pages = surface.pages();
    for (int r = 0; r < rows; ++r) {
        DrawRow(surface, m, doc, r, &y);
        // A page begun: how far, and whether the user stopped it.
        if (surface.pages() != pages) {
            pages = surface.pages();
            // Percent of rows done: row 250 of 1000 gives 25, and 100LL keeps the product from
            // overflowing int.
            ShowProgress(static_cast<int>(100LL * r / rows));
            if (StopAsked()) return false;
        }
        y += m.lineHeight;
        // With y already moved on, the U style's rule falls under this row.
        if (doc.styleHas(r, 'U')) surface.drawLine(m.leftMargin, y, m.rightEdge, y, false);
    }
    return true;
}

}  // namespace

int PrintReportPages(const ReportWriter& report, QPagedPaintDevice* device, const QFont& reportFont,
                     const FrontPage& front) {
    const ReportTable& doc = report.doc();
    QPainter painter;
    // 0 pages tells the callers that printing failed.
    if (!painter.begin(device)) return 0;
    PainterSurface surface(&painter, device);
    ReportMetrics m = MeasureReport(surface, reportFont, report.width(), device->width(), 1);
    m.topMargin = 3 * m.lineHeight;
    if (front) {
        // save and restore keep the front page's painter changes from reaching the rows.
        painter.save();
        // The front page gets the report's width and a height of at most three quarters of it, no
        // more than the page leaves below the top margin.
        front(painter, QRect(m.leftMargin, m.topMargin, m.rightEdge - m.leftMargin,
                             std::min(device->height() - m.topMargin,
                                      (m.rightEdge - m.leftMargin) * 3 / 4)));
        painter.restore();
        if (!surface.newPage()) {
            painter.end();
            return 0;
        }
    }
    if (!PrintRows(surface, m, doc)) {
        painter.end();
        return 0;
    }
    // The page count is returned only when the painter finishes cleanly.
    return painter.end() ? surface.pages() : 0;
}

QString ReportTitle(const ReportWriter& report) {
    return report.titles().isEmpty() ? QStringLiteral("Report") : report.titles().first();
}

int WriteReportPdf(const ReportWriter& report, QIODevice* device, const QFont& reportFont,
                   const QPageLayout& layout, const FrontPage& front) {
    // Pages of text, rules and pictures go straight into the file; a chart,
    // or a text the report font cannot draw glyph by glyph, goes through the
    // toolkit's painting.
    if (!front) {
        // A surface that is not ready has written nothing, so the QPdfWriter path below starts the
        // device afresh.
        PdfSurface pdf(device, layout, ReportTitle(report), reportFont, report.doc());
        if (pdf.ready()) {
            ReportMetrics m = MeasureReport(pdf, reportFont, report.width(), pdf.pageWidth(), 1);
            m.topMargin = 3 * m.lineHeight;
            if (!PrintRows(pdf, m, report.doc())) return 0;
            return pdf.finish() ? pdf.pages() : 0;
        }
    }
    QPdfWriter pdf(device);
    pdf.setCreator("Tallywick");
    pdf.setTitle(ReportTitle(report));
    pdf.setPageLayout(layout);
    return PrintReportPages(report, &pdf, reportFont, front);
}

Result SaveReportPdf(const ReportWriter& report, const QString& fileName, const QFont& reportFont,
                     const QPageLayout& layout, const FrontPage& front) {
    const Result unable = Result::failure("Unable to save to: " + fileName);
    // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed or
    // stopped export leaves any earlier file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return unable;
    ShowStatus("Exporting");
    const int pages = WriteReportPdf(report, &file, reportFont, layout, front);
    ShowStatus(QString());
    if (pages == 0) {
        // Discards what was written.
        file.cancelWriting();
        return unable;
    }
    return file.commit() ? Result::ok() : unable;
}

QPageLayout DefaultReportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}
