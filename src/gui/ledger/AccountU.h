// TAccount: defines one expense or income account (AccountType). It adds a
// new account, changes the description and flag of one, gives it another
// number (its records move along), merges it into another account, and
// deletes it with every record filed under it. ExpAccRecNo or IncAccRecNo
// names the account on entry (0: a new one) and the saved one on exit.
#pragma once

#include <QDialog>

#include "ledger/LedgerOps.h"

class MaskEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TAccount : public QDialog {
    Q_OBJECT
  public:
    explicit TAccount(QWidget* parent = nullptr);

    QLabel* Label1;
    MaskEdit* MaskEdit1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QCheckBox* CheckBox1;
    QPushButton* BtnSave;
    QPushButton* BtnDelete;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;

    Q_INVOKABLE void FormShow();
    void MaskEdit1Exit();
    void BtnSaveClick();
    void BtnDeleteClick();
    void BtnCancelClick();
    void BitBtn1Click();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    long& recNo();
    void showNumber(int number);
    void focusNumber();

    AccountKind kind_ = AccountKind::Expense;
    int loadedNo_ = 0;  // the account's number when the window was shown
    bool windowLeft_ = false;
};
