// TAccountantExport: the period's journal for the accountant (Journal.h),
// as CSV or an Excel workbook. The period starts as the report page's; the
// folders are asked as a report asks them; the file is chosen last.
#pragma once

#include <QDialog>

#include "core/reports/ReportWriter.h"

class DataStore;
class DatePicker;
class QComboBox;
class QPushButton;

// Its help topic.
extern const int kAccountantExportHelp;

class TAccountantExport : public QDialog {
    Q_OBJECT
  public:
    TAccountantExport(DataStore& books, const ReportRequest& period, QWidget* parent = nullptr);

    DatePicker* DateFrom;
    DatePicker* DateThrough;
    QComboBox* FormatBox;  // "CSV (for spreadsheets)", "Excel Workbook"
    QPushButton* BtnExport;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;  // Help

    void BtnExportClick();

  private:
    DataStore& books_;
};
