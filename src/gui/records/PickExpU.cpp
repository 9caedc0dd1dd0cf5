/*
 * Lists expense records in the shared record browser. FormShow gives the columns and the expense
 * table with its folder and archive fields; fillRow fills one row from a record number. The last
 * column, zero wide, carries that record number.
 */
#include "gui/records/PickExpU.h"

#include "core/conversions/DbUtil.h"
#include "core/seams/AppLocale.h"
#include "core/store/Schema.h"
#include "core/store/TableAccess.h"
#include "gui/platform/QtDates.h"

TPickExp::TPickExp(DataStore& books, QWidget* parent)
    : TRecordBrowser(parent, "TPickExp", "Select Expense", {"BtnSelect", "BtnNew", "BtnExit"}),
      BtnSelect(selectButton()),
      BtnNew(newButton()),
      BtnExit(exitButton()),
      books_(books) {}

// The amount column is tied to the AMOUNT field of GSTEXP1.
void TPickExp::FormShow() {
    build({{64, "Date"},
           {32, "Acc#"},
           {32, "Fol#"},
           {64, "Check#"},
           {72, "Amount", FindField("GSTEXP1", "AMOUNT")},
           {240, "Paid To"},
           {0, ""}},
          books_.expenses().data, books_.expenses().FolNo, books_.expenses().Archive);
}

// Moves the table to recNo and loads it into the books' expense record, the same record the
// expense editor works on, which this overwrites.
void TPickExp::fillRow(int row, long recNo) {
    GoToRecord(books_.expenses().data, recNo);
    LoadExpenseRec(books_);
    const ExpenseRecord& r = books_.expenseRec();
    setCell(row, 0, DayToQDate(r.ExpDate).toString(AppLocale().shortDateFormat));
    setCell(row, 1, QString::number(r.AccNo));
    setCell(row, 2, QString::number(r.FolNo));
    setCell(row, 3, QString::number(r.CheckNo));
    setCell(row, 4, FormatNumber("%12.2n", r.Amount), true);
    setCell(row, 5, r.PayTo);
    setCell(row, 6, QString::number(recNo));
}
