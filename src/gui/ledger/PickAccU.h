// TPickAcc: the list of the expense or income accounts (AccountType), from
// which the setup loop and the account detail reports take one account, or
// ask for a new one. The answer goes back in ExpAccRecNo or IncAccRecNo; the
// row of the account last saved is current.
#pragma once

#include "gui/ledger/LedgerPicker.h"

class TPickAcc : public TLedgerPicker {
    Q_OBJECT
  public:
    explicit TPickAcc(QWidget* parent = nullptr);

    void SelectAccountRow() { selectRow(); }

  protected:
    GridLayout gridLayout() const override;
    int fillRows(int* current) override;
    long& answer() override;
};
