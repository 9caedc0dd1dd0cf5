// The account and folder pickers: what they list, how they answer, and the
// setup loops they end.
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

#include "LedgerFixture.h"
#include "core/store/DataStore.h"
#include "gui/ledger/PickAccU.h"
#include "gui/ledger/PickFolU.h"
#include "support/Controls.h"

using testsupport::Control;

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

// The columns keep the widths given (hidden at 0) unless a heading needs
// more; then the column grows to fit it, and the grid with it.
void expectColumns(QTableWidget* grid, const QList<int>& given) {
    // given is indexed by column, so it must hold at least as many widths as the grid has columns;
    // a given width of 0 means the column is hidden.
    for (int c = 0; c < grid->columnCount(); ++c) {
        SCOPED_TRACE(c);
        const int w = grid->columnWidth(c);
        if (given[c] == 0) {
            EXPECT_EQ(w, 0);
            EXPECT_TRUE(grid->isColumnHidden(c));
            continue;
        }
        // The heading's width in pixels, measured with the header's own font, as the header would
        // draw it.
        const int text = grid->horizontalHeader()->fontMetrics().horizontalAdvance(
            grid->horizontalHeaderItem(c)->text());
        EXPECT_GT(w, text) << "the heading is clipped";
        EXPECT_GE(w, given[c]);
        // A column may pass its given width only to fit its heading, and then by at most 24 pixels
        // over the text: with a heading of 60 pixels and a given 48, the width must lie between 61
        // and 84.
        if (w > given[c]) EXPECT_LE(w, text + 24) << "wider than its heading needs";
    }
}

// The grid's width: its columns, what the given width adds to the given
// columns, and room for the scroll bar when the rows need it.
int gridWidth(QTableWidget* grid, int givenWidth, const QList<int>& given, bool scrolls) {
    // Example: given {48, 240, 48, 0} sums to 336 and givenWidth is 336, so unchanged columns give
    // 336; if Description grew to 250 the grid must be 346, and 370 when the rows need the scroll
    // bar.
    int columns = 0, givenColumns = 0;
    for (int c = 0; c < grid->columnCount(); ++c) columns += grid->columnWidth(c);
    for (int w : given) givenColumns += w;
    return columns + givenWidth - givenColumns + (scrolls ? 24 : 0);
}

void clickButton(QDialog* d, const char* name) {
    // Looks the button up by object name among the dialog's children; click() emits clicked just
    // as a mouse click would.
    d->findChild<QPushButton*>(name)->click();
}

void pressKey(QWidget* w, int key) {
    // Only a key press is sent, with no release; sendEvent delivers it at once, before the call
    // returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST_F(LedgerTest, AccountPickerListsTheAccountsOfTheType) {
    // Account 12 is written before account 3, so the expected order 3, 12 shows the grid lists by
    // account number, not by record number.
    const long e12 = account("ACC", 12, "Rent", true);
    const long e3 = account("ACC", 3, "Wages", false);
    const long i7 = account("ACCI", 7, "Sales", true);
    start();
    auto* pick = window<TPickAcc>("TPickAcc");
    // The tables are opened after start(), and the picker reads them when shown; they are closed
    // again at the end of the test.
    ASSERT_TRUE(OpenACC(books()) && OpenACCI(books()));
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
    // The second case hands over e12 and has no headings, so only the current row is checked: the
    // row whose hidden last column holds e12's record number.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.answer));
        // Kind, then hand-over, then show: FormShow reads both to choose the table and the current
        // row.
        pick->setKind(AccountKindOf(c.type));
        pick->handOverIn(c.answer);
        pick->FormShow();
        QTableWidget* grid = pick->StringGrid1;
        if (!c.headings.isEmpty()) {
            EXPECT_EQ(headings(grid), c.headings);
            // The last column has width 0 and is hidden; it holds the record number that a
            // selection hands back.
            expectColumns(grid, {48, 240, 48, 0});
            // Two rows need no scroll bar, so the grid is only as wide as its columns demand.
            EXPECT_EQ(grid->width(), gridWidth(grid, 336, {48, 240, 48, 0}, false));
            ASSERT_EQ(grid->rowCount(), static_cast<int>(c.rows.size()));
            for (int r = 0; r < grid->rowCount(); ++r) EXPECT_EQ(rowTexts(grid, r), c.rows[r]);
        }
        EXPECT_EQ(grid->currentRow(), c.current);
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(c.current, {}));
        EXPECT_TRUE(pick->BtnSelect->isEnabled());
        // Closing between cases empties the grid, so the next show builds it again from the table.
        pick->FormClose();
    }
    code4close(books().engine());
}

TEST_F(LedgerTest, PickersAnswerWithTheRowNewOrExit) {
    account("ACC", 4, "Fuel");
    const long rent = account("ACC", 9, "Rent");
    folder(2, "Shop");
    const long online = folder(5, "Online");
    start();
    auto* accounts = window<TPickAcc>("TPickAcc");
    auto* folders = window<TPickFol>("TPickFol");
    ASSERT_TRUE(OpenACC(books()) && OpenFOLDER(books()));
    accounts->setKind(AccountKind::Expense);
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
        // Each way of answering is tried on both pickers, which share these buttons and keys.
        for (QDialog* pick : std::initializer_list<QDialog*>{accounts, folders}) {
            SCOPED_TRACE(c.how + (" in " + pick->objectName().toStdString()));
            testsupport::HandedOver answer(dynamic_cast<RecordHandOver*>(pick));
            // Presetting 77 means an action that never writes the hand-over shows as 77 rather
            // than passing by chance.
            answer = 77;  // no action answers this
            closed.clear();
            QMetaObject::invokeMethod(pick, "FormShow");
            auto* grid = pick->findChild<QTableWidget*>("StringGrid1");
            // Row 1 is current: the accounts sort as 4, 9, so row 1 is Rent; the folders sort as
            // 2, 5, so row 1 is Online.
            grid->setCurrentCell(1, 0);
            c.act(pick, grid);
            // -2 stands for the second row's record number, New answers 0, and Exit, Escape and
            // the close box answer -1.
            EXPECT_EQ(answer, c.want == -2 ? (pick == accounts ? rent : online) : c.want);
            // The finished connection made in start() records each close, so every action must
            // close the picker exactly once.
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
    code4close(books().engine());
}

TEST_F(LedgerTest, EmptyTablesLeaveOnlyNewAndExit) {
    start();
    auto* accounts = window<TPickAcc>("TPickAcc");
    auto* folders = window<TPickFol>("TPickFol");
    ASSERT_TRUE(OpenACC(books()) && OpenFOLDER(books()));
    accounts->setKind(AccountKind::Expense);
    for (QDialog* pick : std::initializer_list<QDialog*>{accounts, folders}) {
        SCOPED_TRACE(pick->objectName().toStdString());
        testsupport::HandedOver answer(dynamic_cast<RecordHandOver*>(pick));
        // Starting at 0 shows that neither Select nor Enter writes an answer on an empty grid.
        answer = 0;
        closed.clear();
        QMetaObject::invokeMethod(pick, "FormShow");
        auto* grid = pick->findChild<QTableWidget*>("StringGrid1");
        // With no data rows the grid is disabled and Select greyed, so only New and Exit can act.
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
        // New answers 0 and closes even when there is nothing to select.
        pick->findChild<QPushButton*>("BtnNew")->click();
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(closed.size(), 1u);
    }
    code4close(books().engine());
}

TEST_F(LedgerTest, GridsWidenWhenTheRowsNeedTheScrollBar) {
    // Nine accounts and eight folders sit just under the scroll bar limit; the second case adds
    // one more of each.
    for (int n = 1; n <= 9; ++n) account("ACC", n, "Account");
    for (int n = 1; n <= 8; ++n) folder(n, "Folder");
    start();
    auto* accounts = window<TPickAcc>("TPickAcc");
    auto* folders = window<TPickFol>("TPickFol");
    accounts->setKind(AccountKind::Expense);
    // Rows counted with the heading: 10 accounts or 9 folders need the scroll bar.
    struct Case {
        int accounts, folders;
        bool scrolls;
    } cases[] = {{9, 8, false}, {10, 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accounts);
        // put() opens the tables with its own engine, so the program's tables are closed at the
        // end of each pass before more records are written.
        if (c.accounts == 10) {
            account("ACC", 10, "Account");
            folder(9, "Folder");
        }
        ASSERT_TRUE(OpenACC(books()) && OpenFOLDER(books()));
        accounts->FormShow();
        folders->FormShow();
        EXPECT_EQ(accounts->StringGrid1->rowCount(), c.accounts);
        EXPECT_EQ(accounts->StringGrid1->width(),
                  gridWidth(accounts->StringGrid1, 336, {48, 240, 48, 0}, c.scrolls));
        EXPECT_EQ(folders->StringGrid1->rowCount(), c.folders);
        EXPECT_EQ(folders->StringGrid1->width(),
                  gridWidth(folders->StringGrid1, 289, {48, 240, 0}, c.scrolls));
        accounts->FormClose();
        folders->FormClose();
        code4close(books().engine());
    }
}

TEST_F(LedgerTest, FolderPickerLeavesOutDeletedFoldersAndStartsOnTheFirst) {
    const long shop = folder(1, "Shop");
    folder(2, "Gone", true);
    const long online = folder(3, "Online");
    start();
    auto* pick = window<TPickFol>("TPickFol");
    ASSERT_TRUE(OpenFOLDER(books()));
    // A record number is handed in as a save would leave it, yet the current row must still be the
    // first.
    pick->handOverIn(
        online);  // as left by a save: the list starts on the first folder all the same
    pick->FormShow();
    QTableWidget* grid = pick->StringGrid1;
    EXPECT_EQ(pick->windowTitle(), "PickFol");
    EXPECT_EQ(headings(grid), QStringList({"Number", "Description", ""}));
    expectColumns(grid, {48, 240, 0});
    ASSERT_EQ(grid->rowCount(), 2);
    // The description cell holds the name padded with spaces to 30 characters.
    EXPECT_EQ(rowTexts(grid, 0),
              QStringList({"1", "Shop" + QString(26, ' '), QString::number(shop)}));
    EXPECT_EQ(rowTexts(grid, 1),
              QStringList({"3", "Online" + QString(24, ' '), QString::number(online)}));
    EXPECT_EQ(grid->currentRow(), 0);
    code4close(books().engine());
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
        {"expense accounts", Control<QToolButton>(*main, "BtnAccountE"), "TPickAcc"},
        {"income accounts", Control<QToolButton>(*main, "BtnAccountI"), "TPickAcc"},
        {"folders", Control<QToolButton>(*main, "BtnFolders"), "TPickFol"},
    };
    // Each of the three setup buttons is tried twice, once leaving by the close box and once by
    // Escape.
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
            // The click runs the setup loop, and each modal show goes through platform.onModal,
            // which plays the script's steps in order.
            e.button->click();
            EXPECT_TRUE(scriptDone());
        }
    }
}

}  // namespace

namespace {

// Shows a picker for real, as the loop's modal showing would, with the keyboard in it.
void showForReal(QDialog* d) {
    // processEvents lets the show and the activation take effect before focus is checked.
    d->show();
    d->activateWindow();
    QApplication::processEvents();
}

void sendTab(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Whole rows: the grid's visible part holds a whole number of rows.
void expectWholeRows(QTableWidget* grid, int rowLimit) {
    // rowLimit counts the heading as a row: a limit of 10 leaves 9 data rows visible, and the
    // viewport is exactly that many row heights.
    EXPECT_EQ(grid->viewport()->height(), (rowLimit - 1) * grid->rowHeight(0));
    // Header, viewport and the two frame edges together make the grid's height, so no partial row
    // is drawn below.
    EXPECT_EQ(
        grid->horizontalHeader()->height() + grid->viewport()->height() + 2 * grid->frameWidth(),
        grid->height());
}

}  // namespace

TEST_F(LedgerTest, TabLeavesTheGridForSelectNewAndExitInOrder) {
    // Twelve accounts make the account grid scroll, four folders leave the folder grid short; Tab
    // order must hold in both.
    for (int n = 1; n <= 12; ++n) account("ACC", n, "Account");
    for (int n = 1; n <= 4; ++n) folder(n, "Folder");
    start();
    window<TPickAcc>("TPickAcc")->setKind(AccountKind::Expense);
    ASSERT_TRUE(OpenACC(books()) && OpenFOLDER(books()));
    for (TLedgerPicker* pick : {static_cast<TLedgerPicker*>(window<TPickAcc>("TPickAcc")),
                                static_cast<TLedgerPicker*>(window<TPickFol>("TPickFol"))}) {
        SCOPED_TRACE(pick->objectName().toStdString());
        showForReal(pick);
        QTableWidget* grid = pick->StringGrid1;
        EXPECT_EQ(QApplication::focusWidget(), grid);
        const int row = grid->currentRow();
        for (QWidget* next :
             {static_cast<QWidget*>(pick->BtnSelect), static_cast<QWidget*>(pick->BtnNew),
              static_cast<QWidget*>(pick->BtnExit)}) {
            // Tab goes each time to whichever widget holds the focus, so the chain grid, Select,
            // New, Exit is followed one step at a time.
            sendTab(QApplication::focusWidget());
            EXPECT_EQ(QApplication::focusWidget(), next)
                << next->objectName().toStdString() << " does not have the focus";
        }
        EXPECT_EQ(grid->currentRow(), row) << "Tab moved the current row";
        pick->hide();
    }
    code4close(books().engine());
}

// The issue seen: thirty accounts, a new one saved: the list came back with
// the new account current but out of sight, and Enter opened that unseen row.
TEST_F(LedgerTest, TheSavedAccountIsCurrentAndInView) {
    for (int n = 1; n <= 30; ++n) account("ACC", n, QString("Account %1").arg(n));
    folder(1, "Shop");
    folder(2, "Online");
    start();
    auto pick = [](QDialog* d) { return qobject_cast<TPickAcc*>(d); };
    long saved = 0;
    script({
        {"TPickAcc", [&](QDialog* d) { pick(d)->BtnNew->click(); }},
        {"TAccount",
         [&](QDialog* d) {
             d->findChild<QLineEdit*>("Edit1")->setText("Phone");
             // Answering No to this question ends adding, so the definition window closes and the
             // loop shows the picker again.
             prompts.expect(PromptKind::Confirmation, "Add another account?", BtnNo);
             d->findChild<QPushButton*>("BtnSave")->click();
             // The record number the save handed back, read while the window is still open.
             saved = qobject_cast<TAccount*>(d)->handedOver();
         }},
        {"TPickAcc",
         [&](QDialog* d) {
             showForReal(d);
             QTableWidget* grid = pick(d)->StringGrid1;
             ASSERT_EQ(grid->rowCount(), 31);
             // Column 3 holds the record number, so this checks that the saved account's row is
             // the current one.
             EXPECT_EQ(grid->item(grid->currentRow(), 3)->text(), QString::number(saved));
             // The Description cell of the current row must lie wholly inside the visible
             // viewport.
             const QRect row = grid->visualItemRect(grid->item(grid->currentRow(), 1));
             EXPECT_TRUE(grid->viewport()->rect().contains(row))
                 << "the current row is out of view";
             EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
             // Thirty-one accounts pass the ten-row limit, so the scroll bar shows and the view
             // holds nine whole rows.
             expectWholeRows(grid, 10);
             // showForReal made the picker visible, so it is hidden before Exit ends the loop.
             d->hide();
             pick(d)->BtnExit->click();
         }},
    });
    Control<QToolButton>(*main, "BtnAccountE")->click();
    EXPECT_TRUE(scriptDone());
    // A short list has no scroll bar, and still whole rows.
    auto* folders = window<TPickFol>("TPickFol");
    ASSERT_TRUE(OpenFOLDER(books()));
    showForReal(folders);
    EXPECT_FALSE(folders->StringGrid1->verticalScrollBar()->isVisible());
    // Two folders fit inside the limit of 9 rows counted with the heading, so the grid needs no
    // scroll bar.
    expectWholeRows(folders->StringGrid1, 9);
    folders->hide();
    code4close(books().engine());
}
