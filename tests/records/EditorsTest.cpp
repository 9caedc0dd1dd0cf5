// The income and expense editors driven through their controls: the tax, the
// amount fields, saving with add-another, editing, deleting, the messages,
// and a save that does not reach the file.
#include "RecordsFixture.h"
#include "core/store/DataStore.h"
#include "support/FaultyFileSystem.h"
#include "xbase/Errors.h"
#include "xbase/FileSystem.h"

namespace recordtest {
namespace {

// The controls the twin editors share, under their own names.
struct Editor {
    // Class name handed to show() to open this editor, "TIncome" or "TExpense".
    const char* window;
    bool income;
    QDialog* dialog;
    MaskEdit* amount;
    MaskEdit* tax;
    QCheckBox* box;
    QLabel* taxLabel;
    QLineEdit* text;
    QComboBox* accounts;
    QComboBox* folders;
    QPushButton* save;
    QPushButton* remove;
    DatePicker* date;
    // Assigning through it sets the record number the editor opens on, 0 for a new record. Reading
    // it after show() gives the number the editor left behind.
    testsupport::HandedOver recNo;
};

class EditorsTest : public RecordsTest {
  protected:
    // Builds the shared view from whichever window is asked for. The two windows name their
    // controls differently. The income amount and tax are MaskEdit2 and MaskEdit3 with Label6, and
    // the expense ones are MaskEdit3 and MaskEdit4 with Label8. On the expense window MaskEdit1 is
    // the check number, which the tests reach directly.
    Editor editor(bool isIncome) {
        if (isIncome) {
            TIncome* w = income();
            return {"TIncome",          true,         w,          w->MaskEdit2,
                    w->MaskEdit3,       w->CheckBox1, w->Label6,  w->Edit1,
                    w->ComboBox1,       w->ComboBox2, w->BtnSave, w->BtnDelete,
                    w->DateTimePicker1, incomeRecNo()};
        }
        TExpense* w = expense();
        return {"TExpense",         false,         w,          w->MaskEdit3,
                w->MaskEdit4,       w->CheckBox1,  w->Label8,  w->Edit1,
                w->ComboBox1,       w->ComboBox2,  w->BtnSave, w->BtnDelete,
                w->DateTimePicker1, expenseRecNo()};
    }

    // Texts of the stored rows in stored order, so a failed save can be checked to have left every
    // row as it was.
    std::vector<QString> texts(bool isIncome) {
        std::vector<QString> out;
        for (const Row& r : stored(isIncome)) out.push_back(r.text);
        return out;
    }

    // Counts how often a window closed while a step ran.
    static int closings(QDialog* w, const std::function<void()>& body) {
        int closed = 0;
        // The lambda holds a reference to a local. Disconnecting before returning keeps a later
        // finished signal from writing to it once it is gone.
        auto c = QObject::connect(w, &QDialog::finished, [&closed] { ++closed; });
        // Runs synchronously, so any close the step causes is counted before the disconnect.
        body();
        QObject::disconnect(c);
        return closed;
    }
};

TEST_F(EditorsTest, TaxIsContainedInTheAmountAtTheSettingsRate) {
    basics();
    for (bool isIncome : {true, false}) {
        SCOPED_TRACE(isIncome ? "income" : "expense");
        Editor e = editor(isIncome);
        // Tax contained in the amount is amount × rate / (100 + rate), shown right-aligned in nine
        // characters with two decimals. For example, 100 at 12.5 gives 1250 / 112.5 = 11.11, and
        // −110 at 10 gives −10.00.
        struct Case {
            double rate;
            const char* amount;
            const char* tax;
        } cases[] = {
            {12.5, "112.50", "    12.50"},
            {12.5, "100.00", "    11.11"},
            {10, "-110.00", "   -10.00"},
            {10, "0", "     0.00"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.amount);
            // Set before show() so the window opens with this rate; a nonzero rate starts the box
            // ticked.
            books().settings().GSTRate = c.rate;
            e.recNo = 0;
            show(e.window, [&](QDialog*) {
                EXPECT_TRUE(e.box->isChecked());
                typeInto(e.amount, local(c.amount));
                EXPECT_EQ(e.tax->text(), local(c.tax));
                // Negative amounts are drawn red, all others black.
                const bool negative = QString(c.amount).startsWith('-');
                EXPECT_EQ(e.amount->palette().color(QPalette::Text),
                          negative ? QColor(Qt::red) : QColor(Qt::black));
                // Clearing the box clears the tax; ticking it again computes it.
                e.box->click();
                EXPECT_EQ(e.tax->text(), local("     0.00"));
                e.box->click();
                EXPECT_EQ(e.tax->text(), local(c.tax));
                // A tax typed by hand stays while the amount stays, and goes when it changes.
                typeInto(e.tax, local("1.5"));
                EXPECT_EQ(e.tax->text(), local("     1.50"));
                // Leaving the amount unchanged keeps the hand-typed tax. Typing 220 recomputes it:
                // 24.44 at 12.5 and 20.00 at 10, neither being 1.50.
                leave(e.amount);
                EXPECT_EQ(e.tax->text(), local("     1.50"));
                typeInto(e.amount, local("220"));
                EXPECT_NE(e.tax->text(), local("     1.50"));
                // Rejecting saves nothing. This is why exactly one row exists after the rate-0
                // save below.
                e.dialog->reject();
            });
        }

        // At a rate of 0 the box starts clear and the tax is the user's.
        books().settings().GSTRate = 0;
        e.recNo = 0;
        show(e.window, [&](QDialog*) {
            // With no rate the box starts clear. Ticking it then keeps the typed 7.25, since
            // nothing can be computed from a rate of 0.
            EXPECT_FALSE(e.box->isChecked());
            typeInto(e.tax, local("7.25"));
            typeInto(e.amount, local("99"));
            e.box->click();
            EXPECT_EQ(e.tax->text(), local("     7.25"));
            // Answering No to add-another closes the window after the save.
            prompts.expect(PromptKind::Confirmation,
                           QString("Add another %1 record?").arg(isIncome ? "income" : "expense"),
                           BtnNo, BtnYes | BtnNo);
            e.save->click();
        });
        ASSERT_EQ(stored(isIncome).size(), 1u);
        EXPECT_DOUBLE_EQ(stored(isIncome)[0].tax, 7.25);
        // The box ticked at save time is stored as the included flag.
        EXPECT_TRUE(stored(isIncome)[0].included);
    }
}

class AmountLocaleTest : public EditorsTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        // True switches to a locale whose decimal separator is the comma, as the instance name
        // says; false keeps the default locale.
        if (GetParam()) SetAppLocale({',', '.', "dd.MM.yyyy"});
    }
};

TEST_P(AmountLocaleTest, AmountsAreReLaidOnTheSeparatorAndOnLeaving) {
    basics();
    // Read back so the same expectations hold under either locale.
    const QChar sep = AppLocale().decimalSeparator;
    for (bool isIncome : {true, false}) {
        SCOPED_TRACE(isIncome ? "income" : "expense");
        Editor e = editor(isIncome);
        e.recNo = 0;
        show(e.window, [&](QDialog*) {
            for (MaskEdit* field : {e.amount, e.tax})
                EXPECT_EQ(field->editMask(), QString("!######") + sep + "99;1;_");
            EXPECT_EQ(e.amount->text(), local("     0.00"));
            // A minus typed before a zero value stays through the separator.
            e.amount->selectAll();
            // Starting on a zero value, the typed minus survives laying the number out. The text
            // stays red because the value is negative.
            typeChar(e.amount, '-');
            typeChar(e.amount, '0');
            typeChar(e.amount, sep);
            EXPECT_EQ(e.amount->text(), local("    -0.00"));
            EXPECT_EQ(e.amount->palette().color(QPalette::Text), QColor(Qt::red));
            // The separator lays the whole number out, then the decimals follow it.
            e.amount->setText("12");
            e.amount->setCursorPosition(0);
            typeChar(e.amount, sep);
            typeChar(e.amount, '5');
            EXPECT_EQ(e.amount->text(), local("    12.50"));
            EXPECT_EQ(e.amount->palette().color(QPalette::Text), QColor(Qt::black));
            typeInto(e.amount, "0");
            EXPECT_EQ(e.amount->text(), local("     0.00"));
            // A text that is no number is reported and stays as it was.
            prompts.expect(PromptKind::Error,
                           QString("'-%1' is not a valid floating point value.").arg(sep), BtnOk,
                           BtnOk);
            // A lone minus cannot be read. The error names it with the separator, and the field
            // keeps the minus with blank digits.
            typeInto(e.amount, "-");
            EXPECT_EQ(e.amount->text(), local("     -.  "));
            // The other of point and comma is the decimal point while it can only be that.
            const QChar other = sep == '.' ? ',' : '.';
            // In the tax field the other character is read as the decimal point, so ".5" or ",5"
            // gives 0.50.
            typeChar(e.tax, other);
            typeChar(e.tax, '5');
            EXPECT_EQ(e.tax->text(), local("     0.50"));
            e.dialog->reject();
        });
    }
}

// Names each instance after the separator it runs under.
INSTANTIATE_TEST_SUITE_P(Locales, AmountLocaleTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "DecimalComma" : "DecimalPoint";
                         });

TEST_F(EditorsTest, NewIncomeWithAddAnother) {
    basics();
    // The default folder is set before opening so the new record starts on folder 2.
    income()->setDefaultFolder(2);
    Editor e = editor(true);
    incomeRecNo() = 0;
    show("TIncome", [&](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), "Income");
        EXPECT_TRUE(e.remove->isHidden());
        EXPECT_EQ(e.date->date(), QDate(2026, 2, 11));
        EXPECT_EQ(e.folders->currentText().left(4), "   2");
        EXPECT_EQ(e.accounts->currentIndex(), 0);
        // Account entries show the number right-aligned in four characters, " - ", then the name
        // padded to a fixed width.
        EXPECT_EQ(e.accounts->itemText(1), "   2 - Online Sales                  ");
        e.date->setDate(QDate(2026, 2, 3));
        e.accounts->setCurrentIndex(1);
        // The lists are chosen from, never typed into.
        typeChar(e.accounts, 'O');
        typeChar(e.folders, 'S');
        EXPECT_EQ(e.accounts->currentIndex(), 1);
        EXPECT_EQ(e.folders->currentText().left(4), "   2");
        // The help button asks for topic 510 here; the expense window asks for 530.
        income()->BitBtn1->click();
        EXPECT_EQ(platform.helpTopics, std::vector<int>{510});
        typeInto(e.amount, "110");
        // 110 giving 10.00 means the rate left by basics() is 10: 110 × 10 / 110.
        EXPECT_EQ(e.tax->text(), "    10.00");
        // Surrounding blanks are trimmed on save, and the field shows the trimmed text afterwards.
        e.text->setText("  Cake order  ");
        prompts.expect(PromptKind::Confirmation, "Add another income record?", BtnYes,
                       BtnYes | BtnNo);
        // Yes to add-another keeps the window open for the next record.
        EXPECT_EQ(closings(w, [&] { e.save->click(); }), 0);
        // The amount and the tax start again.
        EXPECT_EQ(incomeRecNo(), 0);
        EXPECT_EQ(e.amount->text(), "     0.00");
        EXPECT_EQ(e.text->text(), "Cake order");
        EXPECT_EQ(e.tax->text(), "     0.00");
        EXPECT_TRUE(e.box->isChecked());
        EXPECT_EQ(e.date->date(), QDate(2026, 2, 3));
        EXPECT_EQ(e.accounts->currentIndex(), 1);
        EXPECT_EQ(e.folders->currentText().left(4), "   2");
        typeInto(e.amount, "55");
        prompts.expect(PromptKind::Confirmation, "Add another income record?", BtnNo,
                       BtnYes | BtnNo);
        // No closes the window. 55 at rate 10 stores a tax of 5.
        EXPECT_EQ(closings(w, [&] { e.save->click(); }), 1);
    });
    // After two new records the number left behind is the second one's.
    EXPECT_EQ(incomeRecNo(), 2);
    const std::vector<Row> rows = stored(true);
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows) {
        EXPECT_EQ(r.date, "20260203");
        EXPECT_EQ(r.acc, 2);
        EXPECT_EQ(r.folder, 2);
        EXPECT_EQ(r.text, "Cake order");
        EXPECT_TRUE(r.included);
        EXPECT_FALSE(r.imported);
        EXPECT_FALSE(r.archived);
    }
    EXPECT_DOUBLE_EQ(rows[0].amount, 110);
    EXPECT_DOUBLE_EQ(rows[0].tax, 10);
    EXPECT_DOUBLE_EQ(rows[1].amount, 55);
    EXPECT_DOUBLE_EQ(rows[1].tax, 5);
}

TEST_F(EditorsTest, NewExpenseWithAddAnother) {
    basics();
    Editor e = editor(false);
    TExpense* w = expense();
    expenseRecNo() = 0;
    show("TExpense", [&](QDialog*) {
        EXPECT_EQ(w->windowTitle(), "Expense");
        // The check number field is eight characters wide and starts at 0.
        EXPECT_EQ(w->MaskEdit1->text(), "       0");
        w->BitBtn1->click();
        EXPECT_EQ(platform.helpTopics, std::vector<int>{530});
        // No default folder: the first folder.
        EXPECT_EQ(e.folders->currentIndex(), 0);
        typeInto(w->MaskEdit1, "1042");
        EXPECT_EQ(w->MaskEdit1->text(), "    1042");
        // −22 at rate 10 gives −22 × 10 / 110 = −2.00.
        typeInto(e.amount, "-22");
        EXPECT_EQ(e.tax->text(), "    -2.00");
        w->Edit1->setText("Hardware Co");
        w->Edit2->setText("Refund");
        e.folders->setCurrentIndex(1);
        prompts.expect(PromptKind::Confirmation, "Add another expense record?", BtnYes,
                       BtnYes | BtnNo);
        e.save->click();
        // After add-another the check number and amount reset, but payee and memo carry over.
        EXPECT_EQ(w->MaskEdit1->text(), "       0");
        EXPECT_EQ(e.amount->text(), "     0.00");
        EXPECT_EQ(e.amount->palette().color(QPalette::Text), QColor(Qt::black));
        EXPECT_EQ(w->Edit1->text(), "Hardware Co");
        EXPECT_EQ(w->Edit2->text(), "Refund");
        EXPECT_EQ(e.tax->text(), "     0.00");
        // The chosen folder is kept, and index 1 is stored as folder 2.
        EXPECT_EQ(e.folders->currentIndex(), 1);
        typeInto(e.amount, "33");
        prompts.expect(PromptKind::Confirmation, "Add another expense record?", BtnNo,
                       BtnYes | BtnNo);
        e.save->click();
    });
    EXPECT_EQ(expenseRecNo(), 2);
    const std::vector<Row> rows = stored(false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].check, 1042);
    EXPECT_DOUBLE_EQ(rows[0].amount, -22);
    EXPECT_DOUBLE_EQ(rows[0].tax, -2);
    EXPECT_EQ(rows[1].check, 0);
    EXPECT_DOUBLE_EQ(rows[1].amount, 33);
    EXPECT_DOUBLE_EQ(rows[1].tax, 3);
    for (const Row& r : rows) {
        // With the date untouched, both rows carry the starting date as yyyymmdd.
        EXPECT_EQ(r.date, "20260211");
        EXPECT_EQ(r.folder, 2);
        EXPECT_EQ(r.text, "Hardware Co");
        EXPECT_EQ(r.memo, "Refund");
    }
}

TEST_F(EditorsTest, ShowingARecordKeepsItsTaxAndItsImportMark) {
    basics();
    // Stored at a rate of 10; the rate is 12.5 now.
    add(true, {record("20250105", 2, 1, "Imported payment", 110, 10, true, true)});
    add(false, {record("20250105", 2, 1, "Landlord", 110, 10, true, false, 17, "Rent")});
    books().settings().GSTRate = 12.5;
    // The tax name's blanks are trimmed in the box and label texts.
    books().settings().GSTString = " VAT ";
    for (bool isIncome : {true, false}) {
        SCOPED_TRACE(isIncome ? "income" : "expense");
        Editor e = editor(isIncome);
        e.recNo = 1;
        show(e.window, [&](QDialog* w) {
            EXPECT_FALSE(e.remove->isHidden());
            EXPECT_EQ(e.box->text(), "Includes VAT");
            EXPECT_EQ(e.taxLabel->text(), "VAT Amount:");
            EXPECT_TRUE(e.box->isChecked());
            EXPECT_EQ(e.amount->text(), "   110.00");
            EXPECT_EQ(e.tax->text(), "    10.00");
            EXPECT_EQ(e.date->date(), QDate(2025, 1, 5));
            EXPECT_EQ(e.accounts->currentIndex(), 1);
            // Leaving the amount of a stored record does not recompute the tax. At 12.5 it would
            // become 110 × 12.5 / 112.5 = 12.22.
            leave(e.amount);
            EXPECT_EQ(e.tax->text(), "    10.00");
            e.text->setText("Corrected");
            EXPECT_EQ(closings(w, [&] { e.save->click(); }), 1);
        });
        // Saving an edit keeps the record number.
        EXPECT_EQ(e.recNo, 1);
        const std::vector<Row> rows = stored(isIncome);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, "Corrected");
        EXPECT_DOUBLE_EQ(rows[0].tax, 10);
        EXPECT_DOUBLE_EQ(rows[0].amount, 110);
        // The import mark survives the edit: set on the income row, clear on the expense one.
        EXPECT_EQ(rows[0].imported, isIncome);
        if (!isIncome) EXPECT_EQ(rows[0].check, 17);
    }
}

TEST_F(EditorsTest, DeleteRemovesTheRecordAtOnce) {
    basics();
    for (bool isIncome : {true, false}) {
        SCOPED_TRACE(isIncome ? "income" : "expense");
        add(isIncome, {record("20260101", 1, 1, "first"), record("20260102", 1, 1, "second"),
                       record("20260103", 1, 1, "third")});
        Editor e = editor(isIncome);
        // Opens the middle of three records so the check can see which one went.
        e.recNo = 2;
        show(e.window, [&](QDialog* w) {
            // The click alone closes the window.
            EXPECT_EQ(closings(w, [&] { e.remove->click(); }), 1);
            // The table is open again in date order for the browser.
            DATA4* d = isIncome ? books().income().data : books().expenses().data;
            ASSERT_NE(d, nullptr);
            EXPECT_STREQ(t4alias(d4tagSelected(d)), isIncome ? "INCDATE" : "EDATE");
            // Two left out of three shows the record is gone from the file, not only flagged.
            EXPECT_EQ(d4recCountDo(d), 2);
        });
        // After deleting, the editor hands back no record.
        EXPECT_EQ(e.recNo, 0);
        const std::vector<Row> rows = stored(isIncome);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].text, "first");
        EXPECT_EQ(rows[1].text, "third");
    }
    // No program exit was requested during the deletes.
    EXPECT_TRUE(exits().empty());
}

TEST_F(EditorsTest, MissingAccountsOrFoldersDisableSave) {
    struct Case {
        bool income;
        bool accounts, folders;
        std::vector<const char*> messages;
    } cases[] = {
        {true, false, true, {"Income Accounts must be defined before entering Income Records"}},
        {true, true, false, {"Folders must be defined before entering Income Records"}},
        {false, false, true, {"Expense Accounts must be defined before entering Expense Records"}},
        {false,
         false,
         false,
         {"Expense Accounts must be defined before entering Expense Records",
          "Folders must be defined before entering Expense Records"}},
        {false, true, true, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh files. The account table is ACCI for income and ACC for
        // expenses, and FOLDER holds the folders. Each table is emptied, then given one entry when
        // the case asks.
        SCOPED_TRACE(testing::Message() << c.income << c.accounts << c.folders);
        Files f(dir.path());
        f.empty(c.income ? "ACCI" : "ACC");
        f.empty("FOLDER");
        if (c.accounts) f.addAccount(c.income ? "ACCI" : "ACC", 1, "Only");
        if (c.folders) f.addFolder(1, "Only");
        // When both are missing, the account message comes before the folder message.
        for (const char* m : c.messages) prompts.expect(PromptKind::Information, m, BtnOk, BtnOk);
        Editor e = editor(c.income);
        e.recNo = 0;
        show(e.window, [&](QDialog* w) {
            // Save stays enabled only when no message was due.
            EXPECT_EQ(e.save->isEnabled(), c.messages.empty());
            w->reject();
        });
        // Every expected message was shown.
        EXPECT_TRUE(prompts.done());
    }
}

TEST_F(EditorsTest, UnreadableValuesAreNotSaved) {
    basics();
    const char* conversion = "Data Conversion Error. Please check values and try again";
    Editor in = editor(true);
    incomeRecNo() = 0;
    show("TIncome", [&](QDialog* w) {
        // An empty amount cannot be converted. Save warns and keeps the window open, and no record
        // number is handed back.
        in.amount->setText("");
        prompts.expect(PromptKind::Warning, conversion, BtnOk, BtnOk);
        EXPECT_EQ(closings(w, [&] { in.save->click(); }), 0);
        w->reject();
    });
    EXPECT_EQ(incomeRecNo(), 0);

    TExpense* x = expense();
    expenseRecNo() = 0;
    show("TExpense", [&](QDialog* w) {
        typeInto(x->MaskEdit1, "0");
        EXPECT_EQ(x->MaskEdit1->text(), "       0");
        // An emptied check number is refused on leaving and at Save.
        prompts.expect(PromptKind::Error, "'' is not a valid integer value.", BtnOk, BtnOk);
        // Emptying the check number is refused on leaving; the field stays blank, and Save warns
        // again.
        typeInto(x->MaskEdit1, "");
        EXPECT_EQ(x->MaskEdit1->text(), "        ");
        prompts.expect(PromptKind::Warning, conversion, BtnOk, BtnOk);
        EXPECT_EQ(closings(w, [&] { x->BtnSave->click(); }), 0);
        w->reject();
    });
    // Neither editor stored anything.
    EXPECT_TRUE(stored(true).empty());
    EXPECT_TRUE(stored(false).empty());
}

TEST_F(EditorsTest, ASaveThatDoesNotReachTheFileSaysSoAndKeepsTheWindowOpen) {
    basics();
    testsupport::FaultyFileSystem faulty;
    // The reason comes from the engine: recorded, then compared with the data store's.
    struct Recorder : Prompter {
        std::vector<testsupport::SeenPrompt> seen;
        // Accepts every prompt with OK and keeps it, so its text can be compared after the failure
        // text is known.
        int ask(PromptKind kind, const QString& text, int buttons) override {
            seen.push_back({kind, text, buttons});
            return BtnOk;
        }
    };
    for (bool isIncome : {true, false}) {
        SCOPED_TRACE(isIncome ? "income" : "expense");
        add(isIncome, {record("20260101", 1, 1, "kept")});
        Editor e = editor(isIncome);
        const char* another =
            isIncome ? "Add another income record?" : "Add another expense record?";
        // Rows expected in the table. It starts at the one added above and grows only when a new
        // record is really saved.
        long count = 1;
        for (bool readOnly : {true, false}) {
            // Record 1 edits the stored row; record 0 adds a new one.
            for (long recNo : {1L, 0L}) {
                SCOPED_TRACE(testing::Message()
                             << (readOnly ? "read-only disk" : "one failed write") << ", record "
                             << recNo);
                e.recNo = recNo;
                // Installed before show() so every file the window uses goes through the faulty
                // file system.
                code4fileSystem(books().engine(), &faulty);
                show(e.window, [&](QDialog* w) {
                    const std::vector<QString> before = texts(isIncome);
                    e.text->setText("changed");
                    if (readOnly) {
                        faulty.setReadOnly(true);
                    } else {
                        faulty.failAfter(1, false);
                    }
                    Recorder recorder;
                    // The failure text comes from the file system, so it cannot be expected
                    // beforehand; the recorder catches it instead.
                    SetPrompter(&recorder);
                    EXPECT_EQ(closings(w, [&] { e.save->click(); }), 0);
                    SetPrompter(&prompts);
                    // Both faults are lifted before the checks so the retry below can reach the
                    // disk.
                    faulty.setReadOnly(false);
                    faulty.failAfter(0);
                    ASSERT_EQ(recorder.seen.size(), 1u);
                    EXPECT_EQ(recorder.seen[0].kind, PromptKind::Warning);
                    EXPECT_EQ(recorder.seen[0].buttons, BtnOk);
                    const QString failure = QString::fromStdString(faulty.lastFailure());
                    EXPECT_FALSE(failure.isEmpty());
                    EXPECT_EQ(recorder.seen[0].text,
                              "The record could not be saved; nothing was changed:\n" + failure);
                    EXPECT_EQ(e.recNo, recNo);
                    EXPECT_EQ(texts(isIncome), before);
                    // A read-only pass ends without retrying.
                    if (readOnly) return w->reject();
                    // The disk takes it now: the same window saves.
                    if (recNo == 0) prompts.expect(PromptKind::Confirmation, another, BtnNo);
                    EXPECT_EQ(closings(w, [&] { e.save->click(); }), 1);
                });
                code4fileSystem(books().engine(), nullptr);
                const std::vector<Row> rows = stored(isIncome);
                if (!readOnly && recNo == 0) ++count;
                ASSERT_EQ(rows.size(), static_cast<size_t>(count));
                EXPECT_EQ(rows.back().text, readOnly ? "kept" : "changed");
                // An edit keeps its number. A new record takes the next row's: 2 after the edit
                // pass leaves one row.
                EXPECT_EQ(e.recNo, readOnly ? recNo : count);
                // What was written is whole: the tags agree with the table.
                ASSERT_TRUE(isIncome ? OpenGSTINC1(books()) : OpenGSTEXP1(books()));
                EXPECT_EQ(
                    d4check(isIncome ? books().income().data : books().expenses().data, nullptr),
                    0);
                code4close(books().engine());
            }
        }
    }
    // A table that could only be opened for reading refuses the new record at once.
    struct WriteProtected : testsupport::FaultyFileSystem {
        // Refuses every read-write open and lets read-only opens through, so the table opens but
        // cannot be written.
        xbase::Status open(const std::string& path, xbase::OpenMode mode,
                           std::unique_ptr<xbase::File>* file) override {
            if (mode == xbase::OpenMode::ReadWrite)
                return xbase::Status::error(XB_ERR_OPEN, path + ": write-protected");
            return FaultyFileSystem::open(path, mode, file);
        }
    } writeProtected;
    for (bool isIncome : {true, false}) {
        SCOPED_TRACE(isIncome ? "income" : "expense");
        Editor e = editor(isIncome);
        const size_t count = stored(isIncome).size();
        code4fileSystem(books().engine(), &writeProtected);
        e.recNo = 0;
        show(e.window, [&](QDialog* w) {
            prompts.expect(PromptKind::Warning, "Unable to Add Record at this time . . . ", BtnOk,
                           BtnOk);
            EXPECT_EQ(closings(w, [&] { e.save->click(); }), 0);
            w->reject();
        });
        code4fileSystem(books().engine(), nullptr);
        // The refused add wrote nothing and handed back no record number.
        EXPECT_EQ(stored(isIncome).size(), count);
        EXPECT_EQ(e.recNo, 0);
    }
    // The engine is expected to carry no error code afterwards.
    EXPECT_EQ(code4errorCode(books().engine(), 0), 0);
    EXPECT_TRUE(exits().empty());
}

// A save writes the record by closing the table and opening it again; a
// table that will not open again cannot be used, and the program ends.
TEST_F(EditorsTest, ATableThatDoesNotOpenAgainAfterASaveEndsTheProgram) {
    basics();
    for (bool isIncome : {true, false}) {
        SCOPED_TRACE(isIncome ? "income" : "expense");
        add(isIncome, {record("20260101", 1, 1, "kept")});
        Editor e = editor(isIncome);
        testsupport::FaultyFileSystem faulty;
        code4fileSystem(books().engine(), &faulty);
        // The file name is lowercase here, while the first message names it in uppercase.
        const std::string table = isIncome ? "GSTINC1.dbf" : "GSTEXP1.dbf";
        e.recNo = 1;
        exits().clear();
        show(e.window, [&](QDialog* w) {
            e.text->setText("changed");
            // Set after the edit so the record is written and only the reopening fails.
            faulty.refuseOpening(table);
            // First the window's own notice naming the table, then the engine's reason with the
            // full path.
            prompts.expect(PromptKind::Information,
                           QString("Unable to open file %1\nProgram will now terminate.")
                               .arg(isIncome ? "GSTINC1.DBF" : "GSTEXP1.DBF"));
            prompts.expect(PromptKind::Error, "A data file could not be used:\nopen " +
                                                  QString::fromStdString(dir.file(table)) +
                                                  ": refused by the test file system");
            // The close count is not checked; the requested exit is what matters.
            closings(w, [&] { e.save->click(); });
            // One exit is requested, with code 1.
            EXPECT_EQ(exits(), std::vector<int>{1});
            faulty.refuseOpening("");
            w->reject();
        });
        // Closes what is still open before the normal file system returns, so the stored rows are
        // read afresh.
        code4close(books().engine());
        code4fileSystem(books().engine(), nullptr);
        // The record itself reached the file before the table was closed.
        EXPECT_EQ(stored(isIncome).back().text, "changed");
    }
}

}  // namespace
}  // namespace recordtest
