/*
 * Edits one account of the books, an expense or an income account as kind_ says, and supplies
 * TLedgerEntry with the account steps for loading, showing, reading, adding, saving, renumbering,
 * merging and erasing the record held in AccountRecOf(books_, kind_). Beside the record it shows a
 * tax return category kept in a separate file in the books' directory. showEntry loads that file,
 * and entryWritten writes the choice back after the record has been written. A category equal to
 * the flag's default is stored as no choice, and categoryChosen_ tells whether the user picked
 * one, so that an unpicked category follows the flag.
 */
#include "gui/ledger/AccountU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/seams/Prompts.h"
#include "gui/platform/MaskEdit.h"

namespace {

// Declared here so that the constructor can hand the expense texts to the base class; prepare
// later swaps in the texts for kind_.
const TLedgerEntry::Texts& textsFor(AccountKind kind);

}  // namespace

TAccount::TAccount(DataStore& books, QWidget* parent)
    : TLedgerEntry(books, parent, textsFor(AccountKind::Expense)) {
    Label1 = new QLabel("Account Number:", this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel("Description:", this);
    Label2->setObjectName("Label2");
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName("CheckBox1");
    grid->addWidget(CheckBox1, 2, 1);
    CategoryBox = new QComboBox(this);
    CategoryBox->setObjectName("CategoryBox");
    CategoryLabel = new QLabel("Tax return category:", this);
    CategoryLabel->setObjectName("CategoryLabel");
    CategoryLabel->setBuddy(CategoryBox);
    grid->addWidget(CategoryLabel, 3, 0, Qt::AlignRight);
    grid->addWidget(CategoryBox, 3, 1);
    layOut(Label1, Label2, 4, {CheckBox1, CategoryBox});
    // Until the user chooses, the category is the flag's default.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool flag) {
        if (!categoryChosen_) showCategory(DefaultCategory(income(), flag));
    });
    // activated fires only for the user's choices, so showCategory's setCurrentIndex never marks a
    // category as chosen.
    connect(CategoryBox, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { categoryChosen_ = true; });
}

namespace {

const TLedgerEntry::Texts& textsFor(AccountKind kind) {
    // Function-local statics, built once on first use; the income texts copy these and change only
    // the words that name expenses.
    static const TLedgerEntry::Texts expense{
        "TAccount",
        "Account Definition",
        550,
        "account",
        "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all expenses in account ",
        " will be moved to account number ",
        " all expenses in account ",
        " will be merged into account ",
        "WARNING: All expenses assigned to this account will be deleted.\n\n"
        "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?",
        true};
    static const TLedgerEntry::Texts income = [] {
        TLedgerEntry::Texts t = expense;
        t.renumberHead = "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all income in account ";
        t.mergeHead = " all income in account ";
        t.deleteWarning =
            "WARNING: All income assigned to this account will be deleted.\n\n"
            "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?";
        return t;
    }();
    // Any kind other than Expense gets the income texts.
    return kind == AccountKind::Expense ? expense : income;
}

}  // namespace

void TAccount::prepare() {
    // The texts follow kind_, so this has to run after kind_ is set.
    setTexts(textsFor(kind_));
}

DATA4* TAccount::data() const {
    return AccountTableOf(books_, kind_).data;
}

void TAccount::loadEntry() {
    LoadAccountRec(books_, kind_);
}

void TAccount::newEntry() {
    AccountRecord& rec = AccountRecOf(books_, kind_);
    // A new account takes the next free number, a blank description and the flag set.
    rec.AccNo = NextAccountNumber(books_, kind_);
    rec.AcDesc.clear();
    rec.AcDed = true;
}

int TAccount::entryNumber() const {
    return AccountRecOf(books_, kind_).AccNo;
}

void TAccount::showEntry() {
    const AccountRecord& rec = AccountRecOf(books_, kind_);
    CheckBox1->setText(kind_ == AccountKind::Expense ? "Tax Deductible" : "Taxable");
    Edit1->setText(rec.AcDesc.trimmed());
    CheckBox1->setChecked(rec.AcDed);
    // A file that cannot be read shows the defaults; saving then says why it cannot be kept.
    static_cast<void>(LoadAccountCategories(books_.dir(), &categories_));
    ReturnCategory chosen{};
    // A new record (recNo 0) never counts as chosen; an existing one counts only when the file
    // holds a choice for its number.
    categoryChosen_ = recNo() != 0 && categories_.chosen(income(), rec.AccNo, &chosen);
    showCategory(categoryChosen_ ? chosen : DefaultCategory(income(), rec.AcDed));
}

void TAccount::showCategory(ReturnCategory category) {
    CategoryBox->clear();
    // The list is refilled for income or expenses each time; a category that is not in the list
    // leaves the box with no selection.
    for (ReturnCategory c : income() ? IncomeCategories() : ExpenseCategories())
        CategoryBox->addItem(CategoryWords(c), static_cast<int>(c));
    CategoryBox->setCurrentIndex(CategoryBox->findData(static_cast<int>(category)));
}

ReturnCategory TAccount::shownCategory() const {
    return static_cast<ReturnCategory>(CategoryBox->currentData().toInt());
}

void TAccount::entryWritten(int from, int n) {
    // The file is read again just before the change, so any choices stored since showEntry are
    // kept.
    Result loaded = LoadAccountCategories(books_.dir(), &categories_);
    if (loaded) {
        // A renumbered account loses the choice stored under its old number; from 5 to 7 forgets 5
        // here and stores under 7 below.
        if (from > 0 && from != n) categories_.forget(income(), from);
        // The flag's default is kept as no choice, so that it follows the flag.
        if (n > 0 && shownCategory() != DefaultCategory(income(), CheckBox1->isChecked()))
            categories_.choose(income(), n, shownCategory());
        else if (n > 0)
            categories_.forget(income(), n);
        loaded = SaveAccountCategories(books_.dir(), categories_);
    }
    if (!loaded)
        ShowPrompt(
            PromptKind::Warning,
            "The account was saved, but its tax return category was not: " + loaded.message(),
            BtnOk);
    // A next new account starts from its flag's default again.
    categoryChosen_ = false;
    showCategory(DefaultCategory(income(), CheckBox1->isChecked()));
}

void TAccount::readEntry() {
    AccountRecord& rec = AccountRecOf(books_, kind_);
    rec.AcDesc = Edit1->text().trimmed();
    rec.AcDed = CheckBox1->isChecked();
}

long TAccount::holderOf(int n) {
    return AccountNumberHolder(books_, kind_, n);
}

bool TAccount::numberAllowed(int n) {
    // Leaving the field tests this too, but Save can be reached without leaving it.
    if (n <= 0) {
        // Shows the prompt and sends the focus back to the number field.
        ShowPrompt(PromptKind::Information, "Account Number must be greater than zero.", BtnOk);
        focusLater(MaskEdit1);
        return false;
    }
    // Only a new record is refused for a number that is already held; an existing record gets past
    // this test.
    if (recNo() == 0 && holderOf(n) != 0) {
        ShowPrompt(PromptKind::Information,
                   "Account number already exists.  Please enter a different number.", BtnOk);
        return false;
    }
    return true;
}

LedgerResult TAccount::add(int n) {
    // The number is put into the record before AddAccount reads it.
    AccountRecOf(books_, kind_).AccNo = n;
    return AddAccount(books_, kind_);
}

LedgerResult TAccount::save() {
    return SaveAccount(books_, kind_, recNo());
}

LedgerResult TAccount::renumber(int n) {
    return RenumberAccount(books_, kind_, recNo(), loadedNo(), n);
}

LedgerResult TAccount::merge(long holder, int n, bool* marked) {
    return MergeAccount(books_, kind_, recNo(), holder, loadedNo(), n, marked);
}

LedgerResult TAccount::erase() {
    return DeleteAccount(books_, kind_, recNo(), loadedNo());
}

QWidget* TAccount::newEntryField() const {
    return MaskEdit1;
}
