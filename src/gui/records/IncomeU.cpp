/*
 * Fits the shared record editor to income records: date, amount with its tax-included box, tax,
 * description, account and folder. Each override reads or writes the income record held by the
 * books, so the base editor works without knowing its fields. There is no check number, so the
 * amount and tax handlers of the base are the only field handlers.
 */
#include "gui/records/IncomeU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/conversions/DbUtil.h"
#include "core/store/TableAccess.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/QtDates.h"
#include "gui/records/RecordWindows.h"

// The names handed to the base are the ones MaskEdit2, MaskEdit3 and Label6 carry; these members
// are bound to the amount edit, tax edit and tax label the base made.
TIncome::TIncome(DataStore& books, QWidget* parent)
    : TRecordEditor(
          books, parent,
          {"Income", 510, TableId::Income, "GSTINC1", "MaskEdit2", "MaskEdit3", "Label6"}),
      MaskEdit2(amountEdit),
      MaskEdit3(taxEdit),
      Label6(taxLabel) {
    grid->addWidget(label("Date:", DateTimePicker1), 0, 0);
    grid->addWidget(DateTimePicker1, 0, 1, Qt::AlignLeft);
    grid->addWidget(label("Amount:", MaskEdit2), 1, 0);
    grid->addWidget(MaskEdit2, 1, 1, Qt::AlignLeft);
    grid->addWidget(CheckBox1, 1, 2);
    grid->addWidget(Label6, 2, 0);
    grid->addWidget(MaskEdit3, 2, 1, Qt::AlignLeft);
    grid->addWidget(label("Description:", Edit1), 3, 0);
    grid->addWidget(Edit1, 3, 1, 1, 2);
    grid->addWidget(label("Account:", ComboBox1), 4, 0);
    grid->addWidget(ComboBox1, 4, 1, 1, 2);
    grid->addWidget(label("Folder", ComboBox2), 5, 0);
    grid->addWidget(ComboBox2, 5, 1, 1, 2);
    finishLayout({DateTimePicker1, MaskEdit2, CheckBox1, MaskEdit3, Edit1, ComboBox1, ComboBox2,
                  BtnSave, BtnDelete, BtnCancel, BitBtn1});
}

DATA4* TIncome::data() const {
    return books_.income().data;
}
DATA4* TIncome::accounts() const {
    return books_.incomeAccounts().data;
}
FIELD4* TIncome::accountNumber() const {
    return books_.incomeAccounts().AccNo;
}
FIELD4* TIncome::accountText() const {
    return books_.incomeAccounts().AcDesc;
}

void TIncome::loadRecord() {
    LoadIncomeRec(books_);
}

// Starts from a default-made record; only date, folder and the tax-included flag come from the
// caller.
void TIncome::newRecord(double now, int folder, bool includesTax) {
    books_.incomeRec() = IncomeRecord{};
    books_.incomeRec().IncDate = now;
    books_.incomeRec().FolNo = folder;
    books_.incomeRec().lGstI = includesTax;
}

void TIncome::showRecord() {
    const IncomeRecord& r = books_.incomeRec();
    DateTimePicker1->setDate(DayToQDate(r.IncDate));
    MaskEdit2->setText(FormatNumber("%9.2f", r.IncAmt));
    MaskEdit3->setText(FormatNumber("%9.2f", r.GstI));
    // Showing a record keeps the tax stored with it, whatever today's rate.
    CheckBox1->setChecked(r.lGstI);
    Edit1->setText(r.IncDesc.trimmed());
}

int TIncome::recordAccount() const {
    return books_.incomeRec().IncAcc;
}
int TIncome::recordFolder() const {
    return books_.incomeRec().FolNo;
}
double TIncome::recordDate() const {
    return books_.incomeRec().IncDate;
}
double& TIncome::recordAmount() {
    return books_.incomeRec().IncAmt;
}

// Reads in stages: account first, then date and amount, then description and folder, then tax. A
// failing stage stops the rest, while earlier stages stay written. Unlike the expense editor, the
// tax-included flag is stored only when every field read.
bool TIncome::readScreen() {
    IncomeRecord& r = books_.incomeRec();
    double amount = 0, tax = 0;
    bool ok = ChosenNumber(ComboBox1, &r.IncAcc);
    if (ok) {
        r.IncDate = QDateToDay(DateTimePicker1->date());
        ok = ScreenAmount(MaskEdit2, &amount);
    }
    if (ok) {
        r.IncAmt = amount;
        r.IncDesc = Edit1->text().trimmed();
        ok = ChosenNumber(ComboBox2, &r.FolNo);
    }
    if (ok) {
        r.Archive = false;
        ok = ScreenAmount(MaskEdit3, &tax);
    }
    if (!ok) return false;
    r.GstI = tax;
    // The flag is stored only after the tax amount has read.
    r.lGstI = CheckBox1->isChecked();
    return true;
}

Result TIncome::storeRecord() {
    return StoreIncomeRec(books_);
}

// Only the description is put back from the saved record; date, amount, tax, account and folder
// keep what the screen shows.
void TIncome::clearForAnother() {
    Edit1->setText(books_.incomeRec().IncDesc);
}

// Focus starts at the date, the first control of the grid.
QWidget* TIncome::firstField() const {
    return DateTimePicker1;
}
