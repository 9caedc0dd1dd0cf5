#include "core/reports/ReportWriter.h"

#include <QDate>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/conversions/DbUtil.h"

ReportTable ReportDoc;
int ReportWidth = 0;
int RowCells = 0;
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

void setStyle(const char* style) {
    ReportDoc.setCellUtf8(RowCells - 1, CurRow, style);
}

// The date on the page rows: a long report has thousands of them, all
// with the same date.
const QString& pageDateText() {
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

// The cells a page header repeats on every page, as the document holds
// them, made again when the titles, subtitle, width or date change: a long
// report writes thousands of headers.
struct HeaderCells {
    QStringList titles;
    QString subTitle;
    QString date;
    int width = -1;
    std::vector<std::string> titleCells;  // "C" + centre + title
    std::string subTitleCell;             // "L00" + SubTitle
    std::string dateCell;                 // "R" + width + date

    void update() {
        const QString& today = pageDateText();
        if (width == ReportWidth && titles == ReportTitles && subTitle == SubTitle &&
            date == today)
            return;
        width = ReportWidth;
        titles = ReportTitles;
        subTitle = SubTitle;
        date = today;
        const std::string centre = "C" + ColumnText(ReportWidth / 2).toStdString();
        titleCells.clear();
        for (const QString& title : ReportTitles) titleCells.push_back(centre + title.toStdString());
        subTitleCell = "L00" + SubTitle.toStdString();
        dateCell = "R" + ColumnText(ReportWidth).toStdString() + today.toStdString();
    }
};

HeaderCells& headerCells() {
    static HeaderCells cells;
    cells.update();
    return cells;
}

// NewRow with cell 0 and the style cell given at once (all of the others
// empty); with one cell a row, the style is that cell.
void newRowWith(std::string_view first, std::string_view style) {
    ++CurRow;
    ++PageLine;
    if (RowCells < 2) {
        ReportDoc.appendRow();
        ReportDoc.setCellUtf8(0, CurRow, style);
        return;
    }
    static std::string bytes;
    static std::vector<std::uint32_t> lengths;
    bytes.assign(first);
    bytes.append(style);
    lengths.assign(static_cast<std::size_t>(RowCells), 0);
    lengths.front() = static_cast<std::uint32_t>(first.size());
    lengths.back() = static_cast<std::uint32_t>(style.size());
    ReportDoc.appendRow(bytes.data(), lengths.data(), RowCells);
}

void putTitles(const HeaderCells& h) {
    for (const std::string& title : h.titleCells) newRowWith(title, "B");
}

void putSubTitle(const HeaderCells& h) {
    NewRow();
    newRowWith(h.subTitleCell, "B");
}

}  // namespace

// ---- The writer ----------------------------------------------------------------

void BeginReport() {
    const int measured = g_pageLines ? g_pageLines() : 0;
    LinesPerPage = measured > 0 ? measured : kLinesWithoutPrinter;
    CurRow = -1;
    PageLine = -1;
    PageNo = 0;
    ReportDateFormat = MakeReportDateFormat(AppLocale().shortDateFormat);
    ReportDoc.reset(RowCells);
    HeadingRows.reset(RowCells);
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
    putTitles(headerCells());
}

void PutSubTitle() {
    putSubTitle(headerCells());
}

void PutHeadings() {
    NewRow();
    for (int r = 0; r < HeadingRows.rowCount(); ++r) {
        // NewRow, the heading row's cells coming with it.
        const ReportTable::RowView heading = HeadingRows.rowView(r);
        ++CurRow;
        ++PageLine;
        ReportDoc.appendRow(heading.bytes, heading.lengths, heading.cells);
    }
}

bool NewPageIfFull(int rowsAfter, bool withHeadings) {
    if (PageNo > 0 && rowsAfter <= LinesPerPage) return false;
    ++PageNo;
    if (PageNo > 1) {
        if (withHeadings && CurRow >= 0) setStyle("U");
        NewRow();
        ReportDoc.setCellUtf8(0, CurRow, "EJECT");
    }
    PageLine = 0;
    const HeaderCells& h = headerCells();
    // The page row: its two cells side by side, the others empty.
    {
        ++CurRow;
        ++PageLine;
        char number[24];
        const auto written = std::to_chars(number, number + sizeof number, PageNo);
        static std::string bytes;
        static std::vector<std::uint32_t> lengths;
        bytes.assign("L00Page ");
        bytes.append(number, written.ptr);
        const auto pageCell = static_cast<std::uint32_t>(bytes.size());
        bytes.append(h.dateCell);
        lengths.assign(2, 0);
        lengths[0] = pageCell;
        lengths[1] = static_cast<std::uint32_t>(h.dateCell.size());
        ReportDoc.appendRow(bytes.data(), lengths.data(), 2);
    }
    NewRow();
    putTitles(h);
    putSubTitle(h);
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
