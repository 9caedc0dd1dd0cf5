// The income browser: the income records of the default folder in date
// order, ten at a time; gives the choice back (IncomeRecNo).
#pragma once

#include "gui/records/RecordBrowser.h"

class DataStore;
class TPickInc : public TRecordBrowser {
    Q_OBJECT
  public:
    explicit TPickInc(DataStore& books, QWidget* parent = nullptr);

    QPushButton* const Button1;  // Select
    QPushButton* const Button2;  // New
    QPushButton* const Button3;  // Exit

    void FormShow() override;
    void Button1Click() { SelectRow(); }
    void Button2Click() { finish(0); }
    void Button3Click() { finish(-1); }

  protected:
    void fillRow(int row, long recNo) override;

  private:
    DataStore& books_;  // the books the window works on
};
