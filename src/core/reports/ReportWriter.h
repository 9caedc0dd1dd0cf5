// The report document, its line writer and the report period.
//
// A report is written complete into a ReportWriter's document before anyone
// sees it: one row per printed line, rowCells() cells per row. Cells 0 to
// rowCells() - 2 are column cells, the last one the row's style cell. A
// column cell is empty (draws nothing) or begins with its kind:
//   "L" cc text   text whose left edge is at column cc
//   "R" cc text   text whose right edge is at column cc
//   "C" cc text   text centred on column cc
//   "EJECT"       page break; the row ends its page and holds nothing else
//   "H" aa bb     rule along the top of the line from column aa to bb
//   "V" cc        rule at column cc, one line high
//   "I" a cc name picture, a = L, C or R; characters 5 to 64 (trimmed) are
//                 the file; its top is at the top of the line
// cc, aa and bb are two-character column numbers (PadNumber(n, 2): "05" or
// " 5"). The style cell holds "B" (bold row) and/or "U" (a rule under the
// row); a row with a picture holds its printed height and width in inches
// in characters 2-6 and 7-11.
//
// A builder, given a writer: begin(width, rowCells); fills the titles, the
// column codes, the heading rows and the subtitle; for each line, or group
// of lines that must stay together, newPageIfFull then newRow and the cells
// of the document's row curRow(); ShowReport (ReportPresenter.h) when a row
// was written. Each writer holds its own report: two can be written at once.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>
#include "core/reports/ReportData.h"
#include "core/reports/ReportDoc.h"

// ---- What a report is about ----------------------------------------------------

// The report period, inclusive at both ends, as day numbers (to may carry a
// time of day, which never changes which days are included), and the
// folders the report includes, in list order. A builder settles the folders
// itself (PrepareFolders, ReportBuilders.h); empty: the report is not run.
struct ReportRequest {
    double from = 0;
    double to = 0;
    QList<int> folders;
};

// ---- The writer ----------------------------------------------------------------

class ReportWriter {
  public:
    ReportWriter() = default;
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Starts a report width columns wide (at most 99) of rowCells cells a
    // row, the style cell included: an empty document, one empty heading
    // row, rowCells - 1 empty column codes, linesPerPage from the page
    // length source (60 without a printer), dateFormat from the locale.
    void begin(int width, int rowCells);
    // Lets the document, the heading rows and the column codes go.
    void end();
    // Whether the reports begun from now on are also kept as data
    // (ReportData.h); off by default.
    void collectData(bool on) { collect_ = on; }
    // The data of the report begun last; null when not collected.
    ReportData* data() { return data_.get(); }
    const ReportData* data() const { return data_.get(); }
    // Appends an empty row: curRow and pageLine go up by one.
    void newRow();
    // Appends a row whose first count cells are given at once (as
    // ReportTable::appendRow): curRow and pageLine go up by one.
    void appendRow(const char* bytes, const std::uint32_t* lengths, int count);
    // The title rows: "C" + centre column + title, bold.
    void putTitles();
    // A blank row, then "L00" + subTitle, bold.
    void putSubTitle();
    // A blank row, then a copy of every heading row, style cell included.
    void putHeadings();
    // rowsAfter: pageLine plus the rows the caller is about to write. Starts
    // a new page, with its header, on the first call of a report and when
    // rowsAfter would pass linesPerPage; true when it did. A break after the
    // first page ends the page with an "EJECT" row and, when withHeadings,
    // puts "U" in place of the style of the page's last row.
    bool newPageIfFull(int rowsAfter, bool withHeadings);
    // The new page check and header of a section that follows another on
    // the same page: a blank row, the subtitle and the headings (six rows).
    void sectionHeader();

    // Cell cellNo of the current row: code followed by text.
    void putCell(int cellNo, std::string_view code, std::string_view text);
    // The style of the current row; of the last row written, when there is one.
    void putStyle(const char* style);
    void styleLastRow(const char* style);
    bool hasRows() const { return curRow_ >= 0; }

    // What the page headers show: centred bold lines at the top of every
    // page, one bold line under them, and the column headings copied onto
    // the pages that ask for them.
    const QStringList& titles() const { return titles_; }
    void setTitles(const QStringList& titles) { titles_ = titles; }
    const QString& subTitle() const { return subTitle_; }
    void setSubTitle(const QString& subTitle) { subTitle_ = subTitle; }
    ReportTable& headingRows() { return headingRows_; }
    // Heading cell cellNo of heading row row: code followed by text.
    void setHeading(int row, int cellNo, const char* code, const QString& text);
    // The placement code of each column cell ("R50").
    const QStringList& colCodes() const { return colCodes_; }
    void setColCodes(const QStringList& codes) { colCodes_ = codes; }
    // A placement code and a heading for each column cell in turn: the
    // column codes, and the cells of heading row 0 with the same codes.
    struct Column {
        const char* code;
        QString heading;
    };
    void setColumns(const QList<Column>& columns);

    ReportTable& doc() { return doc_; }
    const ReportTable& doc() const { return doc_; }
    int width() const { return width_; }
    int rowCells() const { return rowCells_; }
    // Rows on a printed page; set by begin.
    int linesPerPage() const { return linesPerPage_; }
    // Rows written on the current page; -1 after begin.
    int pageLine() const { return pageLine_; }
    // The last row written; -1 while the document is empty.
    int curRow() const { return curRow_; }
    // The current page; 0 before the first.
    int pageNo() const { return pageNo_; }
    // Dates inside report lines (MakeReportDateFormat); set by begin.
    const QString& dateFormat() const { return dateFormat_; }

  private:
    // The cells a page header repeats on every page, as the document holds
    // them, made again when the titles, subtitle, width or date change: a
    // long report writes thousands of headers.
    struct HeaderCells {
        QStringList titles;
        QString subTitle;
        QString date;
        int width = -1;
        std::vector<std::string> titleCells;  // "C" + centre + title
        std::string subTitleCell;             // "L00" + subTitle
        std::string dateCell;                 // "R" + width + date
        // The date on the page rows: a long report has thousands of them,
        // all with the same date.
        double day = -1;
        QString dayFormat;
    };
    const HeaderCells& headerCells();
    // newRow with cell 0 and the style cell given at once (all of the
    // others empty); with one cell a row, the style is that cell.
    void newRowWith(std::string_view first, std::string_view style);
    void putTitles(const HeaderCells& h);
    void putSubTitle(const HeaderCells& h);

    ReportTable doc_;
    int width_ = 0;
    int rowCells_ = 0;
    int linesPerPage_ = 60;
    int pageLine_ = -1;
    int curRow_ = -1;
    int pageNo_ = 0;
    QStringList titles_;
    QString subTitle_;
    ReportTable headingRows_;
    QStringList colCodes_;
    QString dateFormat_;
    HeaderCells header_;
    // One buffer for the rows and cells written whole: a report may write
    // millions of them.
    std::string bytes_;
    std::vector<std::uint32_t> lengths_;
    bool collect_ = false;
    std::unique_ptr<ReportData> data_;
};

// Two characters of a column number, as cell codes hold them.
QString ColumnText(int column);

// ---- Dates -----------------------------------------------------------------------

// The current month, its first day to its last, with no folders.
ReportRequest DefaultPeriod();
// The month 1-12 of a day number.
int MonthOf(double date);
// The locale's short date format in capitals, with the day, month and year
// letters doubled where the format has them single: d/M/yyyy gives
// DD/MM/YYYY, dd-MMM-yyyy gives DD-MMM-YYYY.
QString MakeReportDateFormat(const QString& shortDateFormat);
// A date as report lines show it (reportFormat: a writer's dateFormat()),
// and as the page row and titles show it (the locale's short date format).
QString ReportDateText(double date, const QString& reportFormat);
QString ShortDateText(double date);

// ---- Page length -------------------------------------------------------------------

// Where begin learns the rows of a printed page: the desktop program
// measures the report font on the selected printer; returns 0 or less when
// no printer is selected, and the page holds 60 rows. Set once by the
// program (null: no printer).
using PageLinesSource = std::function<int()>;
void SetPageLinesSource(PageLinesSource source);
PageLinesSource CurrentPageLinesSource();
