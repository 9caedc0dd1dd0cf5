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

struct OpenRoutine {
    const char* alias;
    TableId id;
    DATA4** data;
    const char* failureText;
    const char* firstTag;  // selected after opening; null for none
};

const OpenRoutine kRoutines[] = {
    {"ACC", TableId::ExpenseAccounts, &Books().expenseAccounts().data, "ACC.DBF", "ACCTAG"},
    {"ACCI", TableId::IncomeAccounts, &Books().incomeAccounts().data, "ACCI.DBF", "ACCITAG"},
    {"FOLDER", TableId::Folders, &Books().folders().data, "FOLDER.DBF", "FOLTAG"},
    {"GSTEXP1", TableId::Expenses, &Books().expenses().data, "GSTEXP1.DBF", "EDATE"},
    {"GSTINC1", TableId::Income, &Books().income().data, "GSTINC1.DBF", "INCDATE"},
    {"ZORN1", TableId::ProgramSettings, &Books().programSettings().data, "ZORN1.DBF", nullptr},
};

TEST_F(DataTest, OpenedTablesTakeTheirHandlesAndStandAtTheTop) {
    makeTables(false);
    for (const OpenRoutine& r : kRoutines) {
        SCOPED_TRACE(r.alias);
        ASSERT_TRUE(Books().open(r.id));
        DATA4* d = *r.data;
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
        ASSERT_TRUE(Books().open(r.id));
        EXPECT_NE(*r.data, nullptr);
        code4close(Books().engine());
    }
    EXPECT_NE(Books().expenses().Archive, nullptr);
    EXPECT_NE(Books().income().tags.IncAcc, nullptr);
}

TEST_F(DataTest, ATableOrTagThatCannotBeOpenedIsNamedAndNothingStaysOpen) {
    for (const OpenRoutine& r : kRoutines) {
        SCOPED_TRACE(r.alias);
        makeTables(false);
        std::filesystem::remove(dir.file(std::string(r.alias) + ".dbf"));
        Result opened = Books().open(r.id);
        EXPECT_FALSE(opened);
        EXPECT_EQ(opened.unopenedFile(), r.failureText);
        EXPECT_EQ(
            opened.message(),
            "no such table: " + QString::fromStdString(dir.file(std::string(r.alias) + ".dbf")));
        EXPECT_TRUE(Books().noHandles());
        EXPECT_EQ(code4errorCode(Books().engine(), 0), 0);
        code4close(Books().engine());
    }
    // A group that does not list a tag: the tag's file is named.
    makeTables(false);
    code4autoOpen(Books().engine(), 0);
    code4safety(Books().engine(), 0);
    DATA4* d = d4open(Books().engine(), "GSTEXP1");
    TAG4INFO onlyDate[] = {{"EDate", "DTOS(EXPDATE) + STR(ACCNO,4)", kNotDeleted, 0, 0},
                           {nullptr, nullptr, nullptr, 0, 0}};
    ASSERT_EQ(i4create(d, "GSTEXP1", onlyDate), 0);
    code4close(Books().engine());
    code4autoOpen(Books().engine(), 1);
    code4safety(Books().engine(), 1);
    Result opened = Books().open(TableId::Expenses);
    EXPECT_EQ(opened.unopenedFile(), "eAcc.Ntx");
    EXPECT_EQ(opened.message(), "GSTEXP1 has no tag EACC");
    EXPECT_TRUE(Books().noHandles());
    EXPECT_EQ(code4close(Books().engine()), 0);
}

TEST_F(DataTest, StoredRecordsReadBackAndStayCurrent) {
    makeTables(false);
    SetFixedNow(EncodeDate(2026, 12, 13));
    ASSERT_TRUE(testsupport::OpensGSTEXP1());
    // A new expense, then a change to it.
    ASSERT_EQ(d4appendBlank(Books().expenses().data), 0);
    Books().expenseRec() = ExpenseRecord{EncodeDate(1950, 6, 1),   12345678, 21,   3,
                                         "Bakery Equipment Sales", 5400.125, true, 490.91,
                                         "Dough sheeter",          false};
    ASSERT_TRUE(StoreExpenseRec(Books()));
    EXPECT_EQ(d4recNo(Books().expenses().data), 1);
    EXPECT_STREQ(t4alias(d4tagSelected(Books().expenses().data)), "EDATE");
    EXPECT_EQ(f4str(Books().expenses().ExpDate), "20500601");  // moved into the century window
    EXPECT_EQ(f4str(Books().expenses().Amount), "     5400.13");
    d4tagSelect(Books().expenses().data, Books().expenses().eAcc);
    Books().expenseRec() = ExpenseRecord{};
    LoadExpenseRec(Books());
    EXPECT_EQ(Books().expenseRec().ExpDate, EncodeDate(2050, 6, 1));
    EXPECT_EQ(Books().expenseRec().CheckNo, 12345678);
    EXPECT_EQ(Books().expenseRec().PayTo, "Bakery Equipment Sales        ");
    EXPECT_TRUE(Books().expenseRec().LGSTE);
    EXPECT_DOUBLE_EQ(Books().expenseRec().GSTE, 490.91);
    Books().expenseRec().ExpDate = 0;  // no date
    Books().expenseRec().Archive = true;
    ASSERT_TRUE(StoreExpenseRec(Books()));
    EXPECT_STREQ(t4alias(d4tagSelected(Books().expenses().data)), "EACC");
    EXPECT_EQ(f4str(Books().expenses().ExpDate), "        ");
    LoadExpenseRec(Books());
    EXPECT_EQ(Books().expenseRec().ExpDate, 0);
    EXPECT_TRUE(Books().expenseRec().Archive);

    ASSERT_TRUE(testsupport::OpensGSTINC1());
    ASSERT_EQ(d4appendBlank(Books().income().data), 0);
    Books().incomeRec() = IncomeRecord{
        10, EncodeDate(2026, 11, 30), "Payment inv 1043", -110, -10, true, 3, true, false};
    ASSERT_TRUE(StoreIncomeRec(Books()));
    Books().incomeRec() = IncomeRecord{};
    LoadIncomeRec(Books());
    EXPECT_EQ(Books().incomeRec().IncAcc, 10);
    EXPECT_EQ(Books().incomeRec().IncDate, EncodeDate(2026, 11, 30));
    EXPECT_DOUBLE_EQ(Books().incomeRec().IncAmt, -110);
    EXPECT_DOUBLE_EQ(Books().incomeRec().GstI, -10);
    EXPECT_TRUE(Books().incomeRec().IncImp);
    EXPECT_TRUE(Books().incomeRec().lGstI);

    ASSERT_TRUE(testsupport::OpensACCI());
    ASSERT_EQ(d4appendBlank(Books().incomeAccounts().data), 0);
    Books().incAccRec() = AccountRecord{5, QString::fromLatin1("Caf\xe9 Sales"), true};
    ASSERT_TRUE(StoreIncAccRec(Books()));
    LoadIncAccRec(Books());
    EXPECT_EQ(Books().incAccRec().AcDesc.trimmed(), QString::fromLatin1("Caf\xe9 Sales"));
    ASSERT_TRUE(testsupport::OpensFOLDER());
    ASSERT_EQ(d4appendBlank(Books().folders().data), 0);
    Books().folderRec() = FolderRecord{2, "Online Sales"};
    ASSERT_TRUE(StoreFolderRec(Books()));
    LoadFolderRec(Books());
    EXPECT_EQ(Books().folderRec().FolNo, 2);
    // An account number that does not fit is refused and nothing is written.
    ASSERT_TRUE(testsupport::OpensACC());
    ASSERT_EQ(d4appendBlank(Books().expenseAccounts().data), 0);
    Books().expAccRec() = AccountRecord{10000, "Too big", true};
    const Result refused = StoreExpAccRec(Books());
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message().indexOf("does not fit"), -1);
    EXPECT_EQ(d4recCountDo(Books().expenseAccounts().data), 0);
    code4close(Books().engine());
    EXPECT_EQ(code4errorCode(Books().engine(), 0), 0);
    SetFixedNow(-1);
}

TEST_F(DataTest, FirstFreeFolderNumber) {
    makeTables(false);
    struct Case {
        std::vector<int> folders;
        std::vector<int> deleted;  // positions marked deleted
        int want;
    } cases[] = {
        {{1, 2, 4}, {}, 3}, {{2, 5}, {}, 1},        {{1, 2, 3}, {}, 4}, {{}, {}, 1},
        {{4, 2, 1}, {}, 3}, {{-3, 0, 1, 2}, {}, 3}, {{1, 1, 2}, {}, 3}, {{1, 2, 3}, {2}, 3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::OpensFOLDER());
        ASSERT_EQ(d4zap(Books().folders().data, 1, d4recCountDo(Books().folders().data)), 0);
        for (size_t i = 0; i < c.folders.size(); ++i) {
            ASSERT_EQ(d4appendBlank(Books().folders().data), 0);
            f4assignInt(Books().folders().FolNo, c.folders[i]);
            if (std::find(c.deleted.begin(), c.deleted.end(), static_cast<int>(i)) !=
                c.deleted.end())
                d4delete(Books().folders().data);
        }
        EXPECT_EQ(FirstFreeFolderNumber(Books()), c.want) << ::testing::PrintToString(c.folders);
        code4close(Books().engine());
    }
}

TEST_F(DataTest, ASaveThatDoesNotReachTheFileSaysSo) {
    makeTables(true);
    testsupport::FaultyFileSystem faulty;
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "disk full");
        ASSERT_TRUE(testsupport::OpensGSTEXP1());
        ASSERT_EQ(d4go(Books().expenses().data, 7), 0);
        LoadExpenseRec(Books());
        QString before = Books().expenseRec().PayTo;
        Books().expenseRec().PayTo = "Will not be saved";
        code4close(Books().engine());
        code4fileSystem(Books().engine(), &faulty);
        ASSERT_TRUE(testsupport::OpensGSTEXP1());
        ASSERT_EQ(d4go(Books().expenses().data, 7), 0);
        faulty.setReadOnly(readOnly);
        // A disk that is full for a moment: the write fails, the files are
        // put right on reopening.
        if (!readOnly) faulty.failAfter(2, false);
        const Result written = StoreExpenseRec(Books());
        EXPECT_FALSE(written);
        EXPECT_FALSE(written.message().isEmpty());
        faulty.setReadOnly(false);
        faulty.failAfter(0);
        // The table is open again on the same record, and the program goes on.
        ASSERT_NE(Books().expenses().data, nullptr);
        EXPECT_EQ(d4recNo(Books().expenses().data), 7);
        EXPECT_EQ(code4errorCode(Books().engine(), 0), 0);
        if (readOnly) EXPECT_EQ(FieldText(Books().expenses().PayTo), before);
        code4close(Books().engine());
        code4fileSystem(Books().engine(), nullptr);
    }
    // Settings: a read-only disk is reported too.
    code4fileSystem(Books().engine(), &faulty);
    faulty.setReadOnly(true);
    Books().settings().GSTRate = 12.5;
    EXPECT_FALSE(SaveSettingsToTable(Books()));
    faulty.setReadOnly(false);
    code4fileSystem(Books().engine(), nullptr);
}

TEST_F(DataTest, SettingsRoundTrip) {
    makeTables(false);
    ASSERT_TRUE(testsupport::OpensZORN1());
    LoadSettings(Books());
    code4close(Books().engine());
    EXPECT_EQ(Books().settings().FyMonth, 7);
    EXPECT_EQ(Books().settings().FyDay, 1);
    EXPECT_DOUBLE_EQ(Books().settings().GSTRate, 10);
    EXPECT_EQ(Books().settings().GSTString.trimmed(), "GST");
    Books().settings() = SettingsRecord{2, 28, QString(70, 'F'), 11, 12.5, "VAT"};
    ASSERT_TRUE(SaveSettingsToTable(Books()));
    Books().settings() = SettingsRecord{};
    ASSERT_TRUE(testsupport::OpensZORN1());
    LoadSettings(Books());
    EXPECT_EQ(d4recCountDo(Books().programSettings().data), 1);
    code4close(Books().engine());
    EXPECT_EQ(Books().settings().FyMonth, 2);
    EXPECT_EQ(Books().settings().FyDay, 28);
    EXPECT_EQ(Books().settings().FontName.trimmed(), QString(59, 'F'));
    EXPECT_EQ(Books().settings().FontSize, 11);
    EXPECT_DOUBLE_EQ(Books().settings().GSTRate, 12.5);
    EXPECT_EQ(Books().settings().GSTString.trimmed(), "VAT");
}

}  // namespace

namespace {

// A second books object is a whole second set: its own engine on its own
// folder, its own handles, released when it goes, the program's books left
// standing on their record.
TEST_F(DataTest, TwoBooksEachHoldTheirOwnEngineAndTables) {
    makeTables(true);
    testsupport::TempDir other;
    ASSERT_TRUE(CreateTables(QString::fromStdString(other.path()), false, true));
    ASSERT_TRUE(Books().open(TableId::Expenses));
    const long sampleCount = d4recCountDo(Books().expenses().data);
    ASSERT_GT(sampleCount, 0);
    ASSERT_EQ(d4go(Books().expenses().data, 2), 0);
    {
        DataStore second;
        second.start(QString::fromStdString(other.path()));
        ASSERT_TRUE(second.open(TableId::Expenses));
        EXPECT_NE(second.engine(), Books().engine());
        EXPECT_NE(second.expenses().data, Books().expenses().data);
        EXPECT_EQ(d4recCountDo(second.expenses().data), 0);
        EXPECT_TRUE(second.isOpen(TableId::Expenses));
    }
    EXPECT_EQ(d4recCountDo(Books().expenses().data), sampleCount);
    EXPECT_EQ(d4recNo(Books().expenses().data), 2);
    EXPECT_TRUE(Books().close(TableId::Expenses));
}

}  // namespace
