// The rate change through the main window's picture and the real window:
// its set-up, its checks in their order, the scaling of one account's
// expenses of a range, and what a refused write leaves.
#include <QCoreApplication>
#include <QKeyEvent>
#include <cstdio>

#include "PeriodFixture.h"
#include "support/Controls.h"

using testsupport::Control;

namespace periodtest {
namespace {

class RateChangeTest : public PeriodTest {
  protected:
    // Presses the main window's rate change button and runs step on the window it opens. The
    // result is what press reports, which these tests read as whether the window accepted the
    // change.
    bool apply(std::function<void(TRateChange*)> step) {
        return press<TRateChange>(Control<QToolButton>(*main, "BtnRateChange"), std::move(step));
    }
    // Sets both rates, the range and the account in one call. The rates go in as the mask's padded
    // text, such as "    0.5000". An accountIndex of 0 picks the first listed account, which after
    // basics() is "1 - Travel".
    static void fill(TRateChange* w, const char* oldRate, const char* newRate, QDate from,
                     QDate through, int accountIndex = 0) {
        w->MaskEdit1->setText(oldRate);
        w->MaskEdit2->setText(newRate);
        w->DateTimePicker1->setDate(from);
        w->DateTimePicker2->setDate(through);
        w->ComboBox1->setCurrentIndex(accountIndex);
    }
};

// With nothing filled in, both rates keep their default of 1.0000, so the first Apply is refused
// for equal rates before any other check runs.
TEST_F(RateChangeTest, ShowsItsDefaultsAndRefusesEqualRatesAtOnce) {
    basics();
    bool accepted = apply([this](TRateChange* w) {
        EXPECT_EQ(w->windowTitle(), "Rate Change");
        EXPECT_EQ(w->Label6->text(),
                  "This option is provided to update rate based expenses in the event of a "
                  "retroactive change in the allowable rate (e.g., Distance based auto travel "
                  "expenses).");
        EXPECT_EQ(w->Label7->text(),
                  "The selected account must include only expenses that are based on the rate "
                  "to be changed.");
        EXPECT_EQ(w->ComboBox1->count(), 2);
        EXPECT_EQ(w->ComboBox1->currentText(), "   1 - Travel                        ");
        EXPECT_EQ(w->MaskEdit1->text(), "    1.0000");
        EXPECT_EQ(w->MaskEdit2->text(), "    1.0000");
        EXPECT_EQ(w->MaskEdit1->editMask(), "!#####.9999;1;_");
        EXPECT_EQ(w->DateTimePicker1->date(), QDate(2026, 1, 1));
        EXPECT_EQ(w->DateTimePicker2->date(), QDate(2026, 2, 11));
        EXPECT_TRUE(w->BtnApply->isEnabled());
        prompts.expect(PromptKind::Warning, "RATES MUST NOT BE EQUAL", BtnOk, BtnOk);
        w->BtnApply->click();
        w->BitBtn1->click();
    });
    // The window is left without accepting. The only help requested is topic 540, the Rate Change
    // topic in the help window's table, and no table handle stays open.
    EXPECT_FALSE(accepted);
    EXPECT_EQ(platform.helpTopics, std::vector<int>{540});
    EXPECT_TRUE(NoTableHandles(books()));
}

TEST_F(RateChangeTest, ScalesOneAccountsExpensesOfTheRangeOnly) {
    basics();
    // Only records 2, 4 and 5 are in the inclusive range on account 1. The others test the edges:
    // one day before, one day after, the other account, and a record with no date.
    std::vector<Row> before = {row("20251231", 1, "Day before", 100),
                               row("20260101", 1, "First day", 100, false, 9.09),
                               row("20260120", 2, "Other account", 100),
                               row("20260120", 1, "Inside", 40),
                               row("20260211", 1, "Last day", 100),
                               row("20260212", 1, "Day after", 100),
                               row("", 1, "No date", 100)};
    add(false, before);
    bool accepted = apply([](TRateChange* w) {
        // Old 0.5 and new 0.55 scale each amount by 0.55 / 0.5 = 1.1, so 100 becomes 110 and 40
        // becomes 44.
        fill(w, "    0.5000", "    0.5500", QDate(2026, 1, 1), QDate(2026, 2, 11));
        w->BtnApply->click();
    });
    EXPECT_TRUE(accepted);
    std::vector<Row> after = before;
    after[1].amount = 110;  // the tax stays as it was
    after[3].amount = 44;
    after[4].amount = 110;
    EXPECT_EQ(stored(false), after);
    expectTagsConsistent();

    // The same change again scales again.
    apply([](TRateChange* w) {
        fill(w, "    0.5000", "    0.5500", QDate(2026, 1, 1), QDate(2026, 2, 11));
        w->BtnApply->click();
    });
    // Nothing stops the same change from being applied again, so the factor compounds: 40 × 1.1 =
    // 44, then 44 × 1.1 = 48.4.
    EXPECT_EQ(stored(false)[3].amount, 48.4);
}

// Each refusal leaves the window open and the books as they were; the
// checks come in the order the user is told of them.
TEST_F(RateChangeTest, RefusalsChangeNothing) {
    basics();
    // The 999999999 amount is there for the last case: doubling it would overflow the amount
    // field, while doubling 100 would still fit.
    add(false, {row("20260115", 1, "Trip", 100), row("20260116", 1, "Big trip", 999999999)});
    struct Case {
        const char* oldRate;
        const char* newRate;
        QDate from, through;
        const char* message;
    };
    // Most cases break a later check as well, so each one shows which check comes first. Two zero
    // rates, though equal, get the non-zero message. Equal rates with a reversed range get the
    // equal-rates message, not the date message.
    const Case cases[] = {
        {"    0.0000", "    0.0000", {2026, 1, 1}, {2026, 2, 1}, "RATES MUST BE NON-ZERO"},
        {"    0.5000", "    0.0000", {2026, 1, 1}, {2026, 2, 1}, "RATES MUST BE NON-ZERO"},
        {"    0.5000", "    0.5000", {2026, 3, 1}, {2026, 2, 1}, "RATES MUST NOT BE EQUAL"},
        {"    0.5000",
         "    0.5500",
         {2026, 1, 17},
         {2026, 1, 16},
         "Beginning date must be on or before end date."},
        {"     .    ",
         "    0.5500",
         {2026, 1, 1},
         {2026, 2, 1},
         "Data Conversion Error. Please check values and try again"},
        // The small one would fit; the large one would not: neither changes.
        {"    0.5000",
         "    1.0000",
         {2026, 1, 1},
         {2026, 2, 1},
         "Scaled amounts would not fit the amount field. Nothing was changed."},
    };
    // This snapshot is taken before any attempt and compared after every case, so a change left by
    // an earlier case would also fail the later ones.
    const std::vector<Row> books = stored(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        bool accepted = apply([&](TRateChange* w) {
            fill(w, c.oldRate, c.newRate, c.from, c.through);
            prompts.expect(PromptKind::Warning, c.message, BtnOk, BtnOk);
            w->BtnApply->click();
        });
        EXPECT_FALSE(accepted);
        // Each expected warning must have been shown, and no other prompt, before the next case
        // starts.
        EXPECT_TRUE(prompts.done());
        EXPECT_EQ(stored(false), books);
    }
}

// Without basics() no expense account exists, so the information prompt appears as the window
// opens, before step runs.
TEST_F(RateChangeTest, WithoutExpenseAccountsApplyIsDisabled) {
    prompts.expect(PromptKind::Information,
                   "Expense Accounts must be defined before entering Expense Records", BtnOk,
                   BtnOk);
    apply([this](TRateChange* w) {
        EXPECT_TRUE(prompts.done());
        EXPECT_FALSE(w->BtnApply->isEnabled());
        EXPECT_EQ(w->ComboBox1->count(), 0);
    });
}

// Typing the separator after "12" right-aligns the whole part in its five places and fills the
// four fraction places with zeros.
TEST_F(RateChangeTest, TheDecimalSeparatorLaysTheRateOut) {
    basics();
    apply([](TRateChange* w) {
        w->MaskEdit1->setText("   12     ");
        w->MaskEdit1->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, ".");
        QCoreApplication::sendEvent(w->MaskEdit1, &key);
        EXPECT_EQ(w->MaskEdit1->text(), "   12.0000");
        w->BtnCancel->click();
    });
}

// A write the disk refuses, at every write of the change (that one write,
// or it and all after it): either the change went through whole, or it was
// taken back whole and the user is told so. No expense is lost or touched
// otherwise.
TEST_F(RateChangeTest, ARefusedWriteLeavesEveryAmountOldOrEveryAmountNew) {
    // 1 + i % 3 / 2 gives account 1 for two rows of every three and account 2 for the third; for
    // example, i = 0, 1, 2 give 1, 1, 2. Both dates lie inside the range used below.
    std::vector<Row> before;
    for (int i = 0; i < 60; ++i)
        before.push_back(row(i % 2 ? "20260110" : "20260120", 1 + i % 3 / 2,
                             qPrintable(QString("Trip %1").arg(i)), 10 + i));
    // Going from 0.5 to 1.0 doubles each amount, so a change that went through whole leaves
    // account 1 doubled and account 2 as it was.
    std::vector<Row> after = before;
    for (Row& r : after)
        if (r.acc == 1) r.amount *= 2;
    for (bool sticky : {false, true}) {
        int undone = 0, whole = 0;
        // The set-up, the action and the check run once for each write of the change, with that
        // write refused, and, when sticky, every write after it refused too.
        failEveryWrite(
            sticky,
            [&] {
                basics();
                add(false, before);
            },
            [&] {
                apply([](TRateChange* w) {
                    fill(w, "    0.5000", "    1.0000", QDate(2026, 1, 1), QDate(2026, 2, 11));
                    w->BtnApply->click();
                });
            },
            [&](bool cut) {
                const std::vector<Row> now = stored(false);
                // This is the text of the last prompt shown, or empty if none was shown.
                const QString told = prompts.seen().empty() ? "" : prompts.seen().back().text;
                // Any result other than every amount new must equal the books before the change
                // exactly, so a mix of old and new amounts fails here.
                if (now == after) {
                    ++whole;
                } else {
                    ++undone;
                    EXPECT_EQ(now, before);
                    EXPECT_TRUE(cut);
                    EXPECT_TRUE(told.contains("The new amounts could not be written.\n"))
                        << told.toStdString();
                    EXPECT_TRUE(told.contains("\nThe books are as they were."))
                        << told.toStdString();
                }
                expectTagsConsistent();
            });
        // At least one refused write must force the change to be taken back, and at least one run
        // must end whole, so both branches are exercised.
        EXPECT_GT(undone, 0);
        EXPECT_GE(whole, 1);
        std::printf("rate change, a refused write at every write%s: %d undone, %d whole, 0 mixed\n",
                    sticky ? " and all after it" : "", undone, whole);
    }
}

}  // namespace
}  // namespace periodtest
