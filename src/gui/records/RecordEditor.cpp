/*
 * Shows one record of the table named by a Kind, for viewing, adding, saving or deleting. Each
 * showing loads the record handed in when its number is positive, or makes a new one. It then
 * fills the account and folder lists and puts the keyboard on the first field. Save converts the
 * screen, checks the tax and the lock on filed periods, then writes over the current record or
 * appends one, and may stay open for another. Delete marks the record, closes, packs and reopens
 * the table. Subclasses supply the table handles and the record's fields through the pure
 * virtuals, and the outcome goes back through handOver.
 */
#include "gui/records/RecordEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "core/conversions/DbUtil.h"
#include "core/records/RecordOps.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/store/Maintenance.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordWindows.h"

namespace {

// Sets the object name and returns the same widget, so it can be used inside the constructor's
// initializer list.
template <typename Widget>
Widget* named(Widget* w, const char* name) {
    w->setObjectName(name);
    return w;
}

}  // namespace

TRecordEditor::TRecordEditor(DataStore& books, QWidget* parent, const Kind& kind)
    : QDialog(parent),
      amountEdit(named(new MaskEdit(this), kind.amountName)),
      taxEdit(named(new MaskEdit(this), kind.taxName)),
      taxLabel(named(new QLabel("GST Amount:", this), kind.taxLabelName)),
      grid(new QGridLayout),
      kind_(kind),
      books_(books) {
    setObjectName(QString("T") + kind.noun);
    setWindowTitle(kind.noun);
    DateTimePicker1 = named(new DatePicker(this), "DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    CheckBox1 = named(new QCheckBox("Includes GST", this), "CheckBox1");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setMaxLength(30);
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox2 = named(new QComboBox(this), "ComboBox2");
    BtnSave = named(new QPushButton("Save", this), "BtnSave");
    BtnDelete = named(new QPushButton("Delete", this), "BtnDelete");
    BtnCancel = named(new QPushButton("Cancel", this), "BtnCancel");
    BitBtn1 = named(new QPushButton(QIcon(":/icons/help.svg"), "&Help", this), "BitBtn1");
    for (QPushButton* b : {BtnSave, BtnDelete, BtnCancel, BitBtn1}) b->setAutoDefault(false);
    for (MaskEdit* e : {amountEdit, taxEdit}) {
        e->setEditMask(AmountMask());
        // Each field is at least twelve "0" digits wide in its own font.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance("0") * 12);
        SetUpAmountField(e);
    }
    taxLabel->setBuddy(taxEdit);
    ComboBox1->setMinimumContentsLength(30);
    ComboBox2->setMinimumContentsLength(30);

    connect(amountEdit, &MaskEdit::editingLeft, this, [this] {
        if (LeftInsideWindow(this)) amountLeft();
    });
    connect(taxEdit, &MaskEdit::editingLeft, this, [this] {
        if (LeftInsideWindow(this)) taxLeft();
    });
    // clicked, not toggled: set-up assigns the box without recomputing the tax.
    connect(CheckBox1, &QCheckBox::clicked, this, &TRecordEditor::CheckBox1Click);
    DiscardTyping(ComboBox1);  // ComboBox1KeyPress
    DiscardTyping(ComboBox2);  // ComboBox2KeyPress
    connect(BtnSave, &QPushButton::clicked, this, &TRecordEditor::BtnSaveClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TRecordEditor::BtnDeleteClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TRecordEditor::BtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TRecordEditor::BitBtn1Click);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TRecordEditor::BitBtn1Click);
}

QLabel* TRecordEditor::label(const char* text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
}

void TRecordEditor::finishLayout(std::initializer_list<QWidget*> tabOrder) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ButtonRow({BtnSave, BtnDelete, BtnCancel}, BitBtn1));
    SetTabOrder(tabOrder);
}

void TRecordEditor::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TRecordEditor::FormShow() {
    // The date format, amount mask and tax name are read again at each showing, so changed
    // settings take effect the next time the window opens.
    DateTimePicker1->setDisplayFormat(AppLocale().shortDateFormat);
    amountEdit->setEditMask(AmountMask());
    taxEdit->setEditMask(amountEdit->editMask());
    const QString taxName = books_.settings().GSTString.trimmed();
    CheckBox1->setText("Includes " + taxName);
    taxLabel->setText(taxName + " Amount:");
    BtnSave->setEnabled(true);
    packNeeded_ = false;

    // A positive hand-over is an existing record. Its stored date is kept for the period lock, and
    // only such a record can be deleted.
    if (handOver() > 0) {
        GoToRecord(data(), handOver());
        loadRecord();
        storedDate_ = recordDate();
        BtnDelete->show();
    } else {
        // A new record starts with the tax flag ticked when the tax rate is above zero.
        newRecord(Now(), defaultFolder_, books_.settings().GSTRate > 0);
        storedDate_ = 0;
        BtnDelete->hide();
    }
    showRecord();
    ColourFromText(amountEdit);
    ColourFromText(taxEdit);

    const QString noun = kind_.noun;
    const QString records = noun + " Records";
    // A missing account or folder list disables Save but leaves the window open for viewing.
    if (!FillChoiceBox(ComboBox1, accounts(), accountNumber(), accountText(), recordAccount())) {
        ShowPrompt(PromptKind::Information,
                   noun + " Accounts must be defined before entering " + records, BtnOk);
        BtnSave->setEnabled(false);
    }
    if (!FillChoiceBox(ComboBox2, books_.folders().data, books_.folders().FolNo,
                       books_.folders().FolName, recordFolder())) {
        ShowPrompt(PromptKind::Information, "Folders must be defined before entering " + records,
                   BtnOk);
        BtnSave->setEnabled(false);
    }
    focusWhole(firstField());
}

// Typing replaces what the window put in the field.
void TRecordEditor::focusWhole(QWidget* field) {
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

// The tax is contained in the amount: never more than it, never of the
// other sign. The user is told with both figures.
bool TRecordEditor::taxRefused() {
    double amount = 0, tax = 0;
    // If either field fails to convert, nothing is refused here.
    if (!ScreenAmount(amountEdit, &amount) || !ScreenAmount(taxEdit, &tax)) return false;
    // The comparison is in whole cents, so tiny float differences do not refuse a tax. For
    // example, amount 50.00 with tax 60.00 is larger, and amount 100.00 with tax -5.00 has the
    // other sign; a zero on either side never counts as the other sign.
    const long long amountCents = std::llround(amount * 100);
    const long long taxCents = std::llround(tax * 100);
    const bool larger = std::llabs(taxCents) > std::llabs(amountCents);
    const bool otherSign = taxCents != 0 && amountCents != 0 && (taxCents < 0) != (amountCents < 0);
    if (!larger && !otherSign) return false;
    const QString taxText = FormatNumber("%9.2f", tax).trimmed();
    const QString amountText = FormatNumber("%9.2f", amount).trimmed();
    const QString taxName = books_.settings().GSTString.trimmed();
    const QString message =
        larger ? QString(
                     "The %1 amount %2 is larger than the amount %3: the %1 is contained "
                     "in the amount.")
                     .arg(taxName, taxText, amountText)
               : QString(
                     "The %1 amount %2 and the amount %3 have different signs: the %1 is "
                     "contained in the amount.")
                     .arg(taxName, taxText, amountText);
    ShowPrompt(PromptKind::Information, message, BtnOk);
    taxEdit->setFocus(Qt::OtherFocusReason);
    return true;
}

void TRecordEditor::RecalcGst() {
    RecalcGstFields(books_, CheckBox1->isChecked(), amountEdit, taxEdit);
}

void TRecordEditor::amountLeft() {
    if (!ReformatAmountField(amountEdit)) return;
    double amount = 0;
    if (!TextToFloat(amountEdit->text(), &amount)) return;
    // The tax is recomputed only when the amount differs from the record's, and that amount is
    // then stored. Leaving the field again unchanged therefore keeps a tax the user typed by hand.
    if (amount != recordAmount()) RecalcGst();
    recordAmount() = amount;
}

void TRecordEditor::taxLeft() {
    ReformatAmountField(taxEdit);
}

void TRecordEditor::CheckBox1Click() {
    RecalcGst();
}

void TRecordEditor::BtnSaveClick() {
    // Enter or a shortcut may press Save with an amount not yet left.
    if (amountEdit->hasFocus()) amountLeft();
    if (taxEdit->hasFocus()) taxLeft();
    // A typed date that is no date is refused (the user is told), not saved.
    if (!DateTimePicker1->commit()) return;
    // readScreen comes after the date commit and before the tax check, so the checks see the
    // converted values.
    if (!readScreen()) {
        ShowPrompt(PromptKind::Warning, "Data Conversion Error. Please check values and try again",
                   BtnOk);
        return;
    }
    if (taxRefused()) return;
    // The lock is checked against the new date, which readScreen has just put in the record.
    if (lockRefuses(recordDate())) return;
    if (handOver() > 0) {
        if (Result r = storeRecord(); !r) return ReportSaveFailure(r);
        // The hand-over then carries the saved record's number back to the caller.
        handOver() = CurrentRecord(data());
        accept();
        return;
    }
    // A new record is written into a freshly appended blank record.
    if (!AppendBlankRecord(books_, data())) {
        ShowPrompt(PromptKind::Warning, "Unable to Add Record at this time . . . ", BtnOk);
        return;
    }
    if (Result r = storeRecord(); !r) return ReportSaveFailure(r);
    const long added = CurrentRecord(data());
    if (ShowPrompt(PromptKind::Confirmation,
                   QString("Add another %1 record?").arg(QString(kind_.noun).toLower()),
                   BtnYes | BtnNo) == BtnYes) {
        // The next record starts with no amount and no tax: a tax kept from
        // the last one would be saved with an amount of 0.
        recordAmount() = 0;
        amountEdit->setText(FormatNumber("%9.2f", 0));
        taxEdit->setText(FormatNumber("%9.2f", 0));
        ColourFromText(amountEdit);
        ColourFromText(taxEdit);
        // The hand-over stays as it was for a new record, so the next Save appends again.
        clearForAnother();
        focusWhole(firstField());
        return;
    }
    // Answering No returns the number of the record just added.
    handOver() = added;
    accept();
}

// The table again after the close, or the end of the program.
void TRecordEditor::reopen() {
    if (Result opened = books_.open(kind_.table); !opened) EndOnDataFailure(opened);
}

// A record of a filed period may be viewed, but not saved, moved or
// deleted; nor may a record be given a date in that period. The window stays
// as the user left it.
bool TRecordEditor::lockRefuses(double newDate) {
    const Result allowed = RecordChangeAllowed(books_, handOver() > 0 ? storedDate_ : 0, newDate);
    if (allowed) return false;
    ShowPrompt(PromptKind::Information, allowed.message(), BtnOk);
    return true;
}

void TRecordEditor::BtnDeleteClick() {
    // A delete passes 0 as the new date, so only the stored date's period is checked.
    if (lockRefuses(0)) return;
    MarkRecordDeleted(data());
    if (EngineEnds(books_)) return;
    // A hand-over of 0 tells the caller there is no record to return to.
    handOver() = 0;
    {
        BusyCursor busy;
        // The pack would clear an error of the close: the mark may not be written.
        if (Result closed = books_.close(kind_.table); !closed.isOk()) {
            EndOnDataFailure(closed);
            // Reached only where ending the program returns: keep the table usable.
            reopen();
            return;
        }
        // Marked, but not removed: the next pack of every table tries again.
        if (Result r = PackTable(books_, kind_.alias); !r.isOk()) {
            ShowPackFailure(r);
            packNeeded_ = true;
        }
        // The table is reopened whether or not the pack succeeded.
        reopen();
    }
    // The reopen can fail and end the program, which is checked again before the dialog closes.
    if (EngineEnds(books_)) return;
    accept();
}

void TRecordEditor::BtnCancelClick() {
    reject();
}

void TRecordEditor::BitBtn1Click() {
    // F1 (through the shortcut) and the Help button open the same topic, the one named by the
    // Kind.
    Platform().showHelpTopic(kind_.helpContext);
}
