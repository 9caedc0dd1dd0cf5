// TRateChange: scales the amounts of the rate-based expenses of one expense
// account and date range from an old rate to a new one. The main window
// opens ACC and GSTEXP1 before showing it and closes them afterwards.
#pragma once

#include <QDialog>

#include "gui/platform/MaskEdit.h"

class DataStore;
class QComboBox;
class DatePicker;
class QFrame;
class QLabel;
class QPushButton;

class TRateChange : public QDialog {
    Q_OBJECT
  public:
    explicit TRateChange(DataStore& books, QWidget* parent = nullptr);

    QFrame* Shape1;
    QLabel* Label6;
    QLabel* Label7;
    QComboBox* ComboBox1;  // expense accounts
    MaskEdit* MaskEdit1;   // old rate
    MaskEdit* MaskEdit2;   // new rate
    DatePicker* DateTimePicker1;
    DatePicker* DateTimePicker2;
    QPushButton* BtnApply;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;

    // "!#####" + the locale's decimal separator + "9999;1;_".
    static QString RateMask();

    Q_INVOKABLE void FormShow();
    void BtnApplyClick();
    void BtnCancelClick();
    void BitBtn1Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    DataStore& books_;  // the books the window works on
};
