/*
 * Fits the shared record editor to expense records. The constructor lays out check number, date,
 * amount, tax, payee, memo, account and folder. Each override reads or writes the expense record
 * held by the books, so the base editor can load, show, read back and store a record without
 * knowing its fields. Amount and tax entry go through the base's own edits and handlers, which
 * this class only names.
 */
#include "gui/records/ExpenseU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/conversions/DbUtil.h"
#include "core/seams/Prompts.h"
#include "core/store/TableAccess.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/QtDates.h"
#include "gui/records/RecordWindows.h"

namespace {

// The check number as a whole number; blanks around it allowed.
bool CheckNumber(const QString& text, long* value) {
    // toLong fails on empty text, non-digits and overflow; *value is then left as it was, so in
    // readScreen a bad entry keeps the record's old check number.
    bool ok = false;
    const long v = text.trimmed().toLong(&ok);
    if (ok) *value = v;
    return ok;
}

// Sets the object name and hands the widget back, so a widget can be made and named inside a
// member initializer.
template <typename Widget>
Widget* named(Widget* w, const char* name) {
    w->setObjectName(name);
    return w;
}

}  // namespace

// The base gets the names of the amount edit, tax edit and tax label. MaskEdit3, MaskEdit4 and
// Label8 are then bound to the widgets the base made, which the base's members are initialised
// before.
TExpense::TExpense(DataStore& books, QWidget* parent)
    : TRecordEditor(
          books, parent,
          {"Expense", 530, TableId::Expenses, "GSTEXP1", "MaskEdit3", "MaskEdit4", "Label8"}),
      MaskEdit1(named(new MaskEdit("!99999999;1;_", this), "MaskEdit1")),
      MaskEdit3(amountEdit),
      MaskEdit4(taxEdit),
      Label8(taxLabel),
      Edit2(named(new QLineEdit(this), "Edit2")) {
    Edit2->setMaxLength(30);
    // Twelve widths of the digit 0 leave room for the eight places of a padded check number.
    MaskEdit1->setMinimumWidth(MaskEdit1->fontMetrics().horizontalAdvance("0") * 12);
    // The check is skipped when LeftInsideWindow says focus went outside this window, so closing
    // or switching windows raises no prompt.
    connect(MaskEdit1, &MaskEdit::editingLeft, this, [this] {
        if (LeftInsideWindow(this)) MaskEdit1Exit();
    });

    // Rows run date, check number, amount with the tax-included box beside it, tax, payee, memo,
    // account and folder; the text fields and combo boxes span two columns.
    grid->addWidget(label("Date:", DateTimePicker1), 0, 0);
    grid->addWidget(DateTimePicker1, 0, 1, Qt::AlignLeft);
    grid->addWidget(label("Check No:", MaskEdit1), 1, 0);
    grid->addWidget(MaskEdit1, 1, 1, Qt::AlignLeft);
    grid->addWidget(label("Amount:", MaskEdit3), 2, 0);
    grid->addWidget(MaskEdit3, 2, 1, Qt::AlignLeft);
    grid->addWidget(CheckBox1, 2, 2);
    grid->addWidget(Label8, 3, 0);
    grid->addWidget(MaskEdit4, 3, 1, Qt::AlignLeft);
    grid->addWidget(label("Pay to:", Edit1), 4, 0);
    grid->addWidget(Edit1, 4, 1, 1, 2);
    grid->addWidget(label("Memo:", Edit2), 5, 0);
    grid->addWidget(Edit2, 5, 1, 1, 2);
    grid->addWidget(label("Account:", ComboBox1), 6, 0);
    grid->addWidget(ComboBox1, 6, 1, 1, 2);
    grid->addWidget(label("Folder:", ComboBox2), 7, 0);
    grid->addWidget(ComboBox2, 7, 1, 1, 2);
    finishLayout({DateTimePicker1, MaskEdit1, MaskEdit3, CheckBox1, MaskEdit4, Edit1, Edit2,
                  ComboBox1, ComboBox2, BtnSave, BtnDelete, BtnCancel, BitBtn1});
}

DATA4* TExpense::data() const {
    return books_.expenses().data;
}
DATA4* TExpense::accounts() const {
    return books_.expenseAccounts().data;
}
FIELD4* TExpense::accountNumber() const {
    return books_.expenseAccounts().AccNo;
}
FIELD4* TExpense::accountText() const {
    return books_.expenseAccounts().AcDesc;
}

void TExpense::loadRecord() {
    LoadExpenseRec(books_);
}

// Starts from a default-made record, so check number, amount, tax, payee and memo take
// ExpenseRecord's defaults; only date, folder and the tax flag come from the caller.
void TExpense::newRecord(double now, int folder, bool includesTax) {
    books_.expenseRec() = ExpenseRecord{};
    books_.expenseRec().ExpDate = now;
    books_.expenseRec().FolNo = folder;
    books_.expenseRec().LGSTE = includesTax;
}

void TExpense::showRecord() {
    const ExpenseRecord& r = books_.expenseRec();
    // Shown unpadded here; MaskEdit1Exit pads it once the user leaves the field.
    MaskEdit1->setText(QString::number(r.CheckNo));
    DateTimePicker1->setDate(DayToQDate(r.ExpDate));
    MaskEdit3->setText(FormatNumber("%9.2f", r.Amount));
    MaskEdit4->setText(FormatNumber("%9.2f", r.GSTE));
    // Showing a record keeps the tax stored with it, whatever today's rate.
    CheckBox1->setChecked(r.LGSTE);
    Edit1->setText(r.PayTo.trimmed());
    Edit2->setText(r.EMemo.trimmed());
}

int TExpense::recordAccount() const {
    return books_.expenseRec().AccNo;
}
int TExpense::recordFolder() const {
    return books_.expenseRec().FolNo;
}
double TExpense::recordDate() const {
    return books_.expenseRec().ExpDate;
}
double& TExpense::recordAmount() {
    return books_.expenseRec().Amount;
}

// Text that is not a whole number gets an error prompt and stays as typed. Otherwise it is
// rewritten through PadNumber to eight places, so 42 shows in the padded form.
void TExpense::MaskEdit1Exit() {
    const QString text = MaskEdit1->text().trimmed();
    long n = 0;
    if (!CheckNumber(text, &n)) {
        ShowPrompt(PromptKind::Error, QString("'%1' is not a valid integer value.").arg(text),
                   BtnOk);
        return;
    }
    MaskEdit1->setText(PadNumber(n, 8));
}

// Copies the fields into the books' expense record in stages and stops at the first that does not
// read. Stages already done stay written: a bad amount leaves the new check number, date and payee
// in the record. The tax amount is written only when every field read.
bool TExpense::readScreen() {
    ExpenseRecord& r = books_.expenseRec();
    double amount = 0, tax = 0;
    bool ok = CheckNumber(MaskEdit1->text(), &r.CheckNo);
    if (ok) {
        r.ExpDate = QDateToDay(DateTimePicker1->date());
        r.PayTo = Edit1->text().trimmed();
        ok = ScreenAmount(MaskEdit3, &amount);
    }
    if (ok) {
        r.Amount = amount;
        r.EMemo = Edit2->text().trimmed();
        // && stops at the account, so the folder is not read when the account fails.
        ok = ChosenNumber(ComboBox1, &r.AccNo) && ChosenNumber(ComboBox2, &r.FolNo);
    }
    if (ok) {
        // Every record read from the screen is marked not archived.
        r.Archive = false;
        r.LGSTE = CheckBox1->isChecked();
        ok = ScreenAmount(MaskEdit4, &tax);
    }
    if (!ok) return false;
    r.GSTE = tax;
    return true;
}

Result TExpense::storeRecord() {
    return StoreExpenseRec(books_);
}

// Payee and memo of the record just saved stay for the next entry; only the check number is reset,
// and shows as 0.
void TExpense::clearForAnother() {
    books_.expenseRec().CheckNo = 0;
    MaskEdit1->setText(QString::number(0));
    Edit1->setText(books_.expenseRec().PayTo);
    Edit2->setText(books_.expenseRec().EMemo);
}

// Focus starts at the check number, not at the date above it.
QWidget* TExpense::firstField() const {
    return MaskEdit1;
}
