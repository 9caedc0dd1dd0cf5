// TCsvMapping: which column of a bank's CSV statement holds what. Shows the
// file's first rows and, for each of a statement's fields, the columns to
// choose from; OK reads the statement again with the choice and keeps it as
// a named profile with the books, so that the bank's next statement is read
// the same way without asking.
#pragma once

#include <QDialog>
#include <QString>

#include "core/bank/BankImport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

class TCsvMapping : public QDialog {
    Q_OBJECT
  public:
    // statement is read again and memory keeps the profile (saved in
    // dataDir) only when OK goes through; both must outlive the showing.
    TCsvMapping(Statement* statement, BankMemory* memory, const QString& dataDir,
                QWidget* parent = nullptr);

    QTableWidget* SampleGrid;      // the file's first rows under its header
    QComboBox* DateBox;            // the columns, by the header's names
    QListWidget* DescriptionList;  // a check box per column: those joined, in column order
    QComboBox* AmountKindBox;      // one signed column / money out and in / an indicator
    QComboBox* AmountBox;          // the signed amount, or the amount beside an indicator
    QComboBox* MoneyOutBox;
    QComboBox* MoneyInBox;
    QComboBox* IndicatorBox;
    QComboBox* BalanceBox;    // "(none)" first
    QComboBox* DateOrderBox;  // day first, month first, year first
    QLabel* DateWhy;          // why the order is uncertain; hidden when it is not
    QComboBox* DecimalBox;    // point or comma
    QLineEdit* ProfileEdit;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;  // help

    // The mapping the controls show.
    CsvMapping chosenMapping() const;

    Q_INVOKABLE void FormShow();
    void BtnOKClick();

  private:
    void showMapping(const CsvMapping& mapping);
    void amountKindChanged();

    Statement* statement_;
    BankMemory* memory_;
    QString dataDir_;
};
