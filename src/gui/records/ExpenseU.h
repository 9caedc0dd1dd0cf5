// The expense editor: adds, changes and deletes one record of GSTEXP1, and
// leaves in ExpenseRecNo the record the browser is to highlight next.
#pragma once

#include <QDialog>

#include "platform/MaskEdit.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TExpense : public QDialog {
    Q_OBJECT
  public:
    explicit TExpense(QWidget* parent = nullptr);

    MaskEdit* MaskEdit1;  // check number
    MaskEdit* MaskEdit3;  // amount
    QCheckBox* CheckBox1;
    MaskEdit* MaskEdit4;  // tax amount
    QLabel* Label8;
    QLineEdit* Edit1;      // pay to
    QLineEdit* Edit2;      // memo
    QComboBox* ComboBox1;  // expense accounts
    QComboBox* ComboBox2;  // folders
    QPushButton* BtnSave;
    QPushButton* BtnDelete;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;
    QDateEdit* DateTimePicker1;

    Q_INVOKABLE void FormShow();
    void MaskEdit1Exit();
    void MaskEdit3Exit();
    void MaskEdit4Exit();
    void CheckBox1Click();
    void BtnSaveClick();
    void BtnDeleteClick();
    void BtnCancelClick();
    void BitBtn1Click();
    void RecalcGst();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool readScreen();
};
