// The expense browser: the expense records of the default folder in date
// order, ten at a time; hands the choice over in ExpenseRecNo.
#pragma once

#include "records/RecordWindows.h"

class QPushButton;

class TPickExp : public TRecordBrowser {
    Q_OBJECT
  public:
    explicit TPickExp(QWidget* parent = nullptr);

    QPushButton* BtnSelect;
    QPushButton* BtnNew;
    QPushButton* BtnExit;

    Q_INVOKABLE void FormShow();
    void BtnSelectClick();
    void BtnNewClick();
    void BtnExitClick();

  protected:
    long& handOver() override;
    void fillRow(int row, long recNo) override;
    void showEvent(QShowEvent* event) override;
};
