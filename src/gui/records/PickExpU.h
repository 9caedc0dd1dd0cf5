// The expense browser: the expense records of the default folder in date
// order, ten at a time; gives the choice back (ExpenseRecNo).
#pragma once

#include "gui/records/RecordBrowser.h"

class DataStore;
class TPickExp : public TRecordBrowser {
    Q_OBJECT
  public:
    explicit TPickExp(DataStore& books, QWidget* parent = nullptr);

    QPushButton* const BtnSelect;
    QPushButton* const BtnNew;
    QPushButton* const BtnExit;

    void FormShow() override;
    void BtnSelectClick() { SelectRow(); }
    void BtnNewClick() { finish(0); }
    void BtnExitClick() { finish(-1); }

  protected:
    void fillRow(int row, long recNo) override;

  private:
    DataStore& books_;  // the books the window works on
};
