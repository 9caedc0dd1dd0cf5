// The keyboard through the real windows: Tab visits every task window's
// controls in the order the window shows them, and Enter presses the focused
// button or picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>

#include "core/conversions/DbUtil.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"
#include "gui/app/DriveDirU.h"
#include "gui/app/MainState.h"
#include "gui/app/MainU.h"
#include "gui/app/TaskWindowSet.h"
#include "gui/ledger/AccountU.h"
#include "gui/ledger/PickAccU.h"
#include "gui/period/ArchiveU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/TaskWindows.h"
#include "support/Controls.h"
#include "support/FakePlatform.h"
#include "support/ScriptedPrompter.h"
#include "support/TestSupport.h"
#include "support/WindowSeamGuards.h"

using testsupport::Control;

namespace {

// Hands a task window a record number, as its loop does before showing it.
void handOver(const char* window, long recNo) {
    dynamic_cast<RecordHandOver*>(TaskWindow(window))->handOverIn(recNo);
}

// The name a test knows a control by: its own, or that of the nearest named
// widget it belongs to (the line edit inside a date field, say). Qt's own
// parts are named "qt_...", which no window names its controls.
QString controlName(const QWidget* w) {
    for (; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith("qt_")) return name;
    }
    return "<none>";
}

QString focusName() {
    return controlName(QApplication::focusWidget());
}

void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "nothing has the keyboard";
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
    // The press may have closed the window, and the keyboard gone with it.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    if (QWidget* now = QApplication::focusWidget()) QApplication::sendEvent(now, &release);
}

// The controls Tab (or Shift+Tab) stops at, from the one with the keyboard
// round to it again. A date field may take several Tabs to cross its day,
// month and year: a control is named once however many Tabs stay in it.
QStringList walk(bool forward) {
    const QString start = focusName();
    QStringList stops = {start};
    for (int presses = 0; presses < 100; ++presses) {
        if (forward)
            pressKey(Qt::Key_Tab);
        else
            pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        const QString now = focusName();
        if (now != stops.last()) stops << now;
        if (now == start && stops.size() > 1) break;
    }
    return stops;
}

// Shows a window as its modal showing does, with the keyboard in it.
void showForReal(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::processEvents();
}

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Result made = CreateTables(q(dir.path()), true, false);
        ASSERT_TRUE(made) << made.message().toStdString();
        books_.setDir(q(dir.path()));
        InstallDataFailureHandling(books_);
        SetProgramExit([](int) { ADD_FAILURE() << "the program ended"; });
        SetFixedNow(EncodeDate(2026, 2, 11) + 0.4);
        main = std::make_unique<TFormMain>(books());
        ASSERT_TRUE(main->StartUp());
        CreateTaskWindows(books(), main.get());
    }
    void TearDown() override {
        SetDriveList({});
        if (books().engine()) code4close(books().engine());
        main->close();
        main.reset();
    }
    static QString q(const std::string& s) { return QString::fromStdString(s); }

    DataStore& books() { return books_; }

    testsupport::TempDir dir;
    DataStore books_;
    testsupport::ProgramExitGuard programExit_;
    testsupport::ClockGuard clock_;
    testsupport::FakePlatform platform;
    testsupport::ScriptedPrompter prompts;
    std::unique_ptr<TFormMain> main;
};

// Every task window, shown with the most it can show (an existing record,
// rows to choose from): Tab goes through its fields as they are laid out,
// top to bottom, then its buttons left to right with help last, and round
// to the first again; Shift+Tab goes the same way back. Controls hidden or
// disabled are passed over, as Tab passes them.
TEST_F(KeyboardTest, TabFollowsTheOrderEachWindowShowsItsControls) {
    struct Case {
        const char* window;
        std::function<void()> prepare;  // the tables its entry opens, the hand-over set
        QStringList order;
        const char* startsAt = nullptr;  // where the keyboard starts, when not the first
    };
    const std::string driveDir = dir.path();
    const std::vector<Case> cases = {
        {"TIncome",
         [this] {
             ASSERT_TRUE(OpenGSTINC1(books()) && OpenFOLDER(books()) && OpenACCI(books()));
             handOver("TIncome", 1);
         },
         {"DateTimePicker1", "MaskEdit2", "CheckBox1", "MaskEdit3", "Edit1", "ComboBox1",
          "ComboBox2", "BtnSave", "BtnDelete", "BtnCancel", "BitBtn1"}},
        // Shift+Tab from the date goes round to help, never to Cancel.
        {"TExpense",
         [this] {
             ASSERT_TRUE(OpenGSTEXP1(books()) && OpenFOLDER(books()) && OpenACC(books()));
             handOver("TExpense", 1);
         },
         {"DateTimePicker1", "MaskEdit1", "MaskEdit3", "CheckBox1", "MaskEdit4", "Edit1", "Edit2",
          "ComboBox1", "ComboBox2", "BtnSave", "BtnDelete", "BtnCancel", "BitBtn1"},
         "MaskEdit1"},
        {"TAccount",
         [this] {
             ASSERT_TRUE(OpenACC(books()));
             qobject_cast<TAccount*>(TaskWindow("TAccount"))->setKind(AccountKind::Expense);
             handOver("TAccount", 1);
         },
         {"MaskEdit1", "Edit1", "CheckBox1", "CategoryBox", "BtnSave", "BtnDelete", "BtnCancel",
          "BitBtn1"}},
        {"TFolderF",
         [this] {
             ASSERT_TRUE(OpenFOLDER(books()));
             handOver("TFolderF", 1);
         },
         {"MaskEdit1", "Edit1", "BtnSave", "BtnDelete", "BtnCancel", "BitBtn1"}},
        {"TPickAcc",
         [this] {
             ASSERT_TRUE(OpenACC(books()));
             qobject_cast<TPickAcc*>(TaskWindow("TPickAcc"))->setKind(AccountKind::Expense);
         },
         {"StringGrid1", "BtnSelect", "BtnNew", "BtnExit"}},
        {"TPickFol",
         [this] { ASSERT_TRUE(OpenFOLDER(books())); },
         {"StringGrid1", "BtnSelect", "BtnNew", "BtnExit"}},
        {"TPickInc",
         [this] { ASSERT_TRUE(OpenGSTINC1(books()) && OpenFOLDER(books()) && OpenACCI(books())); },
         {"StringGrid1", "Button1", "Button2", "Button3"}},
        {"TPickExp",
         [this] { ASSERT_TRUE(OpenGSTEXP1(books()) && OpenFOLDER(books()) && OpenACC(books())); },
         {"StringGrid1", "BtnSelect", "BtnNew", "BtnExit"}},
        {"TMultFol",
         [this] { ASSERT_TRUE(OpenFOLDER(books())); },
         {"ListBox1", "BtnRun", "BtnAll", "BtnCancel"}},
        // The file list beside the folders is for information only (disabled).
        {"TDriveDir",
         [driveDir] {
             SetDriveList([driveDir] {
                 return QList<DriveEntry>{{QString::fromStdString(driveDir), "Temporary"}};
             });
         },
         {"DirectoryListBox1", "DriveComboBox1", "BtnNewFolder", "BtnOK", "BtnCancel"}},
        {"TRateChange",
         [this] { ASSERT_TRUE(OpenACC(books()) && OpenGSTEXP1(books())); },
         {"ComboBox1", "MaskEdit1", "MaskEdit2", "DateTimePicker1", "DateTimePicker2", "BtnApply",
          "BtnCancel", "BitBtn1"}},
        // Its file name is shown, not typed (disabled).
        {"TPmtImport",
         [this] { ASSERT_TRUE(OpenGSTINC1(books()) && OpenFOLDER(books()) && OpenACCI(books())); },
         {"BtnBrowse", "DateTimePicker1", "DateTimePicker2", "ComboBox1", "ComboBox2", "BtnImport",
          "BtnCancel", "BitBtn1"},
         "DateTimePicker1"},
        {"TArchive",
         [] { qobject_cast<TArchive*>(TaskWindow("TArchive"))->setArchiveMode(true); },
         {"DateTimePicker1", "DateTimePicker2", "BtnOK", "BtnCancel", "BitBtn1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        c.prepare();
        QDialog* w = TaskWindow(c.window);
        ASSERT_NE(w, nullptr);
        showForReal(w);
        ASSERT_EQ(QApplication::activeWindow(), w);
        const QString start = c.startsAt ? c.startsAt : c.order.first();
        EXPECT_EQ(focusName().toStdString(), start.toStdString()) << "where the keyboard starts";
        // From there round the window and back to it.
        QStringList round =
            c.order.mid(c.order.indexOf(start)) + c.order.mid(0, c.order.indexOf(start));
        round << start;
        EXPECT_EQ(walk(true).join(", ").toStdString(), round.join(", ").toStdString());
        std::reverse(round.begin(), round.end());
        EXPECT_EQ(walk(false).join(", ").toStdString(), round.join(", ").toStdString());
        w->hide();
        code4close(books().engine());
    }
}

// Enter, on the main keyboard or the keypad, presses the focused button;
// in a text field it does what it did: nothing.
TEST_F(KeyboardTest, EnterPressesTheFocusedButton) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* control;  // Tab goes there from where the keyboard starts
        bool closes;
    };
    const Case cases[] = {
        {"Enter on Cancel", Qt::Key_Return, Qt::NoModifier, "BtnCancel", true},
        {"keypad Enter on Cancel", Qt::Key_Enter, Qt::KeypadModifier, "BtnCancel", true},
        {"Enter in the description", Qt::Key_Return, Qt::NoModifier, "Edit1", false},
    };
    ASSERT_TRUE(OpenGSTINC1(books()) && OpenFOLDER(books()) && OpenACCI(books()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handOver("TIncome", 1);
        QDialog* w = TaskWindow("TIncome");
        showForReal(w);
        w->setResult(-1);
        for (int presses = 0; presses < 40 && focusName() != c.control; ++presses)
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(focusName().toStdString(), c.control);
        pressKey(c.key, c.modifiers);
        EXPECT_EQ(w->isVisible(), !c.closes);
        EXPECT_EQ(w->result(), c.closes ? int(QDialog::Rejected) : -1);
        EXPECT_EQ(dynamic_cast<RecordHandOver*>(w)->handedOver(),
                  1);  // nothing saved, nothing chosen
        w->hide();
    }
    EXPECT_TRUE(prompts.seen().empty());
}

// Enter on a focused picture of the main window opens its window, as a
// click does.
TEST_F(KeyboardTest, EnterOnAMainPagePictureOpensItsWindow) {
    struct Case {
        int page;
        const char* picture;
        const char* window;
    };
    const Case cases[] = {
        {0, "BtnIncome", "TPickInc"},
        {0, "BtnRateChange", "TRateChange"},
        {3, "BtnArchive", "TArchive"},
    };
    platform.onModal = [](QDialog* d) {
        // The income loop ends.
        if (auto* handOver = dynamic_cast<RecordHandOver*>(d)) handOver->handOverIn(-1);
        return int(QDialog::Rejected);
    };
    showForReal(main.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        platform.modalShown.clear();
        // After the overview, the first page.
        Control<QTabWidget>(*main, "PageControl1")->setCurrentIndex(c.page + 1);
        QToolButton* picture = Control<QToolButton>(*main, c.picture);
        picture->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), picture);
        pressKey(Qt::Key_Return);
        EXPECT_EQ(platform.modalShown, std::vector<QString>{c.window});
    }
}

TEST_F(KeyboardTest, AReportPicturePressedByTheKeyboardDropsItsMenuUnderIt) {
    showForReal(main.get());
    Control<QTabWidget>(*main, "PageControl1")->setCurrentIndex(2);
    QToolButton* picture = Control<QToolButton>(*main, "BtnIncRpt");
    picture->setFocus(Qt::TabFocusReason);
    QCursor::setPos(main->mapToGlobal(QPoint(main->width() - 2, main->height() - 2)));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(Control<QMenu>(*main, "PopupMenu2")->isVisible());
    EXPECT_EQ(Control<QMenu>(*main, "PopupMenu2")->pos(),
              picture->mapToGlobal(picture->rect().bottomLeft()));
    Control<QMenu>(*main, "PopupMenu2")->hide();
}

}  // namespace
