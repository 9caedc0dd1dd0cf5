// TBankImport: a bank statement into the books. Start() has the user choose
// the statement file, reads it (a CSV file through the columns step,
// TCsvMapping, when its layout is not known for certain) and fills the
// preview: one row per statement line with the record it will become, for
// the user to correct or untick. Import adds the ticked rows as one
// operation, with its restore point. The window opens and closes the tables
// it needs itself; it works on the books it is given.
#pragma once

#include <QDialog>
#include <QString>

#include "core/bank/BankImport.h"

class DataStore;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class TBankImport : public QDialog {
    Q_OBJECT
  public:
    TBankImport(DataStore& books, QWidget* parent = nullptr);

    // The preview grid's columns.
    enum Column {
        ColTick,
        ColLine,
        ColDate,
        ColAmount,
        ColDescription,
        ColKind,
        ColAccount,
        ColFolder,
        ColTaxIncluded,
        ColTax,
        ColNote,
        ColumnCount
    };

    QLabel* FileLabel;
    QTableWidget* PreviewGrid;
    QPushButton* BtnImport;
    QPushButton* BtnCancel;
    QPushButton* BtnColumns;
    QPushButton* BtnRules;
    QPushButton* BtnAlways;  // "Always file this payee here"
    QPushButton* BitBtn1;    // help

    // Chooses and reads the statement and fills the preview, the rows filed
    // in defaultFolder where nothing else files them (0: none). False when
    // the user left the import or the file was refused (the user was told).
    bool Start(int defaultFolder);
    const ImportPreview& preview() const { return preview_; }

    void BtnImportClick();
    void BtnColumnsClick();
    void BtnRulesClick();
    void BtnAlwaysClick();

  private:
    // The columns step; false when the user cancelled it.
    bool mapColumns();
    // Fills the preview from the statement as it is read now; false (the
    // user was told) when the books could not be read.
    bool suggest();
    void fillGrid();
    void fillRow(int row);
    void refillRow(int row);
    void itemChanged(QTableWidgetItem* item);
    void showRules(const BankRule* proposed);

    DataStore& books_;
    int defaultFolder_ = 0;
    BankMemory memory_;
    Statement statement_;
    ImportPreview preview_;
    bool filling_ = false;  // the grid is being filled: its changes are the program's
};
