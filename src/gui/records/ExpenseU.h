// The expense editor: adds, changes and deletes one record of GSTEXP1, and
// gives back (ExpenseRecNo) the record the browser is to highlight next.
#pragma once

#include "gui/records/RecordEditor.h"

class TExpense : public TRecordEditor {
    Q_OBJECT
  public:
    explicit TExpense(DataStore& books, QWidget* parent = nullptr);

    MaskEdit* const MaskEdit1;  // check number
    MaskEdit* const MaskEdit3;  // amount
    MaskEdit* const MaskEdit4;  // tax amount
    QLabel* const Label8;
    QLineEdit* const Edit2;  // memo; Edit1 is the payee

    void MaskEdit1Exit();
    void MaskEdit3Exit() { amountLeft(); }
    void MaskEdit4Exit() { taxLeft(); }

  protected:
    DATA4* data() const override;
    DATA4* accounts() const override;
    FIELD4* accountNumber() const override;
    FIELD4* accountText() const override;
    void loadRecord() override;
    void newRecord(double now, int folder, bool includesTax) override;
    void showRecord() override;
    int recordAccount() const override;
    int recordFolder() const override;
    double& recordAmount() override;
    double recordDate() const override;
    bool readScreen() override;
    Result storeRecord() override;
    void clearForAnother() override;
    QWidget* firstField() const override;
};
