// The Bank Import window through the main window's picture and menu, on
// statement files of fixtures/bank: the columns step, the preview corrected
// row by row in a German locale, the import as a bookkeeper checks it (the
// records, the restore point, Undo Last Operation), the rules, and files
// that are refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <functional>

#include "core/bank/BankMemory.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/AppLocale.h"
#include "gui/bank/BankImportU.h"
#include "gui/bank/BankRulesU.h"
#include "gui/bank/CsvMappingU.h"
#include "records/RecordsFixture.h"
#include "support/BookFiles.h"
#include "support/Controls.h"

using testsupport::BookFiles;
using testsupport::BookRow;
using testsupport::Control;

namespace {

using recordtest::q;
using recordtest::record;

// The records tests' main window and books, with a sales account, two
// expense accounts (Travel, Office Supplies) and two folders (Shop, Online).
class BankWindowTest : public recordtest::RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        BookFiles f(dir.path());
        f.addAccount("ACCI", 1, "Sales");
        f.addAccount("ACC", 1, "Travel");
        f.addAccount("ACC", 2, "Office Supplies");
        f.addFolder(1, "Shop");
        f.addFolder(2, "Online");
    }

    // The statement the file dialog gives: a copy of a fixture in the test's folder.
    void choose(const char* fixture) {
        const QString copy = q(dir.file(fixture));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(q(testsupport::fixturesDir() + "/bank/" + fixture), copy));
        platform.fileAnswer = copy;
    }
    // The columns of window-debit-credit.csv, the dates day first.
    static void mapDebitCredit(TCsvMapping* m) {
        m->DateBox->setCurrentIndex(m->DateBox->findText("Date"));
        for (int i = 0; i < m->DescriptionList->count(); ++i)
            m->DescriptionList->item(i)->setCheckState(
                m->DescriptionList->item(i)->text() == "Details" ? Qt::Checked : Qt::Unchecked);
        m->AmountKindBox->setCurrentIndex(
            m->AmountKindBox->findData(int(CsvAmountKind::DebitCredit)));
        m->MoneyOutBox->setCurrentIndex(m->MoneyOutBox->findText("Debit"));
        m->MoneyInBox->setCurrentIndex(m->MoneyInBox->findText("Credit"));
        m->BalanceBox->setCurrentIndex(m->BalanceBox->findText("Balance"));
        m->DateOrderBox->setCurrentIndex(m->DateOrderBox->findData(int(CsvDateOrder::DayFirst)));
        m->DecimalBox->setCurrentIndex(0);
    }
    static QString cell(TBankImport* w, int row, int column) {
        QTableWidgetItem* item = w->PreviewGrid->item(row, column);
        return item ? item->text() : QString();
    }
    static QComboBox* box(TBankImport* w, int row, int column) {
        return qobject_cast<QComboBox*>(w->PreviewGrid->cellWidget(row, column));
    }
    // Chooses the item of a row's drop-down as the user does.
    static void pick(TBankImport* w, int row, int column, const QString& text) {
        QComboBox* b = box(w, row, column);
        ASSERT_NE(b, nullptr);
        const int at = b->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        b->setCurrentIndex(at);
        emit b->activated(at);
        QCoreApplication::processEvents();
    }
    static void type(TBankImport* w, int row, int column, const QString& text) {
        w->PreviewGrid->item(row, column)->setText(text);
        QCoreApplication::processEvents();
    }
};

// The whole import as a bookkeeper does it, in a German locale: the columns
// step answered (the dates leave their order open), one row given an account
// and a tax typed with a decimal comma, one given an account whose tax flag
// works the tax out, one unticked; then the records, the restore point, and
// Undo Last Operation taking them out again.
TEST_F(BankWindowTest, ImportsACorrectedStatementAsOneOperationThatUndoes) {
    SetAppLocale({',', '.', "dd.MM.yyyy"});
    BookFiles(dir.path())
        .add(false, {record("20251201", 1, 2, "Coffee Corner Carlton", 3.30, 0.30, true)});
    choose("window-debit-credit.csv");
    then<TCsvMapping>([&](TCsvMapping* m) {
        EXPECT_EQ(m->windowTitle(), "Statement Columns");
        EXPECT_EQ(m->SampleGrid->rowCount(), 4);
        EXPECT_EQ(m->SampleGrid->item(1, 1)->text(), "SALARY WOMBAT LOGISTICS");
        // The order of the dates is open, and the step says why.
        EXPECT_TRUE(m->DateWhy->isVisibleTo(m));
        EXPECT_FALSE(m->DateWhy->text().isEmpty());
        EXPECT_EQ(m->ProfileEdit->text(), "window-debit-credit");
        mapDebitCredit(m);
        m->ProfileEdit->setText("Harbour Bank");
        m->BtnOK->click();
    });
    then<TBankImport>([&](TBankImport* w) {
        EXPECT_EQ(w->windowTitle(), "Bank Import");
        ASSERT_EQ(w->PreviewGrid->rowCount(), 4);
        EXPECT_EQ(w->PreviewGrid->horizontalHeaderItem(TBankImport::ColTax)->text(), "GST");
        EXPECT_TRUE(w->BtnColumns->isVisibleTo(w));
        w->BitBtn1->click();
        EXPECT_EQ(platform.helpTopics, std::vector<int>{525});
        // What the file says, in the locale's figures; the coffee filed as
        // the payee was filed before.
        EXPECT_EQ(cell(w, 0, TBankImport::ColLine), "2");
        EXPECT_EQ(cell(w, 0, TBankImport::ColDate), "03.01.2026");
        EXPECT_EQ(cell(w, 0, TBankImport::ColAmount), "-4,40");
        EXPECT_EQ(cell(w, 1, TBankImport::ColAmount), "2.500,00");
        EXPECT_EQ(box(w, 0, TBankImport::ColKind)->currentText(), "Expense");
        EXPECT_EQ(box(w, 0, TBankImport::ColAccount)->currentText(), "1 - Travel");
        EXPECT_EQ(box(w, 0, TBankImport::ColFolder)->currentText(), "2 - Online");
        EXPECT_EQ(cell(w, 0, TBankImport::ColTax), "0,40");
        EXPECT_EQ(box(w, 1, TBankImport::ColKind)->currentText(), "Income");
        EXPECT_EQ(cell(w, 1, TBankImport::ColNote), "no account, no folder");
        // The salary: an account and a folder, and the tax the user knows.
        pick(w, 1, TBankImport::ColAccount, "1 - Sales");
        pick(w, 1, TBankImport::ColFolder, "1 - Shop");
        EXPECT_EQ(cell(w, 1, TBankImport::ColTax), "227,27");
        type(w, 1, TBankImport::ColTax, "1,23");
        EXPECT_EQ(cell(w, 1, TBankImport::ColTax), "1,23");
        // A tax larger than the amount is refused and the cell goes back.
        prompts.expect(PromptKind::Warning,
                       "The GST amount 3000,00 is larger than the amount 2500,00: the GST is "
                       "contained in the amount.");
        type(w, 1, TBankImport::ColTax, "3000");
        EXPECT_TRUE(prompts.done());
        EXPECT_EQ(cell(w, 1, TBankImport::ColTax), "1,23");
        // The stationery stays out; the parking goes to travel.
        w->PreviewGrid->item(2, TBankImport::ColTick)->setCheckState(Qt::Unchecked);
        pick(w, 3, TBankImport::ColAccount, "1 - Travel");
        pick(w, 3, TBankImport::ColFolder, "2 - Online");
        EXPECT_EQ(cell(w, 3, TBankImport::ColTax), "0,55");
        EXPECT_EQ(cell(w, 3, TBankImport::ColNote), "");
        prompts.expect(PromptKind::Information, "Imported 1 income and 2 expense records.");
        w->BtnImport->click();
        EXPECT_TRUE(prompts.done());
        EXPECT_EQ(w->result(), QDialog::Accepted);
    });
    Control<QToolButton>(*main, "BtnBankImport")->click();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(platform.fileFilters,
              std::vector<QString>{"Bank statements (*.csv *.ofx *.qfx *.qif);;All files (*)"});
    EXPECT_EQ(stored(true), std::vector<BookRow>{record("20260105", 1, 1, "SALARY WOMBAT LOGISTICS",
                                                        2500, 1.23, true)});
    EXPECT_EQ(
        stored(false),
        (std::vector<BookRow>{record("20251201", 1, 2, "Coffee Corner Carlton", 3.30, 0.30, true),
                              record("20260103", 1, 2, "COFFEE CORNER CARLTON", 4.40, 0.40, true),
                              record("20260111", 1, 2, "PARKING METER CITY", 6.00, 0.55, true)}));
    // The profile is kept: the bank's next statement reads without the step.
    BankMemory memory;
    ASSERT_TRUE(LoadBankMemory(q(dir.path()), &memory));
    ASSERT_EQ(memory.profiles.size(), 1u);
    EXPECT_EQ(memory.profiles[0].name, "Harbour Bank");

    const std::vector<RestorePoint> points = ListRestorePoints(q(dir.path()));
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().operation, "Bank import window-debit-credit.csv");
    const QString what = points.front().operation + " of " + RestorePointTimeText(points.front());
    prompts.expect(PromptKind::Confirmation,
                   "Undo " + what + "? The records entered since then will be lost.", BtnYes);
    prompts.expect(PromptKind::Information, what + " has been undone.");
    Control<QToolButton>(*main, "BtnUndo")->click();
    EXPECT_TRUE(prompts.done());
    EXPECT_TRUE(stored(true).empty());
    EXPECT_EQ(stored(false).size(), 1u);
}

// Rules: one added in the rules window files the lines it matches; "always
// file this payee here" proposes the row's own, first in the list. Both are
// kept with the books; Cancel leaves the statement unimported.
TEST_F(BankWindowTest, RulesFileThePreviewAgain) {
    choose("window-debit-credit.csv");
    then<TCsvMapping>([](TCsvMapping* m) {
        mapDebitCredit(m);
        m->BtnOK->click();
    });
    then<TBankImport>([&](TBankImport* w) {
        EXPECT_EQ(box(w, 2, TBankImport::ColAccount)->currentText(), "");
        then<TBankRules>([&](TBankRules* r) {
            EXPECT_EQ(r->RulesGrid->rowCount(), 0);
            then<TBankRule>([](TBankRule* e) {
                e->ContainsEdit->setText("harbour");
                e->KindBox->setCurrentIndex(e->KindBox->findText("Expense"));
                e->AccountBox->setCurrentIndex(e->AccountBox->findText("2 - Office Supplies"));
                e->FolderBox->setCurrentIndex(e->FolderBox->findText("1 - Shop"));
                e->TaxBox->setChecked(true);
                e->BtnOK->click();
            });
            r->BtnAdd->click();
            ASSERT_EQ(r->RulesGrid->rowCount(), 1);
            EXPECT_EQ(r->RulesGrid->item(0, 2)->text(), "2 - Office Supplies");
            r->BtnOK->click();
        });
        w->BtnRules->click();
        EXPECT_EQ(box(w, 2, TBankImport::ColAccount)->currentText(), "2 - Office Supplies");
        // The columns step again, cancelled: the preview stays as it is.
        then<TCsvMapping>([](TCsvMapping* m) {
            EXPECT_EQ(m->MoneyOutBox->currentText(), "Debit");
            m->BtnCancel->click();
        });
        w->BtnColumns->click();
        EXPECT_EQ(w->PreviewGrid->rowCount(), 4);
        EXPECT_EQ(box(w, 2, TBankImport::ColAccount)->currentText(), "2 - Office Supplies");
        EXPECT_EQ(box(w, 2, TBankImport::ColFolder)->currentText(), "1 - Shop");
        EXPECT_EQ(cell(w, 2, TBankImport::ColTax), "5.00");

        // The parking, filed by hand, becomes a rule of its own.
        pick(w, 3, TBankImport::ColAccount, "1 - Travel");
        pick(w, 3, TBankImport::ColFolder, "2 - Online");
        w->PreviewGrid->selectRow(3);
        then<TBankRules>([](TBankRules* r) {
            ASSERT_EQ(r->RulesGrid->rowCount(), 2);
            EXPECT_EQ(r->RulesGrid->item(0, 0)->text(), "PARKING METER CITY");
            EXPECT_EQ(r->RulesGrid->item(0, 2)->text(), "1 - Travel");
            EXPECT_EQ(r->RulesGrid->item(1, 0)->text(), "harbour");
            r->BtnOK->click();
        });
        w->BtnAlways->click();
        EXPECT_EQ(box(w, 3, TBankImport::ColAccount)->currentText(), "1 - Travel");
        EXPECT_EQ(box(w, 3, TBankImport::ColFolder)->currentText(), "2 - Online");
        w->BtnCancel->click();
    });
    // From the File menu this time.
    main->findChild<QAction*>("mF_BankImport")->trigger();
    BankMemory memory;
    ASSERT_TRUE(LoadBankMemory(q(dir.path()), &memory));
    ASSERT_EQ(memory.rules.size(), 2u);
    EXPECT_EQ(memory.rules[0].contains, "PARKING METER CITY");
    EXPECT_EQ(memory.rules[1].account, 2);
    EXPECT_TRUE(stored(false).empty());
    EXPECT_TRUE(ListRestorePoints(q(dir.path())).empty());
}

// A file that does not read is refused with its line and what is wrong
// there, and nothing changes: a QIF file at once; a CSV file in the columns
// step, which stays for another choice.
TEST_F(BankWindowTest, ARefusedStatementChangesNothing) {
    choose("bad-date.qif");
    prompts.expect(PromptKind::Warning, QDir::toNativeSeparators(platform.fileAnswer) +
                                            "\nLine 6: \"Someday\" is not a date.");
    Control<QToolButton>(*main, "BtnBankImport")->click();
    EXPECT_TRUE(prompts.done());

    choose("bad-amount.csv");
    then<TCsvMapping>([&](TCsvMapping* m) {
        prompts.expect(PromptKind::Warning,
                       "Line 4: \"twelve\" in the \"Amount\" column is not an amount.");
        m->BtnOK->click();
        EXPECT_TRUE(prompts.done());
        EXPECT_NE(m->result(), QDialog::Accepted);
        m->BtnCancel->click();
    });
    Control<QToolButton>(*main, "BtnBankImport")->click();
    EXPECT_TRUE(stored(true).empty());
    EXPECT_TRUE(stored(false).empty());
    EXPECT_TRUE(ListRestorePoints(q(dir.path())).empty());
    EXPECT_FALSE(QFile::exists(q(dir.file(kBankMemoryFile))));
}

}  // namespace
