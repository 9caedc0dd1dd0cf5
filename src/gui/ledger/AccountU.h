// TAccount: defines one expense or income account. It adds a
// new account, changes the description and flag of one, gives it another
// number (its records move along), merges it into another account, and
// deletes it with every record filed under it. The record number handed in
// (ExpAccRecNo or IncAccRecNo) names the account on entry (0: a new one); the
// saved one is given back.
#pragma once

#include "core/tax/TaxReturn.h"
#include "gui/ledger/LedgerEntry.h"

class QCheckBox;
class QComboBox;

class TAccount : public TLedgerEntry {
    Q_OBJECT
  public:
    explicit TAccount(DataStore& books, QWidget* parent = nullptr);

    QLabel* Label1;  // "Account Number:"
    QLabel* Label2;  // "Description:"
    QCheckBox* CheckBox1;
    // The account's category for tax returns, under the tax flag: the
    // flag's default until the user chooses another (kept beside the tables).
    QLabel* CategoryLabel;
    QComboBox* CategoryBox;

    // The kind of account of the next showing; the loop hands
    // the record number in (ShowHandingOver).
    void setKind(AccountKind kind) { kind_ = kind; }

  protected:
    void prepare() override;
    DATA4* data() const override;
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
    void entryWritten(int from, int n) override;

  private:
    void showCategory(ReturnCategory category);
    ReturnCategory shownCategory() const;
    bool income() const { return kind_ == AccountKind::Income; }

    AccountKind kind_ = AccountKind::Expense;
    AccountCategories categories_;
    // The user chose the category shown; until then it follows the tax flag.
    bool categoryChosen_ = false;
};
