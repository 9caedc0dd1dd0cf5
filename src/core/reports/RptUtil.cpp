/*
 * Writes a report into one global document using file-scope counters, titles, headings and column
 * codes, together with the selected folders and the period ReportFrom–ReportTo. Only one report
 * can be in progress at a time. RowCells and ReportWidth are set by the caller: BeginReport reads
 * RowCells, and the title and page rows read ReportWidth. NewPageIfFull writes the "EJECT" row,
 * the page row, the titles, the subtitle and the headings, each through NewRow. ResetReportState
 * returns every global to its starting value.
 */
#include "reports/RptUtil.h"

#include <QDate>

#include "data/AppLocale.h"
#include "data/Clock.h"
#include "data/DbUtil.h"

ReportTable ReportDoc;
int ReportWidth = 0;
int RowCells = 0;
// This is replaced by BeginReport with the measured or default page length.
int LinesPerPage = 60;
int PageLine = -1;
int CurRow = -1;
int PageNo = 0;
QStringList ReportTitles;
QString SubTitle;
ReportTable HeadingRows;
QStringList ColCodes;
QString ReportDateFormat;
QList<int> SelectedFolders;

// The report period as day numbers. SetDefaultPeriod sets it to the current month.
double ReportFrom = 0;
double ReportTo = 0;

namespace {

constexpr int kLinesWithoutPrinter = 60;

PageLinesSource g_pageLines = nullptr;

QDate toQDate(double date) {
    int y, m, d;
    DecodeDate(date, &y, &m, &d);
    return QDate(y, m, d);
}

// The format letters are case-insensitive in ReportDateFormat; Qt's are not.
QString qtFormat(const QString& reportFormat) {
    QString f = reportFormat;
    for (QChar& ch : f) {
        if (ch == 'D')
            ch = 'd';
        else if (ch == 'Y')
            ch = 'y';
        else if (ch == 'm')
            ch = 'M';
    }
    return f;
}

// The cell goes into row CurRow, so NewRow must come first; before any row CurRow is -1.
void setCell(int cellNo, const QString& text) {
    ReportDoc.setCell(cellNo, CurRow, text);
}

void setStyle(const char* style) {
    ReportDoc.setCellUtf8(RowCells - 1, CurRow, style);
}

// The date on the page rows: a long report has thousands of them, all
// with the same date.
const QString& pageDateText() {
    // The statics survive across reports, so the text is made again only when the day or the
    // locale format changes.
    static double day = -1;
    static QString format, text;
    const double today = Today();
    if (today != day || format != AppLocale().shortDateFormat) {
        day = today;
        format = AppLocale().shortDateFormat;
        text = ShortDateText(today);
    }
    return text;
}

}  // namespace

// ---- The writer ----------------------------------------------------------------

void BeginReport() {
    const int measured = g_pageLines ? g_pageLines() : 0;
    // The page-length source is asked once per report, when it begins.
    LinesPerPage = measured > 0 ? measured : kLinesWithoutPrinter;
    CurRow = -1;
    PageLine = -1;
    PageNo = 0;
    ReportDateFormat = MakeReportDateFormat(AppLocale().shortDateFormat);
    ReportDoc.reset(RowCells);
    HeadingRows.reset(RowCells);
    // Heading row 0 exists from the start for the caller to fill in.
    HeadingRows.appendRow();
    ColCodes.clear();
    for (int c = 0; c < RowCells - 1; ++c) ColCodes << QString();
}

void EndReport() {
    ReportDoc.clear();
    HeadingRows.clear();
    ColCodes.clear();
}

void NewRow() {
    ++CurRow;
    ++PageLine;
    ReportDoc.appendRow();
}

QString ColumnText(int column) {
    return PadNumber(column, 2);
}

void PutTitles() {
    // The titles are centred on the middle column: ReportWidth 80 gives "C40".
    const QString code = "C" + ColumnText(ReportWidth / 2);
    for (const QString& title : ReportTitles) {
        NewRow();
        setCell(0, code + title);
        setStyle("B");
    }
}

void PutSubTitle() {
    NewRow();
    // The first row stays blank; the subtitle goes into the second.
    NewRow();
    setCell(0, "L00" + SubTitle);
    setStyle("B");
}

void PutHeadings() {
    NewRow();
    for (int r = 0; r < HeadingRows.rowCount(); ++r) {
        // NewRow, the heading row's cells coming with it.
        const ReportTable::RowView heading = HeadingRows.rowView(r);
        // These match what NewRow does, but the heading row's cells, style included, are copied in
        // the same step.
        ++CurRow;
        ++PageLine;
        ReportDoc.appendRow(heading.bytes, heading.lengths, heading.cells);
    }
}

bool NewPageIfFull(int rowsAfter, bool withHeadings) {
    // The first call of a report always starts page 1. After that, a new page starts only when
    // rowsAfter exceeds LinesPerPage, so 60 of 60 still fits.
    if (PageNo > 0 && rowsAfter <= LinesPerPage) return false;
    ++PageNo;
    if (PageNo > 1) {
        // Marks the last row of the old page with a rule under it, closing the table of headings.
        if (withHeadings && CurRow >= 0) setStyle("U");
        NewRow();
        ReportDoc.setCellUtf8(0, CurRow, "EJECT");
    }
    PageLine = 0;
    NewRow();
    setCell(0, "L00Page " + QString::number(PageNo));
    setCell(1, "R" + ColumnText(ReportWidth) + pageDateText());
    NewRow();
    PutTitles();
    PutSubTitle();
    if (withHeadings) PutHeadings();
    return true;
}

// ---- Dates -----------------------------------------------------------------------

void SetDefaultPeriod() {
    int y, m, d;
    DecodeDate(Today(), &y, &m, &d);
    ReportFrom = EncodeDate(y, m, 1);
    // A month later, then back day by day into the current month: its last day.
    ReportTo = ReportFrom + 31;
    for (;;) {
        int ty, tm, td;
        DecodeDate(ReportTo, &ty, &tm, &td);
        if (tm == m) break;
        ReportTo -= 1;
    }
}

int MonthOf(double date) {
    int y, m, d;
    DecodeDate(date, &y, &m, &d);
    return m;
}

QString MakeReportDateFormat(const QString& shortDateFormat) {
    QString f = shortDateFormat.toUpper();
    for (QChar letter : {QChar('M'), QChar('D'), QChar('Y')}) {
        const qsizetype first = f.indexOf(letter);
        if (first < 0) continue;
        const qsizetype firstPair = f.indexOf(QString(2, letter));
        if (first != firstPair) f.insert(first + 1, letter);
    }
    return f;
}

QString ReportDateText(double date) {
    // The format is whatever BeginReport last set from the locale.
    return toQDate(date).toString(qtFormat(ReportDateFormat));
}

QString ShortDateText(double date) {
    return toQDate(date).toString(AppLocale().shortDateFormat);
}

// ---- Page length -------------------------------------------------------------------

void SetPageLinesSource(PageLinesSource source) {
    g_pageLines = source;
}

PageLinesSource CurrentPageLinesSource() {
    return g_pageLines;
}

void ResetReportState() {
    // EndReport releases the documents first. The lines after it return the counters to their
    // starting values and remove the page-length source, so later reports get 60 lines until a
    // source is set again.
    EndReport();
    ReportWidth = 0;
    RowCells = 0;
    LinesPerPage = kLinesWithoutPrinter;
    PageLine = -1;
    CurRow = -1;
    PageNo = 0;
    ReportTitles.clear();
    SubTitle.clear();
    ReportDateFormat.clear();
    SelectedFolders.clear();
    g_pageLines = nullptr;
}
