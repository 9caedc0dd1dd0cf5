// Restore points through the windows: a merge leaves one, Undo on the File
// Maintenance page puts its tables back, and a point that cannot be written
// stops the merge before anything changes.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <map>

#include "LedgerFixture.h"
#include "core/conversions/DbUtil.h"
#include "core/safety/Backup.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "gui/ledger/AccountU.h"
#include "gui/platform/MaskEdit.h"
#include "support/Controls.h"
#include "support/FaultyFileSystem.h"
#include "xbase/FileSystem.h"

using testsupport::Control;

namespace {

using ledgertest::LedgerTest;

const char* const kTables[] = {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1", "ZORN1"};

class RestorePointsTest : public LedgerTest {
  protected:
    void SetUp() override {
        LedgerTest::SetUp();
        AppLocaleInfo locale;
        locale.shortDateFormat = "dd/MM/yyyy";
        SetAppLocale(locale);
        SetFixedNow(EncodeDate(2026, 12, 13) + (10 * 60 + 42) / 1440.0 + 1e-6);
        // Two expense accounts with records of their own, and income filed
        // under an income account of the same number, which a merge of
        // expense accounts must leave alone.
        five = account("ACC", 5, "Five");
        account("ACC", 12, "Twelve");
        account("ACCI", 5, "Income five");
        folder(1, "Shop");
        for (int i = 0; i < 4; ++i) {
            expense(i % 2 ? 5 : 12, 1, QString("Expense %1").arg(i));
            income(5, 1, QString("Income %1").arg(i));
        }
    }
    std::map<std::string, std::string> tables() {
        std::map<std::string, std::string> bytes;
        for (const char* t : kTables)
            bytes[t] = testsupport::readFile(dir.file(std::string(t) + ".dbf"));
        return bytes;
    }

    // Account 5 merged into 12 in the account window, as the user does it;
    // the answer to the merge's question is OK.
    TAccount* merge() {
        EXPECT_TRUE(OpenACC(books()));
        closed.clear();
        auto* w = window<TAccount>("TAccount");
        w->setKind(AccountKind::Expense);
        w->handOverIn(five);
        w->FormShow();
        w->MaskEdit1->setText("12");
        emit w->MaskEdit1->editingLeft();
        w->Edit1->setText("Merged");
        prompts.expect(PromptKind::Information,
                       "ACCOUNT NUMBER 12 ALREADY EXISTS.\n\nIf you continue, all expenses in "
                       "account 5 will be merged into account 12 which will be renamed to Merged",
                       BtnOk, BtnOk | BtnCancel);
        w->BtnSave->click();
        return w;
    }

    long five = 0;
    testsupport::AppLocaleGuard locale_;
    testsupport::ClockGuard clock_;
};

TEST_F(RestorePointsTest, AMergeThenUndoGivesBackTheTablesByteForByte) {
    start();
    Control<QTabWidget>(*main, "PageControl1")->setCurrentIndex(3);
    ASSERT_NE(main->findChild<QToolButton*>("BtnUndo"), nullptr);
    EXPECT_EQ(Control<QToolButton>(*main, "BtnUndo")->toolTip(),
              "Undo the last merge, delete, import, rate change, archive, erase or restore");
    prompts.expect(PromptKind::Information, "There is nothing to undo.", BtnOk, BtnOk);
    Control<QToolButton>(*main, "BtnUndo")->click();

    const auto before = tables();
    merge();
    EXPECT_TRUE(wasClosed("TAccount"));
    ASSERT_TRUE(CloseTables(books()));
    ASSERT_NE(tables(), before);
    const std::vector<RestorePoint> points = ListRestorePoints(q(dir.path()));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(QDir(points[0].path).dirName(), "2026-12-13 10.42 Merge expense account 5 into 12");

    const QString question =
        "Undo Merge expense account 5 into 12 of 13/12/2026 10:42? The records entered since "
        "then will be lost.";
    // No keeps everything as the merge left it.
    const auto merged = tables();
    prompts.expect(PromptKind::Confirmation, question, BtnNo, BtnYes | BtnNo);
    Control<QToolButton>(*main, "BtnUndo")->click();
    EXPECT_EQ(tables(), merged);

    prompts.expect(PromptKind::Confirmation, question, BtnYes, BtnYes | BtnNo);
    prompts.expect(PromptKind::Information,
                   "Merge expense account 5 into 12 of 13/12/2026 10:42 has been undone.", BtnOk,
                   BtnOk);
    Control<QToolButton>(*main, "BtnUndo")->click();
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(tables(), before);
    EXPECT_TRUE(ListRestorePoints(q(dir.path())).empty());
    // Nothing of the put-back is left beside the tables, and every tag fits them.
    for (const QString& f : QDir(q(dir.path())).entryList(QDir::Files))
        EXPECT_FALSE(f.endsWith(".old") || f.contains(".restore.")) << f.toStdString();
    expectTagsConsistent();
}

TEST_F(RestorePointsTest, APointThatCannotBeWrittenStopsTheMergeAndChangesNothing) {
    start();
    const std::string before = allFiles();
    testsupport::FaultyFileSystem faulty;  // the engine keeps the real one
    faulty.failAfter(3);
    xbase::setDefaultFileSystem(&faulty);
    prompts.allowAny();
    TAccount* w = merge();
    xbase::setDefaultFileSystem(nullptr);
    ASSERT_FALSE(prompts.seen().empty());
    const testsupport::SeenPrompt& told = prompts.seen().back();
    EXPECT_EQ(told.kind, PromptKind::Warning);
    EXPECT_TRUE(told.text.startsWith("A restore point could not be written: "))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.endsWith("refused by the test file system. Nothing was changed."))
        << told.text.toStdString();
    // The window stays, for the user to try again or cancel.
    EXPECT_FALSE(wasClosed("TAccount"));
    EXPECT_FALSE(w->packNeeded());
    w->BtnCancel->click();
    ASSERT_TRUE(CloseTables(books()));
    EXPECT_EQ(allFiles(), before);
    EXPECT_TRUE(ListRestorePoints(q(dir.path())).empty());
}

// Erasing all data leaves one point before the first table is emptied, and
// Undo brings every table back.
TEST_F(RestorePointsTest, UndoBringsBackErasedData) {
    start();
    const auto before = tables();
    for (const char* question :
         {"ERASE ALL INCOME DATA?", "ERASE ALL EXPENSE DATA?",
          "ERASE ALL INCOME ACCOUNT DEFINITIONS?", "ERASE ALL EXPENSE ACCOUNT DEFINITIONS?",
          "ERASE ALL FOLDER DEFINITIONS?"})
        prompts.expect(PromptKind::Information, question, BtnOk, BtnOk | BtnCancel);
    Control<QToolButton>(*main, "BtnEraseData")->click();
    EXPECT_EQ(rows("GSTEXP1").size(), 0u);
    const std::vector<RestorePoint> points = ListRestorePoints(q(dir.path()));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].operation, "Erase all data");

    prompts.expect(PromptKind::Confirmation,
                   "Undo Erase all data of 13/12/2026 10:42? The records entered since then will "
                   "be lost.",
                   BtnYes, BtnYes | BtnNo);
    prompts.expect(PromptKind::Information, "Erase all data of 13/12/2026 10:42 has been undone.",
                   BtnOk, BtnOk);
    Control<QToolButton>(*main, "BtnUndo")->click();
    EXPECT_EQ(tables(), before);
    // The default-folder list is filled from the tables put back.
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->count(), 2);
    expectTagsConsistent();
}

// The program finishes a put-back that a power cut stopped half way before
// it reads a table: the folder list shows the tables put in place.
TEST_F(RestorePointsTest, StartUpFinishesAPutBackLeftHalfDone) {
    const std::string old = testsupport::readFile(dir.file("FOLDER.dbf"));
    folder(2, "Market");
    const std::string added = testsupport::readFile(dir.file("FOLDER.dbf"));
    testsupport::writeFile(dir.file("FOLDER.dbf"), old);
    testsupport::writeFile(dir.file("FOLDER.restore.dbf"), added);
    testsupport::writeFile(dir.file("FOLDER.dbf.old"), old);
    testsupport::writeFile(
        dir.file(kPutBackNote),
        "FOLDER.restore.dbf\tFOLDER.dbf\tFOLDER.dbf.old\t" + std::to_string(added.size()) + "\n");
    start();
    EXPECT_EQ(testsupport::readFile(dir.file("FOLDER.dbf")), added);
    EXPECT_FALSE(testsupport::fileExists(dir.file(kPutBackNote)));
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->count(), 3);
    expectTagsConsistent();
}

}  // namespace

// Undo puts back whole tables, so it is refused, changing nothing, when
// that would change records of a filed period (locked after the merge).
TEST_F(RestorePointsTest, UndoLeavesALockedPeriodAlone) {
    start();
    const auto before = tables();
    merge();
    ASSERT_TRUE(CloseTables(books()));
    const auto merged = tables();
    books().folderSettings().lockEnabled = true;
    books().folderSettings().lockDate = EncodeDate(2030, 12, 31);
    prompts.expect(PromptKind::Information,
                   "2 records of this operation are in a locked period (up to 31/12/2030). "
                   "Nothing was changed.",
                   BtnOk, BtnOk);
    Control<QToolButton>(*main, "BtnUndo")->click();
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(tables(), merged);
    EXPECT_EQ(ListRestorePoints(q(dir.path())).size(), 1u);

    books().folderSettings().lockEnabled = false;
    prompts.allowAny();
    Control<QToolButton>(*main, "BtnUndo")->click();
    EXPECT_EQ(tables(), before);
}
