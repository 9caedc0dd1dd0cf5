// The income browser: the income records of the default folder in date
// order, ten at a time; hands the choice over in IncomeRecNo.
#pragma once

#include "records/RecordWindows.h"

class QPushButton;

class TPickInc : public TRecordBrowser {
    Q_OBJECT
  public:
    explicit TPickInc(QWidget* parent = nullptr);

    QPushButton* Button1;  // Select
    QPushButton* Button2;  // New
    QPushButton* Button3;  // Exit

    Q_INVOKABLE void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void StringGrid1Click();

  protected:
    long& handOver() override;
    void fillRow(int row, long recNo) override;
    void showEvent(QShowEvent* event) override;
};
