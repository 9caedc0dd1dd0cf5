/*
 * Lists income records in the shared record browser. FormShow gives the columns and the income
 * table with its folder and archive fields; fillRow fills one row from a record number, and the
 * last, zero-wide column carries it.
 */
#include "gui/records/PickIncU.h"

#include "core/conversions/DbUtil.h"
#include "core/seams/AppLocale.h"
#include "core/store/Schema.h"
#include "core/store/TableAccess.h"
#include "gui/platform/QtDates.h"

TPickInc::TPickInc(DataStore& books, QWidget* parent)
    : TRecordBrowser(parent, "TPickInc", "Select Item", {"Button1", "Button2", "Button3"}),
      Button1(selectButton()),
      Button2(newButton()),
      Button3(exitButton()),
      books_(books) {}

void TPickInc::FormShow() {
    // The amount column is tied to the INCAMT field of GSTINC1.
    build({{64, "Date"},
           {32, "Acc#"},
           {48, "Folder"},
           {96, "Amount", FindField("GSTINC1", "INCAMT")},
           {240, "Description"},
           {0, ""}},
          books_.income().data, books_.income().FolNo, books_.income().Archive);
}

// Moves the table to recNo and loads it into the books' income record, overwriting what the income
// editor holds there.
void TPickInc::fillRow(int row, long recNo) {
    GoToRecord(books_.income().data, recNo);
    LoadIncomeRec(books_);
    const IncomeRecord& r = books_.incomeRec();
    setCell(row, 0, DayToQDate(r.IncDate).toString(AppLocale().shortDateFormat));
    setCell(row, 1, QString::number(r.IncAcc));
    setCell(row, 2, QString::number(r.FolNo));
    setCell(row, 3, FormatNumber("%12.2n", r.IncAmt), true);
    setCell(row, 4, r.IncDesc);
    setCell(row, 5, QString::number(recNo));
}
