/*
 * Runs the definition window that accounts and folders share: the constructor builds the number
 * field, the description field and the buttons, layOut places them, and each showing loads the
 * handed-in entry or makes a new one through the subclass hooks. Save reads the typed number and
 * picks one change. A new entry is added, an unchanged number is saved in place, a free number
 * renumbers and a taken one merges, the last two only after the user agrees. Each completed change
 * calls entryWritten and hands a record number back through recNo before the dialog is accepted.
 */
#include "gui/ledger/LedgerEntry.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/conversions/DbUtil.h"
#include "core/seams/Prompts.h"
#include "core/store/TableAccess.h"
#include "gui/ledger/LedgerWindows.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/MaskEdit.h"
#include "gui/platform/NumberField.h"
#include "gui/platform/Platform.h"
#include "gui/platform/TaskWindows.h"

TLedgerEntry::TLedgerEntry(DataStore& books, QWidget* parent, const Texts& texts)
    : QDialog(parent), grid(new QGridLayout(this)), texts_(texts), books_(books) {
    setObjectName(texts.objectName);
    setWindowTitle(texts.caption);
    MaskEdit1 = new MaskEdit("!9999;1;_", this);
    MaskEdit1->setObjectName("MaskEdit1");
    MaskEdit1->setFixedWidth(60);
    // eventFilter sees the focus leave this field before the field handles it, so windowLeft_ is
    // already set when editingLeft arrives.
    MaskEdit1->installEventFilter(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(30);
    Edit1->setMinimumWidth(240);
    BtnSave = new QPushButton("Save", this);
    BtnSave->setObjectName("BtnSave");
    BtnDelete = new QPushButton("Delete", this);
    BtnDelete->setObjectName("BtnDelete");
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    BitBtn1 = ledger::MakeHelpButton(this);

    connect(MaskEdit1, &MaskEdit::editingLeft, this, &TLedgerEntry::MaskEdit1Exit);
    connect(BtnSave, &QPushButton::clicked, this, &TLedgerEntry::BtnSaveClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TLedgerEntry::BtnDeleteClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TLedgerEntry::BtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TLedgerEntry::BitBtn1Click);
}

void TLedgerEntry::layOut(QLabel* numberLabel, QLabel* textLabel, int buttonRow,
                          std::initializer_list<QWidget*> ownFields) {
    numberLabel->setBuddy(MaskEdit1);
    textLabel->setBuddy(Edit1);
    grid->addWidget(numberLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(MaskEdit1, 0, 1, Qt::AlignLeft);
    grid->addWidget(textLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(Edit1, 1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtnSave, BtnDelete, BtnCancel, BitBtn1}) {
        // No button becomes the default by taking the focus, so Enter in a field presses none of
        // them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // The buttons span both columns of row buttonRow.
    grid->addLayout(buttons, buttonRow, 0, 1, 2);
    QList<QWidget*> order = {MaskEdit1, Edit1};
    order += ownFields;
    order += {BtnSave, BtnDelete, BtnCancel, BitBtn1};
    SetTabOrder(order);
}

QString TLedgerEntry::entryWord() const {
    QString word = texts_.entry;
    // For example "account" becomes "Account".
    word[0] = word[0].toUpper();
    return word;
}

void TLedgerEntry::showNumber(int number) {
    MaskEdit1->setText(QString::number(number));
}

void TLedgerEntry::focusLater(QWidget* widget) {
    // A zero timer runs after the event in hand, so the focus change under way ends before the
    // focus is set.
    QTimer::singleShot(0, widget, [widget] { widget->setFocus(); });
}

void TLedgerEntry::FormShow() {
    // Reset on each showing, so a window switch from the last showing cannot swallow the first
    // leaving of the field.
    windowLeft_ = false;
    packNeeded_ = false;
    // prepare runs before data() is called, so a subclass can settle which table it uses.
    prepare();
    const bool existing = recNo() != 0;
    if (existing) {
        // The table is set on the handed-in record, which loadEntry then reads.
        GoToRecord(data(), recNo());
        loadEntry();
        BtnDelete->show();
    } else {
        newEntry();
        BtnDelete->hide();
    }
    // Later saves compare the typed number against this one.
    loadedNo_ = entryNumber();
    showNumber(entryNumber());
    showEntry();
    (existing ? MaskEdit1 : newEntryField())->setFocus();
}

void TLedgerEntry::MaskEdit1Exit() {
    // Switching to another program or closing the window is no leaving of the field.
    if (windowLeft_) {
        windowLeft_ = false;
        return;
    }
    int n = 0;
    // A text that is not a whole number is left as typed, with no message.
    if (!WholeNumber(MaskEdit1->text(), &n)) return;
    // With the account texts, leaving the field with 0 shows "Account Number must be greater than
    // zero." and the focus goes back.
    if (n <= 0 && texts_.zeroRefusedOnLeaving) {
        ShowPrompt(PromptKind::Information, entryWord() + " Number must be greater than zero.",
                   BtnOk);
        focusLater(MaskEdit1);
        return;
    }
    MaskEdit1->setText(PadNumber(n, 4));
}

void TLedgerEntry::BtnSaveClick() {
    int n = 0;
    // Read again here, as Save may be pressed without leaving the field.
    if (!WholeNumber(MaskEdit1->text(), &n)) return;
    if (!numberAllowed(n)) return;
    // The screen's text goes into the record before any change, so every change writes it; the
    // number goes only as n.
    readEntry();
    const QString typed = MaskEdit1->text().trimmed();
    const QString Entry = entryWord();

    LedgerResult result = LedgerResult::Done;
    // A new entry is always added, whatever the number field holds.
    if (recNo() == 0) {
        result = add(n);
    } else if (n == loadedNo_) {
        result = save();
    } else {
        const QString old = QString::number(loadedNo_);
        // 0 means n is free: renumber; otherwise merge into the holder.
        const long holder = holderOf(n);
        if (holder == 0) {
            // For folder 12 and a typed 0015 the text reads "...in folder 12 will be assigned to
            // folder number 0015 AND Folder Number 12 will no longer exist."
            QString text = texts_.renumberHead + old + texts_.moved + typed + " AND " + Entry +
                           " Number " + old + " will no longer exist.";
            // Cancel returns with nothing written and the window open.
            if (ShowPrompt(PromptKind::Information, text, BtnOk | ::BtnCancel) != BtnOk) return;
            result = renumber(n);
        } else {
            QString text = Entry.toUpper() + " NUMBER " + typed + " ALREADY EXISTS." + "\n" + "\n" +
                           "If you continue," + texts_.mergeHead + old + texts_.mergedInto + typed +
                           " which will be renamed to " + Edit1->text().trimmed();
            if (ShowPrompt(PromptKind::Information, text, BtnOk | ::BtnCancel) != BtnOk) return;
            bool marked = false;
            result = merge(holder, n, &marked);
            // Only set here; the next FormShow clears it.
            if (marked) packNeeded_ = true;
        }
    }
    // On a failure Completed has told the user, and the window stays open.
    if (!ledger::Completed(result, QString("The ") + texts_.entry)) return;
    entryWritten(loadedNo_, n);
    // Only after an add: Yes empties the window for another new entry, with recNo still 0.
    if (recNo() == 0 &&
        ShowPrompt(PromptKind::Confirmation, QString("Add another %1?").arg(texts_.entry),
                   BtnYes | BtnNo) == BtnYes) {
        newEntry();
        showNumber(entryNumber());
        Edit1->clear();
        newEntryField()->setFocus();
        return;
    }
    // The record number given back is the record the change left current in the table.
    recNo() = CurrentRecord(data());
    // What the change left pending is written here: a failure is the
    // change's, and the books cannot be trusted to go on.
    if (Result written = WritePendingChanges(books_, data()); !written)
        return EndOnDataFailure(written);
    accept();
}

bool TLedgerEntry::confirmDelete() {
    return ShowPrompt(PromptKind::Warning, texts_.deleteWarning, BtnYes | BtnNo) == BtnYes;
}

void TLedgerEntry::BtnDeleteClick() {
    if (!confirmDelete()) return;
    // Set before erase runs, so it stays set whether or not the deletion completes.
    packNeeded_ = true;
    if (!ledger::Completed(erase(), QString("The deletion of the ") + texts_.entry)) return;
    // n 0 tells entryWritten the entry is gone.
    entryWritten(loadedNo_, 0);
    recNo() = 0;
    accept();
}

void TLedgerEntry::BtnCancelClick() {
    reject();
}

void TLedgerEntry::BitBtn1Click() {
    Platform().showHelpTopic(texts_.helpContext);
}

void TLedgerEntry::showEvent(QShowEvent* event) {
    // The entry is loaded again on every showing, before the dialog appears.
    FormShow();
    QDialog::showEvent(event);
}

bool TLedgerEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MaskEdit1 && event->type() == QEvent::FocusOut)
        windowLeft_ = static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
    return QDialog::eventFilter(watched, event);
}
