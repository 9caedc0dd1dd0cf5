// TTaxReturn: the tax return of a form and period, worked out from the
// books. The user chooses the form and the period (the quarter or the month
// that ended last before today, counted from the fiscal year, or any
// dates); the grid shows each box's code, wording and figure, and for a
// period already lodged the figures as lodged beside what the books say now.
// Enter or a double click on a box opens the records behind it in the
// report viewer. The whole return previews, prints, goes to PDF and exports
// as a report does; Lodge, once the user agrees, keeps it as lodged and
// locks its period. The window works on the books it is given and opens
// and closes the tables it reads itself.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "core/reports/ReportData.h"
#include "core/reports/ReportExport.h"
#include "core/tax/TaxReturnReport.h"

class DataStore;
class DatePicker;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TReportF;

constexpr int kTaxReturnHelp = 610;

class TTaxReturn : public QDialog {
    Q_OBJECT
  public:
    TTaxReturn(DataStore& books, QWidget* parent = nullptr);

    // The grid's columns; the last two show for a lodged period only.
    enum Column { ColCode, ColLabel, ColFigure, ColLodged, ColDifference, ColumnCount };
    // The period choices, in PeriodCBox's order.
    enum PeriodKind { Quarter, Month, AnyDates };

    QComboBox* FormCBox;
    QComboBox* PeriodCBox;
    DatePicker* DateTimePicker1;  // from
    DatePicker* DateTimePicker2;  // through
    QLabel* StateLabel;           // lodged or not, or why there is no return
    QTableWidget* BoxGrid;
    QLabel* AdjustmentsLabel;
    QPushButton* BtnPreview;
    QPushButton* BtnPrint;
    QPushButton* BtnPdf;
    QPushButton* BtnExport;  // its menu: AsciiText1, TabDelimited1, CsvData1, Workbook1
    QAction* AsciiText1;
    QAction* TabDelimited1;
    QAction* CsvData1;
    QAction* Workbook1;
    QPushButton* BtnLodge;
    QPushButton* BtnClose;
    QPushButton* BitBtn1;  // help

    // The first form, the quarter due, and its return worked out.
    void Start();
    // The return shown; ready() is false while there is none (StateLabel says why).
    const TaxReturnView& view() const { return view_; }
    bool ready() const { return ready_; }

    void FormCBoxChange();
    void PeriodCBoxChange();
    void DateChange();
    // The report of the records behind the box of that grid row, in the viewer.
    void BoxGridActivated(int row);
    void BtnPreviewClick();
    void BtnPrintClick();
    void BtnPdfClick();
    void ExportClick(ExportMode mode);
    void ExportDataClick(DataFormat format);
    void BtnLodgeClick();

  private:
    // Works the return out for the form and dates shown and fills the grid.
    void refresh();
    void fillGrid();
    // Hands the whole return, as a report, to the viewer's print, PDF or export.
    void withReport(const std::function<void(TReportF*)>& act);

    DataStore& books_;
    std::vector<TaxForm> forms_;  // in FormCBox's order
    AccountCategories categories_;
    TaxReturnView view_;
    bool ready_ = false;
};
