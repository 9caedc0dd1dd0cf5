// The income editor: adds, changes and deletes one record of GSTINC1, and
// leaves in IncomeRecNo the record the browser is to highlight next.
#pragma once

#include <QDialog>

#include "platform/MaskEdit.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TIncome : public QDialog {
    Q_OBJECT
  public:
    explicit TIncome(QWidget* parent = nullptr);

    QDateEdit* DateTimePicker1;
    MaskEdit* MaskEdit2;  // amount
    QCheckBox* CheckBox1;
    MaskEdit* MaskEdit3;  // tax amount
    QLabel* Label6;
    QLineEdit* Edit1;
    QComboBox* ComboBox1;  // income accounts
    QPushButton* BtnSave;
    QPushButton* BtnDelete;
    QPushButton* BtnCancel;
    QComboBox* ComboBox2;  // folders
    QPushButton* BitBtn1;

    Q_INVOKABLE void FormShow();
    void MaskEdit2Exit();
    void MaskEdit3Exit();
    void CheckBox1Click();
    void BtnSaveClick();
    void BtnDeleteClick();
    void BtnCancelClick();
    void BitBtn1Click();
    void RecalcGst();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Save's first step; false (the user was told) when a value does not convert.
    bool readScreen();
};
