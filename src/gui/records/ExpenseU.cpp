#include "records/ExpenseU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "data/AppLocale.h"
#include "data/Clock.h"
#include "data/DbUtil.h"
#include "data/Maintenance.h"
#include "data/Prompts.h"
#include "data/Settings.h"
#include "data/SharedState.h"
#include "data/dbFiles.h"
#include "platform/DataFailures.h"
#include "platform/Platform.h"
#include "platform/QtDates.h"
#include "records/RecordWindows.h"

namespace {

constexpr int kHelpContext = 530;

// The check number as a whole number; blanks around it allowed.
bool CheckNumber(const QString& text, long* value) {
    bool ok = false;
    const long v = text.trimmed().toLong(&ok);
    if (ok) *value = v;
    return ok;
}

}  // namespace

TExpense::TExpense(QWidget* parent) : QDialog(parent) {
    setObjectName("TExpense");
    setWindowTitle("Expense");

    auto named = [](QWidget* w, const char* name) { w->setObjectName(name); };
    MaskEdit1 = new MaskEdit("!99999999;1;_", this);
    named(MaskEdit1, "MaskEdit1");
    MaskEdit3 = new MaskEdit(this);
    named(MaskEdit3, "MaskEdit3");
    CheckBox1 = new QCheckBox("Includes GST", this);
    named(CheckBox1, "CheckBox1");
    MaskEdit4 = new MaskEdit(this);
    named(MaskEdit4, "MaskEdit4");
    Label8 = new QLabel("GST Amount:", this);
    named(Label8, "Label8");
    Edit1 = new QLineEdit(this);
    named(Edit1, "Edit1");
    Edit1->setMaxLength(30);
    Edit2 = new QLineEdit(this);
    named(Edit2, "Edit2");
    Edit2->setMaxLength(30);
    ComboBox1 = new QComboBox(this);
    named(ComboBox1, "ComboBox1");
    ComboBox2 = new QComboBox(this);
    named(ComboBox2, "ComboBox2");
    BtnSave = new QPushButton("Save", this);
    named(BtnSave, "BtnSave");
    BtnDelete = new QPushButton("Delete", this);
    named(BtnDelete, "BtnDelete");
    BtnCancel = new QPushButton("Cancel", this);
    named(BtnCancel, "BtnCancel");
    BitBtn1 = new QPushButton(QIcon(":/icons/help.svg"), "&Help", this);
    named(BitBtn1, "BitBtn1");
    DateTimePicker1 = new QDateEdit(this);
    named(DateTimePicker1, "DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    for (QPushButton* b : {BtnSave, BtnDelete, BtnCancel, BitBtn1}) b->setAutoDefault(false);
    for (MaskEdit* e : {MaskEdit1, MaskEdit3, MaskEdit4}) {
        if (e != MaskEdit1) e->setEditMask(AmountMask());
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance("0") * 12);
    }
    ComboBox1->setMinimumContentsLength(30);
    ComboBox2->setMinimumContentsLength(30);

    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(label("Date:", DateTimePicker1), 0, 0);
    grid->addWidget(DateTimePicker1, 0, 1, Qt::AlignLeft);
    grid->addWidget(label("Check No:", MaskEdit1), 1, 0);
    grid->addWidget(MaskEdit1, 1, 1, Qt::AlignLeft);
    grid->addWidget(label("Amount:", MaskEdit3), 2, 0);
    grid->addWidget(MaskEdit3, 2, 1, Qt::AlignLeft);
    grid->addWidget(CheckBox1, 2, 2);
    grid->addWidget(Label8, 3, 0);
    Label8->setBuddy(MaskEdit4);
    grid->addWidget(MaskEdit4, 3, 1, Qt::AlignLeft);
    grid->addWidget(label("Pay to:", Edit1), 4, 0);
    grid->addWidget(Edit1, 4, 1, 1, 2);
    grid->addWidget(label("Memo:", Edit2), 5, 0);
    grid->addWidget(Edit2, 5, 1, 1, 2);
    grid->addWidget(label("Account:", ComboBox1), 6, 0);
    grid->addWidget(ComboBox1, 6, 1, 1, 2);
    grid->addWidget(label("Folder:", ComboBox2), 7, 0);
    grid->addWidget(ComboBox2, 7, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnDelete);
    buttons->addWidget(BtnCancel);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    QWidget* order[] = {MaskEdit1, MaskEdit3, CheckBox1,      MaskEdit4, Edit1,
                        Edit2,     ComboBox1, ComboBox2,      BtnSave,   BtnDelete,
                        BtnCancel, BitBtn1,   DateTimePicker1};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    MaskEdit3->setKeyHandler(AmountKeyPress);  // MaskEdit3KeyPress
    MaskEdit4->setKeyHandler(AmountKeyPress);  // MaskEdit4KeyPress
    connect(MaskEdit1, &MaskEdit::editingLeft, this, [this] {
        if (LeftInsideWindow(this)) MaskEdit1Exit();
    });
    connect(MaskEdit3, &MaskEdit::editingLeft, this, [this] {
        if (LeftInsideWindow(this)) MaskEdit3Exit();
    });
    connect(MaskEdit4, &MaskEdit::editingLeft, this, [this] {
        if (LeftInsideWindow(this)) MaskEdit4Exit();
    });
    // clicked, not toggled: set-up assigns the box without recomputing the tax.
    connect(CheckBox1, &QCheckBox::clicked, this, &TExpense::CheckBox1Click);
    DiscardTyping(ComboBox1);  // ComboBox1KeyPress
    DiscardTyping(ComboBox2);  // ComboBox2KeyPress
    connect(BtnSave, &QPushButton::clicked, this, &TExpense::BtnSaveClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TExpense::BtnDeleteClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TExpense::BtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TExpense::BitBtn1Click);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TExpense::BitBtn1Click);
}

void TExpense::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TExpense::FormShow() {
    DateTimePicker1->setDisplayFormat(AppLocale().shortDateFormat);
    MaskEdit3->setEditMask(AmountMask());
    MaskEdit4->setEditMask(MaskEdit3->editMask());
    const QString taxName = Settings.GSTString.trimmed();
    CheckBox1->setText("Includes " + taxName);
    Label8->setText(taxName + " Amount:");

    ExpenseRecord& r = ExpenseRec;
    if (ExpenseRecNo > 0) {
        d4go(GSTEXP1.data, ExpenseRecNo);
        LoadExpenseRec();
        BtnDelete->show();
    } else {
        r = ExpenseRecord{};
        r.ExpDate = Now();
        r.FolNo = DefaultFolder;
        r.LGSTE = Settings.GSTRate > 0;
        BtnDelete->hide();
    }
    MaskEdit1->setText(QString::number(r.CheckNo));
    DateTimePicker1->setDate(DayToQDate(r.ExpDate));
    MaskEdit3->setText(FormatNumber("%9.2f", r.Amount));
    MaskEdit4->setText(FormatNumber("%9.2f", r.GSTE));
    ColourFromText(MaskEdit3);
    ColourFromText(MaskEdit4);
    // Showing a record keeps the tax stored with it, whatever today's rate.
    CheckBox1->setChecked(r.LGSTE);
    Edit1->setText(r.PayTo.trimmed());
    Edit2->setText(r.EMemo.trimmed());
    BtnSave->setEnabled(true);

    if (!FillChoiceBox(ComboBox1, ACC.data, ACC.AccNo, ACC.AcDesc, r.AccNo)) {
        ShowPrompt(PromptKind::Information,
                   "Expense Accounts must be defined before entering Expense Records", BtnOk);
        BtnSave->setEnabled(false);
    }
    if (!FillChoiceBox(ComboBox2, FOLDER.data, FOLDER.FolNo, FOLDER.FolName, r.FolNo)) {
        ShowPrompt(PromptKind::Information,
                   "Folders must be defined before entering Expense Records", BtnOk);
        BtnSave->setEnabled(false);
    }
    MaskEdit1->setFocus();
}

void TExpense::RecalcGst() {
    RecalcGstFields(CheckBox1->isChecked(), MaskEdit3, MaskEdit4);
}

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

void TExpense::MaskEdit3Exit() {
    if (!ReformatAmountField(MaskEdit3)) return;
    double amount = 0;
    if (!TextToFloat(MaskEdit3->text(), &amount)) return;
    if (amount != ExpenseRec.Amount) RecalcGst();
    ExpenseRec.Amount = amount;
}

void TExpense::MaskEdit4Exit() {
    ReformatAmountField(MaskEdit4);
}

void TExpense::CheckBox1Click() {
    RecalcGst();
}

bool TExpense::readScreen() {
    ExpenseRecord& r = ExpenseRec;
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
        ok = ChosenNumber(ComboBox1, &r.AccNo) && ChosenNumber(ComboBox2, &r.FolNo);
    }
    if (ok) {
        r.Archive = false;
        r.LGSTE = CheckBox1->isChecked();
        ok = ScreenAmount(MaskEdit4, &tax);
    }
    if (ok) {
        r.GSTE = tax;
        return true;
    }
    ShowPrompt(PromptKind::Warning, "Data Conversion Error. Please check values and try again",
               BtnOk);
    return false;
}

void TExpense::BtnSaveClick() {
    // Enter or a shortcut may press Save with a field not yet left.
    if (MaskEdit3->hasFocus()) MaskEdit3Exit();
    if (MaskEdit4->hasFocus()) MaskEdit4Exit();
    if (!readScreen()) return;
    if (ExpenseRecNo > 0) {
        if (Result r = StoreExpenseRec(); !r) return ReportSaveFailure(r);
        ExpenseRecNo = d4recNo(GSTEXP1.data);
        accept();
        return;
    }
    if (d4appendBlank(GSTEXP1.data) != 0) {
        TakeEngineError();
        ShowPrompt(PromptKind::Warning, "Unable to Add Record at this time . . . ", BtnOk);
        return;
    }
    if (Result r = StoreExpenseRec(); !r) return ReportSaveFailure(r);
    const long added = d4recNo(GSTEXP1.data);
    if (ShowPrompt(PromptKind::Confirmation, "Add another expense record?", BtnYes | BtnNo) ==
        BtnYes) {
        ExpenseRec.CheckNo = 0;
        ExpenseRec.Amount = 0;
        MaskEdit1->setText(QString::number(0));
        MaskEdit3->setText(FormatNumber("%9.2f", 0));
        ColourFromText(MaskEdit3);
        Edit1->setText(ExpenseRec.PayTo);
        Edit2->setText(ExpenseRec.EMemo);
        MaskEdit1->setFocus();
        return;
    }
    ExpenseRecNo = added;
    accept();
}

void TExpense::BtnDeleteClick() {
    d4delete(GSTEXP1.data);
    if (error4exitTest(EngineContext) != 0) return;
    ExpenseRecNo = 0;
    {
        BusyCursor busy;
        // The pack would clear an error of the close: the mark may not be written.
        if (Result closed = CloseTable(GSTEXP1); !closed.isOk()) {
            EndOnDataFailure(closed);
            // Reached only where ending the program returns: keep the table usable.
            OpenGSTEXP1();
            return;
        }
        // Marked, but not removed: the next pack of every table tries again.
        if (Result r = PackTable("GSTEXP1"); !r.isOk()) {
            ShowPackFailure(r);
            PackNeeded = true;
        }
        OpenGSTEXP1();
    }
    if (error4exitTest(EngineContext) != 0) return;
    accept();
}

void TExpense::BtnCancelClick() {
    reject();
}

void TExpense::BitBtn1Click() {
    Platform().showHelpTopic(kHelpContext);
}
