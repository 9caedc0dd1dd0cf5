// What is typed or pasted into the editors' amount and date fields is what is
// stored, in every locale, or it is refused with a word to the user; and a
// new record (after "Add another" too) starts with nothing left over.
#include <QApplication>
#include <QClipboard>

#include "RecordsFixture.h"
#include "core/conversions/TypedInput.h"
#include "core/reports/ReportWriter.h"
#include "support/Controls.h"

using testsupport::Control;

namespace recordtest {
namespace {

// The locales tried, as the program takes them: separators and short date.
struct Locale {
    const char* name;
    AppLocaleInfo info;
};
const Locale kC{"C", {'.', ',', "d MMM yyyy"}};
const Locale kAU{"en_AU", {'.', ',', "d/M/yy"}};
const Locale kUS{"en_US", {'.', ',', "M/d/yy"}};
const Locale kDE{"de_DE", {',', '.', "dd.MM.yy"}};
const Locale kFR{"fr_FR", {',', QChar(0x202F), "dd/MM/yyyy"}};

// Starts from the basic accounts and folders, so a new record has an account and a folder to save
// under.
class TypingTest : public RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        basics();
    }

    // Each character goes through typeChar as a key press and release, so the field's key handling
    // runs as it would for a user.
    static void typeKeys(QWidget* w, const QString& keys) {
        for (const QChar c : keys) typeChar(w, c);
    }

    // A new income record with what the step puts on the screen, saved and
    // answered No; the stored records afterwards.
    std::vector<Row> saveIncome(const std::function<void(TIncome*)>& fill) {
        // Handing over 0 opens the editor for a new record.
        incomeRecNo() = 0;
        show("TIncome", [&](QDialog*) {
            fill(income());
            // Expected before the click, because the question is asked during the click. Answering
            // No closes the editor, so show returns.
            prompts.expect(PromptKind::Confirmation, "Add another income record?", BtnNo);
            income()->BtnSave->click();
        });
        return stored(true);
    }
};

// Each case saves a new record, so rows pile up across cases. Only the last row is checked,
// against a count taken just before. For example, kUS "1234567" keeps 123456: with six places
// before the point (999999.99 at most), the seventh digit has no room and is refused.
TEST_F(TypingTest, AmountsAreStoredAsTypedInEveryLocale) {
    books().settings().GSTRate = 0;  // the tax stays 0 whatever the amount
    struct Case {
        const Locale& locale;
        const char* typed;  // keys, as a keyboard sends them
        double stored;
        // "987.654" under kUS counts as a refused digit too: the third decimal finds no room, so
        // 987.65 is stored.
        bool refusedDigit;  // a digit found no room: the field said its largest amount
    } cases[] = {
        {kC, "1234.5", 1234.5, false},        {kAU, "12,50", 12.5, false},
        {kUS, "12,50", 12.5, false},          {kUS, "1,234.56", 1234.56, false},
        {kUS, "-45,5", -45.5, false},         {kUS, "1234567", 123456, true},
        {kAU, "1234567.89", 123456.89, true}, {kUS, "987.654", 987.65, true},
        {kDE, "987.65", 987.65, false},       {kDE, "987,65", 987.65, false},
        {kDE, "1.234,56", 1234.56, false},    {kDE, "-3.5", -3.5, false},
        {kFR, "987.65", 987.65, false},       {kFR, "1234567,89", 123456.89, true},
    };
    // The locale is switched before the editor is shown, so each case runs under its own
    // separators and date format.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale.name) + " " + c.typed);
        SetAppLocale(c.locale.info);
        const size_t before = stored(true).size();
        const std::vector<Row> rows = saveIncome([&](TIncome* w) {
            // Cleared before typing so a refusal from an earlier case cannot pass this case's
            // check.
            w->MaskEdit2->setProperty("refusal", QVariant());
            // Selecting all makes the typed keys replace the field's starting text rather than add
            // to it.
            w->MaskEdit2->selectAll();
            // Keys, not setText, so the field's own key handling decides what each character
            // means.
            typeKeys(w->MaskEdit2, c.typed);
            leave(w->MaskEdit2);
            // The message carries the locale's decimal separator: under kDE it reads "999999,99".
            const QString tip = QString("This field holds at most 999999%1%2.")
                                    .arg(c.locale.info.decimalSeparator)
                                    .arg("99");
            EXPECT_EQ(w->MaskEdit2->property("refusal").toString(), c.refusedDigit ? tip : "");
        });
        ASSERT_EQ(rows.size(), before + 1);
        EXPECT_DOUBLE_EQ(rows.back().amount, c.stored);
    }
}

TEST_F(TypingTest, ASeparatorThatCanBeNoDecimalPointIsRefusedWithAMessage) {
    books().settings().GSTRate = 0;
    for (const Locale* l : {&kUS, &kDE}) {
        SCOPED_TRACE(l->name);
        SetAppLocale(l->info);
        const QChar point = l->info.decimalSeparator;
        // The separator that is not the locale's point: ',' under kUS and '.' under kDE.
        const QChar other = point == '.' ? ',' : '.';
        const std::vector<Row> rows = saveIncome([&](TIncome* w) {
            w->MaskEdit2->selectAll();
            // "1,5," under a decimal point: the second separator can be no point.
            typeKeys(w->MaskEdit2, QString("1") + other + "5");
            prompts.expect(
                PromptKind::Information,
                QString("'%1' cannot stand here: the number already has its decimal separator.")
                    .arg(other));
            // After "1", other, "5", the field already has its decimal separator, so a second one
            // is refused with this message.
            typeChar(w->MaskEdit2, other);
            // Nor may the locale's own point follow one.
            prompts.expect(
                PromptKind::Information,
                QString("'%1' cannot stand here: the number already has its decimal separator.")
                    .arg(point));
            typeChar(w->MaskEdit2, point);
            leave(w->MaskEdit2);
            // The first separator typed was taken as the decimal point: under kDE the expected
            // text becomes "     1,50".
            EXPECT_EQ(w->MaskEdit2->text(), local("     1.50"));
        });
        EXPECT_DOUBLE_EQ(rows.back().amount, 1.5);
    }
}

TEST_F(TypingTest, APastedAmountIsTakenWithItsGroupSeparatorsWhenItFits) {
    books().settings().GSTRate = 0;
    struct Case {
        const Locale& locale;
        QString pasted;
        const char* shown;  // in the English form; empty when refused
        const char* message;
    } cases[] = {
        {kUS, "1,234.56", "  1234.56", nullptr},
        {kUS, " 12,50 ", "    12.50", nullptr},
        {kDE, "1.234,56", "  1234.56", nullptr},
        {kDE, "987.65", "   987.65", nullptr},
        {kFR, QString("1") + QChar(0x202F) + "234,56", "  1234.56", nullptr},
        {kFR, "1 234,56", "  1234.56", nullptr},
        {kUS, "-7", "    -7.00", nullptr},
        {kUS, "1,234,567.00", "", nullptr},
        {kUS, "12abc", "", "'12abc' is not a valid floating point value."},
        {kUS, "1.234.5", "", "'1.234.5' is not a valid floating point value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale.name) + " " + c.pasted.toStdString());
        SetAppLocale(c.locale.info);
        incomeRecNo() = 0;
        show("TIncome", [&](QDialog*) {
            MaskEdit* amount = income()->MaskEdit2;
            // A known starting text, "     5.00", so a refused paste can be seen leaving the field
            // as it was.
            amount->setText(FormatNumber("%9.2f", 5));
            amount->setProperty("refusal", QVariant());
            QApplication::clipboard()->setText(c.pasted);
            // An error message is expected only for text that is no number. An amount too large
            // for the field is refused with no prompt.
            if (c.message) prompts.expect(PromptKind::Error, c.message);
            // A Ctrl+V key press sent straight to the field, so its paste handling runs on the
            // clipboard text set above.
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
            QCoreApplication::sendEvent(amount, &paste);
            if (QString(c.shown).isEmpty()) {
                EXPECT_EQ(amount->text(), local("     5.00"));
                // A silent refusal still leaves its reason on the field's "refusal" property;
                // "1,234,567.00" is over 999999.99.
                if (!c.message) EXPECT_FALSE(amount->property("refusal").toString().isEmpty());
            } else {
                EXPECT_EQ(amount->text(), local(c.shown));
            }
            income()->reject();
        });
    }
}

TEST_F(TypingTest, DatesAreStoredAsTypedInEveryLocale) {
    // Today is 11 February 2026: the books hold the years 1966 to 2065.
    struct Case {
        const Locale& locale;
        const char* typed;
        const char* stored;  // yyyymmdd; empty when refused with the message
        const char* message;
    } cases[] = {
        {kC, "15/06/2025", "20250615", nullptr},
        {kC, "15062025", "20250615", nullptr},
        {kC, "15 Jun 2025", "20250615", nullptr},
        {kC, "3 march 27", "20270303", nullptr},
        {kAU, "5/11/26", "20261105", nullptr},
        {kAU, "05112026", "20261105", nullptr},
        {kAU, "5/11", "20261105", nullptr},
        {kUS, "11/5/26", "20261105", nullptr},
        {kUS, "110526", "20261105", nullptr},
        {kUS, "12/31/65", "20651231", nullptr},
        {kUS, "1/1/66", "19660101", nullptr},
        {kDE, "05.11.26", "20261105", nullptr},
        {kDE, "5.11.2026", "20261105", nullptr},
        {kDE, "5-11-26", "20261105", nullptr},
        {kFR, "05/11/2026", "20261105", nullptr},
        {kFR, "29/02/2028", "20280229", nullptr},
        {kFR, "29/02/2027", "", "'29/02/2027' is not a valid date."},
        {kDE, "31.02.26", "", "'31.02.26' is not a valid date."},
        {kUS, "13/1/26", "", "'13/1/26' is not a valid date."},
        {kDE, "1.1.1850", "",
         "'1.1.1850' is not a date the books can hold: their years run from 1966 to 2065."},
        {kAU, "1234567", "", "'1234567' is not a valid date."},
    };
    // The books hold the hundred years around the fixed today, so kUS "12/31/65" is 2065 and
    // "1/1/66" is 1966. kAU "5/11", typed without a year, takes 2026.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale.name) + " " + c.typed);
        SetAppLocale(c.locale.info);
        const size_t before = stored(true).size();
        incomeRecNo() = 0;
        show("TIncome", [&](QDialog*) {
            DatePicker* date = income()->DateTimePicker1;
            date->selectAll();
            typeKeys(date, c.typed);
            // An amount is typed so that only the date can stop the save.
            typeInto(income()->MaskEdit2, "10");
            if (c.message) {
                // A refused date is reported when Save is clicked, not while the keys are typed.
                prompts.expect(PromptKind::Error, c.message);
            } else {
                prompts.expect(PromptKind::Confirmation, "Add another income record?", BtnNo);
            }
            income()->BtnSave->click();
            if (c.message) {
                // Nothing saved, the text there to mend.
                EXPECT_EQ(date->text(), c.typed);
                // The picker's date stays the fixture's fixed today, 11 February 2026, because the
                // refused text was never taken.
                EXPECT_EQ(date->date(), QDate(2026, 2, 11));
                income()->reject();
            } else {
                // A taken date is shown again in the locale's short form: kUS "110526" becomes
                // "11/5/26".
                EXPECT_EQ(date->text(), ShowDate(QDate::fromString(c.stored, "yyyyMMdd"),
                                                 c.locale.info.shortDateFormat));
            }
        });
        const std::vector<Row> rows = stored(true);
        if (c.message) {
            EXPECT_EQ(rows.size(), before);
        } else {
            ASSERT_EQ(rows.size(), before + 1);
            EXPECT_EQ(rows.back().date, c.stored);
        }
    }
}

TEST_F(TypingTest, ADateFieldIsOneTabStopAndTakesTheDateWhenLeft) {
    SetAppLocale(kUS.info);
    incomeRecNo() = 0;
    show("TIncome", [&](QDialog*) {
        TIncome* w = income();
        // The window must be shown and active for focus changes and focusWidget to report
        // anything.
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        w->DateTimePicker1->setFocus(Qt::TabFocusReason);
        // Focus by Tab selects the whole text, so typing replaces the date.
        EXPECT_EQ(w->DateTimePicker1->selectedText(), w->DateTimePicker1->text());
        typeKeys(w->DateTimePicker1, "11/5/26");
        // One Tab leaves the date field for the amount field, and leaving it takes the typed date.
        sendKey(w->DateTimePicker1, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w->MaskEdit2);
        EXPECT_EQ(w->DateTimePicker1->date(), QDate(2026, 11, 5));
        EXPECT_EQ(w->DateTimePicker1->text(), "11/5/26");
        // Up and Down move it a day.
        w->DateTimePicker1->setFocus(Qt::BacktabFocusReason);
        // With the date taken, Down moves it one day forward: 5 to 6 November.
        sendKey(w->DateTimePicker1, Qt::Key_Down);
        EXPECT_EQ(w->DateTimePicker1->date(), QDate(2026, 11, 6));
        w->reject();
    });
}

TEST_F(TypingTest, TheReportPeriodTakesTheDatesAsTyped) {
    SetAppLocale(kDE.info);
    Control<DatePicker>(*main, "DateTimePicker1")->selectAll();
    typeKeys(Control<DatePicker>(*main, "DateTimePicker1"), "05.11.26");
    Control<DatePicker>(*main, "DateTimePicker2")->selectAll();
    // A compact "301126" under kDE is read as 30.11.26.
    typeKeys(Control<DatePicker>(*main, "DateTimePicker2"), "301126");
    ASSERT_TRUE(main->periodTaken());
    EXPECT_EQ(main->reportPeriod().from, EncodeDate(2026, 11, 5));
    EXPECT_EQ(main->reportPeriod().to, EncodeDate(2026, 11, 30));
    // A text that is no date stops the report before it opens a table.
    Control<DatePicker>(*main, "DateTimePicker2")->selectAll();
    typeKeys(Control<DatePicker>(*main, "DateTimePicker2"), "31.11.26");
    // The message is expected before periodTaken, which reads the pickers and refuses 31 November.
    prompts.expect(PromptKind::Error, "'31.11.26' is not a valid date.");
    EXPECT_FALSE(main->periodTaken());
    // A refused period leaves the last period taken in place.
    EXPECT_EQ(main->reportPeriod().to, EncodeDate(2026, 11, 30));
}

TEST_F(TypingTest, ANewRecordAfterAddAnotherStartsWithNothingLeftOver) {
    books().settings().GSTRate = 12.5;
    expenseRecNo() = 0;
    show("TExpense", [&](QDialog*) {
        TExpense* w = expense();
        typeInto(w->MaskEdit1, "12");
        // With a rate of 12.5 the tax is contained in the amount: 112.50 × 12.5 / 112.5 = 12.50.
        typeInto(w->MaskEdit3, "112.50");
        EXPECT_EQ(w->MaskEdit4->text(), "    12.50");
        prompts.expect(PromptKind::Confirmation, "Add another expense record?", BtnYes);
        w->BtnSave->click();
        // The cheque number is selected whole: typing replaces it.
        EXPECT_EQ(w->MaskEdit1->selectedText(), w->MaskEdit1->QLineEdit::text());
        typeKeys(w->MaskEdit1, "777");
        // The amount and tax of the first record are not carried into the new one.
        EXPECT_EQ(w->MaskEdit3->text(), "     0.00");
        EXPECT_EQ(w->MaskEdit4->text(), "     0.00");
        // Saved at once: no tax without an amount.
        prompts.expect(PromptKind::Confirmation, "Add another expense record?", BtnNo);
        w->BtnSave->click();
    });
    const std::vector<Row> rows = stored(false);
    // The first record (112.50) and the second, saved with only its cheque number.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].check, 777);
    EXPECT_DOUBLE_EQ(rows[1].amount, 0);
    EXPECT_DOUBLE_EQ(rows[1].tax, 0);
}

TEST_F(TypingTest, ATaxLargerThanItsAmountOrOfTheOtherSignIsRefused) {
    books().settings().GSTRate = 10;
    struct Case {
        const char* amount;
        const char* tax;
        const char* message;  // none: saved
    } cases[] = {
        {"10", "50",
         "The GST amount 50.00 is larger than the amount 10.00: the GST is "
         "contained in the amount."},
        {"0", "12.5",
         "The GST amount 12.50 is larger than the amount 0.00: the GST is "
         "contained in the amount."},
        {"10", "-1",
         "The GST amount -1.00 and the amount 10.00 have different signs: the GST "
         "is contained in the amount."},
        {"-10", "-10", nullptr},
        {"10", "0.91", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " " + c.tax);
        const size_t before = stored(true).size();
        incomeRecNo() = 0;
        show("TIncome", [&](QDialog*) {
            typeInto(income()->MaskEdit2, c.amount);
            typeInto(income()->MaskEdit3, c.tax);
            if (c.message) {
                prompts.expect(PromptKind::Information, c.message);
            } else {
                prompts.expect(PromptKind::Confirmation, "Add another income record?", BtnNo);
            }
            income()->BtnSave->click();
            // A refused save leaves the editor open, so it is rejected here to end show.
            if (c.message) income()->reject();
        });
        // Only the accepted cases add a row.
        EXPECT_EQ(stored(true).size(), before + (c.message ? 0 : 1));
    }
}

}  // namespace
}  // namespace recordtest
