// The income editor: adds, changes and deletes one record of GSTINC1, and
// gives back (IncomeRecNo) the record the browser is to highlight next.
#pragma once

#include "gui/records/RecordEditor.h"

class TIncome : public TRecordEditor {
    Q_OBJECT
  public:
    explicit TIncome(DataStore& books, QWidget* parent = nullptr);

    MaskEdit* const MaskEdit2;  // amount
    MaskEdit* const MaskEdit3;  // tax amount
    QLabel* const Label6;

    void MaskEdit2Exit() { amountLeft(); }
    void MaskEdit3Exit() { taxLeft(); }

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
