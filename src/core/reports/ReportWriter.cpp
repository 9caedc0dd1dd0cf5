/*
 * Builds a report into the writer's ReportTable one row at a time, and provides the report date
 * helpers and the page-length seam. begin resets the counters and the document. On the first call,
 * and whenever the next rows would pass linesPerPage_, newPageIfFull ends the old page with an
 * "EJECT" row and writes the page row, titles, subtitle and, optionally, the heading rows. Every
 * row goes through newRow or appendRow, which raise curRow_ and pageLine_ together. The header
 * cells are cached in header_, and bytes_ and lengths_ are reused for each row or cell that is
 * written whole.
 */
#include "core/reports/ReportWriter.h"

#include <QDate>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"

namespace {

// Used when no page-length source is set or the source returns 0 or less.
constexpr int kLinesWithoutPrinter = 60;

PageLinesSource g_pageLines = nullptr;

QDate toQDate(double date) {
    int y, m, d;
    DecodeDate(date, &y, &m, &d);
    return QDate(y, m, d);
}

// The format letters are case-insensitive in a report date format; Qt's are not.
QString qtFormat(const QString& reportFormat) {
    // Only 'D', 'Y' and lower-case 'm' are changed; in Qt 'm' means minutes. "DD-mm-YYYY" becomes
    // "dd-MM-yyyy".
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

}  // namespace

// ---- The writer ----------------------------------------------------------------

const ReportWriter::HeaderCells& ReportWriter::headerCells() {
    HeaderCells& h = header_;
    const double today = Today();
    // A new day or a changed locale format clears the date text and sets width to -1, which forces
    // the rebuild below even when the titles match.
    if (today != h.day || h.dayFormat != AppLocale().shortDateFormat) {
        h.day = today;
        h.dayFormat = AppLocale().shortDateFormat;
        h.date.clear();
        h.width = -1;
    }
    // The cache is still valid: nothing the header shows has changed since it was last built.
    if (h.width == width_ && h.titles == titles_ && h.subTitle == subTitle_ && !h.date.isEmpty())
        return h;
    h.width = width_;
    h.titles = titles_;
    h.subTitle = subTitle_;
    h.date = ShortDateText(today);
    // All titles share one centre code. For width 80 that code is "C40".
    const std::string centre = "C" + ColumnText(width_ / 2).toStdString();
    h.titleCells.clear();
    for (const QString& title : titles_) h.titleCells.push_back(centre + title.toStdString());
    h.subTitleCell = "L00" + subTitle_.toStdString();
    // The date is right-aligned on the last column, so width 80 gives "R80" followed by the date
    // text.
    h.dateCell = "R" + ColumnText(width_).toStdString() + h.date.toStdString();
    return h;
}

void ReportWriter::newRowWith(std::string_view first, std::string_view style) {
    // When a row has only one cell, that cell is the style cell, so only the style is written and
    // first is dropped.
    if (rowCells_ < 2) {
        newRow();
        doc_.setCellUtf8(0, curRow_, style);
        return;
    }
    // With rowCells_ 5, first "C40Title" and style "B", the bytes are "C40TitleB" and the lengths
    // {8,0,0,0,1}: the middle cells stay empty.
    bytes_.assign(first);
    bytes_.append(style);
    lengths_.assign(static_cast<std::size_t>(rowCells_), 0);
    lengths_.front() = static_cast<std::uint32_t>(first.size());
    lengths_.back() = static_cast<std::uint32_t>(style.size());
    appendRow(bytes_.data(), lengths_.data(), rowCells_);
}

void ReportWriter::putTitles(const HeaderCells& h) {
    for (const std::string& title : h.titleCells) newRowWith(title, "B");
}

void ReportWriter::putSubTitle(const HeaderCells& h) {
    newRow();
    newRowWith(h.subTitleCell, "B");
}

void ReportWriter::begin(int width, int rowCells) {
    width_ = width;
    rowCells_ = rowCells;
    // The page length is asked for once per report, here.
    const int measured = g_pageLines ? g_pageLines() : 0;
    linesPerPage_ = measured > 0 ? measured : kLinesWithoutPrinter;
    // -1 makes the first newRow produce row 0. pageNo_ 0 makes the first newPageIfFull always
    // start page 1.
    curRow_ = -1;
    pageLine_ = -1;
    pageNo_ = 0;
    dateFormat_ = MakeReportDateFormat(AppLocale().shortDateFormat);
    doc_.reset(rowCells_);
    // A data object exists only when collectData was on at begin; otherwise the previous report's
    // data is released.
    data_.reset(collect_ ? new ReportData : nullptr);
    headingRows_.reset(rowCells_);
    // Heading row 0 exists so setHeading and setColumns have a row to write into.
    headingRows_.appendRow();
    colCodes_.clear();
    // There is one column code per column cell; the style cell has none.
    for (int c = 0; c < rowCells_ - 1; ++c) colCodes_ << QString();
}

void ReportWriter::end() {
    // Only the contents are released; the counters keep their values until the next begin.
    doc_.clear();
    data_.reset();
    headingRows_.clear();
    colCodes_.clear();
}

void ReportWriter::newRow() {
    ++curRow_;
    ++pageLine_;
    doc_.appendRow();
}

void ReportWriter::appendRow(const char* bytes, const std::uint32_t* lengths, int count) {
    ++curRow_;
    ++pageLine_;
    doc_.appendRow(bytes, lengths, count);
}

QString ColumnText(int column) {
    return PadNumber(column, 2);
}

void ReportWriter::putTitles() {
    putTitles(headerCells());
}

void ReportWriter::putSubTitle() {
    putSubTitle(headerCells());
}

void ReportWriter::putHeadings() {
    newRow();
    for (int r = 0; r < headingRows_.rowCount(); ++r) {
        // newRow, the heading row's cells coming with it.
        const ReportTable::RowView heading = headingRows_.rowView(r);
        appendRow(heading.bytes, heading.lengths, heading.cells);
    }
}

bool ReportWriter::newPageIfFull(int rowsAfter, bool withHeadings) {
    // With linesPerPage_ 60 and pageLine_ 55, a caller adding 5 rows passes 60 and gets no break;
    // adding 6 passes 61 and starts a new page.
    if (pageNo_ > 0 && rowsAfter <= linesPerPage_) return false;
    ++pageNo_;
    if (pageNo_ > 1) {
        // The 'U' replaces the style of the page's last row, putting a rule under it. There is
        // nothing to style before the first row.
        if (withHeadings && curRow_ >= 0) putStyle("U");
        newRow();
        doc_.setCellUtf8(0, curRow_, "EJECT");
    }
    pageLine_ = 0;
    const HeaderCells& h = headerCells();
    // The page row: its two cells side by side, the others empty.
    {
        // 24 characters hold any int. to_chars writes no terminator, so the range up to
        // written.ptr is appended.
        char number[24];
        const auto written = std::to_chars(number, number + sizeof number, pageNo_);
        bytes_.assign("L00Page ");
        bytes_.append(number, written.ptr);
        // The page cell's length is taken before the date cell is appended, so the two lengths
        // split bytes_ into cells 0 and 1.
        const auto pageCell = static_cast<std::uint32_t>(bytes_.size());
        bytes_.append(h.dateCell);
        lengths_.assign(2, 0);
        lengths_[0] = pageCell;
        lengths_[1] = static_cast<std::uint32_t>(h.dateCell.size());
        appendRow(bytes_.data(), lengths_.data(), 2);
    }
    // A blank row separates the page row from the titles.
    newRow();
    putTitles(h);
    putSubTitle(h);
    if (withHeadings) putHeadings();
    return true;
}

void ReportWriter::sectionHeader() {
    // Before the first row there is no page yet, so the header comes from the caller's first
    // newPageIfFull instead.
    if (!hasRows()) return;
    // If a break happens here, the new page's own header, with headings, stands in for the section
    // header.
    if (newPageIfFull(pageLine_ + 6, true)) return;
    newRow();
    putSubTitle();
    putHeadings();
}

void ReportWriter::putCell(int cellNo, std::string_view code, std::string_view text) {
    // One buffer for every cell: a report may write millions of them.
    bytes_.assign(code);
    bytes_.append(text);
    doc_.setCellUtf8(cellNo, curRow_, bytes_);
}

void ReportWriter::putStyle(const char* style) {
    doc_.setCellUtf8(rowCells_ - 1, curRow_, style);
}

void ReportWriter::styleLastRow(const char* style) {
    if (curRow_ >= 0) putStyle(style);
}

void ReportWriter::setHeading(int row, int cellNo, const char* code, const QString& text) {
    // begin creates heading row 0; any further rows must be appended through headingRows() before
    // they are set here.
    headingRows_.setCell(cellNo, row, QString(code) + text);
}

void ReportWriter::setColumns(const QList<Column>& columns) {
    // The list size gives the next cell number. Columns {"L00","Name"} and {"R50","Amount"} give
    // heading cells "L00Name" and "R50Amount" and column codes {"L00","R50"}.
    colCodes_.clear();
    for (const Column& column : columns) {
        setHeading(0, static_cast<int>(colCodes_.size()), column.code, column.heading);
        colCodes_ << column.code;
    }
}

// ---- Dates -----------------------------------------------------------------------

ReportRequest DefaultPeriod() {
    int y, m, d;
    DecodeDate(Today(), &y, &m, &d);
    ReportRequest period;
    period.from = EncodeDate(y, m, 1);
    // A month later, then back day by day into the current month: its last day.
    period.to = period.from + 31;
    // In a 30-day month, from + 31 falls on day 2 of the next month; two steps back reach day 30,
    // which is in the current month.
    for (;;) {
        int ty, tm, td;
        DecodeDate(period.to, &ty, &tm, &td);
        if (tm == m) break;
        period.to -= 1;
    }
    return period;
}

int MonthOf(double date) {
    int y, m, d;
    DecodeDate(date, &y, &m, &d);
    return m;
}

QString MakeReportDateFormat(const QString& shortDateFormat) {
    // "d.M.yy" upper-cases to "D.M.YY". The single M and the single D are each doubled, and YY is
    // already a pair, giving "DD.MM.YY".
    QString f = shortDateFormat.toUpper();
    for (QChar letter : {QChar('M'), QChar('D'), QChar('Y')}) {
        const qsizetype first = f.indexOf(letter);
        if (first < 0) continue;
        const qsizetype firstPair = f.indexOf(QString(2, letter));
        // Only the first occurrence of each letter is checked; the letter is doubled in place.
        if (first != firstPair) f.insert(first + 1, letter);
    }
    return f;
}

QString ReportDateText(double date, const QString& reportFormat) {
    return toQDate(date).toString(qtFormat(reportFormat));
}

QString ShortDateText(double date) {
    return toQDate(date).toString(AppLocale().shortDateFormat);
}

// ---- Page length -------------------------------------------------------------------

void SetPageLinesSource(PageLinesSource source) {
    // The new source takes effect at the next begin.
    g_pageLines = source;
}

PageLinesSource CurrentPageLinesSource() {
    return g_pageLines;
}
