// The data store on real tables: opening, records, commit, folder numbers.
#include <QFile>
#include <filesystem>

#include "DataFixture.h"
#include "core/conversions/DbUtil.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "core/store/Settings.h"
#include "support/FaultyFileSystem.h"
#include "support/OpenTables.h"

namespace {

using testsupport::DataTest;

// One row per table the store can open: the alias whose .dbf file the failure test removes, the id
// passed to open, a reader for the data handle the store holds after opening, the file name
// expected in the failure result, and the tag expected to be selected right after opening.
struct OpenRoutine {
    const char* alias;
    TableId id;
    DATA4* (*data)(DataStore& books);
    const char* failureText;
    const char* firstTag;  // selected after opening; null for none
};

// Six rows, and only the settings row has no tag, so for it the first test expects no tag to be
// selected after opening.
const OpenRoutine kRoutines[] = {
    {"ACC", TableId::ExpenseAccounts, [](DataStore& b) { return b.expenseAccounts().data; },
     "ACC.DBF", "ACCTAG"},
    {"ACCI", TableId::IncomeAccounts, [](DataStore& b) { return b.incomeAccounts().data; },
     "ACCI.DBF", "ACCITAG"},
    {"FOLDER", TableId::Folders, [](DataStore& b) { return b.folders().data; }, "FOLDER.DBF",
     "FOLTAG"},
    {"GSTEXP1", TableId::Expenses, [](DataStore& b) { return b.expenses().data; }, "GSTEXP1.DBF",
     "EDATE"},
    {"GSTINC1", TableId::Income, [](DataStore& b) { return b.income().data; }, "GSTINC1.DBF",
     "INCDATE"},
    {"ZORN1", TableId::ProgramSettings, [](DataStore& b) { return b.programSettings().data; },
     "ZORN1.DBF", nullptr},
};

TEST_F(DataTest, OpenedTablesTakeTheirHandlesAndStandAtTheTop) {
    // Tables made without samples, so every table but the settings table starts with no records.
    makeTables(false);
    for (const OpenRoutine& r : kRoutines) {
        SCOPED_TRACE(r.alias);
        ASSERT_TRUE(books().open(r.id));
        DATA4* d = r.data(books());
        ASSERT_NE(d, nullptr);
        TAG4* selected = d4tagSelected(d);
        if (r.firstTag) {
            ASSERT_NE(selected, nullptr);
            EXPECT_STREQ(t4alias(selected), r.firstTag);
        } else {
            EXPECT_EQ(selected, nullptr);
        }
        // Empty tables are at their end at once; the settings table holds its record.
        EXPECT_EQ(d4top(d), std::string(r.alias) == "ZORN1" ? 0 : XB_EOF);
        // Opened again, the table has new handles.
        ASSERT_EQ(d4close(d), 0);
        ASSERT_TRUE(books().open(r.id));
        EXPECT_NE(r.data(books()), nullptr);
        // Closing the engine at the end of each pass means the next table is opened with nothing
        // else open.
        code4close(books().engine());
    }
    // Besides data handles, the store fills field and tag handles on open: the Archive field of
    // expenses and the IncAcc tag of income, set during their own passes, are still set after the
    // loop.
    EXPECT_NE(books().expenses().Archive, nullptr);
    EXPECT_NE(books().income().tags.IncAcc, nullptr);
}

TEST_F(DataTest, ATableOrTagThatCannotBeOpenedIsNamedAndNothingStaysOpen) {
    for (const OpenRoutine& r : kRoutines) {
        SCOPED_TRACE(r.alias);
        // Fresh tables on every pass, since each pass removes one table's file.
        makeTables(false);
        std::filesystem::remove(dir.file(std::string(r.alias) + ".dbf"));
        Result opened = books().open(r.id);
        EXPECT_FALSE(opened);
        // The expected file name is the upper-case text from the row, while the message quotes the
        // real path with its lower-case extension.
        EXPECT_EQ(opened.unopenedFile(), r.failureText);
        EXPECT_EQ(
            opened.message(),
            "no such table: " + QString::fromStdString(dir.file(std::string(r.alias) + ".dbf")));
        // A failed open leaves none of the store's handles set and no error code on the engine.
        EXPECT_TRUE(books().noHandles());
        EXPECT_EQ(code4errorCode(books().engine(), 0), 0);
        code4close(books().engine());
    }
    // A group that does not list a tag: the tag's file is named.
    makeTables(false);
    // With automatic opening off, d4open opens GSTEXP1 without its index, and with safety off
    // i4create may replace the existing index file; the new index holds only the date tag.
    code4autoOpen(books().engine(), 0);
    code4safety(books().engine(), 0);
    DATA4* d = d4open(books().engine(), "GSTEXP1");
    TAG4INFO onlyDate[] = {{"EDate", "DTOS(EXPDATE) + STR(ACCNO,4)", kNotDeleted, 0, 0},
                           {nullptr, nullptr, nullptr, 0, 0}};
    ASSERT_EQ(i4create(d, "GSTEXP1", onlyDate), 0);
    code4close(books().engine());
    // Both switches are set back before the store opens the table, so it opens the index as usual
    // and finds the EACC tag missing.
    code4autoOpen(books().engine(), 1);
    code4safety(books().engine(), 1);
    Result opened = books().open(TableId::Expenses);
    // The failure names the missing tag's file in its written case, while the message gives the
    // tag in upper case.
    EXPECT_EQ(opened.unopenedFile(), "eAcc.Ntx");
    EXPECT_EQ(opened.message(), "GSTEXP1 has no tag EACC");
    EXPECT_TRUE(books().noHandles());
    // Closing the engine after the failed open succeeds.
    EXPECT_EQ(code4close(books().engine()), 0);
}

TEST_F(DataTest, StoredRecordsReadBackAndStayCurrent) {
    makeTables(false);
    // Fixing today fixes the century window used when dates are stored: with 2026 as the current
    // year, the 1950 date below is written as 2050.
    SetFixedNow(EncodeDate(2026, 12, 13));
    ASSERT_TRUE(testsupport::OpensGSTEXP1(books()));
    // A new expense, then a change to it.
    ASSERT_EQ(d4appendBlank(books().expenses().data), 0);
    books().expenseRec() = ExpenseRecord{EncodeDate(1950, 6, 1),   12345678, 21,   3,
                                         "Bakery Equipment Sales", 5400.125, true, 490.91,
                                         "Dough sheeter",          false};
    ASSERT_TRUE(StoreExpenseRec(books()));
    // Stored on the blank record just appended, which is record 1.
    EXPECT_EQ(d4recNo(books().expenses().data), 1);
    // Storing keeps the selected tag; right after opening that is EDATE.
    EXPECT_STREQ(t4alias(d4tagSelected(books().expenses().data)), "EDATE");
    EXPECT_EQ(f4str(books().expenses().ExpDate), "20500601");  // moved into the century window
    // The amount field is 12 wide with two decimals, so 5400.125 rounds up to 5400.13.
    EXPECT_EQ(f4str(books().expenses().Amount), "     5400.13");
    // Loading with another tag selected shows it reads the current record whatever the tag, and
    // the second store below leaves EACC selected.
    d4tagSelect(books().expenses().data, books().expenses().eAcc);
    books().expenseRec() = ExpenseRecord{};
    LoadExpenseRec(books());
    EXPECT_EQ(books().expenseRec().ExpDate, EncodeDate(2050, 6, 1));
    EXPECT_EQ(books().expenseRec().CheckNo, 12345678);
    // Text fields come back padded with blanks to the field's width: the 22 characters plus 8
    // blanks make 30.
    EXPECT_EQ(books().expenseRec().PayTo, "Bakery Equipment Sales        ");
    EXPECT_TRUE(books().expenseRec().LGSTE);
    EXPECT_DOUBLE_EQ(books().expenseRec().GSTE, 490.91);
    books().expenseRec().ExpDate = 0;  // no date
    books().expenseRec().Archive = true;
    ASSERT_TRUE(StoreExpenseRec(books()));
    EXPECT_STREQ(t4alias(d4tagSelected(books().expenses().data)), "EACC");
    // A zero date is written as eight blanks and reads back as 0.
    EXPECT_EQ(f4str(books().expenses().ExpDate), "        ");
    LoadExpenseRec(books());
    EXPECT_EQ(books().expenseRec().ExpDate, 0);
    EXPECT_TRUE(books().expenseRec().Archive);

    ASSERT_TRUE(testsupport::OpensGSTINC1(books()));
    ASSERT_EQ(d4appendBlank(books().income().data), 0);
    books().incomeRec() = IncomeRecord{
        10, EncodeDate(2026, 11, 30), "Payment inv 1043", -110, -10, true, 3, true, false};
    ASSERT_TRUE(StoreIncomeRec(books()));
    books().incomeRec() = IncomeRecord{};
    LoadIncomeRec(books());
    EXPECT_EQ(books().incomeRec().IncAcc, 10);
    EXPECT_EQ(books().incomeRec().IncDate, EncodeDate(2026, 11, 30));
    EXPECT_DOUBLE_EQ(books().incomeRec().IncAmt, -110);
    EXPECT_DOUBLE_EQ(books().incomeRec().GstI, -10);
    EXPECT_TRUE(books().incomeRec().IncImp);
    EXPECT_TRUE(books().incomeRec().lGstI);

    ASSERT_TRUE(testsupport::OpensACCI(books()));
    ASSERT_EQ(d4appendBlank(books().incomeAccounts().data), 0);
    // A Latin-1 character survives the store and load; the text is trimmed because the field comes
    // back padded.
    books().incAccRec() = AccountRecord{5, QString::fromLatin1("Caf\xe9 Sales"), true};
    ASSERT_TRUE(StoreIncAccRec(books()));
    LoadIncAccRec(books());
    EXPECT_EQ(books().incAccRec().AcDesc.trimmed(), QString::fromLatin1("Caf\xe9 Sales"));
    ASSERT_TRUE(testsupport::OpensFOLDER(books()));
    ASSERT_EQ(d4appendBlank(books().folders().data), 0);
    books().folderRec() = FolderRecord{2, "Online Sales"};
    ASSERT_TRUE(StoreFolderRec(books()));
    LoadFolderRec(books());
    EXPECT_EQ(books().folderRec().FolNo, 2);
    // An account number that does not fit is refused and nothing is written.
    ASSERT_TRUE(testsupport::OpensACC(books()));
    ASSERT_EQ(d4appendBlank(books().expenseAccounts().data), 0);
    // 10000 has five digits, and the store refuses it with a message saying it does not fit.
    books().expAccRec() = AccountRecord{10000, "Too big", true};
    const Result refused = StoreExpAccRec(books());
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message().indexOf("does not fit"), -1);
    // A count of 0 shows the blank record appended above does not stay either.
    EXPECT_EQ(d4recCountDo(books().expenseAccounts().data), 0);
    code4close(books().engine());
    // The refusal leaves no error code on the engine.
    EXPECT_EQ(code4errorCode(books().engine(), 0), 0);
}

TEST_F(DataTest, FirstFreeFolderNumber) {
    makeTables(false);
    // Each case fills the folder table and expects the lowest positive number not in use: {4,2,1}
    // gives 3 in any order, zero and negatives are ignored, a duplicate counts once, and a deleted
    // record's number counts as free, so {1,2,3} with position 2 deleted gives 3.
    struct Case {
        std::vector<int> folders;
        std::vector<int> deleted;  // positions marked deleted
        int want;
    } cases[] = {
        {{1, 2, 4}, {}, 3}, {{2, 5}, {}, 1},        {{1, 2, 3}, {}, 4}, {{}, {}, 1},
        {{4, 2, 1}, {}, 3}, {{-3, 0, 1, 2}, {}, 3}, {{1, 1, 2}, {}, 3}, {{1, 2, 3}, {2}, 3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::OpensFOLDER(books()));
        // d4zap removes records 1 through the current count, so each case starts from an empty
        // table.
        ASSERT_EQ(d4zap(books().folders().data, 1, d4recCountDo(books().folders().data)), 0);
        for (size_t i = 0; i < c.folders.size(); ++i) {
            ASSERT_EQ(d4appendBlank(books().folders().data), 0);
            f4assignInt(books().folders().FolNo, c.folders[i]);
            if (std::find(c.deleted.begin(), c.deleted.end(), static_cast<int>(i)) !=
                c.deleted.end())
                d4delete(books().folders().data);
        }
        EXPECT_EQ(FirstFreeFolderNumber(books()), c.want) << ::testing::PrintToString(c.folders);
        code4close(books().engine());
    }
}

TEST_F(DataTest, ASaveThatDoesNotReachTheFileSaysSo) {
    // Sample tables, so record 7 exists.
    makeTables(true);
    testsupport::FaultyFileSystem faulty;
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "disk full");
        ASSERT_TRUE(testsupport::OpensGSTEXP1(books()));
        ASSERT_EQ(d4go(books().expenses().data, 7), 0);
        // Read first through the normal file system, so before holds the text on disk.
        LoadExpenseRec(books());
        QString before = books().expenseRec().PayTo;
        books().expenseRec().PayTo = "Will not be saved";
        code4close(books().engine());
        // The faulty file system is set between closing and reopening, so the table is opened
        // through it.
        code4fileSystem(books().engine(), &faulty);
        ASSERT_TRUE(testsupport::OpensGSTEXP1(books()));
        ASSERT_EQ(d4go(books().expenses().data, 7), 0);
        faulty.setReadOnly(readOnly);
        // A disk that is full for a moment: the write fails, the files are
        // put right on reopening.
        if (!readOnly) faulty.failAfter(2, false);
        // The store must fail in both modes and give a message.
        const Result written = StoreExpenseRec(books());
        EXPECT_FALSE(written);
        EXPECT_FALSE(written.message().isEmpty());
        // Faults are cleared before the checks, so nothing after the failed store meets them.
        faulty.setReadOnly(false);
        faulty.failAfter(0);
        // The table is open again on the same record, and the program goes on.
        ASSERT_NE(books().expenses().data, nullptr);
        // After the failure the store has the table open again on record 7 with no engine error
        // left.
        EXPECT_EQ(d4recNo(books().expenses().data), 7);
        EXPECT_EQ(code4errorCode(books().engine(), 0), 0);
        // In the read-only case the field still holds the text from before.
        if (readOnly) EXPECT_EQ(FieldText(books().expenses().PayTo), before);
        code4close(books().engine());
        code4fileSystem(books().engine(), nullptr);
    }
    // Settings: a read-only disk is reported too.
    code4fileSystem(books().engine(), &faulty);
    faulty.setReadOnly(true);
    books().settings().GSTRate = 12.5;
    // The file system is set on the engine, so saving settings meets the read-only disk as well
    // and fails.
    EXPECT_FALSE(SaveSettingsToTable(books()));
    faulty.setReadOnly(false);
    code4fileSystem(books().engine(), nullptr);
}

TEST_F(DataTest, SettingsRoundTrip) {
    makeTables(false);
    ASSERT_TRUE(testsupport::OpensZORN1(books()));
    LoadSettings(books());
    code4close(books().engine());
    // New tables without samples hold these settings: year from 1 July, rate 10 and label GST.
    EXPECT_EQ(books().settings().FyMonth, 7);
    EXPECT_EQ(books().settings().FyDay, 1);
    EXPECT_DOUBLE_EQ(books().settings().GSTRate, 10);
    EXPECT_EQ(books().settings().GSTString.trimmed(), "GST");
    books().settings() = SettingsRecord{2, 28, QString(70, 'F'), 11, 12.5, "VAT"};
    // Saved with the table closed; the count of 1 below shows a save rewrites the one settings
    // record and adds none.
    ASSERT_TRUE(SaveSettingsToTable(books()));
    books().settings() = SettingsRecord{};
    ASSERT_TRUE(testsupport::OpensZORN1(books()));
    LoadSettings(books());
    EXPECT_EQ(d4recCountDo(books().programSettings().data), 1);
    code4close(books().engine());
    EXPECT_EQ(books().settings().FyMonth, 2);
    EXPECT_EQ(books().settings().FyDay, 28);
    // The 70-character font name reads back as 59, all the field keeps.
    EXPECT_EQ(books().settings().FontName.trimmed(), QString(59, 'F'));
    EXPECT_EQ(books().settings().FontSize, 11);
    EXPECT_DOUBLE_EQ(books().settings().GSTRate, 12.5);
    EXPECT_EQ(books().settings().GSTString.trimmed(), "VAT");
}

}  // namespace

namespace {

// A second books object is a whole second set: its own engine on its own
// folder, its own handles, released when it goes, the program's books left
// standing on their record.
TEST_F(DataTest, TwoBooksEachHoldTheirOwnEngineAndTables) {
    makeTables(true);
    testsupport::TempDir other;
    // The other folder gets empty tables, while the program's books have samples.
    ASSERT_TRUE(CreateTables(QString::fromStdString(other.path()), false, true));
    ASSERT_TRUE(books().open(TableId::Expenses));
    const long sampleCount = d4recCountDo(books().expenses().data);
    ASSERT_GT(sampleCount, 0);
    // The program's books stand on record 2 while the second store works.
    ASSERT_EQ(d4go(books().expenses().data, 2), 0);
    {
        DataStore second;
        second.start(QString::fromStdString(other.path()));
        ASSERT_TRUE(second.open(TableId::Expenses));
        EXPECT_NE(second.engine(), books().engine());
        EXPECT_NE(second.expenses().data, books().expenses().data);
        // A count of 0 shows the second store opened the other folder's empty table and not the
        // sample one.
        EXPECT_EQ(d4recCountDo(second.expenses().data), 0);
        EXPECT_TRUE(second.isOpen(TableId::Expenses));
    }
    // With the second store gone, the first table keeps its count and stands on record 2.
    EXPECT_EQ(d4recCountDo(books().expenses().data), sampleCount);
    EXPECT_EQ(d4recNo(books().expenses().data), 2);
    EXPECT_TRUE(books().close(TableId::Expenses));
}

}  // namespace
