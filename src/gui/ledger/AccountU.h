// TAccount: defines one expense or income account (AccountType). It adds a
// new account, changes the description and flag of one, gives it another
// number (its records move along), merges it into another account, and
// deletes it with every record filed under it. ExpAccRecNo or IncAccRecNo
// names the account on entry (0: a new one) and the saved one on exit.
#pragma once

#include "gui/ledger/LedgerEntry.h"

class QCheckBox;

class TAccount : public TLedgerEntry {
    Q_OBJECT
  public:
    explicit TAccount(QWidget* parent = nullptr);

    QLabel* Label1;  // "Account Number:"
    QLabel* Label2;  // "Description:"
    QCheckBox* CheckBox1;

  protected:
    void prepare() override;
    DATA4* data() const override;
    long& recNo() override;
    void loadEntry() override;
    void newEntry() override;
    int entryNumber() const override;
    void showEntry() override;
    void readEntry() override;
    long holderOf(int n) override;
    bool numberAllowed(int n) override;
    LedgerResult add(int n) override;
    LedgerResult save() override;
    LedgerResult renumber(int n) override;
    LedgerResult merge(long holder, int n, bool* marked) override;
    LedgerResult erase() override;
    QWidget* newEntryField() const override;

  private:
    AccountKind kind_ = AccountKind::Expense;
};
