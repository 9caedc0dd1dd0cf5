// The folder selection: its list, All, Run and Cancel, and the order of the
// folders it gives, through the real window.
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "ReportFixture.h"
#include "core/reports/ReportPresenter.h"
#include "core/store/DataStore.h"
#include "gui/reports/MultFolU.h"
#include "gui/reports/ReportWindows.h"

namespace reporttest {
namespace {

// Fixture over books holding folders 7, 2, -5 ("Gone") and 3, stored out of number order, so the
// listing test checks that the window sorts them and leaves out the negative one.
class MultFolTest : public ReportWindowTest {
  protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        MakeBooks(dir.path(), {{7, "Seven"}, {2, "Two"}, {-5, "Gone"}, {3, "Main"}});
        // The engine must be running on these books before the Folders table can be opened;
        // TearDown releases it before the base fixture tears down.
        InitEngine(books(), q(dir.path()));
        ASSERT_TRUE(books().open(TableId::Folders));
    }
    void TearDown() override {
        ReleaseEngine(books());
        ReportWindowTest::TearDown();
    }
    // Shows the window as a builder does, then acts on it.
    void show(TMultFol& w) {
        w.show();
        // Processing events lets the work queued by showing run before a test reads or clicks the
        // list.
        QApplication::processEvents();
    }
    void click(TMultFol& w, int row) {
        QListWidgetItem* item = w.ListBox1->item(row);
        ASSERT_NE(item, nullptr);
        // Clicking the row's centre in the viewport goes through the list's own mouse handling,
        // which the deselect-on-second-click case relies on.
        QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w.ListBox1->visualItemRect(item).center());
    }
    // Walks the rows in turn, so the result is in ascending row order whatever order they were
    // clicked in.
    static QList<int> selectedRows(TMultFol& w) {
        QList<int> rows;
        for (int i = 0; i < w.ListBox1->count(); ++i)
            if (w.ListBox1->item(i)->isSelected()) rows << i;
        return rows;
    }
};

TEST_F(MultFolTest, ListsTheFoldersByNumberWithNothingSelected) {
    TMultFol w(books());
    EXPECT_EQ(w.windowTitle(), "Select Folder(s) to Include");
    EXPECT_EQ(w.BtnRun->text(), "Run");
    EXPECT_EQ(w.BtnAll->text(), "All");
    EXPECT_EQ(w.BtnCancel->text(), "Cancel");
    show(w);
    QStringList items;
    for (int i = 0; i < w.ListBox1->count(); ++i) items << w.ListBox1->item(i)->text();
    // The names as stored, trailing blanks and all.
    EXPECT_EQ(items, QStringList({"   2 - " + QString("Two").leftJustified(30),
                                  "   3 - " + QString("Main").leftJustified(30),
                                  "   7 - " + QString("Seven").leftJustified(30)}));
    EXPECT_TRUE(selectedRows(w).isEmpty());
    EXPECT_TRUE(w.SelectedFolders().isEmpty());
}

TEST_F(MultFolTest, RunGivesTheSelectedFoldersInListOrder) {
    struct Case {
        const char* what;
        std::vector<int> clicks;  // rows, in the order clicked
        bool all;
        QList<int> folders;
    };
    // Rows 0, 1 and 2 hold folders 2, 3 and 7. Clicks 2 then 0 give {2, 7}, in list order. Clicks
    // 1, 2, 1 leave only row 2, giving {7}. All then row 1 drops folder 3, giving {2, 7}.
    const std::vector<Case> cases = {
        {"nothing selected", {}, false, {}},
        {"clicked bottom first", {2, 0}, false, {2, 7}},
        {"a second click deselects", {1, 2, 1}, false, {7}},
        {"All", {}, true, {2, 3, 7}},
        {"All, then one deselected", {1}, true, {2, 7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TMultFol w(books());
        show(w);
        if (k.all) QTest::mouseClick(w.BtnAll, Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());  // All leaves the choice to Run
        // The clicks come after All, so a click on a row that All selected deselects it.
        for (int row : k.clicks) click(w, row);
        QTest::mouseClick(w.BtnRun, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.SelectedFolders(), k.folders);
    }
}

TEST_F(MultFolTest, CancelChoosesNothing) {
    TMultFol w(books());
    show(w);
    QTest::mouseClick(w.BtnAll, Qt::LeftButton);
    QTest::mouseClick(w.BtnCancel, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.SelectedFolders().isEmpty());
    // Closed another way after an earlier Run: what that Run chose is gone too.
    show(w);
    click(w, 0);
    QTest::mouseClick(w.BtnRun, Qt::LeftButton);
    ASSERT_EQ(w.SelectedFolders(), QList<int>{2});
    show(w);
    click(w, 1);
    // Closing without Run, after a new click, leaves SelectedFolders empty rather than the {2}
    // from the earlier Run.
    w.close();
    EXPECT_TRUE(w.SelectedFolders().isEmpty());
}

// Space toggles the row that has the keyboard, and that row only; the
// arrows move without choosing.
TEST_F(MultFolTest, SpaceTogglesTheCurrentRowOnly) {
    TMultFol w(books());
    show(w);
    w.activateWindow();
    QApplication::processEvents();
    w.ListBox1->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), w.ListBox1);
    struct Step {
        Qt::Key key;
        QList<int> selected;  // rows, after the key
    };
    // Down twice moves to row 2 without selecting it; Space adds row 2. Up moves to row 1; two
    // Spaces select row 1, then deselect it, leaving rows 0 and 2, which are folders 2 and 7.
    const Step steps[] = {
        {Qt::Key_Space, {0}}, {Qt::Key_Space, {}},        {Qt::Key_Space, {0}},
        {Qt::Key_Down, {0}},  {Qt::Key_Down, {0}},        {Qt::Key_Space, {0, 2}},
        {Qt::Key_Up, {0, 2}}, {Qt::Key_Space, {0, 1, 2}}, {Qt::Key_Space, {0, 2}},
    };
    for (const Step& s : steps) {
        QTest::keyClick(w.ListBox1, s.key);
        EXPECT_EQ(selectedRows(w), s.selected) << "after key " << s.key;
    }
    QTest::mouseClick(w.BtnRun, Qt::LeftButton);
    EXPECT_EQ(w.SelectedFolders(), QList<int>({2, 7}));
}

TEST_F(MultFolTest, BuildersAskThroughTheWindow) {
    QWidget main;
    // Creates the report windows under main, so MultFolForm() has a window for ChooseFolders to
    // use.
    CreateReportWindows(books(), &main);
    ASSERT_NE(MultFolForm(), nullptr);
    // Stands in for the modal run: it presses All, then Run, and returns the dialog's result as
    // the outcome.
    platform.onModal = [](QDialog* d) {
        auto* w = qobject_cast<TMultFol*>(d);
        EXPECT_NE(w, nullptr);
        if (w == nullptr) return 0;
        w->BtnAllClick();
        w->BtnRunClick();
        return w->result();
    };
    const QList<int> chosen = ChooseFolders();
    // A single recorded entry shows that ChooseFolders opened one modal dialog, and that it was
    // the TMultFol window.
    EXPECT_EQ(platform.modalShown, std::vector<QString>{"TMultFol"});
    EXPECT_EQ(chosen, QList<int>({2, 3, 7}));
}

}  // namespace
}  // namespace reporttest
