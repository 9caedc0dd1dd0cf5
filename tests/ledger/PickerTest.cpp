// The account and folder pickers: what they list, how they answer, and the
// setup loops they end.
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "LedgerFixture.h"
#include "ledger/PickAccU.h"
#include "ledger/PickFolU.h"

namespace {

using ledgertest::LedgerTest;

QStringList rowTexts(QTableWidget* grid, int row) {
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << (grid->item(row, c) ? grid->item(row, c)->text() : QString("<none>"));
    return cells;
}

QStringList headings(QTableWidget* grid) {
    QStringList h;
    for (int c = 0; c < grid->columnCount(); ++c) h << grid->horizontalHeaderItem(c)->text();
    return h;
}

QList<int> widths(QTableWidget* grid) {
    QList<int> w;
    for (int c = 0; c < grid->columnCount(); ++c) w << grid->columnWidth(c);
    return w;
}

void clickButton(QDialog* d, const char* name) {
    d->findChild<QPushButton*>(name)->click();
}

void pressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST_F(LedgerTest, AccountPickerListsTheAccountsOfTheType) {
    const long e12 = account("ACC", 12, "Rent", true);
    const long e3 = account("ACC", 3, "Wages", false);
    const long i7 = account("ACCI", 7, "Sales", true);
    start();
    auto* pick = window<TPickAcc>("TPickAcc");
    ASSERT_TRUE(OpenACC() && OpenACCI());
    struct Case {
        const char* type;
        long answer;  // the record-number variable before the show
        QStringList headings;
        std::vector<QStringList> rows;
        int current;
    } cases[] = {
        {"E",
         0,
         {"Number", "Description", "Deduct", ""},
         {{"3", "Wages" + QString(25, ' '), "No", QString::number(e3)},
          {"12", "Rent" + QString(26, ' '), "Yes", QString::number(e12)}},
         0},
        {"E", e12, {}, {}, 1},  // the saved account's row is current
        {"I",
         0,
         {"Number", "Description", "Taxable", ""},
         {{"7", "Sales" + QString(25, ' '), "Yes", QString::number(i7)}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.answer));
        AccountType = c.type;
        (AccountType == "E" ? ExpAccRecNo : IncAccRecNo) = c.answer;
        pick->FormShow();
        QTableWidget* grid = pick->StringGrid1;
        if (!c.headings.isEmpty()) {
            EXPECT_EQ(headings(grid), c.headings);
            EXPECT_EQ(widths(grid), QList<int>({48, 240, 48, 0}));
            EXPECT_EQ(grid->width(), 336);
            ASSERT_EQ(grid->rowCount(), static_cast<int>(c.rows.size()));
            for (int r = 0; r < grid->rowCount(); ++r) EXPECT_EQ(rowTexts(grid, r), c.rows[r]);
        }
        EXPECT_EQ(grid->currentRow(), c.current);
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(c.current, {}));
        EXPECT_TRUE(pick->BtnSelect->isEnabled());
        pick->FormClose();
    }
    code4close(EngineContext);
}

TEST_F(LedgerTest, PickersAnswerWithTheRowNewOrExit) {
    account("ACC", 4, "Fuel");
    const long rent = account("ACC", 9, "Rent");
    folder(2, "Shop");
    const long online = folder(5, "Online");
    start();
    auto* accounts = window<TPickAcc>("TPickAcc");
    auto* folders = window<TPickFol>("TPickFol");
    ASSERT_TRUE(OpenACC() && OpenFOLDER());
    AccountType = "E";
    struct Case {
        const char* how;
        std::function<void(QDialog*, QTableWidget*)> act;
        long want;  // -2: the second row's record number
    } cases[] = {
        {"Select", [](QDialog* d, QTableWidget*) { clickButton(d, "BtnSelect"); }, -2},
        {"double click", [](QDialog*, QTableWidget* g) { emit g->cellDoubleClicked(1, 1); }, -2},
        {"Enter", [](QDialog*, QTableWidget* g) { pressKey(g, Qt::Key_Return); }, -2},
        {"New", [](QDialog* d, QTableWidget*) { clickButton(d, "BtnNew"); }, 0},
        {"Exit", [](QDialog* d, QTableWidget*) { clickButton(d, "BtnExit"); }, -1},
        {"Escape", [](QDialog* d, QTableWidget*) { pressKey(d, Qt::Key_Escape); }, -1},
        {"close box", [](QDialog* d, QTableWidget*) { d->close(); }, -1},
    };
    for (const Case& c : cases) {
        for (QDialog* pick : std::initializer_list<QDialog*>{accounts, folders}) {
            SCOPED_TRACE(c.how + (" in " + pick->objectName().toStdString()));
            long& answer = pick == accounts ? ExpAccRecNo : FolderRecNo;
            answer = 77;  // no action answers this
            closed.clear();
            QMetaObject::invokeMethod(pick, "FormShow");
            auto* grid = pick->findChild<QTableWidget*>("StringGrid1");
            grid->setCurrentCell(1, 0);
            c.act(pick, grid);
            EXPECT_EQ(answer, c.want == -2 ? (pick == accounts ? rent : online) : c.want);
            EXPECT_EQ(closed.size(), 1u);
            // Closing empties the grid for the next show.
            EXPECT_EQ(grid->rowCount(), 1);
            EXPECT_EQ(grid->item(0, 0), nullptr);
        }
    }
    // Other keys and a click select nothing.
    folders->FormShow();
    closed.clear();
    pressKey(folders->StringGrid1, Qt::Key_A);
    emit folders->StringGrid1->cellClicked(0, 0);
    EXPECT_TRUE(closed.empty());
    code4close(EngineContext);
}

TEST_F(LedgerTest, EmptyTablesLeaveOnlyNewAndExit) {
    start();
    auto* accounts = window<TPickAcc>("TPickAcc");
    auto* folders = window<TPickFol>("TPickFol");
    ASSERT_TRUE(OpenACC() && OpenFOLDER());
    AccountType = "E";
    for (QDialog* pick : std::initializer_list<QDialog*>{accounts, folders}) {
        SCOPED_TRACE(pick->objectName().toStdString());
        long& answer = pick == accounts ? ExpAccRecNo : FolderRecNo;
        answer = 0;
        closed.clear();
        QMetaObject::invokeMethod(pick, "FormShow");
        auto* grid = pick->findChild<QTableWidget*>("StringGrid1");
        EXPECT_EQ(grid->rowCount(), 0);
        EXPECT_FALSE(grid->isEnabled());
        EXPECT_FALSE(pick->findChild<QPushButton*>("BtnSelect")->isEnabled());
        // A selection without a data row is ignored.
        if (pick == accounts)
            accounts->BtnSelectClick();
        else
            folders->BtnSelectClick();
        pressKey(grid, Qt::Key_Return);
        EXPECT_TRUE(closed.empty());
        EXPECT_EQ(answer, 0);
        pick->findChild<QPushButton*>("BtnNew")->click();
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(closed.size(), 1u);
    }
    code4close(EngineContext);
}

TEST_F(LedgerTest, GridsWidenWhenTheRowsNeedTheScrollBar) {
    for (int n = 1; n <= 9; ++n) account("ACC", n, "Account");
    for (int n = 1; n <= 8; ++n) folder(n, "Folder");
    start();
    auto* accounts = window<TPickAcc>("TPickAcc");
    auto* folders = window<TPickFol>("TPickFol");
    AccountType = "E";
    // Rows counted with the heading: 10 accounts or 9 folders need the scroll bar.
    struct Case {
        int accounts, accountWidth, folders, folderWidth;
    } cases[] = {{9, 336, 8, 289}, {10, 360, 9, 313}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accounts);
        if (c.accounts == 10) {
            account("ACC", 10, "Account");
            folder(9, "Folder");
        }
        ASSERT_TRUE(OpenACC() && OpenFOLDER());
        accounts->FormShow();
        folders->FormShow();
        EXPECT_EQ(accounts->StringGrid1->rowCount(), c.accounts);
        EXPECT_EQ(accounts->StringGrid1->width(), c.accountWidth);
        EXPECT_EQ(folders->StringGrid1->rowCount(), c.folders);
        EXPECT_EQ(folders->StringGrid1->width(), c.folderWidth);
        accounts->FormClose();
        folders->FormClose();
        code4close(EngineContext);
    }
}

TEST_F(LedgerTest, FolderPickerLeavesOutDeletedFoldersAndStartsOnTheFirst) {
    const long shop = folder(1, "Shop");
    folder(2, "Gone", true);
    const long online = folder(3, "Online");
    start();
    auto* pick = window<TPickFol>("TPickFol");
    ASSERT_TRUE(OpenFOLDER());
    FolderRecNo = online;  // as left by a save: the list starts on the first folder all the same
    pick->FormShow();
    QTableWidget* grid = pick->StringGrid1;
    EXPECT_EQ(pick->windowTitle(), "PickFol");
    EXPECT_EQ(headings(grid), QStringList({"Number", "Description", ""}));
    EXPECT_EQ(widths(grid), QList<int>({48, 240, 0}));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(rowTexts(grid, 0),
              QStringList({"1", "Shop" + QString(26, ' '), QString::number(shop)}));
    EXPECT_EQ(rowTexts(grid, 1),
              QStringList({"3", "Online" + QString(24, ' '), QString::number(online)}));
    EXPECT_EQ(grid->currentRow(), 0);
    code4close(EngineContext);
}

// Closing a picker by its close box or Escape used to leave its answer as it
// was, so the definition window came back and the loop never ended.
TEST_F(LedgerTest, TheCloseBoxAndEscapeLeaveEverySetupLoop) {
    account("ACC", 1, "Rent");
    account("ACCI", 1, "Sales");
    folder(1, "Shop");
    start();
    struct Entry {
        const char* name;
        QToolButton* button;
        const char* picker;
    } entries[] = {
        {"expense accounts", main->BtnAccountE, "TPickAcc"},
        {"income accounts", main->BtnAccountI, "TPickAcc"},
        {"folders", main->BtnFolders, "TPickFol"},
    };
    for (const Entry& e : entries) {
        for (bool escape : {false, true}) {
            SCOPED_TRACE(std::string(e.name) + (escape ? " Escape" : " close box"));
            auto leave = [escape](QDialog* d) {
                if (escape)
                    pressKey(d, Qt::Key_Escape);
                else
                    d->close();
            };
            // Select the first row, give up in the definition window, then close the picker.
            script({{e.picker, [](QDialog* d) { clickButton(d, "BtnSelect"); }},
                    {e.picker == QString("TPickAcc") ? "TAccount" : "TFolderF",
                     [](QDialog* d) { clickButton(d, "BtnCancel"); }},
                    {e.picker, leave}});
            e.button->click();
            EXPECT_TRUE(scriptDone());
        }
    }
}

}  // namespace
