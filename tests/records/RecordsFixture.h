// The main window started on tables of its own in a temporary folder, with
// the income and expense windows made, a fake platform whose modal windows
// run a script of steps, and the prompts seam. Records are written and read
// back with the engine directly, beside the program's own context.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <deque>
#include <functional>
#include <memory>

#include "core/conversions/DbUtil.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "gui/app/MainState.h"
#include "gui/app/MainU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/QtDates.h"
#include "gui/records/ExpenseU.h"
#include "gui/records/IncomeU.h"
#include "gui/records/PickExpU.h"
#include "gui/records/PickIncU.h"
#include "gui/records/RecordWindows.h"
#include "support/BookFiles.h"
#include "support/Controls.h"
#include "support/FakePlatform.h"
#include "support/HandOver.h"
#include "support/ScriptedPrompter.h"
#include "support/TestSupport.h"
#include "support/WindowSeamGuards.h"

using testsupport::Control;

namespace recordtest {

inline std::vector<int>& exits() {
    static std::vector<int> calls;
    return calls;
}

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}

using Row = testsupport::BookRow;
using Files = testsupport::BookFiles;

inline Row record(const char* date, int acc, int folder, const char* text, double amount = 0,
                  double tax = 0, bool included = true, bool imported = false, long check = 0,
                  const char* memo = "") {
    Row r;
    r.date = date;
    r.acc = acc;
    r.folder = folder;
    r.text = text;
    r.amount = amount;
    r.tax = tax;
    r.included = included;
    r.imported = imported;
    r.check = check;
    r.memo = memo;
    return r;
}

class RecordsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Result made = CreateTables(q(dir.path()), false, true);
        ASSERT_TRUE(made) << made.message().toStdString();
        books_.setDir(q(dir.path()));
        InstallDataFailureHandling(books_);
        exits().clear();
        SetProgramExit([](int code) { exits().push_back(code); });
        SetFixedNow(EncodeDate(2026, 2, 11) + 0.4);
        platform.onModal = [this](QDialog* w) { return runStep(w); };
        main = std::make_unique<TFormMain>(books());
        ASSERT_TRUE(main->StartUp());
        CreateRecordWindows(books(), main.get());
        books().settings().GSTRate = 10;
        books().settings().GSTString = "GST";
    }
    void TearDown() override {
        EXPECT_TRUE(steps.empty()) << steps.size() << " steps were never run";
        if (books().engine()) code4close(books().engine());
        main->close();
        main.reset();
    }

    DataStore& books() { return books_; }

    // Two accounts of each kind and two folders.
    void basics() {
        Files f(dir.path());
        f.addAccount("ACCI", 1, "Shop Sales");
        f.addAccount("ACCI", 2, "Online Sales");
        f.addAccount("ACC", 1, "Rent");
        f.addAccount("ACC", 2, "Wages");
        f.addFolder(1, "Shop");
        f.addFolder(2, "Online");
    }
    void add(bool income, const std::vector<Row>& rows) { Files(dir.path()).add(income, rows); }
    std::vector<Row> stored(bool income) { return Files(dir.path()).read(income); }

    // The modal windows run these in turn, each given the window shown.
    using Step = std::function<void(QDialog*)>;
    std::deque<Step> steps;
    int runStep(QDialog* w) {
        if (steps.empty()) {
            ADD_FAILURE() << "no step for " << w->objectName().toStdString();
            // Out of the loop, whatever the window would leave behind.
            if (auto* handOver = dynamic_cast<RecordHandOver*>(w)) handOver->handOverIn(-1);
            return QDialog::Rejected;
        }
        Step step = steps.front();
        steps.pop_front();
        step(w);
        return w->result();
    }

    // The next modal window is a Window (it must be one) and runs step,
    // which leaves it rejected unless it says otherwise.
    template <typename Window>
    void then(std::function<void(Window*)> step) {
        steps.push_back([step](QDialog* d) {
            auto* w = qobject_cast<Window*>(d);
            ASSERT_NE(w, nullptr) << d->objectName().toStdString();
            w->setResult(QDialog::Rejected);
            step(w);
        });
    }

    // Shows an editor or browser the way its loop does, with the tables the
    // loop opens, outside any loop; closes the tables afterwards.
    void show(const char* window, Step step) {
        const bool income = QString(window).contains("Inc");
        if (income) {
            ASSERT_TRUE(OpenGSTINC1(books()) && OpenFOLDER(books()) && OpenACCI(books()));
        } else {
            ASSERT_TRUE(OpenGSTEXP1(books()) && OpenFOLDER(books()) && OpenACC(books()));
        }
        steps.push_back(std::move(step));
        Platform().showModal(TaskWindow(window));
        code4close(books().engine());
    }

    TIncome* income() const { return static_cast<TIncome*>(TaskWindow("TIncome")); }
    TExpense* expense() const { return static_cast<TExpense*>(TaskWindow("TExpense")); }
    TPickInc* pickInc() const { return static_cast<TPickInc*>(TaskWindow("TPickInc")); }
    TPickExp* pickExp() const { return static_cast<TPickExp*>(TaskWindow("TPickExp")); }
    // The user chooses the default folder of the list's entry.
    void chooseDefaultFolder(int entry) {
        main->markFolderListStale();
        main->RefillFolderList();
        Control<QComboBox>(*main, "FolderCBox")->setCurrentIndex(entry);
        emit Control<QComboBox>(*main, "FolderCBox")->activated(entry);
    }
    // What the windows of the income and expense loops were handed and gave back.
    testsupport::HandedOver incomeRecNo() const { return testsupport::HandedOver(income()); }
    testsupport::HandedOver expenseRecNo() const { return testsupport::HandedOver(expense()); }
    testsupport::HandedOver pickedIncome() const { return testsupport::HandedOver(pickInc()); }
    testsupport::HandedOver pickedExpense() const { return testsupport::HandedOver(pickExp()); }

    testsupport::TempDir dir;
    DataStore books_;
    testsupport::ProgramExitGuard programExit_;
    testsupport::ClockGuard clock_;
    testsupport::AppLocaleGuard locale_;
    testsupport::FakePlatform platform;
    testsupport::ScriptedPrompter prompts;
    std::unique_ptr<TFormMain> main;
};

// Leaves a field the way the user does: the focus goes elsewhere.
inline void leave(MaskEdit* edit) {
    emit edit->editingLeft();
}
inline void typeInto(MaskEdit* edit, const QString& text) {
    edit->setText(text);
    leave(edit);
}

inline void sendKey(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}
inline void typeChar(QWidget* w, QChar c) {
    sendKey(w, c.toUpper().unicode(), QString(c));
}

// A text in the English form with the locale's decimal separator.
inline QString local(const QString& english) {
    QString s = english;
    return s.replace('.', AppLocale().decimalSeparator);
}

}  // namespace recordtest
