// The lock of filed periods against the operations that change many records
// at once, each through its real window: the rate change, the payment
// import, archive and de-archive, an account merge, the deletion of an
// account or a folder with its records, and erasing all data refuse, say
// how many locked records they would have changed, and leave every file
// byte for byte as it was. A range that stops short of the lock goes through.
// With the lock off, each of them leaves a restore point that Undo on the
// File Maintenance page takes back.
#include <QCheckBox>

#include "PeriodFixture.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/AppLocale.h"
#include "core/store/DataStore.h"
#include "gui/ledger/AccountU.h"
#include "gui/ledger/FolderU.h"
#include "gui/ledger/LedgerWindows.h"
#include "support/Controls.h"

using testsupport::Control;

namespace periodtest {
namespace {

// Fixture for the lock of filed periods: books with records on both sides of 30 Jun 2025, driven
// through the main window and the ledger windows.
class LockedPeriodTest : public PeriodTest {
  protected:
    void SetUp() override {
        PeriodTest::SetUp();
        // The ledger windows are made here so that TaskWindow can find TAccount and TFolderF.
        CreateLedgerWindows(books(), main.get());
        // A '.' decimal point, a ',' group separator and a dd/MM/yyyy date give the "30/06/2025"
        // in refusal().
        SetAppLocale({'.', ',', "dd/MM/yyyy"});
    }

    // Books with records on both sides of a lock on 30 June 2025: the
    // boundary day itself is locked, the day after is not.
    void lockedBooks() {
        basics();
        Row filedSale = row("20250630", 1, "Filed sale", 50, true);
        Row filedTrip = row("20250630", 1, "Filed trip", 100);
        Row oldRent = row("20250301", 2, "Old rent", 70);
        // Old rent lies in folder 2 and is already archived. That leaves it out of folder 1's
        // count, and it is the only record de-archive could change.
        oldRent.folder = 2;
        oldRent.archived = true;
        add(true, {filedSale, row("20250701", 1, "Open sale", 60, true)});
        add(false, {filedTrip, oldRent, row("20250701", 1, "Open trip", 100)});
        // One payment in the locked period, one after it.
        ASSERT_TRUE(writePayments(dir.file("gstpmt.dbf"), {{"2025-06-15", 30, 0, false, "A1"},
                                                           {"2025-07-05", 40, 0, false, "A2"}}));
        // The lock is switched on last, after every record is written, so building the books is
        // not refused.
        books().folderSettings().lockEnabled = true;
        books().folderSettings().lockDate = day(2025, 6, 30);
    }

    // Every file of the books, name and bytes.
    std::string allFiles() {
        // Closes the tables before reading; the close result is ignored because only the bytes on
        // disk matter here.
        static_cast<void>(CloseTables(books()));
        std::string bytes;
        const QDir d(q(dir.path()));
        // Sorted by name, so two snapshots match only if the same files hold the same bytes.
        for (const QString& f : d.entryList(QDir::Files, QDir::Name))
            bytes += f.toStdString() + "\n" + testsupport::readFile(dir.file(f.toStdString()));
        return bytes;
    }

    // n = 1 gives "1 record of this operation is"; n = 2 gives "2 records of this operation are".
    static QString refusal(int n) {
        const QString records = n == 1 ? QString("1 record of this operation is")
                                       : QString("%1 records of this operation are").arg(n);
        return records + " in a locked period (up to 30/06/2025). Nothing was changed.";
    }

    void rateChange(QDate from, QDate through) {
        press<TRateChange>(Control<QToolButton>(*main, "BtnRateChange"), [=](TRateChange* w) {
            w->MaskEdit1->setText("    1.0000");
            w->MaskEdit2->setText("    2.0000");
            w->DateTimePicker1->setDate(from);
            w->DateTimePicker2->setDate(through);
            w->ComboBox1->setCurrentIndex(0);
            w->BtnApply->click();
        });
    }
    void importPayments(QDate from, QDate through) {
        press<TPmtImport>(Control<QToolButton>(*main, "BtnImport"), [=](TPmtImport* w) {
            w->DateTimePicker1->setDate(from);
            w->DateTimePicker2->setDate(through);
            w->BtnImport->click();
        });
    }
    // Archive (or de-archive) the year 2025 in its window.
    void archive2025(bool archive) {
        press<TArchive>(archive ? Control<QToolButton>(*main, "BtnArchive")
                                : Control<QToolButton>(*main, "BtnDeArchive"),
                        [](TArchive* w) {
                            w->DateTimePicker1->setDate(QDate(2025, 1, 1));
                            w->DateTimePicker2->setDate(QDate(2025, 12, 31));
                            w->BtnOK->click();
                        });
    }
};

// From 1 Jun to 31 Jul 2025, account 1 has one locked expense, Filed trip of 30 June, so one
// record is refused.
TEST_F(LockedPeriodTest, RateChangeAcrossTheLockDateRefusesAndOneAfterItGoesThrough) {
    lockedBooks();
    const std::string before = allFiles();
    prompts.expect(PromptKind::Warning, refusal(1), BtnOk, BtnOk);
    rateChange(QDate(2025, 6, 1), QDate(2025, 7, 31));
    EXPECT_EQ(allFiles(), before);
    EXPECT_TRUE(prompts.done());

    // 1 to 31 July stays clear of the lock. Going from 1.0000 to 2.0000 doubles Open trip's 100 to
    // 200, while Filed trip keeps its 100.
    rateChange(QDate(2025, 7, 1), QDate(2025, 7, 31));
    const std::vector<Row> expenses = stored(false);
    // Index 0 is Filed trip and index 2 is Open trip, in the order lockedBooks added them.
    EXPECT_EQ(expenses.at(0).amount, 100);  // 30 June: filed
    EXPECT_EQ(expenses.at(2).amount, 200);  // 1 July: open
}

TEST_F(LockedPeriodTest, EveryOtherBulkChangeRefusesAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"payment import: an earlier import to remove and a payment to add",
         [this] {
             prompts.expect(PromptKind::Warning, refusal(2), BtnOk, BtnOk);
             importPayments(QDate(2025, 6, 1), QDate(2025, 7, 31));
         }},
        {"archive: the unarchived records of the range",
         [this] {
             // 2025 holds two unarchived locked records, Filed sale and Filed trip; Old rent is
             // already archived.
             prompts.expect(PromptKind::Warning, refusal(2), BtnOk, BtnOk);
             archive2025(true);
         }},
        {"de-archive: the one archived record",
         [this] {
             // Only Old rent is archived, and it lies in the locked period.
             prompts.expect(PromptKind::Warning, refusal(1), BtnOk, BtnOk);
             archive2025(false);
         }},
        {"merge of expense account 1 into 2",
         [this] {
             // Expense account 1 holds one locked record, Filed trip.
             ASSERT_TRUE(OpenACC(books()));
             auto* w = qobject_cast<TAccount*>(TaskWindow("TAccount"));
             w->setKind(AccountKind::Expense);
             w->handOverIn(1);
             w->FormShow();
             w->MaskEdit1->setText("2");
             emit w->MaskEdit1->editingLeft();
             prompts.expect(PromptKind::Information,
                            "ACCOUNT NUMBER 2 ALREADY EXISTS.\n\nIf you continue, all expenses "
                            "in account 1 will be merged into account 2 which will be renamed "
                            "to Travel",
                            BtnOk, BtnOk | BtnCancel);
             prompts.expect(PromptKind::Warning, refusal(1), BtnOk, BtnOk);
             w->BtnSave->click();
             // After the refusal the window still hands back account 1.
             EXPECT_EQ(w->handedOver(), 1);
         }},
        {"deletion of income account 1 with its income",
         [this] {
             // Income account 1 holds one locked record, Filed sale.
             ASSERT_TRUE(OpenACCI(books()));
             auto* w = qobject_cast<TAccount*>(TaskWindow("TAccount"));
             w->setKind(AccountKind::Income);
             w->handOverIn(1);
             w->FormShow();
             prompts.expect(PromptKind::Warning,
                            "WARNING: All income assigned to this account will be deleted.\n\n"
                            "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?",
                            BtnYes, BtnYes | BtnNo);
             prompts.expect(PromptKind::Warning, refusal(1), BtnOk, BtnOk);
             w->BtnDelete->click();
             EXPECT_EQ(w->handedOver(), 1);
         }},
        {"deletion of folder 1 with its income and expenses",
         [this] {
             // Folder 1 holds four records, a sale and a trip on each side of the lock; the two
             // dated 30 June are locked.
             ASSERT_TRUE(OpenFOLDER(books()));
             auto* w = qobject_cast<TFolderF*>(TaskWindow("TFolderF"));
             w->handOverIn(1);
             w->FormShow();
             prompts.expect(PromptKind::Warning,
                            "WARNING: All income and expenses assigned to this folder will be "
                            "deleted.\n\nARE YOU SURE YOU WANT TO DELETE THIS FOLDER and its 4 "
                            "income and expense records?",
                            BtnYes, BtnYes | BtnNo | DefaultButton(BtnNo));
             prompts.expect(PromptKind::Warning, refusal(2), BtnOk, BtnOk);
             w->BtnDelete->click();
             EXPECT_EQ(w->handedOver(), 1);
         }},
        {"erasing all data: the income is refused, the expenses are left by the user",
         [this] {
             // The income question is answered OK and refused for Filed sale. The expense question
             // is then cancelled, so expenses are never tried.
             prompts.expect(PromptKind::Information, "ERASE ALL INCOME DATA?", BtnOk);
             prompts.expect(PromptKind::Warning, "The data could not be erased:\n" + refusal(1),
                            BtnOk, BtnOk);
             prompts.expect(PromptKind::Information, "ERASE ALL EXPENSE DATA?", BtnCancel);
             Control<QToolButton>(*main, "BtnEraseData")->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from newly made tables and books, so one case's refusal cannot carry
        // into the next.
        static_cast<void>(CloseTables(books()));
        const Result made = CreateTables(q(dir.path()), false, true);
        ASSERT_TRUE(made);
        lockedBooks();
        const std::string before = allFiles();
        c.act();
        // Every expected prompt must have been shown, in order.
        EXPECT_TRUE(prompts.done());
        EXPECT_EQ(allFiles(), before);
    }
}

// The record tables and the settings, name and bytes (the index files are
// made again by an undo, so they are left out).
std::string tableFiles(DataStore& books, const testsupport::TempDir& dir) {
    // Only the .dbf files are compared; the tables are closed first so the bytes on disk are
    // complete.
    static_cast<void>(CloseTables(books));
    std::string bytes;
    for (const QString& f : QDir(q(dir.path())).entryList({"*.dbf"}, QDir::Files, QDir::Name))
        bytes += f.toStdString() + "\n" + testsupport::readFile(dir.file(f.toStdString()));
    return bytes;
}

TEST_F(LockedPeriodTest, WithTheLockOffEachLeavesAPointThatUndoTakesBack) {
    struct Case {
        const char* point;
        std::function<void()> act;
    } cases[] = {
        {"Rate change of expense account 1",
         [this] { rateChange(QDate(2025, 1, 1), QDate(2025, 12, 31)); }},
        {"Import payments 2025-06-01 to 2025-07-31",
         [this] { importPayments(QDate(2025, 6, 1), QDate(2025, 7, 31)); }},
        {"Archive 2025-01-01 to 2025-12-31", [this] { archive2025(true); }},
        {"De-archive 2025-01-01 to 2025-12-31", [this] { archive2025(false); }},
        {"Delete folder 1",
         [this] {
             ASSERT_TRUE(OpenFOLDER(books()));
             auto* w = qobject_cast<TFolderF*>(TaskWindow("TFolderF"));
             w->handOverIn(1);
             w->FormShow();
             w->BtnDelete->click();
         }},
        {"Erase all data", [this] { Control<QToolButton>(*main, "BtnEraseData")->click(); }},
    };
    // allowAny lets each case run without listing its questions.
    prompts.allowAny();  // every question answered Yes or OK
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        static_cast<void>(CloseTables(books()));
        const Result made = CreateTables(q(dir.path()), false, true);
        ASSERT_TRUE(made);
        // Removing earlier points leaves exactly one, the one made by this case.
        QDir(q(dir.path()) + "/" + kRestorePointsFolder).removeRecursively();
        lockedBooks();
        // Turned off after lockedBooks has turned it on, so the operations go through.
        books().folderSettings().lockEnabled = false;
        const std::string before = tableFiles(books(), dir);
        c.act();
        // The operation must have changed a table, or the byte comparison after the undo would
        // prove nothing.
        ASSERT_NE(tableFiles(books(), dir), before);
        const std::vector<RestorePoint> points = ListRestorePoints(q(dir.path()));
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].operation, c.point);
        // Undo must bring the tables back byte for byte and use up the point, leaving none behind.
        Control<QToolButton>(*main, "BtnUndo")->click();
        EXPECT_EQ(tableFiles(books(), dir), before);
        EXPECT_TRUE(ListRestorePoints(q(dir.path())).empty());
    }
}

}  // namespace
}  // namespace periodtest
