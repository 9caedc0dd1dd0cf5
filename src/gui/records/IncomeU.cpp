#include "records/IncomeU.h"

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
constexpr int kHelpContext = 510;
}

TIncome::TIncome(QWidget* parent) : QDialog(parent) {
    setObjectName("TIncome");
    setWindowTitle("Income");

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    DateTimePicker1 = new QDateEdit(this);
    named(DateTimePicker1, "DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    MaskEdit2 = new MaskEdit(this);
    named(MaskEdit2, "MaskEdit2");
    CheckBox1 = new QCheckBox("Includes GST", this);
    named(CheckBox1, "CheckBox1");
    MaskEdit3 = new MaskEdit(this);
    named(MaskEdit3, "MaskEdit3");
    Label6 = new QLabel("GST Amount:", this);
    named(Label6, "Label6");
    Edit1 = new QLineEdit(this);
    named(Edit1, "Edit1");
    Edit1->setMaxLength(30);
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
    for (QPushButton* b : {BtnSave, BtnDelete, BtnCancel, BitBtn1}) b->setAutoDefault(false);
    for (MaskEdit* e : {MaskEdit2, MaskEdit3}) {
        e->setEditMask(AmountMask());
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
    grid->addWidget(label("Amount:", MaskEdit2), 1, 0);
    grid->addWidget(MaskEdit2, 1, 1, Qt::AlignLeft);
    grid->addWidget(CheckBox1, 1, 2);
    grid->addWidget(Label6, 2, 0);
    Label6->setBuddy(MaskEdit3);
    grid->addWidget(MaskEdit3, 2, 1, Qt::AlignLeft);
    grid->addWidget(label("Description:", Edit1), 3, 0);
    grid->addWidget(Edit1, 3, 1, 1, 2);
    grid->addWidget(label("Account:", ComboBox1), 4, 0);
    grid->addWidget(ComboBox1, 4, 1, 1, 2);
    grid->addWidget(label("Folder", ComboBox2), 5, 0);
    grid->addWidget(ComboBox2, 5, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnDelete);
    buttons->addWidget(BtnCancel);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Tab order: amount, box, tax, description, account, Save, Delete,
    // Cancel, folder, help, date.
    QWidget* order[] = {MaskEdit2, CheckBox1, MaskEdit3, Edit1,   ComboBox1,      BtnSave,
                        BtnDelete, BtnCancel, ComboBox2, BitBtn1, DateTimePicker1};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    MaskEdit2->setKeyHandler(AmountKeyPress);  // MaskEdit2Keypress
    MaskEdit3->setKeyHandler(AmountKeyPress);  // MaskEdit3KeyPress
    connect(MaskEdit2, &MaskEdit::editingLeft, this, [this] {
        if (LeftInsideWindow(this)) MaskEdit2Exit();
    });
    connect(MaskEdit3, &MaskEdit::editingLeft, this, [this] {
        if (LeftInsideWindow(this)) MaskEdit3Exit();
    });
    // clicked, not toggled: set-up assigns the box without recomputing the tax.
    connect(CheckBox1, &QCheckBox::clicked, this, &TIncome::CheckBox1Click);
    DiscardTyping(ComboBox1);  // ComboBox1KeyPress
    DiscardTyping(ComboBox2);  // ComboBox2KeyPress
    connect(BtnSave, &QPushButton::clicked, this, &TIncome::BtnSaveClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TIncome::BtnDeleteClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TIncome::BtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TIncome::BitBtn1Click);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TIncome::BitBtn1Click);
}

void TIncome::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TIncome::FormShow() {
    DateTimePicker1->setDisplayFormat(AppLocale().shortDateFormat);
    MaskEdit2->setEditMask(AmountMask());
    MaskEdit3->setEditMask(MaskEdit2->editMask());
    const QString taxName = Settings.GSTString.trimmed();
    CheckBox1->setText("Includes " + taxName);
    Label6->setText(taxName + " Amount:");
    BtnSave->setEnabled(true);

    IncomeRecord& r = IncomeRec;
    if (IncomeRecNo > 0) {
        d4go(GSTINC1.data, IncomeRecNo);
        LoadIncomeRec();
        BtnDelete->show();
    } else {
        r = IncomeRecord{};
        r.IncDate = Now();
        r.FolNo = DefaultFolder;
        r.lGstI = Settings.GSTRate > 0;
        BtnDelete->hide();
    }
    DateTimePicker1->setDate(DayToQDate(r.IncDate));
    MaskEdit2->setText(FormatNumber("%9.2f", r.IncAmt));
    MaskEdit3->setText(FormatNumber("%9.2f", r.GstI));
    ColourFromText(MaskEdit2);
    ColourFromText(MaskEdit3);
    // Showing a record keeps the tax stored with it, whatever today's rate.
    CheckBox1->setChecked(r.lGstI);
    Edit1->setText(r.IncDesc.trimmed());

    if (!FillChoiceBox(ComboBox1, ACCI.data, ACCI.AccNo, ACCI.AcDesc, r.IncAcc)) {
        ShowPrompt(PromptKind::Information,
                   "Income Accounts must be defined before entering Income Records", BtnOk);
        BtnSave->setEnabled(false);
    }
    if (!FillChoiceBox(ComboBox2, FOLDER.data, FOLDER.FolNo, FOLDER.FolName, r.FolNo)) {
        ShowPrompt(PromptKind::Information,
                   "Folders must be defined before entering Income Records", BtnOk);
        BtnSave->setEnabled(false);
    }
    DateTimePicker1->setFocus();
}

void TIncome::RecalcGst() {
    RecalcGstFields(CheckBox1->isChecked(), MaskEdit2, MaskEdit3);
}

void TIncome::MaskEdit2Exit() {
    if (!ReformatAmountField(MaskEdit2)) return;
    double amount = 0;
    if (!TextToFloat(MaskEdit2->text(), &amount)) return;
    if (amount != IncomeRec.IncAmt) RecalcGst();
    IncomeRec.IncAmt = amount;
}

void TIncome::MaskEdit3Exit() {
    ReformatAmountField(MaskEdit3);
}

void TIncome::CheckBox1Click() {
    RecalcGst();
}

bool TIncome::readScreen() {
    IncomeRecord& r = IncomeRec;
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
    if (ok) {
        r.GstI = tax;
        r.lGstI = CheckBox1->isChecked();
        return true;
    }
    ShowPrompt(PromptKind::Warning, "Data Conversion Error. Please check values and try again",
               BtnOk);
    return false;
}

void TIncome::BtnSaveClick() {
    // Enter or a shortcut may press Save with an amount not yet left.
    if (MaskEdit2->hasFocus()) MaskEdit2Exit();
    if (MaskEdit3->hasFocus()) MaskEdit3Exit();
    if (!readScreen()) return;
    if (IncomeRecNo > 0) {
        if (Result r = StoreIncomeRec(); !r) return ReportSaveFailure(r);
        IncomeRecNo = d4recNo(GSTINC1.data);
        accept();
        return;
    }
    if (d4appendBlank(GSTINC1.data) != 0) {
        TakeEngineError();
        ShowPrompt(PromptKind::Warning, "Unable to Add Record at this time . . . ", BtnOk);
        return;
    }
    if (Result r = StoreIncomeRec(); !r) return ReportSaveFailure(r);
    const long added = d4recNo(GSTINC1.data);
    if (ShowPrompt(PromptKind::Confirmation, "Add another income record?", BtnYes | BtnNo) ==
        BtnYes) {
        IncomeRec.IncAmt = 0;
        MaskEdit2->setText(FormatNumber("%9.2f", 0));
        ColourFromText(MaskEdit2);
        Edit1->setText(IncomeRec.IncDesc);
        DateTimePicker1->setFocus();
        return;
    }
    IncomeRecNo = added;
    accept();
}

void TIncome::BtnDeleteClick() {
    d4delete(GSTINC1.data);
    if (error4exitTest(EngineContext) != 0) return;
    IncomeRecNo = 0;
    {
        BusyCursor busy;
        // The pack would clear an error of the close: the mark may not be written.
        if (Result closed = CloseTable(GSTINC1); !closed.isOk()) {
            EndOnDataFailure(closed);
            // Reached only where ending the program returns: keep the table usable.
            OpenGSTINC1();
            return;
        }
        // Marked, but not removed: the next pack of every table tries again.
        if (Result r = PackTable("GSTINC1"); !r.isOk()) {
            ShowPackFailure(r);
            PackNeeded = true;
        }
        OpenGSTINC1();
    }
    if (error4exitTest(EngineContext) != 0) return;
    accept();
}

void TIncome::BtnCancelClick() {
    reject();
}

void TIncome::BitBtn1Click() {
    Platform().showHelpTopic(kHelpContext);
}
