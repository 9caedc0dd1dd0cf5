#include "ledger/AccountU.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "data/DbUtil.h"
#include "data/Prompts.h"
#include "data/SharedState.h"
#include "ledger/LedgerWindows.h"
#include "platform/MaskEdit.h"
#include "platform/Platform.h"

namespace {

struct AccountTexts {
    const char* flagCaption;
    const char* renumberHead;
    const char* mergePiece;
    const char* deleteWarning;
};

const AccountTexts& textsFor(AccountKind kind) {
    static const AccountTexts expense{
        "Tax Deductible", "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all expenses in account ",
        " all expenses in account ",
        "WARNING: All expenses assigned to this account will be deleted.\n\n"
        "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?"};
    static const AccountTexts income{
        "Taxable", "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all income in account ",
        " all income in account ",
        "WARNING: All income assigned to this account will be deleted.\n\n"
        "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?"};
    return kind == AccountKind::Expense ? expense : income;
}

const char* const kZeroNumber = "Account Number must be greater than zero.";

}  // namespace

TAccount::TAccount(QWidget* parent) : QDialog(parent) {
    setObjectName("TAccount");
    setWindowTitle("Account Definition");
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel("Account Number:", this);
    Label1->setObjectName("Label1");
    MaskEdit1 = new MaskEdit("!9999;1;_", this);
    MaskEdit1->setObjectName("MaskEdit1");
    MaskEdit1->setFixedWidth(60);
    MaskEdit1->installEventFilter(this);
    Label2 = new QLabel("Description:", this);
    Label2->setObjectName("Label2");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(30);
    Edit1->setMinimumWidth(240);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName("CheckBox1");
    Label1->setBuddy(MaskEdit1);
    Label2->setBuddy(Edit1);
    grid->addWidget(Label1, 0, 0, Qt::AlignRight);
    grid->addWidget(MaskEdit1, 0, 1, Qt::AlignLeft);
    grid->addWidget(Label2, 1, 0, Qt::AlignRight);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(CheckBox1, 2, 1);

    BtnSave = new QPushButton("Save", this);
    BtnSave->setObjectName("BtnSave");
    BtnDelete = new QPushButton("Delete", this);
    BtnDelete->setObjectName("BtnDelete");
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    BitBtn1 = ledger::MakeHelpButton(this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtnSave, BtnDelete, BtnCancel, BitBtn1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 3, 0, 1, 2);

    connect(MaskEdit1, &MaskEdit::editingLeft, this, &TAccount::MaskEdit1Exit);
    connect(BtnSave, &QPushButton::clicked, this, &TAccount::BtnSaveClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TAccount::BtnDeleteClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TAccount::BtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TAccount::BitBtn1Click);
}

long& TAccount::recNo() {
    return kind_ == AccountKind::Expense ? ExpAccRecNo : IncAccRecNo;
}

void TAccount::showNumber(int number) {
    MaskEdit1->setText(QString::number(number));
}

// Later, so that the focus is not taken back while it is still moving away.
void TAccount::focusNumber() {
    QTimer::singleShot(0, MaskEdit1, [this] { MaskEdit1->setFocus(); });
}

void TAccount::FormShow() {
    kind_ = AccountKindOf(AccountType);
    windowLeft_ = false;
    AccountTable& t = AccountTableOf(kind_);
    AccountRecord& rec = AccountRecOf(kind_);
    if (recNo() != 0) {
        d4go(t.data, recNo());
        LoadAccountRec(kind_);
        BtnDelete->show();
    } else {
        rec.AccNo = NextAccountNumber(kind_);
        rec.AcDesc.clear();
        rec.AcDed = true;
        BtnDelete->hide();
    }
    loadedNo_ = rec.AccNo;
    CheckBox1->setText(textsFor(kind_).flagCaption);
    showNumber(rec.AccNo);
    Edit1->setText(rec.AcDesc.trimmed());
    CheckBox1->setChecked(rec.AcDed);
    MaskEdit1->setFocus();
}

void TAccount::MaskEdit1Exit() {
    // Switching to another program or closing the window is no leaving of the field.
    if (windowLeft_) {
        windowLeft_ = false;
        return;
    }
    int n = 0;
    if (!ledger::WholeNumber(MaskEdit1->text(), &n)) return;
    if (n > 0) {
        MaskEdit1->setText(PadNumber(n, 4));
        return;
    }
    ShowPrompt(PromptKind::Information, kZeroNumber, BtnOk);
    focusNumber();
}

void TAccount::BtnSaveClick() {
    int n = 0;
    if (!ledger::WholeNumber(MaskEdit1->text(), &n)) return;
    // Leaving the field tests this too, but Save can be reached without leaving it.
    if (n <= 0) {
        ShowPrompt(PromptKind::Information, kZeroNumber, BtnOk);
        focusNumber();
        return;
    }
    AccountTable& t = AccountTableOf(kind_);
    AccountRecord& rec = AccountRecOf(kind_);
    const AccountTexts& texts = textsFor(kind_);
    rec.AcDesc = Edit1->text().trimmed();
    rec.AcDed = CheckBox1->isChecked();
    const QString typed = MaskEdit1->text().trimmed();

    LedgerResult result = LedgerResult::Done;
    if (recNo() == 0) {
        if (AccountNumberHolder(kind_, n) != 0) {
            ShowPrompt(PromptKind::Information,
                       "Account number already exists.  Please enter a different number.", BtnOk);
            return;
        }
        rec.AccNo = n;
        result = AddAccount(kind_);
    } else if (n == loadedNo_) {
        result = SaveAccount(kind_, recNo());
    } else {
        const QString old = QString::number(loadedNo_);
        const long holder = AccountNumberHolder(kind_, n);
        if (holder == 0) {
            QString text = texts.renumberHead + old + " will be moved to account number " + typed +
                           " AND Account Number " + old + " will no longer exist.";
            if (ShowPrompt(PromptKind::Information, text, BtnOk | ::BtnCancel) != BtnOk) return;
            result = RenumberAccount(kind_, recNo(), loadedNo_, n);
        } else {
            QString text = "ACCOUNT NUMBER " + typed + " ALREADY EXISTS." + "\n" + "\n" +
                           "If you continue," + texts.mergePiece + old +
                           " will be merged into account " + typed + " which will be renamed to " +
                           Edit1->text().trimmed();
            if (ShowPrompt(PromptKind::Information, text, BtnOk | ::BtnCancel) != BtnOk) return;
            bool marked = false;
            result = MergeAccount(kind_, recNo(), holder, loadedNo_, n, &marked);
            if (marked) PackNeeded = true;
        }
    }
    if (!ledger::Completed(result, "The account")) return;
    if (recNo() == 0 &&
        ShowPrompt(PromptKind::Confirmation, "Add another account?", BtnYes | BtnNo) == BtnYes) {
        rec.AccNo = NextAccountNumber(kind_);
        rec.AcDesc.clear();
        showNumber(rec.AccNo);
        Edit1->clear();
        MaskEdit1->setFocus();
        return;
    }
    recNo() = d4recNo(t.data);
    d4refresh(t.data);
    accept();
}

void TAccount::BtnDeleteClick() {
    if (ShowPrompt(PromptKind::Warning, textsFor(kind_).deleteWarning, BtnYes | BtnNo) != BtnYes)
        return;
    PackNeeded = true;
    if (!ledger::Completed(DeleteAccount(kind_, recNo(), loadedNo_), "The deletion of the account"))
        return;
    recNo() = 0;
    accept();
}

void TAccount::BtnCancelClick() {
    reject();
}

void TAccount::BitBtn1Click() {
    Platform().showHelpTopic(550);
}

void TAccount::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

bool TAccount::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MaskEdit1 && event->type() == QEvent::FocusOut)
        windowLeft_ = static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
    return QDialog::eventFilter(watched, event);
}
