// The income and expense editors under the lock of filed periods: a record
// dated on or before the lock date is shown but not saved, moved or deleted,
// and no record is given such a date; the window stays as the user left it
// and the table as it was. A record after the lock date saves as always.
#include "RecordsFixture.h"
#include "core/store/DataStore.h"

namespace recordtest {
namespace {

const char* const kRefusal =
    "This record is in a locked period (up to 31/12/2025). Change the lock date on the Program "
    "Setup page to edit it.";

class LockedRecordTest : public RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        SetAppLocale({'.', ',', "dd/MM/yyyy"});
        basics();
        // Record 1 on the lock date itself, record 2 the day after.
        for (bool income : {true, false})
            add(income, {record("20251231", 1, 1, "Filed", 110, 10),
                         record("20260101", 1, 1, "Open", 220, 20)});
        books().folderSettings().lockEnabled = true;
        books().folderSettings().lockDate = EncodeDate(2025, 12, 31);
    }

    struct Controls {
        TRecordEditor* w;
        MaskEdit* amount;
        testsupport::HandedOver recNo;
    };
    Controls controls(bool isIncome) {
        if (isIncome) return {income(), income()->MaskEdit2, incomeRecNo()};
        return {expense(), expense()->MaskEdit3, expenseRecNo()};
    }
};

TEST_F(LockedRecordTest, ALockedRecordIsShownButNotSavedMovedOrDeletedNorIsADateLockedIn) {
    struct Case {
        const char* what;
        long recNo;  // 0: a new record
        std::function<void(const Controls&)> change;
        bool remove;
    } cases[] = {
        {"amount of a filed record", 1, [](const Controls& c) { typeInto(c.amount, local("330")); },
         false},
        {"filed record moved to another folder", 1,
         [](const Controls& c) { c.w->ComboBox2->setCurrentIndex(1); }, false},
        {"filed record deleted", 1, [](const Controls&) {}, true},
        {"open record dated back into the filed period", 2,
         [](const Controls& c) { c.w->DateTimePicker1->setDate(QDate(2025, 12, 31)); }, false},
        {"new record dated into the filed period", 0,
         [](const Controls& c) {
             c.w->DateTimePicker1->setDate(QDate(2025, 11, 3));
             typeInto(c.amount, local("50"));
         },
         false},
    };
    for (bool isIncome : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(isIncome ? "income: " : "expense: ") + c.what);
            const std::vector<Row> before = stored(isIncome);
            Controls e = controls(isIncome);
            e.recNo = c.recNo;
            show(isIncome ? "TIncome" : "TExpense", [&](QDialog*) {
                c.change(e);
                const QString amount = e.amount->text();
                const QDate date = e.w->DateTimePicker1->date();
                int closed = 0;
                auto conn = QObject::connect(e.w, &QDialog::finished, [&closed] { ++closed; });
                prompts.expect(PromptKind::Information, kRefusal, BtnOk, BtnOk);
                (c.remove ? e.w->BtnDelete : e.w->BtnSave)->click();
                QObject::disconnect(conn);
                EXPECT_EQ(closed, 0);
                EXPECT_EQ(e.amount->text(), amount);
                EXPECT_EQ(e.w->DateTimePicker1->date(), date);
                EXPECT_EQ(e.recNo, c.recNo);
                e.w->reject();
            });
            EXPECT_TRUE(prompts.done());
            EXPECT_EQ(stored(isIncome).size(), before.size());
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(stored(isIncome)[i].amount, before[i].amount);
                EXPECT_EQ(stored(isIncome)[i].date, before[i].date);
                EXPECT_EQ(stored(isIncome)[i].folder, before[i].folder);
            }
        }

        // The day after the lock date is open to change.
        Controls e = controls(isIncome);
        e.recNo = 2;
        show(isIncome ? "TIncome" : "TExpense", [&](QDialog*) {
            typeInto(e.amount, local("440"));
            e.w->BtnSave->click();
        });
        EXPECT_EQ(stored(isIncome).at(1).amount, 440);
    }
}

}  // namespace
}  // namespace recordtest
