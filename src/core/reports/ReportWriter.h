// The report document, its line writer and the report period.
//
// A report is written complete into ReportDoc before anyone sees it: one
// row per printed line, RowCells cells per row. Cells 0 to RowCells - 2 are
// column cells, the last one the row's style cell. A column cell is empty
// (draws nothing) or begins with its kind:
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
// A builder: sets ReportWidth and RowCells; BeginReport; fills
// ReportTitles, ColCodes, HeadingRows and SubTitle; for each line, or group
// of lines that must stay together, NewPageIfFull then NewRow and the cells
// of ReportDoc's row CurRow; ShowReport (ReportPresenter.h) when a row was
// written; EndReport on every path.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/reports/ReportDoc.h"

// ---- The document and the writer state --------------------------------------

extern ReportTable ReportDoc;
extern int ReportWidth;           // report width in columns, at most 99
extern int RowCells;              // cells per row, the style cell included
extern int LinesPerPage;          // rows on a printed page; set by BeginReport
extern int PageLine;              // rows written on the current page; -1 after BeginReport
extern int CurRow;                // the last row written; -1 while the document is empty
extern int PageNo;                // the current page; 0 before the first
extern QStringList ReportTitles;  // centred bold lines at the top of every page
extern QString SubTitle;          // one bold line under the titles
extern ReportTable HeadingRows;   // column headings copied onto the pages that ask for them
extern QStringList ColCodes;      // placement code of each column cell ("R50")
extern QString ReportDateFormat;  // dates inside report lines; set by BeginReport

// The folders a report includes, in list order; empty: the report is not run.
extern QList<int> SelectedFolders;

// The report period, inclusive at both ends, as day numbers. ReportTo may
// carry a time of day, which never changes which days are included.
extern double ReportFrom;
extern double ReportTo;

// ---- The writer ----------------------------------------------------------------

// Starts a report of RowCells cells a row: an empty document, one empty
// heading row, RowCells - 1 empty column codes, LinesPerPage from the page
// length source (60 without a printer), ReportDateFormat from the locale.
void BeginReport();
// Lets the document, the heading rows and the column codes go.
void EndReport();
// Appends an empty row: CurRow and PageLine go up by one.
void NewRow();
// The title rows: "C" + centre column + title, bold.
void PutTitles();
// A blank row, then "L00" + SubTitle, bold.
void PutSubTitle();
// A blank row, then a copy of every heading row, style cell included.
void PutHeadings();
// rowsAfter: PageLine plus the rows the caller is about to write. Starts a
// new page, with its header, on the first call of a report and when
// rowsAfter would pass LinesPerPage; true when it did. A break after the
// first page ends the page with an "EJECT" row and, when withHeadings, puts
// "U" in place of the style of the page's last row.
bool NewPageIfFull(int rowsAfter, bool withHeadings);

// Two characters of a column number, as cell codes hold them.
QString ColumnText(int column);

// ---- Dates -----------------------------------------------------------------------

// The current month: its first day to its last.
void SetDefaultPeriod();
// The month 1-12 of a day number.
int MonthOf(double date);
// The locale's short date format in capitals, with the day, month and year
// letters doubled where the format has them single: d/M/yyyy gives
// DD/MM/YYYY, dd-MMM-yyyy gives DD-MMM-YYYY.
QString MakeReportDateFormat(const QString& shortDateFormat);
// A date as report lines show it (ReportDateFormat), and as the page row
// and titles show it (the locale's short date format).
QString ReportDateText(double date);
QString ShortDateText(double date);

// ---- Page length -------------------------------------------------------------------

// Where BeginReport learns the rows of a printed page: the desktop program
// measures the report font on the selected printer; returns 0 or less when
// no printer is selected, and the page holds 60 rows.
using PageLinesSource = int (*)();
void SetPageLinesSource(PageLinesSource source);
PageLinesSource CurrentPageLinesSource();

// The writer state, the folders and the page-length source as at program
// start (the report period is the shared state's).
void ResetReportState();
