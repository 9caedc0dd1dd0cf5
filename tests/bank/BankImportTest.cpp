// Bank statements into the sample books: each fixture bank's file end to end
// to the records a bookkeeper would check, the suggestions of rules and of
// the books' own records, both kinds of duplicate and a second import of the
// same file, the lock of filed periods, undo, and the memory kept beside the
// tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>

#include "core/bank/BankImport.h"
#include "core/bank/BankMemory.h"
#include "core/conversions/DbUtil.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/NewTables.h"
#include "core/store/Records.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "support/SeamGuards.h"
#include "support/TestSupport.h"

namespace {

QString fixture(const char* name) {
    return QStringLiteral(TALLYWICK_FIXTURES_DIR "/bank/") + QLatin1String(name);
}

// A record as the bookkeeper checks it.
struct Booked {
    double date = 0;
    long long cents = 0, taxCents = 0;
    bool taxIncluded = false;
    int account = 0, folder = 0;
    QString payee, memo;
};

class BankImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetFixedNow(EncodeDate(2026, 2, 11) + 0.4);
        ASSERT_TRUE(CreateTables(dir(), true, true));
        InitEngine(store, dir());
        ASSERT_TRUE(store.open(TableId::ProgramSettings));
        LoadSettings(store);
        ASSERT_TRUE(store.close(TableId::ProgramSettings));
    }
    void TearDown() override {
        static_cast<void>(CloseTables(store));
        ReleaseEngine(store);
    }
    QString dir() const { return QString::fromStdString(books.path()); }

    // The file read and its rows made; rows nothing files go under the
    // first account of their kind, as a user would give them one.
    ImportPreview preview(const char* name, const BankMemory& memory, int folder = 1) {
        const Statement s = OpenStatement(fixture(name), memory);
        EXPECT_TRUE(s.read.ok()) << name << ": " << s.read.problem.toStdString();
        ImportPreview p;
        const Result made = PreviewStatement(store, s.read, memory, folder, &p);
        EXPECT_TRUE(made) << made.message().toStdString();
        return p;
    }
    static void fileTheRest(ImportPreview* p) {
        for (ImportRow& row : p->rows)
            if (row.account == 0) SetRowAccount(*p, &row, p->accounts(row.kind).front().number);
    }
    Result import(const ImportPreview& p, const char* name, BankMemory* memory,
                  ImportDone* done = nullptr) {
        ImportDone d;
        const Result r = ImportStatementRows(store, p, fixture(name), memory, done ? done : &d);
        EXPECT_TRUE(store.noHandles());
        return r;
    }

    long count(TableId id) {
        EXPECT_TRUE(store.open(id));
        const long n = d4recCountDo(store.data(id));
        EXPECT_TRUE(store.close(id));
        return n;
    }
    // Every record of the kind, in the order they were added.
    std::vector<Booked> records(RecordKind kind) {
        const TableId id = kind == RecordKind::Income ? TableId::Income : TableId::Expenses;
        EXPECT_TRUE(store.open(id));
        DATA4* d = store.data(id);
        std::vector<Booked> out;
        for (long n = 1; n <= d4recCountDo(d); ++n) {
            GoToRecord(d, n);
            if (kind == RecordKind::Income) {
                LoadIncomeRec(store);
                const IncomeRecord& r = store.incomeRec();
                out.push_back({r.IncDate, std::llround(r.IncAmt * 100), std::llround(r.GstI * 100),
                               r.lGstI, r.IncAcc, r.FolNo, r.IncDesc.trimmed(), QString()});
            } else {
                LoadExpenseRec(store);
                const ExpenseRecord& r = store.expenseRec();
                out.push_back({r.ExpDate, std::llround(r.Amount * 100), std::llround(r.GSTE * 100),
                               r.LGSTE, r.AccNo, r.FolNo, r.PayTo.trimmed(), r.EMemo.trimmed()});
            }
        }
        EXPECT_TRUE(store.close(id));
        return out;
    }

    // The income records marked as imported payments.
    long importedPayments() {
        EXPECT_TRUE(store.open(TableId::Income));
        long n = 0;
        for (int rc = d4top(store.income().data); rc == 0; rc = d4skip(store.income().data, 1))
            n += f4true(store.income().IncImp) != 0;
        EXPECT_TRUE(store.close(TableId::Income));
        return n;
    }

    testsupport::TempDir books;
    DataStore store;  // the books the test works on
    testsupport::ClockGuard clock_;
};

// Each bank's file goes in whole: every line a record, and one line of each
// checked as the bookkeeper would (date, amount, tax, account, folder, payee).
TEST_F(BankImportTest, EveryFixtureBanksStatementEndToEnd) {
    struct Case {
        const char* file;
        StatementKind kind;
        size_t lines;
        size_t checked;  // the line checked, by its place
        int y, m, d;
        RecordKind recordKind;
        long long cents, taxCents;
        const char* payee;
        const char* memo;
    } const cases[] = {
        {"au-no-header.csv", StatementKind::Csv, 3, 2, 2025, 4, 28, RecordKind::Expense, 121035,
         11003, "BPAY ELECTRIC GREEN ENERGY,", "REF 88123"},
        {"au-date-amount.csv", StatementKind::Csv, 3, 1, 2025, 6, 13, RecordKind::Income, 187500,
         17045, "TRANSFER FROM BILLABONG DESIGN", nullptr},
        {"uk-paid-out-in.csv", StatementKind::Csv, 3, 2, 2025, 5, 30, RecordKind::Expense, 12000,
         1091, "THAMESIDE COUNCIL TAX", ""},
        {"de-semicolon-1252.csv", StatementKind::Csv, 3, 1, 2025, 3, 14, RecordKind::Income, 8500,
         773, nullptr, nullptr},
        {"us-month-first.csv", StatementKind::Csv, 3, 2, 2025, 5, 31, RecordKind::Expense, 100000,
         9091, "CHECK 1042", ""},
        {"statement-102.ofx", StatementKind::Ofx, 3, 1, 2025, 12, 15, RecordKind::Income, 125000,
         11364, "Pellworth Design Ltd", nullptr},
        {"statement-211.qfx", StatementKind::Ofx, 2, 0, 2026, 1, 2, RecordKind::Expense, 123450,
         11223, nullptr, nullptr},
        {"cash-day-first.qif", StatementKind::Qif, 3, 1, 2026, 1, 2, RecordKind::Income, 25000,
         2273, "Till float Topped up", nullptr},
    };
    const long paymentsBefore = importedPayments();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        BankMemory memory;
        const Statement s = OpenStatement(fixture(c.file), memory);
        ASSERT_TRUE(s.read.ok()) << s.read.problem.toStdString();
        EXPECT_EQ(s.kind, c.kind);
        ASSERT_EQ(s.read.lines.size(), c.lines);
        ImportPreview p;
        ASSERT_TRUE(PreviewStatement(store, s.read, memory, 2, &p));
        ASSERT_EQ(p.rows.size(), c.lines);
        for (const ImportRow& row : p.rows) {
            EXPECT_TRUE(row.ticked);
            EXPECT_EQ(row.duplicate, Duplicate::None);
        }
        fileTheRest(&p);
        const std::vector<Booked> before = records(c.recordKind);
        ImportDone done;
        ASSERT_TRUE(import(p, c.file, &memory, &done));
        EXPECT_EQ(done.income + done.expenses, static_cast<long>(c.lines));
        const std::vector<Booked> after = records(c.recordKind);
        ASSERT_GT(after.size(), before.size());
        // The checked line's record, among those the import added.
        const ImportRow& row = p.rows[c.checked];
        const Booked* got = nullptr;
        for (size_t i = before.size(); i < after.size(); ++i)
            if (after[i].date == row.line.date && after[i].cents == row.recordCents())
                got = &after[i];
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->date, EncodeDate(c.y, c.m, c.d));
        EXPECT_EQ(got->cents, c.cents);
        EXPECT_TRUE(got->taxIncluded);  // the first accounts of the sample are taxable
        EXPECT_EQ(got->taxCents, c.taxCents);
        EXPECT_EQ(got->account, 1);
        EXPECT_EQ(got->folder, 2);
        if (c.payee) EXPECT_EQ(got->payee, c.payee);
        if (c.memo) EXPECT_EQ(got->memo, c.memo);
    }
    // None of it is an imported payment, which the payment import would replace.
    EXPECT_EQ(importedPayments(), paymentsBefore);
}

// Rules come first, then the latest record of the same payee; a line that
// neither files cannot be imported until it has an account or is unticked.
TEST_F(BankImportTest, RulesThenTheLatestRecordOfThePayeeFileTheLines) {
    const QString csv = dir() + "/statement.csv";
    ASSERT_TRUE(testsupport::writeFile(csv.toStdString(),
                                       "Date,Description,Amount\n"
                                       "20/01/2026,BAKERS WHOLESALE,-500.00\n"
                                       "20/01/2026,FUEL STOP 123 NORTHCOTE,-80.00\n"
                                       "21/01/2026,Market stall takings,300.00\n"
                                       "21/01/2026,MYSTERY PAYEE,-9.99\n"));
    BankMemory memory;
    memory.rules.push_back({"fuel stop", RecordKind::Expense, 10, 3, false});
    memory.rules.push_back({"fuel stop", RecordKind::Income, 1, 1, true});  // not for money out
    const Statement s = OpenStatement(csv, memory);
    ASSERT_TRUE(s.read.ok()) << s.read.problem.toStdString();
    EXPECT_TRUE(s.dateNote.isEmpty());
    ImportPreview p;
    ASSERT_TRUE(PreviewStatement(store, s.read, memory, 2, &p));
    ASSERT_EQ(p.rows.size(), 4u);
    struct Want {
        Suggestion by;
        RecordKind kind;
        int account, folder;
        bool tax;
        long long taxCents;
        const char* missing;
    } const want[] = {
        {Suggestion::Record, RecordKind::Expense, 1, 1, true, 4545, ""},  // the sample's payee
        {Suggestion::Rule, RecordKind::Expense, 10, 3, false, 0, ""},     // the rule's
        {Suggestion::Record, RecordKind::Income, 4, 4, true, 2727, ""},   // market takings
        {Suggestion::None, RecordKind::Expense, 0, 2, false, 0, "no account"},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ImportRow& r = p.rows[i];
        EXPECT_EQ(r.suggestedBy, want[i].by);
        EXPECT_EQ(r.kind, want[i].kind);
        EXPECT_EQ(r.account, want[i].account);
        EXPECT_EQ(r.folder, want[i].folder);
        EXPECT_EQ(r.taxIncluded, want[i].tax);
        EXPECT_EQ(r.taxCents, want[i].taxCents);
        EXPECT_EQ(p.missing(r), want[i].missing);
    }
    BankMemory kept = memory;
    const Result refused = import(p, "statement.csv", &kept);
    EXPECT_EQ(refused.message(), "Line 5 has no account. Give it one or untick it.");
    EXPECT_TRUE(ListRestorePoints(dir()).empty());

    // The user's corrections keep the editors' rules.
    ImportRow& mystery = p.rows[3];
    SetRowAccount(p, &mystery, 5);  // Wages: no tax
    EXPECT_FALSE(mystery.taxIncluded);
    SetRowTaxIncluded(p, &mystery, true);
    EXPECT_EQ(mystery.taxCents, 91);
    EXPECT_EQ(SetRowTax(p, &mystery, 1000).message(),
              "The GST amount 10.00 is larger than the amount 9.99: the GST is contained in the "
              "amount.");
    EXPECT_EQ(SetRowTax(p, &mystery, -5).message(),
              "The GST amount -0.05 and the amount 9.99 have different signs: the GST is contained "
              "in the amount.");
    EXPECT_EQ(mystery.taxCents, 91);
    SetRowKind(p, &mystery, RecordKind::Income);
    EXPECT_EQ(mystery.account, 0);
    EXPECT_EQ(mystery.recordCents(), -999);  // a refund against income
    mystery.ticked = false;
    ImportDone done;
    ASSERT_TRUE(import(p, "statement.csv", &kept, &done));
    EXPECT_EQ(done.expenses, 2);
    EXPECT_EQ(done.income, 1);

    // "Always file this payee here" from a row.
    const BankRule rule = RuleFromRow(p.rows[1]);
    EXPECT_EQ(rule.contains, "FUEL STOP NORTHCOTE");
    EXPECT_EQ(rule.account, 10);
    EXPECT_EQ(rule.folder, 3);
}

// A line imported before shows as such while its record is in the books; a
// second import of the file adds nothing; after an undo the lines are new
// again. A record typed by hand that looks like a line is named.
TEST_F(BankImportTest, DuplicatesASecondImportAndUndo) {
    BankMemory memory;
    ImportPreview p = preview("au-no-header.csv", memory);
    fileTheRest(&p);
    const long expenses = count(TableId::Expenses), income = count(TableId::Income);
    ASSERT_TRUE(import(p, "au-no-header.csv", &memory));
    ASSERT_EQ(memory.imported.size(), 3u);
    ASSERT_EQ(ListRestorePoints(dir()).size(), 1u);
    EXPECT_EQ(ListRestorePoints(dir()).front().operation, "Bank import au-no-header.csv");

    // The memory is read back from the file, as the next run reads it.
    BankMemory reread;
    ASSERT_TRUE(LoadBankMemory(dir(), &reread));
    ImportPreview again = preview("au-no-header.csv", reread);
    for (const ImportRow& row : again.rows) {
        EXPECT_EQ(row.duplicate, Duplicate::Imported);
        EXPECT_FALSE(row.ticked);
    }
    ImportDone done;
    ASSERT_TRUE(import(again, "au-no-header.csv", &reread, &done));
    EXPECT_EQ(done.income + done.expenses, 0);
    EXPECT_EQ(count(TableId::Expenses), expenses + 2);
    EXPECT_EQ(count(TableId::Income), income + 1);
    EXPECT_EQ(ListRestorePoints(dir()).size(), 1u);

    // Undo takes the records out; their lines are no longer imported.
    ASSERT_TRUE(UndoRestorePoint(dir(), ListRestorePoints(dir()).front()));
    ASSERT_TRUE(RebuildIndexes(store, false));
    EXPECT_EQ(count(TableId::Expenses), expenses);
    for (const ImportRow& row : preview("au-no-header.csv", reread).rows) {
        EXPECT_EQ(row.duplicate, Duplicate::None);
        EXPECT_TRUE(row.ticked);
    }

    // A payment typed by hand two days after the bank's line, payee alike.
    ASSERT_TRUE(store.open(TableId::Expenses));
    ASSERT_TRUE(AppendBlankRecord(store, store.expenses().data));
    store.expenseRec() = ExpenseRecord{};
    store.expenseRec().ExpDate = EncodeDate(2025, 5, 5);
    store.expenseRec().PayTo = "Pinewood Hardware";
    store.expenseRec().Amount = 12.50;
    store.expenseRec().AccNo = 12;
    store.expenseRec().FolNo = 1;
    ASSERT_TRUE(StoreExpenseRec(store));
    ASSERT_TRUE(store.close(TableId::Expenses));
    const ImportPreview us = preview("us-month-first.csv", memory);
    EXPECT_EQ(us.rows[0].duplicate, Duplicate::MaybeEntered);
    EXPECT_FALSE(us.rows[0].ticked);
    EXPECT_EQ(us.rows[0].duplicateWhy, "expense of 12.50 on 2025-05-05, \"Pinewood Hardware\"");
    EXPECT_EQ(us.rows[1].duplicate, Duplicate::None);
    EXPECT_EQ(us.rows[2].duplicate, Duplicate::None);
}

// A line in the locked period refuses the whole import; nothing changes.
TEST_F(BankImportTest, TheLockOfFiledPeriodsRefusesTheWholeImport) {
    store.folderSettings().lockEnabled = true;
    store.folderSettings().lockDate = EncodeDate(2025, 4, 10);
    BankMemory memory;
    ImportPreview p = preview("au-no-header.csv", memory);
    fileTheRest(&p);
    const auto before = testsupport::folderSnapshot(books.path());
    const Result r = import(p, "au-no-header.csv", &memory);
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.message().contains("locked")) << r.message().toStdString();
    EXPECT_TRUE(testsupport::folderSnapshot(books.path()) == before);
    EXPECT_TRUE(memory.imported.empty());
}

// Which reader a file goes to, a CSV layout found again by its header under
// the profile's name, and the refusals that name the line.
TEST_F(BankImportTest, TheFileIsRecognisedAndItsProfileFoundAgain) {
    BankMemory memory;
    EXPECT_EQ(OpenStatement(fixture("cash-day-first.qif"), memory).kind, StatementKind::Qif);
    EXPECT_EQ(OpenStatement(fixture("statement-211.qfx"), memory).kind, StatementKind::Ofx);

    Statement guessed = OpenStatement(fixture("us-month-first.csv"), memory);
    ASSERT_TRUE(guessed.read.ok());
    EXPECT_TRUE(guessed.profile.isEmpty());
    CsvProfile profile{"Pinewood Savings", CsvProfileKey(guessed.csv), guessed.mapping};
    profile.mapping.balanceColumn = -1;
    memory.keepProfile(profile);
    ASSERT_TRUE(SaveBankMemory(dir(), memory));
    BankMemory reread;
    ASSERT_TRUE(LoadBankMemory(dir(), &reread));
    const Statement found = OpenStatement(fixture("us-month-first.csv"), reread);
    EXPECT_EQ(found.profile, "Pinewood Savings");
    ASSERT_TRUE(found.read.ok());
    EXPECT_FALSE(found.read.lines[0].balanceCents.has_value());
    EXPECT_EQ(OpenStatement(fixture("us-month-first.csv"), reread, "Nobody's Bank").read.problem,
              "There is no profile named Nobody's Bank.");

    const Statement bad = OpenStatement(fixture("bad-amount.csv"), memory);
    EXPECT_FALSE(bad.read.ok());
    EXPECT_GT(bad.read.failedLine, 1);
}

// The memory is the user's: a file that does not read as one is refused by
// name rather than dropped, and a link in its place is never followed.
TEST_F(BankImportTest, TheMemoryIsNeverDroppedOrWrittenThroughALink) {
    const std::string path = books.file(kBankMemoryFile);
    BankMemory memory;
    ASSERT_TRUE(testsupport::writeFile(path, "{\"rules\": [{\"contains\": \"x\"}]}"));
    Result r = LoadBankMemory(dir(), &memory);
    EXPECT_EQ(r.message(),
              "The bank import file tallywick-bank.json cannot be read: rule 1 is not one.");
    ASSERT_TRUE(testsupport::writeFile(path, "{ not json"));
    EXPECT_FALSE(LoadBankMemory(dir(), &memory));
    EXPECT_EQ(testsupport::readFile(path), "{ not json");

    std::filesystem::remove(path);
    const std::string elsewhere = books.file("elsewhere.json");
    ASSERT_TRUE(testsupport::writeFile(elsewhere, "{}"));
    std::filesystem::create_symlink(elsewhere, path);
    EXPECT_FALSE(LoadBankMemory(dir(), &memory));
    memory.rules.push_back({"x", RecordKind::Expense, 1, 1, true});
    r = SaveBankMemory(dir(), memory);
    EXPECT_TRUE(r.message().contains("a link, which is never followed"))
        << r.message().toStdString();
    EXPECT_EQ(testsupport::readFile(elsewhere), "{}");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    std::filesystem::remove(path);

    // The imported lines: an append cut short leaves a line without its end,
    // which is no line and is cut off by the next append; a line that does
    // not read in the middle of the file is refused by its number.
    const std::string lines = books.file(kImportedLinesFile);
    const ImportedLine first{"fitid:1", RecordKind::Expense, EncodeDate(2026, 1, 2), 1250, "Cafe"};
    const ImportedLine second{"line:ab", RecordKind::Income, EncodeDate(2026, 1, 3), 900, "Sale"};
    ASSERT_TRUE(RememberImportedLines(dir(), {first}));
    ASSERT_TRUE(testsupport::writeFile(lines, testsupport::readFile(lines) + "fitid:2\texp"));
    ASSERT_TRUE(LoadBankMemory(dir(), &memory));
    ASSERT_EQ(memory.imported.size(), 1u);
    ASSERT_TRUE(RememberImportedLines(dir(), {second}));
    EXPECT_EQ(testsupport::readFile(lines),
              "fitid:1\texpense\t2026-01-02\t1250\tCafe\nline:ab\tincome\t2026-01-03\t900\tSale\n");
    ASSERT_TRUE(LoadBankMemory(dir(), &memory));
    ASSERT_EQ(memory.imported.size(), 2u);
    EXPECT_EQ(memory.imported[1].cents, 900);
    ASSERT_TRUE(testsupport::writeFile(lines, "garbage\n" + testsupport::readFile(lines)));
    EXPECT_EQ(LoadBankMemory(dir(), &memory).message(),
              "The bank import file tallywick-bank-lines.txt cannot be read: line 1 is not an "
              "imported line.");
    std::filesystem::remove(lines);
    std::filesystem::create_symlink(elsewhere, lines);
    EXPECT_FALSE(RememberImportedLines(dir(), {first}));
    EXPECT_EQ(testsupport::readFile(elsewhere), "{}");
}

}  // namespace
