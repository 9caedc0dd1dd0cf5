// tallywick-cli tax-return, tax-returns and account-category on the sample
// books: the JSON against the core's own figures, a category changed, a
// return lodged with the lock it sets, and a later change shown as an
// adjustment to the lodged return.
#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/conversions/DbUtil.h"
#include "core/store/DataStore.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "core/tax/TaxReturn.h"
#include "support/CliRun.h"
#include "support/TestSupport.h"

namespace {

class CliTaxTest : public ::testing::Test {
  protected:
    // Asserting here stops a test before its body runs if the sample books cannot be made, so
    // every test starts from its own fresh, filled folder.
    void SetUp() override { ASSERT_EQ(cli({"create-tables", dir(), "--sample"}).rc, 0); }
    QString dir() const { return q(books.path()); }
    // The last whole quarter before today's, which the sample's records fill
    // whatever day the sample was made; and today's quarter.
    static QDate quarterStart(int back) {
        // A day in month 8 gives (8 - 1) / 3 * 3 + 1 = 7, so its quarter starts on the first of
        // month 7. With back 1, addMonths(-3) moves to month 4, and in month 2 it crosses into
        // month 10 of the year before.
        const QDate today = QDate::currentDate();
        return QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1).addMonths(-3 * back);
    }
    static QStringList period(int back) {
        const QDate from = quarterStart(back);
        // The through day is the day before the next quarter starts, so it is the quarter's last
        // day whatever the quarter's length. The tests read the from string as element 1 and the
        // through string as element 3.
        return {"--from", from.toString("yyyy-MM-dd"), "--through",
                from.addMonths(3).addDays(-1).toString("yyyy-MM-dd")};
    }
    static QStringList quarter() { return period(1); }

    testsupport::TempDir books;
};

TEST_F(CliTaxTest, TheJsonGivesTheFiguresTheCoreWorksOut) {
    // Account 7 is made export-sales before the return is built, so the exports box checked at the
    // end has a figure.
    ASSERT_EQ(cli({"account-category", dir(), "--income", "--account", "7", "export-sales"}).rc, 0);
    const CliRun r =
        cli(QStringList{"tax-return", dir(), "--form", "au-bas", "--format", "json"} + quarter());
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("form").toString(), "au-bas");
    EXPECT_EQ(o.value("from").toString(), quarter()[1]);

    // The same books are opened through the core. Program settings are loaded and their table
    // closed again before the return is built.
    DataStore store;
    InitEngine(store, dir());
    ASSERT_TRUE(store.open(TableId::ProgramSettings));
    LoadSettings(store);
    ASSERT_TRUE(store.close(TableId::ProgramSettings));
    AccountCategories categories;
    // The categories are read back from the folder, so they show the change the CLI made above.
    ASSERT_TRUE(LoadAccountCategories(dir(), &categories));
    EXPECT_EQ(categories.of(true, 7, false), ReturnCategory::ExportSales);
    TaxForm form;
    ASSERT_TRUE(LoadTaxForm("au-bas", &form));
    TaxReturn made;
    const QDate from = quarterStart(1), through = from.addMonths(3).addDays(-1);
    ASSERT_TRUE(BuildTaxReturn(store, form, categories,
                               EncodeDate(from.year(), from.month(), from.day()),
                               EncodeDate(through.year(), through.month(), through.day()), &made));
    ReleaseEngine(store);
    const QJsonArray boxes = o.value("boxes").toArray();
    // The boxes are compared by position, so the JSON must hold them in the form's order and in
    // the same number.
    ASSERT_EQ(boxes.size(), static_cast<qsizetype>(form.boxes.size()));
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QJsonObject b = boxes[i].toObject();
        SCOPED_TRACE(b.value("code").toString().toStdString());
        EXPECT_EQ(b.value("code").toString(), form.boxes[i].code);
        EXPECT_EQ(b.value("label").toString(), form.boxes[i].label);
        // The core's figures are whole hundredths. A JSON figure of 12.34 times 100 can come out
        // as 1233.999…, and llround makes it 1234 before the comparison.
        EXPECT_EQ(std::llround(b.value("figure").toDouble() * 100), made.figures[i]);
    }
    EXPECT_GT(made.figures[0], 0);  // sales in the quarter
    EXPECT_GT(made.figures[1], 0);  // exports, now that account 7 is one
}

TEST_F(CliTaxTest, ALodgedReturnLocksItsPeriodAndLaterChangesShow) {
    const CliRun lodged =
        cli(QStringList{"tax-return", dir(), "--form", "plain", "--lodge", "--format", "json"} +
            quarter());
    ASSERT_EQ(lodged.rc, 0) << lodged.err.toStdString();
    // Lodging sets the lock to the quarter's last day, which is the through string of the same
    // arguments.
    EXPECT_EQ(cli({"lock", dir()}).out, "Records dated up to " + quarter()[3] + " are locked.\n");
    const CliRun listed = cli({"tax-returns", dir()});
    // The listing is tab-separated under a heading line, with one row for each lodged return.
    EXPECT_TRUE(listed.out.startsWith("lodged\tform\tfrom\tthrough\tboxes\n"));
    EXPECT_TRUE(listed.out.contains("\tplain\t" + quarter()[1] + "\t" + quarter()[3] + "\tS="))
        << listed.out.toStdString();

    // A sale of 110.00 with 10.00 tax entered in the lodged quarter after the lock is lifted.
    ASSERT_EQ(cli({"lock", dir(), "--off"}).rc, 0);
    // With the lock lifted, the new sale is written straight through the engine into the income
    // table.
    DataStore store;
    InitEngine(store, dir());
    ASSERT_TRUE(store.open(TableId::Income));
    const IncomeTable& t = store.income();
    // A result of 0 from the blank append means a new record is current, and the assignments below
    // fill it.
    ASSERT_EQ(d4appendBlank(t.data), 0);
    // Forty days after the quarter's start is still inside that quarter, which has at least 90
    // days. The date field is stored as yyyyMMdd text.
    f4assign(t.IncDate, quarterStart(1).addDays(40).toString("yyyyMMdd").toLatin1().constData());
    f4assignInt(t.IncAcc, 1);
    f4assignInt(t.FolNo, 1);
    f4assignDouble(t.IncAmt, 110.00);
    f4assignDouble(t.GstI, 10.00);
    f4assign(t.lGstI, "T");
    ASSERT_TRUE(store.close(TableId::Income));
    ReleaseEngine(store);

    // The return is for today's quarter. The sale falls in the lodged quarter before it, so it can
    // only appear as an adjustment to that return.
    const CliRun next = cli(QStringList{"tax-return", dir(), "--form", "plain"} + period(0));
    ASSERT_EQ(next.rc, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.contains("Adjustments to earlier returns:\n  " + quarter()[1] + " to " +
                                  quarter()[3] + ", lodged "))
        << next.out.toStdString();
    // The two differences are the sale's 10.00 of tax and its 110.00 amount, added after lodging.
    EXPECT_TRUE(next.out.contains("difference 10.00\n")) << next.out.toStdString();
    EXPECT_TRUE(next.out.contains("difference 110.00\n")) << next.out.toStdString();
    EXPECT_TRUE(next.out.contains("Tallywick does not submit returns"));
}

// A code of 2 marks arguments the CLI cannot accept. A code of 1 marks well-formed arguments that
// name something the books lack, such as a form or an account.
TEST_F(CliTaxTest, Usage) {
    const struct {
        QStringList args;
        int rc;
        const char* told;
    } cases[] = {
        {{"tax-return", dir(), "--from", "2026-01-01", "--through", "2026-03-31"},
         2,
         "--form is needed: au-bas, uk-vat, nz-gst, plain."},
        {{"tax-return", dir(), "--form", "xx", "--from", "2026-01-01", "--through", "2026-03-31"},
         1,
         "There is no tax form xx"},
        {{"tax-return", dir(), "--form", "plain", "--from", "2026-01-01", "--through", "2026-03-31",
          "--format", "pdf"},
         2,
         "A PDF return needs --out FILE."},
        {{"tax-return", dir(), "--form", "plain", "--from", "2026-01-01", "--through", "2026-03-31",
          "--format", "tab"},
         2,
         "--format takes txt, json or pdf, not tab."},
        {{"account-category", dir(), "--expense", "--account", "2", "export-sales"},
         2,
         "An expense account's category is one of purchases-with-tax, purchases-without-tax, "
         "capital-purchases, not-reported, not export-sales."},
        {{"account-category", dir(), "--income", "--account", "99", "export-sales"},
         1,
         "There is no income account 99."},
    };
    for (const auto& c : cases) {
        // The trace names the failing case's arguments, because the cases share one loop.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_TRUE(r.err.contains(c.told)) << r.err.toStdString();
    }
}

}  // namespace
