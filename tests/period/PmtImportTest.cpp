// The payment import through the main window's picture and the real window,
// on payment tables written by an independent xBase tool: the set-up, the
// choice of the file, the replacement of earlier imports of the range, the
// files it refuses, and what a refused write leaves.
#include <QFile>
#include <cstdio>

#include "PeriodFixture.h"
#include "support/Controls.h"

using testsupport::Control;

namespace periodtest {
namespace {

class PmtImportTest : public PeriodTest {
  protected:
    bool import(std::function<void(TPmtImport*)> step) {
        return press<TPmtImport>(Control<QToolButton>(*main, "BtnImport"), std::move(step));
    }
    // Imports the range into account and folder (list positions) and
    // presses Import.
    bool importRange(QDate from, QDate through, int accountIndex = 0, int folderIndex = 0) {
        return import([=](TPmtImport* w) {
            w->DateTimePicker1->setDate(from);
            w->DateTimePicker2->setDate(through);
            w->ComboBox1->setCurrentIndex(accountIndex);
            w->ComboBox2->setCurrentIndex(folderIndex);
            w->BtnImport->click();
        });
    }
    std::string payFile(const char* name = "gstpmt.dbf") { return dir.file(name); }

    // The imported records not marked deleted, as (date, text, amount).
    std::vector<Row> liveImports() {
        std::vector<Row> out;
        for (const Row& r : stored(true))
            if (r.imported && !r.deleted) out.push_back(r);
        return out;
    }
};

Row imported(const char* date, const char* text, double amount, double tax, bool included,
             int acc = 1, int folder = 1) {
    Row r = row(date, acc, text, amount, true, tax);
    r.included = included;
    r.folder = folder;
    return r;
}

TEST_F(PmtImportTest, ShowsItsDefaultsAndFindsThePaymentTableWhateverItsCase) {
    basics();
    ASSERT_TRUE(writePayments(payFile("GstPmt.DBF"), {}));
    import([this](TPmtImport* w) {
        EXPECT_EQ(w->windowTitle(), "Import Billora Payment (Income) Data");
    EXPECT_EQ(w->BtnBrowse->text(), "Billora Directory");
    EXPECT_EQ(w->PaymentFilePath, "GstPmt.DBF");
    EXPECT_EQ(w->Edit1->text(), "GstPmt.DBF");
    EXPECT_FALSE(w->Edit1->isEnabled());
    EXPECT_EQ(w->ComboBox1->count(), 2);
    EXPECT_EQ(w->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(w->ComboBox2->currentText(), "   1 - Shop                          ");
    // The fiscal year of today (11 February 2026) began on 1 July 2025.
    EXPECT_EQ(w->DateTimePicker1->date(), QDate(2025, 7, 1));
    EXPECT_EQ(w->DateTimePicker2->date(), QDate(2026, 2, 11));
    EXPECT_TRUE(w->BtnImport->isEnabled());
    w->BitBtn1->click();
    w->BtnCancel->click();
});
EXPECT_EQ(platform.helpTopics, std::vector<int>{520});
// Without a payment table in the folder, none is chosen.
QFile::remove(q(payFile("GstPmt.DBF")));
bool accepted = import([this](TPmtImport* w) {
    EXPECT_TRUE(w->PaymentFilePath.isEmpty());
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    prompts.expect(PromptKind::Information, "Please Choose Billora Directory.", BtnOk, BtnOk);
    w->BtnImport->click();
});
EXPECT_FALSE(accepted);
EXPECT_TRUE(NoTableHandles(books()));
}  // namespace

TEST_F(PmtImportTest, WithoutAccountsOrFoldersImportIsDisabled) {
    const QString noAccounts = "Income Accounts must be defined before importing Income Records";
    const QString noFolders = "Folders must be defined before importing Income Records";
    for (bool withAccount : {true, false}) {
        SCOPED_TRACE(withAccount ? "an account, no folder" : "neither");
        const Result made = CreateTables(q(dir.path()), false, true);
        ASSERT_TRUE(made);
        if (withAccount) Files(dir.path()).addAccount("ACCI", 1, "Sales");
        if (!withAccount) prompts.expect(PromptKind::Information, noAccounts, BtnOk, BtnOk);
        prompts.expect(PromptKind::Information, noFolders, BtnOk, BtnOk);
        import([&](TPmtImport* w) {
            EXPECT_TRUE(prompts.done());
        EXPECT_FALSE(w->BtnImport->isEnabled());
    });
}
}  // namespace periodtest

// The same range imported twice leaves one income record per payment of the
// range, whatever order the income table stands in; records entered by hand
// and imports of other dates stay.
TEST_F(PmtImportTest, ImportingARangeAgainReplacesItsEarlierImports) {
    basics();
    add(true, {row("20260301", 2, "Entered later, stored first", 70),
               row("20260110", 1, "Payment on Invoice #OLD", 5, true),
               row("20260110", 1, "Cash sale", 30),
               row("20251231", 1, "Payment on Invoice #DEC", 8, true),
               row("20260120", 2, "Payment on Invoice #OLD2", 6, true)});
    ASSERT_TRUE(writePayments(payFile(), {{"2025-12-31", 1, 0, false, "EARLY"},
                                          {"2026-01-01", 110, 10, true, "A12"},
                                          {"2026-01-15", 55, 5, false, "B7"},
                                          {"", 9, 0, false, "NODATE"},
                                          {"2026-01-20", 22, 2, true, "GONE", true},
                                          {"2026-01-31", 33.33, 3.03, true, "C3"},
                                          {"2026-02-01", 2, 0, false, "LATE"}}));
    // Another program stores the invoice number with blanks around it.
    {
        std::string bytes = testsupport::readFile(payFile());
        const size_t at = bytes.find("A12       ");
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 10, "  A12     ");
        ASSERT_TRUE(testsupport::writeFile(payFile(), bytes));
    }
    const std::vector<Row> wanted = {
        imported("20260101", "Payment on Invoice #A12", 110, 10, true, 2, 2),
        imported("20260115", "Payment on Invoice #B7", 55, 5, false, 2, 2),
        imported("20260131", "Payment on Invoice #C3", 33.33, 3.03, true, 2, 2)};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        prompts.expect(PromptKind::Information,
                       "1 payment was skipped: its date is blank or not a valid date (record 4).",
                       BtnOk, BtnOk);
        EXPECT_TRUE(importRange({2026, 1, 1}, {2026, 1, 31}, 1, 1));
        EXPECT_TRUE(prompts.done());
        EXPECT_FALSE(main->packNeeded());  // the main window packed the tables
        const std::vector<Row> now = stored(true);
        ASSERT_EQ(now.size(), 6u);
        EXPECT_EQ(now[0].text, "Entered later, stored first");
        EXPECT_EQ(now[1].text, "Cash sale");
        EXPECT_EQ(now[2].text, "Payment on Invoice #DEC");
        EXPECT_EQ(std::vector<Row>(now.begin() + 3, now.end()), wanted);
        EXPECT_TRUE(NoTableHandles(books()));
    }
    expectTagsConsistent();
}

TEST_F(PmtImportTest, TheStatusLineFollowsBothPasses) {
    basics();
    add(true, {row("20260110", 1, "a", 1), row("20260111", 1, "b", 1), row("20260112", 1, "c", 1),
               row("20260113", 1, "d", 1)});
    ASSERT_TRUE(writePayments(
        payFile(), {{"2026-01-01", 1, 0, false, "1"}, {"2026-03-01", 1, 0, false, "2"}}));
    StatusSpy spy(main.get());
    EXPECT_TRUE(importRange({2026, 1, 1}, {2026, 1, 31}));
    EXPECT_EQ(spy.calls,
              (QStringList{"status:Loading Payments", "progress:25", "progress:50", "progress:75",
                           "progress:100", "progress:50", "progress:100", "status:"}));
}

// An empty payment table, or one without payments in the range, takes the
// earlier imports of the range away and adds nothing.
TEST_F(PmtImportTest, NoPaymentsInTheRangeRemovesTheEarlierImports) {
    basics();
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty table" : "no payment in the range");
        ASSERT_TRUE(CreateTables(q(dir.path()), false, true));
        basics();
        add(true, {row("20260110", 1, "Payment on Invoice #1", 5, true),
                   row("20260210", 1, "Payment on Invoice #2", 5, true)});
        QFile::remove(q(payFile()));
        ASSERT_TRUE(
            writePayments(payFile(), empty ? std::vector<Pay>{}
                                           : std::vector<Pay>{{"2025-01-10", 1, 0, false, "X"}}));
        EXPECT_TRUE(importRange({2026, 1, 1}, {2026, 1, 31}));
        const std::vector<Row> now = stored(true);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0].text, "Payment on Invoice #2");
    }
}

// A payment table that cannot be used whole is refused before anything
// changes, with the path as the window has it.
TEST_F(PmtImportTest, AnUnusablePaymentTableChangesNothing) {
    basics();
    add(true, {row("20260110", 1, "Payment on Invoice #1", 5, true)});
    const std::string good = "\t2026-01-10\t1.00\t0.00\tF\tA1";
    struct Case {
        const char* what;
        const char* fields;  // the payment table's field list
        std::vector<std::string> rows;
        std::function<void(std::string&)> damage;
        QString why;  // the refusal's second line; FILE stands for the table's full path
    };
    const Case cases[] = {
        {"no PAMT field",
         "PDATE D; GST N(10,2); LGST L; IVNO C(10)",
         {"\t2026-01-10\t0.00\tF\tA1"},
         nullptr,
         "field PAMT is missing"},
        {"PDATE a character field",
         "PDATE C(8); PAMT N(10,2); GST N(10,2); LGST L; IVNO C(10)",
         {"\t20260110\t1.00\t0.00\tF\tA1"},
         nullptr,
         "field PDATE is not a date field"},
        {"no LGST field",
         "PDATE D; PAMT N(10,2); GST N(10,2); IVNO C(10)",
         {"\t2026-01-10\t1.00\t0.00\tA1"},
         nullptr,
         "field LGST is missing"},
        {"LGST a character field",
         "PDATE D; PAMT N(10,2); GST N(10,2); LGST C(1); IVNO C(10)",
         {good},
         nullptr,
         "field LGST is not a logical field"},
        {"PAMT a character field",
         "PDATE D; PAMT C(10); GST N(10,2); LGST L; IVNO C(10)",
         {good},
         nullptr,
         "field PAMT is not a numeric field"},
        {"an amount too large for the income record",
         "PDATE D; PAMT N(18,2); GST N(10,2); LGST L; IVNO C(10)",
         {good, "\t2026-01-11\t123456789012345.00\t0.00\tF\tA2"},
         nullptr,
         "record 2: PAMT is too large for an income record"},
        {"a damaged header",
         kPaymentFields,
         {good + "\t1"},
         [](std::string& b) { b[8] = '\x01', b[9] = '\x00'; },
         "FILE is not a table that can be read: the header length is too small"},
        {"a header cut short",
         kPaymentFields,
         {good + "\t1"},
         [](std::string& b) { b.resize(40); },
         "FILE is not a table that can be read: the header is longer than the file"},
        {"not a table",
         kPaymentFields,
         {},
         [](std::string& b) { b = "payments.txt\n"; },
         "FILE is not a table that can be read: the file is shorter than a table header"},
        {"a file cut short after its first payment: its header counts three",
         kPaymentFields,
         {good + "\t1", good + "\t2", good + "\t3"},
         [](std::string& b) {
             const size_t second = b.find(" 20260110", b.find(" 20260110") + 1);
             b.resize(second);
         },
         "the header counts 3 records but the file holds 1"},
        {"an amount that is no number",
         kPaymentFields,
         {good + "\t1"},
         [](std::string& b) {
             const size_t at = b.find("      1.00");
             b.replace(at, 10, "  1x.00   ");
         },
         "record 1: PAMT is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(q(payFile()));
        ASSERT_TRUE(writePaymentTable(payFile(), c.fields, c.rows));
        if (c.damage) {
            std::string bytes = testsupport::readFile(payFile());
            c.damage(bytes);
            ASSERT_TRUE(testsupport::writeFile(payFile(), bytes));
        }
        const testsupport::FolderSnapshot before = testsupport::folderSnapshot(dir.path());
        bool accepted = import([&](TPmtImport* w) {
            w->DateTimePicker1->setDate({2026, 1, 1});
            w->DateTimePicker2->setDate({2026, 1, 31});
            prompts.expect(
                PromptKind::Warning,
                "Unable to Open gstpmt.dbf\n" + QString(c.why).replace("FILE", q(payFile())), BtnOk,
                BtnOk);
            w->BtnImport->click();
        });
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(prompts.done());
        EXPECT_EQ(testsupport::folderSnapshot(dir.path()) == before, true);
    }
}

// Payments passed over for their date, and records after the count the
// header states, are imported no more than before, but the window says so
// before it closes.
TEST_F(PmtImportTest, PaymentsPassedOverAreToldWhenTheWindowCloses) {
    basics();
    ASSERT_TRUE(writeOddPayments(payFile()));
    const std::string table = testsupport::readFile(payFile());
    prompts.expect(PromptKind::Information,
                   "3 payments were skipped: their dates are blank or not a valid date "
                   "(records 2, 3, 4).\n"
                   "The payment table holds 2 records after the 6 its header counts; they were "
                   "not read.",
                   BtnOk, BtnOk);
    EXPECT_TRUE(importRange({2026, 1, 1}, {2026, 1, 31}));
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(liveImports(),
              (std::vector<Row>{imported("20260105", "Payment on Invoice #A1", 110, 10, true),
                                imported("20260108", "Payment on Invoice #B2", 20, 0, false)}));
    EXPECT_EQ(testsupport::readFile(payFile()), table);  // read, never written
    // A table without such payments closes the window without a word.
    ASSERT_TRUE(QFile::remove(q(payFile())));
    ASSERT_TRUE(writePayments(payFile(), {{"2026-01-05", 110, 10, true, "A1"}}));
    EXPECT_TRUE(importRange({2026, 1, 1}, {2026, 1, 31}));
    EXPECT_EQ(liveImports().size(), 1u);
}

// The chooser: Cancel changes nothing and says nothing; a folder without a
// payment table is refused with the file chosen; any file of a folder that
// has one chooses it, by the name it has there, however long the path.
TEST_F(PmtImportTest, ChoosingTheFile) {
    basics();
    std::string deep = dir.path();
    while (deep.size() < 300) deep += "/a-folder-with-a-rather-long-name";
    ASSERT_TRUE(QDir().mkpath(q(deep)));
    ASSERT_TRUE(QDir().mkpath(q(dir.file("empty"))));
    ASSERT_TRUE(testsupport::writeFile(dir.file("empty/readme.txt"), "x"));
    ASSERT_TRUE(writePayments(deep + "/GSTPMT.dbf", {{"2026-01-05", 12, 1, true, "D1"}}));
    ASSERT_TRUE(testsupport::writeFile(deep + "/other.txt", "x"));
    const QString chosen = q(deep + "/GSTPMT.dbf");
    bool accepted = import([&](TPmtImport* w) {
        EXPECT_TRUE(w->PaymentFilePath.isEmpty());
        platform.answer.clear();
        w->BtnBrowseClick();
        EXPECT_TRUE(w->PaymentFilePath.isEmpty());
        EXPECT_TRUE(prompts.seen().empty());
        ASSERT_EQ(platform.asked.size(), 1u);
        EXPECT_EQ(platform.asked[0].filter, "Billora Payment File (gstpmt.dbf GSTPMT.DBF)");

        platform.answer = q(dir.file("empty/readme.txt"));
        prompts.expect(PromptKind::Information,
                       platform.answer + "\nis not a valid Billora Payment file. Try again.", BtnOk,
                       BtnOk);
        w->BtnBrowseClick();
        EXPECT_TRUE(w->PaymentFilePath.isEmpty());

        platform.answer = q(deep + "/other.txt");
        w->BtnBrowseClick();
        EXPECT_EQ(w->PaymentFilePath, chosen);
        EXPECT_EQ(w->Edit1->text(), chosen);

        w->DateTimePicker1->setDate({2026, 1, 1});
        w->BtnImport->click();
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(liveImports(),
              (std::vector<Row>{imported("20260105", "Payment on Invoice #D1", 12, 1, true)}));
}

// A write the disk refuses, at every write of an import that replaces two
// earlier imports: the import is taken back whole, the user is told so, and
// the income table is as it was; or (a failure after it, in the pack that
// follows) it went through whole. Never a mix.
TEST_F(PmtImportTest, ARefusedWriteLeavesTheImportWholeOrUndone) {
    const std::vector<Row> others = {row("20260110", 1, "Cash sale", 30),
                                     row("20260301", 1, "Payment on Invoice #MAR", 8, true)};
    const std::vector<Row> before = {
        others[0], row("20260102", 1, "Payment on Invoice #P1", 10, true, 1), others[1],
        row("20260103", 1, "Payment on Invoice #P2", 20, true, 2)};
    const std::vector<Pay> pays = {{"2026-01-02", 10, 1, true, "P1"},
                                   {"2026-01-03", 20, 2, true, "P2"},
                                   {"2026-01-04", 30, 3, true, "P3"}};
    auto live = [this] {
        std::vector<Row> out;
        for (const Row& r : stored(true))
            if (!r.deleted) out.push_back(r);
        return out;
    };
    std::vector<Row> after;
    bool accepted = false;
    size_t told = 0;
    int undone = 0, whole = 0, packFailed = 0;
    failEveryWrite(
        true,
        [&] {
            basics();
            add(true, before);
            ASSERT_TRUE(writePayments(payFile(), pays));
        },
        [&] {
            told = prompts.seen().size();
            accepted = importRange({2026, 1, 1}, {2026, 1, 31});
        },
        [&](bool cut) {
            if (!cut) after = live();
            if (!accepted && exits().empty()) {
                ASSERT_GT(prompts.seen().size(), told);
                const QString text = prompts.seen()[told].text;
                EXPECT_TRUE(text.startsWith("Import failed. Try again later.\n"))
                    << text.toStdString();
                EXPECT_TRUE(text.contains("\nThe books are as they were.")) << text.toStdString();
                EXPECT_EQ(prompts.seen()[told].kind, PromptKind::Warning);
            }
            const std::vector<Row> now = live();
            if (now == before) {
                ++undone;
                EXPECT_FALSE(accepted);
            } else {
                ++whole;
                EXPECT_TRUE(accepted);
                // The pack after the import failed: the user is told the import is stored.
                for (size_t i = told; i < prompts.seen().size(); ++i)
                    if (prompts.seen()[i].text.startsWith(
                            "The payments were imported, but the earlier imports of the range "
                            "could not be removed; they stay marked deleted and out of every "
                            "report:\n"))
                        ++packFailed;
                EXPECT_EQ(now.size(), 5u);
                EXPECT_EQ(std::vector<Row>(now.begin(), now.begin() + 2), others);
            }
            expectTagsConsistent();
        });
    EXPECT_GT(undone, 0);
    EXPECT_GT(whole, 0);
    EXPECT_GT(packFailed, 0);
    ASSERT_EQ(after.size(), 5u);
    std::printf(
        "import, a refused write at every write: %d undone, %d whole (%d of them with "
        "the pack after it failed), 0 mixed\n",
        undone, whole, packFailed);
}

}  // namespace
}  // namespace periodtest
