#include "gui/records/PickExpU.h"

#include "core/conversions/DbUtil.h"
#include "core/seams/AppLocale.h"
#include "core/store/Schema.h"
#include "core/store/TableAccess.h"
#include "gui/platform/QtDates.h"

TPickExp::TPickExp(QWidget* parent)
    : TRecordBrowser(parent, "TPickExp", "Select Expense", {"BtnSelect", "BtnNew", "BtnExit"}),
      BtnSelect(selectButton()),
      BtnNew(newButton()),
      BtnExit(exitButton()) {}

void TPickExp::FormShow() {
    build({{64, "Date"},
           {32, "Acc#"},
           {32, "Fol#"},
           {64, "Check#"},
           {72, "Amount", FindField("GSTEXP1", "AMOUNT")},
           {240, "Paid To"},
           {0, ""}},
          Books().expenses().data, Books().expenses().FolNo, Books().expenses().Archive);
}

void TPickExp::fillRow(int row, long recNo) {
    GoToRecord(Books().expenses().data, recNo);
    LoadExpenseRec(Books());
    const ExpenseRecord& r = Books().expenseRec();
    setCell(row, 0, DayToQDate(r.ExpDate).toString(AppLocale().shortDateFormat));
    setCell(row, 1, QString::number(r.AccNo));
    setCell(row, 2, QString::number(r.FolNo));
    setCell(row, 3, QString::number(r.CheckNo));
    setCell(row, 4, FormatNumber("%12.2n", r.Amount), true);
    setCell(row, 5, r.PayTo);
    setCell(row, 6, QString::number(recNo));
}
