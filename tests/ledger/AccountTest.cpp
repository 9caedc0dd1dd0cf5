// The account window: numbering, saving, renumbering, merging and deleting
// with the records filed under an account, for both kinds of account.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "LedgerFixture.h"
#include "core/conversions/DbUtil.h"
#include "core/store/DataStore.h"
#include "core/tax/TaxReturn.h"
#include "gui/ledger/AccountU.h"
#include "gui/ledger/PickAccU.h"
#include "gui/platform/MaskEdit.h"
#include "support/Controls.h"
#include "support/FaultyFileSystem.h"

using testsupport::Control;

namespace {

using ledgertest::LedgerTest;
using ledgertest::Row;

// Fixture for the account window: it opens the window on one account of either type and reads back
// what the window handed over when it closed.
class AccountTest : public LedgerTest {
  protected:
    // The account window on the account at recNo (0: a new one) of the type.
    TAccount* show(const QString& type, long recNo) {
        // "E" opens the expense account table and any other type opens the income one. A failed
        // open is only recorded as a failure; the window is still shown, so later checks report
        // what follows from it.
        bool opened = type == "E" ? OpenACC(books()) : OpenACCI(books());
        EXPECT_TRUE(opened);
        // Emptied before every show, so that in a looping test a close recorded by an earlier case
        // cannot satisfy wasClosed for this one.
        closed.clear();
        auto* w = window<TAccount>("TAccount");
        w->setKind(AccountKindOf(type));
        // A recNo of 0 asks for a new account. The cases of ANewAccountGetsTheNextNumber show that
        // the window then proposes the next free number and hides Delete.
        w->handOverIn(recNo);
        w->FormShow();
        return w;
    }
    // Sets the text and then emits editingLeft, so the number check runs as it does when the user
    // leaves the field. Setting the text alone defers the check to Save, as
    // NumbersBelowOneAndBlankNumbersWriteNothing relies on.
    static void typeNumber(TAccount* w, const QString& text) {
        w->MaskEdit1->setText(text);
        emit w->MaskEdit1->editingLeft();
    }
    // The account window's ExpAccRecNo or IncAccRecNo, as it gives it back,
    // and whether it asked for a pack.
    long accountRecNo() { return handedOver("TAccount"); }
    bool packNeeded() { return entryPackNeeded("TAccount"); }
};

// Traced cases: {1, 2, 7} gives 8, one past the highest, although 3 is free. {1, 2, 9999} gives 3,
// because once 9999 is taken the lowest free number is used. {9999, 1, 3} gives 2. Number 3 held
// only by a deleted record is offered again.
TEST_F(AccountTest, ANewAccountGetsTheNextNumber) {
    start();
    struct Case {
        const char* type;
        std::vector<int> numbers;
        int deleted;  // index into numbers of one marked deleted; -1 none
        int want;
    } cases[] = {
        {"E", {}, -1, 1},
        {"E", {1, 2, 7}, -1, 8},  // past the highest, though 3 is free
        {"I", {4, 1}, -1, 5},
        {"E", {1, 2, 3}, 2, 3},      // held only by a deleted record: free again
        {"I", {1, 2, 9999}, -1, 3},  // past 9999 the lowest free number
        {"E", {9999, 1, 3}, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + ::testing::PrintToString(c.numbers));
        // Each case starts from empty books, so accounts written by earlier cases cannot take part
        // in the numbering.
        freshBooks();
        const char* alias = c.type == QString("E") ? "ACC" : "ACCI";
        for (size_t i = 0; i < c.numbers.size(); ++i)
            account(alias, c.numbers[i], "Account", false, static_cast<int>(i) == c.deleted);
        TAccount* w = show(c.type, 0);
        // The number field shows four characters, right-aligned. For example, 2 appears as "   2".
        EXPECT_EQ(w->MaskEdit1->text(), PadNumber(c.want, 4));
        EXPECT_EQ(w->Edit1->text(), "");
        EXPECT_TRUE(w->CheckBox1->isChecked());
        EXPECT_EQ(w->CheckBox1->text(), c.type == QString("E") ? "Tax Deductible" : "Taxable");
        EXPECT_TRUE(w->BtnDelete->isHidden());
        EXPECT_EQ(w->windowTitle(), "Account Definition");
        // The number is free: Save asks only whether to add another.
        w->Edit1->setText("New");
        // Answering No to the only prompt closes the window. Any other prompt would break the
        // queued expectation.
        prompts.expect(PromptKind::Confirmation, "Add another account?", BtnNo, BtnYes | BtnNo);
        w->BtnSave->click();
        EXPECT_TRUE(wasClosed("TAccount"));
        code4close(books().engine());
        // The new account is appended, so it is the table's last record.
        EXPECT_EQ(rows(alias).back().number, c.want);
    }
}

// Answering Yes keeps the window open for another account. The description is cleared, the
// unticked box stays unticked, and the next number is proposed.
TEST_F(AccountTest, AddAnotherKeepsTheWindowAndTheCheckBox) {
    account("ACC", 1, "Rent");
    start();
    TAccount* w = show("E", 0);
    EXPECT_EQ(w->MaskEdit1->text(), "   2");
    w->Edit1->setText("  Fuel  ");
    w->CheckBox1->setChecked(false);
    prompts.expect(PromptKind::Confirmation, "Add another account?", BtnYes, BtnYes | BtnNo);
    w->BtnSave->click();
    EXPECT_FALSE(wasClosed("TAccount"));
    // While the window stays open for another entry, nothing has been handed over yet, so the
    // value is 0.
    EXPECT_EQ(accountRecNo(), 0);
    EXPECT_EQ(w->MaskEdit1->text(), "   3");
    EXPECT_EQ(w->Edit1->text(), "");
    EXPECT_FALSE(w->CheckBox1->isChecked());
    // A number another account holds is refused.
    typeNumber(w, "1");
    w->Edit1->setText("Bank");
    prompts.expect(PromptKind::Information,
                   "Account number already exists.  Please enter a different number.", BtnOk,
                   BtnOk);
    w->BtnSave->click();
    EXPECT_FALSE(wasClosed("TAccount"));
    typeNumber(w, "5");
    EXPECT_EQ(w->MaskEdit1->text(), "   5");
    prompts.expect(PromptKind::Confirmation, "Add another account?", BtnNo, BtnYes | BtnNo);
    w->BtnSave->click();
    EXPECT_TRUE(wasClosed("TAccount"));
    EXPECT_EQ(accountRecNo(), 3);  // the saved record, for the picker
    code4close(books().engine());
    // "  Fuel  " is stored as "Fuel", so the description is trimmed on save. Both later rows carry
    // false because the box stayed unticked across "Add another".
    EXPECT_EQ(rows("ACC"), (std::vector<Row>{{1, 1, 0, "Rent", true, false},
                                             {2, 2, 0, "Fuel", false, false},
                                             {3, 5, 0, "Bank", false, false}}));
    expectTagsConsistent();
}

// Every refused save must leave the files byte for byte as they were in before, for both new and
// existing accounts.
TEST_F(AccountTest, NumbersBelowOneAndBlankNumbersWriteNothing) {
    const long rent = account("ACC", 4, "Rent");
    start();
    const std::string before = allFiles();
    const QString zero = "Account Number must be greater than zero.";
    struct Case {
        long recNo;
        const char* text;
        bool leave;  // leave the field before Save
        PromptKind kind;
        QString message;
    } cases[] = {
        {rent, "0", true, PromptKind::Information, zero},
        {rent, "0", false, PromptKind::Information, zero},  // Save tests it again
        {0, "0", false, PromptKind::Information, zero},
        {rent, "", true, PromptKind::Error, "'' is not a valid integer value."},
        {0, "", false, PromptKind::Error, "'' is not a valid integer value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.leave ? " left" : " saved") +
                     (c.recNo ? " existing" : " new"));
        TAccount* w = show("E", c.recNo);
        w->Edit1->setText("Changed");
        w->MaskEdit1->setText(c.text);
        // A case that leaves the field first sees the same message twice: once on leaving and once
        // more on Save.
        if (c.leave) {
            prompts.expect(c.kind, c.message, BtnOk, BtnOk);
            emit w->MaskEdit1->editingLeft();
        }
        prompts.expect(c.kind, c.message, BtnOk, BtnOk);
        w->BtnSave->click();
        EXPECT_FALSE(wasClosed("TAccount"));
        // A refused save hands back the record it was shown on, which is 0 for a new account.
        EXPECT_EQ(accountRecNo(), c.recNo);
        code4close(books().engine());
        EXPECT_TRUE(allFiles() == before);
    }
}

// Keeping the account's own number is a plain save. It raises no prompt, leaves the income records
// byte for byte unchanged and asks for no pack.
TEST_F(AccountTest, SavingUnderItsOwnNumberRewritesOnlyDescriptionAndFlag) {
    account("ACCI", 2, "Sales");
    const long fees = account("ACCI", 5, "Fees", true);
    income(5, 1, "Fee");
    start();
    const std::string records = testsupport::readFile(dir.file("GSTINC1.dbf"));
    TAccount* w = show("I", fees);
    EXPECT_EQ(w->MaskEdit1->text(), "   5");
    EXPECT_EQ(w->Edit1->text(), "Fees");
    EXPECT_FALSE(w->BtnDelete->isHidden());
    // No prompt is queued here, so leaving the field with the account's own number must raise
    // none.
    emit w->MaskEdit1->editingLeft();
    w->Edit1->setText("Consulting Fees");
    w->CheckBox1->setChecked(false);
    w->BtnSave->click();  // no prompt at all
    EXPECT_TRUE(wasClosed("TAccount"));
    EXPECT_EQ(accountRecNo(), fees);
    EXPECT_FALSE(packNeeded());
    code4close(books().engine());
    // The record keeps record number 2 and number 5. Only the description and the flag change.
    EXPECT_EQ(rows("ACCI"), (std::vector<Row>{{1, 2, 0, "Sales", true, false},
                                              {2, 5, 0, "Consulting Fees", false, false}}));
    EXPECT_EQ(testsupport::readFile(dir.file("GSTINC1.dbf")), records);
}

// The category for tax returns under the tax flag: the flag's default
// until another is chosen, kept beside the tables under the account's
// number, moved by a renumber and dropped by a delete.
TEST_F(AccountTest, TheTaxReturnCategoryFollowsTheFlagUntilChosen) {
    const long van = account("ACC", 3, "Van", true);
    const long exports = account("ACCI", 2, "Exports", false);
    start();
    const QString books = QString::fromStdString(dir.path());
    // Reads the stored choices back from the books folder through LoadAccountCategories each time,
    // so the checks see what was saved, not the window's state.
    const auto chosen = [&] {
        AccountCategories read;
        EXPECT_TRUE(LoadAccountCategories(books, &read));
        return read.chosenAll();
    };
    using Chosen = std::map<std::pair<bool, int>, ReturnCategory>;

    TAccount* w = show("E", van);
    EXPECT_EQ(w->CategoryLabel->text(), "Tax return category:");
    // An expense account whose box is ticked defaults to "Purchases with tax". Unticking the box
    // switches the default to "Not reported".
    EXPECT_EQ(w->CategoryBox->currentText(), "Purchases with tax");
    EXPECT_EQ(w->CategoryBox->count(), 4);
    w->CheckBox1->setChecked(false);  // the default follows the flag
    EXPECT_EQ(w->CategoryBox->currentText(), "Not reported");
    w->CheckBox1->setChecked(true);
    w->CategoryBox->setCurrentIndex(w->CategoryBox->findText("Capital purchases"));
    // setCurrentIndex does not emit activated in Qt. The signal is emitted by hand so the window
    // takes it as the user's choice.
    emit w->CategoryBox->activated(w->CategoryBox->currentIndex());
    // Once a category has been chosen, changing the flag no longer replaces it.
    w->CheckBox1->setChecked(false);  // a choice stays
    EXPECT_EQ(w->CategoryBox->currentText(), "Capital purchases");
    w->BtnSave->click();
    EXPECT_TRUE(wasClosed("TAccount"));
    // The local QString books hides the fixture's books() here, so the fixture's member books_ is
    // used instead.
    code4close(books_.engine());
    EXPECT_EQ(chosen(), (Chosen{{{false, 3}, ReturnCategory::CapitalPurchases}}));

    w = show("E", van);
    EXPECT_EQ(w->CategoryBox->currentText(), "Capital purchases");
    // Renumbering 3 to 30 must move the stored choice to key 30 and leave none under 3.
    typeNumber(w, "30");
    prompts.expect(PromptKind::Information,
                   "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all expenses in account 3 will be "
                   "moved to account number 30 AND Account Number 3 will no longer exist.",
                   BtnOk, BtnOk | BtnCancel);
    w->BtnSave->click();
    code4close(books_.engine());
    EXPECT_EQ(chosen(), (Chosen{{{false, 30}, ReturnCategory::CapitalPurchases}}));

    // An income account: the default is kept as no choice at all.
    w = show("I", exports);
    EXPECT_EQ(w->CategoryBox->currentText(), "Tax-free sales");
    // The income list offers five entries against four for expenses. With the box unticked, the
    // default is "Tax-free sales".
    EXPECT_EQ(w->CategoryBox->count(), 5);
    w->CategoryBox->setCurrentIndex(w->CategoryBox->findText("Export sales"));
    emit w->CategoryBox->activated(w->CategoryBox->currentIndex());
    w->BtnSave->click();
    code4close(books_.engine());
    EXPECT_EQ(chosen(), (Chosen{{{false, 30}, ReturnCategory::CapitalPurchases},
                                {{true, 2}, ReturnCategory::ExportSales}}));

    w = show("E", van);
    prompts.expect(PromptKind::Warning,
                   "WARNING: All expenses assigned to this account will be deleted.\n\n"
                   "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?",
                   BtnYes, BtnYes | BtnNo);
    // Deleting expense account 30 drops only its entry. The income account's choice under the
    // other flag stays.
    w->BtnDelete->click();
    EXPECT_EQ(chosen(), (Chosen{{{true, 2}, ReturnCategory::ExportSales}}));
}

TEST_F(AccountTest, RenumberAndMergeMoveEveryRecordOfTheAccount) {
    start();
    struct Case {
        const char* type;
        bool merge;
        QString message;
    } cases[] = {
        {"E", false,
         "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all expenses in account 5 will be moved to "
         "account number 12 AND Account Number 5 will no longer exist."},
        {"I", false,
         "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all income in account 5 will be moved to "
         "account number 12 AND Account Number 5 will no longer exist."},
        {"E", true,
         "ACCOUNT NUMBER 12 ALREADY EXISTS.\n\nIf you continue, all expenses in account 5 will be "
         "merged into account 12 which will be renamed to Moved"},
        {"I", true,
         "ACCOUNT NUMBER 12 ALREADY EXISTS.\n\nIf you continue, all income in account 5 will be "
         "merged into account 12 which will be renamed to Moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.merge ? " merge" : " renumber"));
        freshBooks();
        const bool expense = c.type == QString("E");
        const char* alias = expense ? "ACC" : "ACCI";
        // own holds records of the edited account's type and must follow the renumber. other holds
        // the other type's records, which share the same account numbers but must stay untouched.
        const char* own = expense ? "GSTEXP1" : "GSTINC1";    // the type's records
        const char* other = expense ? "GSTINC1" : "GSTEXP1";  // never touched
        account(alias, 3, "Three");
        const long five = account(alias, 5, "Five", true);
        long twelve = 0;
        if (c.merge) twelve = account(alias, 12, "Twelve");
        // Records of 5 spread among others, in both record tables, in date
        // order unlike record order so that the tags' order differs.
        const int accs[] = {5, 3, 12, 5, 7, 5};
        for (int i = 0; i < 6; ++i) {
            // The day runs 28, 25, 22, 19, 16, 13 for i from 0 to 5. Dates therefore fall while
            // record numbers rise, so a tag's order is the reverse of record order.
            QString date = QString("202503%1").arg(28 - i * 3, 2, 10, QChar('0'));
            // The local bool expense hides the fixture's expense(), so the member is reached
            // through this.
            expense ? this->expense(accs[i], 1, "Record", date)
                    : income(accs[i], 1, "Record", date);
            expense ? income(accs[i], 1, "Other", date) : this->expense(accs[i], 1, "Other", date);
        }
        // Expected state: every own record of 5 becomes 12. Account five becomes 12 "Moved",
        // unticked. In a merge, the old account 12 is only marked deleted.
        std::vector<Row> wantAccounts = rows(alias), wantOwn = rows(own), wantOther = rows(other);
        for (Row& r : wantOwn)
            if (r.number == 5) r.number = 12;
        for (Row& r : wantAccounts) {
            if (r.recNo == five) r = {five, 12, 0, "Moved", false, false};
            // twelve stays 0 when not merging. No row has record number 0, so nothing is marked.
            if (r.recNo == twelve) r.deleted = true;
        }

        TAccount* w = show(c.type, five);
        typeNumber(w, "12");
        w->Edit1->setText("Moved");
        w->CheckBox1->setChecked(false);
        prompts.expect(PromptKind::Information, c.message, BtnOk, BtnOk | BtnCancel);
        w->BtnSave->click();
        EXPECT_TRUE(wasClosed("TAccount"));
        EXPECT_EQ(accountRecNo(), five);
        // Only a merge leaves a deleted account record behind, so only a merge asks for a pack.
        EXPECT_EQ(packNeeded(), c.merge);
        code4close(books().engine());
        EXPECT_EQ(rows(alias), wantAccounts);
        EXPECT_EQ(rows(own), wantOwn);
        EXPECT_EQ(rows(other), wantOther);
        expectTagsConsistent();
    }
}

// A number held only by a deleted account counts as free. The prompt is the renumber message, not
// the merge message, and no pack is asked for.
TEST_F(AccountTest, ANumberHeldOnlyByADeletedAccountIsRenumberedOnto) {
    const long rent = account("ACC", 2, "Rent");
    const long gone = account("ACC", 8, "Gone", true, true);
    expense(2, 1, "Landlord");
    start();
    TAccount* w = show("E", rent);
    typeNumber(w, "8");
    prompts.expect(PromptKind::Information,
                   "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all expenses in account 2 will be "
                   "moved to account number 8 AND Account Number 2 will no longer exist.",
                   BtnOk, BtnOk | BtnCancel);
    w->BtnSave->click();
    EXPECT_FALSE(packNeeded());
    code4close(books().engine());
    // Afterwards both records carry 8, and the old one keeps its deleted mark.
    EXPECT_EQ(rows("ACC"), (std::vector<Row>{{rent, 8, 0, "Rent", true, false},
                                             {gone, 8, 0, "Gone", true, true}}));
    EXPECT_EQ(rows("GSTEXP1").at(0).number, 8);
    expectTagsConsistent();
}

TEST_F(AccountTest, CancelInEveryBoxWritesNothing) {
    const long five = account("ACC", 5, "Five");
    account("ACC", 12, "Twelve");
    expense(5, 1, "Record");
    expense(12, 1, "Record");
    income(5, 1, "Record");
    start();
    const std::string before = allFiles();
    struct Case {
        const char* what;
        // A null number selects the Delete button instead of a renumber.
        const char* number;  // null: delete
        int answer;
    } cases[] = {
        {"renumber", "20", BtnCancel}, {"merge", "12", BtnCancel}, {"delete", nullptr, BtnNo}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAccount* w = show("E", five);
        w->Edit1->setText("Changed");
        if (c.number) {
            typeNumber(w, c.number);
            prompts.expect(PromptKind::Information,
                           QString(c.number) == "12"
                               ? "ACCOUNT NUMBER 12 ALREADY EXISTS.\n\nIf you continue, all "
                                 "expenses in account 5 will be merged into account 12 which will "
                                 "be renamed to Changed"
                               : "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all expenses in "
                                 "account 5 will be moved to account number 20 AND Account Number "
                                 "5 will no longer exist.",
                           c.answer);
            w->BtnSave->click();
        } else {
            prompts.expect(PromptKind::Warning,
                           "WARNING: All expenses assigned to this account will be deleted.\n\n"
                           "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?",
                           c.answer, BtnYes | BtnNo);
            w->BtnDelete->click();
        }
        // Cancelling or answering No keeps the window open on the same record and asks for no
        // pack.
        EXPECT_FALSE(wasClosed("TAccount"));
        EXPECT_EQ(accountRecNo(), five);
        EXPECT_FALSE(packNeeded());
        code4close(books().engine());
        EXPECT_TRUE(allFiles() == before);
    }
}

TEST_F(AccountTest, DeleteMarksTheAccountAndEveryRecordFiledUnderIt) {
    start();
    struct Case {
        const char* type;
        bool withRecords;
    } cases[] = {{"E", true}, {"I", true}, {"E", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.withRecords ? " with records" : " alone"));
        freshBooks();
        const bool expense = c.type == QString("E");
        const char* alias = expense ? "ACC" : "ACCI";
        const char* own = expense ? "GSTEXP1" : "GSTINC1";
        const char* other = expense ? "GSTINC1" : "GSTEXP1";
        account(alias, 1, "One");
        const long five = account(alias, 5, "Five");
        for (int acc : {5, 1, 5, 5, 2}) {
            // Without records, each 5 becomes 3, so account 5 has nothing filed under it. Deleting
            // it still needs a pack because its own record is marked.
            if (!c.withRecords && acc == 5) acc = 3;
            this->expense(acc, 1, "Record");
            income(acc, 1, "Record");
        }
        std::vector<Row> wantAccounts = rows(alias), wantOwn = rows(own), wantOther = rows(other);
        // Index 1 is the second account appended, which is five.
        wantAccounts[1].deleted = true;
        // Only own records under 5 are marked. other keeps its records under 5 because they belong
        // to the other type's account 5.
        for (Row& r : wantOwn) r.deleted = r.number == 5;

        TAccount* w = show(c.type, five);
        prompts.expect(PromptKind::Warning,
                       QString("WARNING: All ") + (expense ? "expenses" : "income") +
                           " assigned to this account will be deleted.\n\n"
                           "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?",
                       BtnYes, BtnYes | BtnNo);
        w->BtnDelete->click();
        EXPECT_TRUE(wasClosed("TAccount"));
        // After a delete nothing is handed back, so the value is 0.
        EXPECT_EQ(accountRecNo(), 0);
        EXPECT_TRUE(packNeeded());
        code4close(books().engine());
        EXPECT_EQ(rows(alias), wantAccounts);
        EXPECT_EQ(rows(own), wantOwn);
        EXPECT_EQ(rows(other), wantOther);
        expectTagsConsistent();
    }
}

// A renumber and a merge are all or nothing: a write the disk refuses at
// any moment takes the whole change back (the user is told so), and every
// record stays with an account that exists.
TEST_F(AccountTest, ARenumberOrMergeCutShortIsTakenBackWhole) {
    start();
    for (bool merging : {false, true}) {
        SCOPED_TRACE(merging ? "merge" : "renumber");
        long five = 0, twelve = 0;
        std::vector<Row> accountsBefore, recordsBefore;
        // Writes the two accounts and three expense records, then keeps their rows as the state to
        // compare against after a cut-short change.
        auto books = [&] {
            five = account("ACC", 5, "Five");
            twelve = account("ACC", 12, "Twelve");
            for (int acc : {5, 12, 5}) expense(acc, 1, "Record");
            accountsBefore = rows("ACC");
            recordsBefore = rows("GSTEXP1");
        };
        auto change = [&] {
            TAccount* w = show("E", five);
            typeNumber(w, merging ? "12" : "9");
            w->Edit1->setText("Moved");
            prompts.expect(
                PromptKind::Information,
                merging ? "ACCOUNT NUMBER 12 ALREADY EXISTS.\n\nIf you continue, all expenses in "
                          "account 5 will be merged into account 12 which will be renamed to Moved"
                        : "ACCOUNT NUMBER CHANGED!\n\nIf you continue, all expenses in account 5 "
                          "will be moved to account number 9 AND Account Number 5 will no longer "
                          "exist.",
                BtnOk, BtnOk | BtnCancel);
            w->BtnSave->click();
        };
        int undone = 0;
        // The callback branches on cut. When false, the window must have closed and the finished
        // change must be in place. When true, it must stay open and both tables must match their
        // state before the change.
        failEveryWrite(books, change, [&](bool cut) {
            const std::vector<Row> accounts = rows("ACC"), records = rows("GSTEXP1");
            // In either branch, no record may be left filed under an account number that has no
            // account.
            EXPECT_EQ(unfiled(records, accounts, false), std::vector<Row>{});
            // Neither a renumber nor a merge adds or removes account records. A merge only marks
            // twelve as deleted.
            ASSERT_EQ(accounts.size(), 2u);
            EXPECT_EQ(wasClosed("TAccount"), !cut);
            if (!cut) {
                EXPECT_EQ(accounts,
                          merging ? (std::vector<Row>{{five, 12, 0, "Moved", true, false},
                                                      {twelve, 12, 0, "Twelve", true, true}})
                                  : (std::vector<Row>{{five, 9, 0, "Moved", true, false},
                                                      {twelve, 12, 0, "Twelve", true, false}}));
                EXPECT_EQ(accountRecNo(), five);
                return;
            }
            ++undone;
            EXPECT_EQ(accounts, accountsBefore);
            EXPECT_EQ(records, recordsBefore);
            expectToldTakenBack();
        });
        // Requires the cut branch to have run at least once. Otherwise the take-back checks would
        // never have been made.
        EXPECT_GT(undone, 0);
    }
}

// The setup loop end to end: a new account, its row current in the list
// that follows, then its deletion and the pack before the list comes back.
TEST_F(AccountTest, TheExpenseAccountLoop) {
    account("ACC", 1, "Rent");
    account("ACC", 2, "Fuel");
    expense(1, 1, "Landlord");
    expense(2, 1, "Garage");
    start();
    // An earlier action leaves the income table's handles behind, closed:
    // the cascade must not take them for its own.
    Control<QToolButton>(*main, "BtnIncome")->click();
    long saved = 0;
    auto pick = [](QDialog* d) { return qobject_cast<TPickAcc*>(d); };
    auto edit = [](QDialog* d) { return qobject_cast<TAccount*>(d); };
    // Each entry runs when the named dialog next opens, in list order. It stands in for the user's
    // clicks in that dialog.
    script({
        {"TPickAcc",
         [&](QDialog* d) {
             EXPECT_EQ(pick(d)->StringGrid1->currentRow(), 0);
             pick(d)->BtnNew->click();
         }},
        {"TAccount",
         [&](QDialog* d) {
             // Rent and Fuel hold 1 and 2, so the new account is proposed as "   3".
             EXPECT_EQ(edit(d)->MaskEdit1->text(), "   3");
             edit(d)->Edit1->setText("Phone");
             prompts.expect(PromptKind::Confirmation, "Add another account?", BtnNo);
             edit(d)->BtnSave->click();
             // The record number the account window handed over is kept here to find its row in
             // the list.
             saved = edit(d)->handedOver();
         }},
        {"TPickAcc",
         [&](QDialog* d) {
             QTableWidget* grid = pick(d)->StringGrid1;
             ASSERT_EQ(grid->rowCount(), 3);
             // The list comes back with the new account's row, row 2, current. Column 3 of that
             // row holds its record number.
             EXPECT_EQ(grid->currentRow(), 2);
             EXPECT_EQ(grid->item(2, 3)->text(), QString::number(saved));
             // Row 0 is Rent, which the next window deletes.
             grid->setCurrentCell(0, 0);
             pick(d)->BtnSelect->click();
         }},
        {"TAccount",
         [&](QDialog* d) {
             EXPECT_EQ(edit(d)->Edit1->text(), "Rent");
             prompts.expect(PromptKind::Warning,
                            "WARNING: All expenses assigned to this account will be deleted.\n\n"
                            "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?",
                            BtnYes);
             edit(d)->BtnDelete->click();
         }},
        {"TPickAcc",
         [&](QDialog* d) {
             // Packed before the list came back: the account and its expense are gone.
             EXPECT_FALSE(main->packNeeded());
             QTableWidget* grid = pick(d)->StringGrid1;
             ASSERT_EQ(grid->rowCount(), 2);
             // Only Fuel, numbered 2, and Phone, numbered 3, remain in the list.
             EXPECT_EQ(grid->item(0, 0)->text(), "2");
             EXPECT_EQ(grid->item(1, 0)->text(), "3");
             pick(d)->BtnExit->click();
         }},
    });
    Control<QToolButton>(*main, "BtnAccountE")->click();
    EXPECT_TRUE(scriptDone());
    // Leaving the list with Exit hands back -1.
    EXPECT_EQ(handedOver("TPickAcc"), -1);
    // After the pack, record numbers close up. Fuel becomes record 1 and Phone record 2, and the
    // only expense left, Garage, becomes record 1.
    EXPECT_EQ(rows("ACC"),
              (std::vector<Row>{{1, 2, 0, "Fuel", true, false}, {2, 3, 0, "Phone", true, false}}));
    EXPECT_EQ(rows("GSTEXP1"), (std::vector<Row>{{1, 2, 1, "Garage", false, false}}));
    expectTagsConsistent();
}

}  // namespace
