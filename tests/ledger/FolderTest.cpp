// The folder window: numbering, renaming, renumbering, merging and deleting
// with the income and expenses filed in a folder.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "LedgerFixture.h"
#include "core/conversions/DbUtil.h"
#include "core/store/DataStore.h"
#include "gui/ledger/FolderU.h"
#include "gui/ledger/PickFolU.h"
#include "gui/platform/MaskEdit.h"
#include "support/Controls.h"
#include "support/FaultyFileSystem.h"

using testsupport::Control;

namespace {

using ledgertest::LedgerTest;
using ledgertest::Row;

// Fixture for the folder window. It opens the window on a chosen record, reads back the record
// number and pack request the window hands over, builds a fixed set of folders with their income
// and expenses, and supplies scripted steps for the picker-and-window loop started from the main
// window.
class FolderTest : public LedgerTest {
  protected:
    // The FOLDER table is opened and the closed list cleared first, so wasClosed reports only what
    // this window does. The record number is handed in before FormShow: with 0 the tests see a new
    // folder whose number field is disabled, and with an existing record they see it enabled.
    TFolderF* show(long recNo) {
        EXPECT_TRUE(OpenFOLDER(books()));
        closed.clear();
        auto* w = window<TFolderF>("TFolderF");
        w->handOverIn(recNo);
        w->FormShow();
        return w;
    }
    // The folder window's FolderRecNo, as it gives it back, and whether it
    // asked for a pack.
    long folderRecNo() { return handedOver("TFolderF"); }
    bool packNeeded() { return entryPackNeeded("TFolderF"); }
    // Emitting editingLeft does what leaving the field would, so the window's check on leaving
    // runs before any save. A blank number, for one, is reported at that point.
    static void typeNumber(TFolderF* w, const QString& text) {
        w->MaskEdit1->setText(text);
        emit w->MaskEdit1->editingLeft();
    }
    // Income and expenses of folders 3 and 7 among others, in both tables.
    void records() {
        // Income takes the folders in reverse, folders[5 - i]. That gives folder 3 three expenses
        // and three income records (6 in all), folder 1 one of each (2), and folder 7 two of each
        // (4). The delete tests count on these totals.
        const int folders[] = {3, 1, 7, 3, 3, 7};
        for (int i = 0; i < 6; ++i) {
            // The day runs 27, 23, 19, 15, 11, 7 and is zero-padded to two digits, so i = 5 gives
            // "20250407".
            QString date = QString("202504%1").arg(27 - i * 4, 2, 10, QChar('0'));
            expense(i + 1, folders[i], "Expense", date);
            income(i + 1, folders[5 - i], "Income", date);
        }
    }
    // Folders 1 "Shop", 3 "Three" and 7 "Seven" with the records above; the
    // record number of folder 3.
    long threeFolders() {
        folder(1, "Shop");
        const long three = folder(3, "Three");
        folder(7, "Seven");
        records();
        return three;
    }
    // The folder loop's steps: the picker chooses the folder on a row of its
    // list; the folder window deletes its folder, the question answered Yes.
    static Step choose(int row) {
        // The row indexes the picker's grid, which lists folders by number. With folders 1, 3 and
        // 7, row 1 is folder 3.
        return {"TPickFol", [row](QDialog* d) {
                    auto* pick = qobject_cast<TPickFol*>(d);
                    pick->StringGrid1->setCurrentCell(row, 0);
                    pick->BtnSelect->click();
                }};
    }
    // records: how many go with the folder.
    Step deleteFolder(int records) {
        // The caller passes the count the window must name in its question. A different count
        // fails the expectation.
        return {
            "TFolderF", [this, records](QDialog* d) {
                // The question is raised inside the click, so it has to be queued before BtnDelete
                // is clicked.
                prompts.expect(
                    PromptKind::Warning,
                    deleteQuestion(QString(" and its %1 income and expense records?").arg(records)),
                    BtnYes, kYesNoDefaultNo);
                qobject_cast<TFolderF*>(d)->BtnDelete->click();
            }};
    }
    // The delete question, ending as given.
    static QString deleteQuestion(const QString& end) {
        return "WARNING: All income and expenses assigned to this folder will be deleted.\n\n"
               "ARE YOU SURE YOU WANT TO DELETE THIS FOLDER" +
               end;
    }
    // No is the default button, so Enter on the delete question answers No.
    static constexpr int kYesNoDefaultNo = BtnYes | BtnNo | DefaultButton(BtnNo);
};

// Each case lists the folders already in the books. The saved number is the lowest unused one from
// 1 up. After that save the offer is worked out again: with {1, 2, 4}, 3 is saved and the next
// free number is 5.
TEST_F(FolderTest, ANewFolderTakesTheFirstFreeNumberAtSaveTime) {
    start();
    struct Case {
        std::vector<int> folders;
        int want, next;  // the number saved, and the one "Add another" offers then
    } cases[] = {
        {{1, 2, 4}, 3, 5},
        {{1, 2, 3}, 4, 5},
        {{}, 1, 2},
        {{2, 3}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.folders));
        // Each case starts from empty books, so numbers from earlier cases do not count.
        freshBooks();
        for (int no : c.folders) folder(no, "Folder");
        TFolderF* w = show(0);
        EXPECT_EQ(w->MaskEdit1->text(), PadNumber(c.want, 4));
        EXPECT_FALSE(w->MaskEdit1->isEnabled());
        EXPECT_TRUE(w->BtnDelete->isHidden());
        EXPECT_EQ(w->windowTitle(), "Folder Definition");
        // The field cannot be typed into; even a number put there is not used.
        w->MaskEdit1->setText("9");
        w->Edit1->setText("New");
        // Yes to "Add another" keeps the window open on a new record (recNo 0), with the name
        // cleared and the next free number shown.
        prompts.expect(PromptKind::Confirmation, "Add another folder?", BtnYes, BtnYes | BtnNo);
        w->BtnSave->click();
        EXPECT_FALSE(wasClosed("TFolderF"));
        EXPECT_EQ(folderRecNo(), 0);
        EXPECT_EQ(w->MaskEdit1->text(), PadNumber(c.next, 4));
        EXPECT_EQ(w->Edit1->text(), "");
        w->Edit1->setText("Another");
        prompts.expect(PromptKind::Confirmation, "Add another folder?", BtnNo, BtnYes | BtnNo);
        w->BtnSave->click();
        EXPECT_TRUE(wasClosed("TFolderF"));
        // The second save appended the last record. With {1, 2, 4}, three existing records plus
        // two new ones make record 5.
        EXPECT_EQ(folderRecNo(), static_cast<long>(c.folders.size()) + 2);
        // The tables are closed before rows reads them back.
        code4close(books().engine());
        std::vector<Row> all = rows("FOLDER");
        ASSERT_EQ(all.size(), c.folders.size() + 2);
        // The row's own record number is copied in, so only the folder number and name are
        // compared.
        EXPECT_EQ(all[all.size() - 2], (Row{all[all.size() - 2].recNo, c.want, 0, "New"}));
        EXPECT_EQ(all.back(), (Row{all.back().recNo, c.next, 0, "Another"}));
    }
    expectTagsConsistent();
}

// A folder renumbered to 0 was handed out again as the first free number;
// the next delete of that number took both folders' records.
TEST_F(FolderTest, NumbersBelowOneAndBlankNumbersWriteNothing) {
    folder(1, "Shop");
    const long online = folder(2, "Online");
    expense(1, 2, "Record");
    start();
    // A snapshot of every file. Each case must leave the files exactly as they were.
    const std::string before = allFiles();
    struct Case {
        const char* text;
        bool leave;
        PromptKind kind;
        QString message;
        bool promptOnLeaving;
    } cases[] = {
        {"0", true, PromptKind::Information, "Folder Number must be greater than zero.", false},
        {"0", false, PromptKind::Information, "Folder Number must be greater than zero.", false},
        {"", true, PromptKind::Error, "'' is not a valid integer value.", true},
    };
    // A leading 0 is checked only at save, so it is reported once whether or not the field was
    // left. A blank field is rejected on leaving too, and again at save.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.leave ? " left" : " saved"));
        TFolderF* w = show(online);
        EXPECT_TRUE(w->MaskEdit1->isEnabled());
        w->MaskEdit1->setText(c.text);
        if (c.leave) {
            if (c.promptOnLeaving) prompts.expect(c.kind, c.message, BtnOk, BtnOk);
            emit w->MaskEdit1->editingLeft();
        }
        prompts.expect(c.kind, c.message, BtnOk, BtnOk);
        w->BtnSave->click();
        EXPECT_FALSE(wasClosed("TFolderF"));
        // A rejected save keeps the window on the same record.
        EXPECT_EQ(folderRecNo(), online);
        code4close(books().engine());
        EXPECT_TRUE(allFiles() == before);
    }
}

// Folder 3 is edited in three ways. Rename keeps number 3 and asks nothing. Renumber moves it to
// the free number 7. Merge moves it onto an existing folder 7, which is then only marked deleted.
// In every case each income and expense in folder 3 must follow to the new number.
TEST_F(FolderTest, RenameRenumberAndMergeMoveEveryIncomeAndExpense) {
    start();
    struct Case {
        const char* what;
        const char* number;
        QString message;  // empty: no question
    } cases[] = {
        {"rename", "3", ""},
        {"renumber", "7",
         "FOLDER NUMBER CHANGED!\n\nIf you continue, all income and expenses in folder 3 will be "
         "assigned to folder number 7 AND Folder Number 3 will no longer exist."},
        {"merge", "7",
         "FOLDER NUMBER 7 ALREADY EXISTS.\n\nIf you continue, all income and expenses in folder 3 "
         "will be merged into folder number 7 which will be renamed to Moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool merge = std::string(c.what) == "merge";
        freshBooks();
        folder(1, "Shop");
        const long three = folder(3, "Three");
        long seven = 0;
        // Outside the merge case seven stays 0 and so matches no row below.
        if (merge) seven = folder(7, "Seven");
        records();
        std::vector<Row> wantFolders = rows("FOLDER"), wantInc = rows("GSTINC1"),
                         wantExp = rows("GSTEXP1");
        const int to = QString(c.number).toInt();
        for (std::vector<Row>* table : {&wantInc, &wantExp})
            for (Row& r : *table)
                if (r.folder == 3) r.folder = to;
        for (Row& r : wantFolders) {
            // The edited record takes the new number and the name "Moved". On a merge, the old
            // folder 7 keeps its number and name and is only marked deleted.
            if (r.recNo == three) r = {three, to, 0, "Moved"};
            if (r.recNo == seven) r.deleted = true;
        }

        TFolderF* w = show(three);
        typeNumber(w, c.number);
        w->Edit1->setText("Moved");
        if (!c.message.isEmpty())
            prompts.expect(PromptKind::Information, c.message, BtnOk, BtnOk | BtnCancel);
        w->BtnSave->click();
        EXPECT_TRUE(wasClosed("TFolderF"));
        // After a merge the record just marked deleted.
        EXPECT_EQ(folderRecNo(), merge ? seven : three);
        // Only a merge leaves a deleted record behind, so only a merge asks for a pack.
        EXPECT_EQ(packNeeded(), merge);
        code4close(books().engine());
        EXPECT_EQ(rows("FOLDER"), wantFolders);
        EXPECT_EQ(rows("GSTINC1"), wantInc);
        EXPECT_EQ(rows("GSTEXP1"), wantExp);
        expectTagsConsistent();
    }
}

// Folder 4 exists only as a deleted record. It does not count as taken, so the window asks about a
// renumber rather than a merge. Nothing new is deleted, so no pack is asked for. Afterwards both
// records carry number 4.
TEST_F(FolderTest, ANumberHeldOnlyByADeletedFolderIsRenumberedOnto) {
    const long shop = folder(1, "Shop");
    const long gone = folder(4, "Gone", true);
    income(1, 1, "Sale");
    start();
    TFolderF* w = show(shop);
    typeNumber(w, "4");
    prompts.expect(PromptKind::Information,
                   "FOLDER NUMBER CHANGED!\n\nIf you continue, all income and expenses in folder 1 "
                   "will be assigned to folder number 4 AND Folder Number 1 will no longer exist.",
                   BtnOk, BtnOk | BtnCancel);
    w->BtnSave->click();
    EXPECT_FALSE(packNeeded());
    code4close(books().engine());
    EXPECT_EQ(rows("FOLDER"),
              (std::vector<Row>{{shop, 4, 0, "Shop"}, {gone, 4, 0, "Gone", false, true}}));
    EXPECT_EQ(rows("GSTINC1").at(0).folder, 4);
    expectTagsConsistent();
}

TEST_F(FolderTest, DeleteMarksTheFolderAndAllItsIncomeAndExpenses) {
    const long three = threeFolders();
    start();
    std::vector<Row> wantFolders = rows("FOLDER"), wantInc = rows("GSTINC1"),
                     wantExp = rows("GSTEXP1");
    // Folders are read back in the order they were added (1, 3, 7), so index 1 is folder 3.
    wantFolders[1].deleted = true;
    for (std::vector<Row>* table : {&wantInc, &wantExp})
        for (Row& r : *table) r.deleted = r.folder == 3;
    TFolderF* w = show(three);
    prompts.expect(PromptKind::Warning, deleteQuestion(" and its 6 income and expense records?"),
                   BtnYes, kYesNoDefaultNo);
    w->BtnDelete->click();
    EXPECT_TRUE(wasClosed("TFolderF"));
    // After a delete the window hands back 0 rather than the deleted record.
    EXPECT_EQ(folderRecNo(), 0);
    EXPECT_TRUE(packNeeded());
    code4close(books().engine());
    EXPECT_EQ(rows("FOLDER"), wantFolders);
    EXPECT_EQ(rows("GSTINC1"), wantInc);
    EXPECT_EQ(rows("GSTEXP1"), wantExp);
    expectTagsConsistent();
}

// Before a delete the question says how many income and expense records go
// with the folder (those marked deleted already are not counted), and Enter
// answers No.
TEST_F(FolderTest, TheDeleteQuestionCountsTheRecordsThatGoAlongAndDefaultsToNo) {
    // Folder 2 has no records and gets the "no records" ending. Folder 4 has exactly one and gets
    // the singular wording. Folder 5 has 40 + 37 = 77 live records, so the two records already
    // marked deleted there would make 79 if they were counted. Folder 6's record must not be
    // counted for anyone.
    const long empty = folder(2, "Empty");
    const long single = folder(4, "Single");
    const long busy = folder(5, "Busy");
    folder(6, "Other");
    income(1, 4, "The one");
    for (int i = 0; i < 40; ++i) expense(1, 5, "Expense");
    for (int i = 0; i < 37; ++i) income(1, 5, "Income");
    expense(1, 6, "Elsewhere");
    put("GSTEXP1", {{"FOLNO", "5"}, {"PAYTO", "Deleted already"}}, true);
    put("GSTINC1", {{"FOLNO", "5"}, {"INCDESC", "Deleted already"}}, true);
    start();
    const std::string before = allFiles();
    struct Case {
        long recNo;
        QString end;
    } cases[] = {
        {empty, "? It holds no income or expense records."},
        {single, " and its 1 income or expense record?"},
        {busy, " and its 77 income and expense records?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.toStdString());
        TFolderF* w = show(c.recNo);
        // Answering No leaves the window open and writes nothing.
        prompts.expect(PromptKind::Warning, deleteQuestion(c.end), BtnNo, kYesNoDefaultNo);
        w->BtnDelete->click();
        EXPECT_FALSE(wasClosed("TFolderF"));
        EXPECT_FALSE(packNeeded());
        code4close(books().engine());
        EXPECT_TRUE(allFiles() == before);
    }
}

// Folder 9 is free, so that case is a renumber. Folder 7 exists, so that case is a merge. The last
// case is a delete. The new name "Changed" set on each case shows up in the merge message.
TEST_F(FolderTest, CancelInEveryBoxWritesNothing) {
    const long three = threeFolders();
    start();
    const std::string before = allFiles();
    struct Case {
        const char* number;  // null: delete
        QString message;
        int answer;
    } cases[] = {
        {"9",
         "FOLDER NUMBER CHANGED!\n\nIf you continue, all income and expenses in folder 3 will be "
         "assigned to folder number 9 AND Folder Number 3 will no longer exist.",
         BtnCancel},
        {"7",
         "FOLDER NUMBER 7 ALREADY EXISTS.\n\nIf you continue, all income and expenses in folder 3 "
         "will be merged into folder number 7 which will be renamed to Changed",
         BtnCancel},
        {nullptr, deleteQuestion(" and its 6 income and expense records?"), BtnNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number ? c.number : "delete");
        TFolderF* w = show(three);
        w->Edit1->setText("Changed");
        if (c.number) {
            typeNumber(w, c.number);
            prompts.expect(PromptKind::Information, c.message, c.answer);
            w->BtnSave->click();
        } else {
            prompts.expect(PromptKind::Warning, c.message, c.answer);
            w->BtnDelete->click();
        }
        EXPECT_FALSE(wasClosed("TFolderF"));
        EXPECT_EQ(folderRecNo(), three);
        EXPECT_FALSE(packNeeded());
        code4close(books().engine());
        EXPECT_TRUE(allFiles() == before);
    }
}

// A merge is all or nothing: a write the disk refuses at any moment takes
// the whole merge back (the user is told so), and every record stays in a
// folder that exists.
TEST_F(FolderTest, AMergeCutShortIsTakenBackWhole) {
    start();
    long three = 0, seven = 0;
    std::vector<Row> foldersBefore, incomeBefore, expensesBefore;
    // This local lambda named books hides the fixture's books() only in this test body. show() is
    // a member, so it still reaches the fixture's books().
    auto books = [&] {
        folder(1, "Shop");
        three = folder(3, "Three");
        seven = folder(7, "Seven");
        records();
        // The snapshots are taken after the books are built. A merge that is cut short must
        // restore exactly these rows.
        foldersBefore = rows("FOLDER");
        incomeBefore = rows("GSTINC1");
        expensesBefore = rows("GSTEXP1");
    };
    auto merge = [&] {
        TFolderF* w = show(three);
        typeNumber(w, "7");
        w->Edit1->setText("Moved");
        prompts.expect(PromptKind::Information,
                       "FOLDER NUMBER 7 ALREADY EXISTS.\n\nIf you continue, all income and "
                       "expenses in folder 3 will be merged into folder number 7 which will be "
                       "renamed to Moved",
                       BtnOk, BtnOk | BtnCancel);
        w->BtnSave->click();
    };
    int undone = 0;
    // The check receives cut. When it is false, the merge is expected to have finished; when true,
    // a refused write stopped it.
    failEveryWrite(books, merge, [&](bool cut) {
        const std::vector<Row> folders = rows("FOLDER");
        for (const char* table : {"GSTINC1", "GSTEXP1"})
            EXPECT_EQ(unfiled(rows(table), folders, true), std::vector<Row>{}) << table;
        // A completed merge only marks folder 7 deleted, so three folder rows remain in both
        // outcomes.
        ASSERT_EQ(folders.size(), 3u);
        EXPECT_EQ(wasClosed("TFolderF"), !cut);
        if (!cut) {
            EXPECT_EQ(folders[1], (Row{three, 7, 0, "Moved"}));
            EXPECT_EQ(folders[2], (Row{seven, 7, 0, "Seven", false, true}));
            EXPECT_EQ(folderRecNo(), seven);
            return;
        }
        ++undone;
        EXPECT_EQ(folders, foldersBefore);
        EXPECT_EQ(rows("GSTINC1"), incomeBefore);
        EXPECT_EQ(rows("GSTEXP1"), expensesBefore);
        expectToldTakenBack();
    });
    // At least one write must have cut the merge short, otherwise the take-back path was never
    // exercised.
    EXPECT_GT(undone, 0);
}

// The folder loop end to end: a merge, the pack before the list comes back,
// and the default-folder list filled again afterwards.
TEST_F(FolderTest, TheFolderLoop) {
    threeFolders();
    start();
    // The list holds the "No Default" entry plus the three folders.
    ASSERT_EQ(Control<QComboBox>(*main, "FolderCBox")->count(), 4);
    auto pick = [](QDialog* d) { return qobject_cast<TPickFol*>(d); };
    auto edit = [](QDialog* d) { return qobject_cast<TFolderF*>(d); };
    // The picker chooses folder 3, and the window merges it into 7 with Ok. The picker then comes
    // back with the pack already done, showing 2 rows with the moved folder listed as 7 "Three".
    script({
        choose(1),
        {"TFolderF",
         [&](QDialog* d) {
             EXPECT_EQ(edit(d)->Edit1->text(), "Three");
             typeNumber(edit(d), "7");
             prompts.expect(PromptKind::Information,
                            "FOLDER NUMBER 7 ALREADY EXISTS.\n\nIf you continue, all income and "
                            "expenses in folder 3 will be merged into folder number 7 which will "
                            "be renamed to Three",
                            BtnOk);
             edit(d)->BtnSave->click();
         }},
        {"TPickFol",
         [&](QDialog* d) {
             EXPECT_FALSE(main->packNeeded());
             QTableWidget* grid = pick(d)->StringGrid1;
             ASSERT_EQ(grid->rowCount(), 2);
             EXPECT_EQ(grid->item(1, 0)->text(), "7");
             EXPECT_EQ(grid->item(1, 1)->text().trimmed(), "Three");
             EXPECT_EQ(grid->currentRow(), 0);
             pick(d)->BtnExit->click();
         }},
    });
    // The click runs the whole loop. scriptDone confirms that every step was used.
    Control<QToolButton>(*main, "BtnFolders")->click();
    EXPECT_TRUE(scriptDone());
    QStringList items;
    for (int i = 0; i < Control<QComboBox>(*main, "FolderCBox")->count(); ++i)
        items << Control<QComboBox>(*main, "FolderCBox")->itemText(i);
    // Numbers are right-aligned in four characters and names padded to 30. "Shop" gets 26 spaces,
    // "Three" 25, and -1 shows as "  -1".
    EXPECT_EQ(items, QStringList({"  -1 - No Default", "   1 - Shop" + QString(26, ' '),
                                  "   7 - Three" + QString(25, ' ')}));
    std::vector<Row> folders = rows("FOLDER");
    // The pack removed the deleted folder 7, leaving folders 1 and 7 "Three".
    EXPECT_EQ(folders.size(), 2u);
    for (const char* table : {"GSTINC1", "GSTEXP1"}) {
        std::vector<Row> all = rows(table);
        EXPECT_EQ(all.size(), 6u);
        for (const Row& r : all) EXPECT_TRUE(r.folder == 1 || r.folder == 7) << table;
    }
    expectTagsConsistent();
}

// A delete in the loop: the pack that follows takes the record tables over
// as the cascade closed them, and the work ends with every tag in step.
TEST_F(FolderTest, TheFolderLoopPacksAwayADeletedFolderAndItsRecords) {
    // Deleting folder 3 takes its 6 records. After the pack each table holds 3 records, none of
    // them in folder 3 and none still marked deleted.
    threeFolders();
    start();
    script({
        choose(1),  // folder 3
        deleteFolder(6),
        {"TPickFol",
         [&](QDialog* d) {
             EXPECT_FALSE(main->packNeeded());
             auto* pick = qobject_cast<TPickFol*>(d);
             EXPECT_EQ(pick->StringGrid1->rowCount(), 2);
             pick->BtnExit->click();
         }},
    });
    Control<QToolButton>(*main, "BtnFolders")->click();
    EXPECT_TRUE(scriptDone());
    EXPECT_EQ(rows("FOLDER").size(), 2u);
    for (const char* table : {"GSTINC1", "GSTEXP1"}) {
        std::vector<Row> all = rows(table);
        EXPECT_EQ(all.size(), 3u) << table;
        for (const Row& r : all) EXPECT_TRUE(r.folder != 3 && !r.deleted) << table;
    }
    expectTagsConsistent();
}

}  // namespace

namespace {

// The issue seen: folder 3 chosen as the default, folder 1 deleted: the list
// then showed folder 7 (by position) while the browsers still filtered on 3.
// The list shows the folder in force; a deleted default is no default.
TEST_F(FolderTest, TheDefaultFolderListFollowsTheFolderInForce) {
    threeFolders();
    start();
    auto deleteRow = [&](int row, int records) {
        script({
            choose(row),
            deleteFolder(records),
            {"TPickFol", [](QDialog* d) { qobject_cast<TPickFol*>(d)->BtnExit->click(); }},
        });
        Control<QToolButton>(*main, "BtnFolders")->click();
        EXPECT_TRUE(scriptDone());
    };
    // Index 2 is folder 3, after "No Default" and Shop. setCurrentIndex alone does not emit
    // activated, so the signal is emitted by hand to apply the choice.
    Control<QComboBox>(*main, "FolderCBox")->setCurrentIndex(2);
    emit Control<QComboBox>(*main, "FolderCBox")->activated(2);
    ASSERT_EQ(main->defaultFolder(), 3);

    // Folder 1 has 2 records. Once it is gone, folder 3 moves to list index 1, and the list must
    // follow the folder, not the position.
    deleteRow(0, 2);  // folder 1
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->currentText(),
              "   3 - Three" + QString(25, ' '));
    EXPECT_EQ(main->defaultFolder(), 3);
    EXPECT_EQ(main->defaultFolderIndex(), 1);  // what the browsers and new records go by

    // Once folder 1 is gone, row 0 of the picker is folder 3 with its 6 records. Deleting it drops
    // the default back to -1.
    deleteRow(0, 6);  // folder 3, the default
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->currentIndex(), 0);
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->currentText(), "  -1 - No Default");
    EXPECT_EQ(main->defaultFolder(), -1);
}

}  // namespace
