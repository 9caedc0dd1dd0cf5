// TPickAcc: the list of the expense or income accounts (AccountType), from
// which the setup loop and the account detail reports take one account, or
// ask for a new one. The answer is given back (ExpAccRecNo or IncAccRecNo); the
// row of the account last saved is current.
#pragma once

#include "core/ledger/LedgerOps.h"
#include "gui/ledger/LedgerPicker.h"

class DataStore;
class TPickAcc : public TLedgerPicker {
    Q_OBJECT
  public:
    explicit TPickAcc(DataStore& books, QWidget* parent = nullptr);

    void SelectAccountRow() { selectRow(); }
    // Lists the accounts of that kind, the one at recNo current
    // (ExpAccRecNo or IncAccRecNo); gives back the choice.
    long showFor(AccountKind kind, long recNo);
    // The kind of the next showing.
    void setKind(AccountKind kind) { kind_ = kind; }
    // The kind of the last showing.
    AccountKind kind() const { return kind_; }

  protected:
    GridLayout gridLayout() const override;
    int fillRows(int* current) override;

  private:
    AccountKind kind_ = AccountKind::Expense;

    DataStore& books_;  // the books the window works on
};
