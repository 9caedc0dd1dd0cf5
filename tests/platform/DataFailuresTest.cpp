// How the windows end the program on a data file they cannot use: the open
// routines, the engine's unhandled errors, and amounts typed in a box.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/seams/AppLocale.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"
#include "gui/platform/DataFailures.h"
#include "support/ScriptedPrompter.h"
#include "support/TestSupport.h"
#include "support/WindowSeamGuards.h"

namespace {

// Collects the codes passed to the program exit hook instead of ending the process. It is a
// function-local static so that the captureless lambda in SetUp can reach it.
std::vector<int>& exits() {
    static std::vector<int> calls;
    return calls;
}

class DataFailuresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        exits().clear();
        SetProgramExit([](int code) { exits().push_back(code); });
        const Result made = CreateTables(QString::fromStdString(dir.path()), false, true);
        ASSERT_TRUE(made) << made.message().toStdString();
        InitEngine(books_, QString::fromStdString(dir.path()));
        // The tests see this handling's messages through prompts and its exits through exits().
        InstallDataFailureHandling(books_);
    }
    DataStore& books() { return books_; }
    void TearDown() override { ReleaseEngine(books()); }

    testsupport::TempDir dir;
    DataStore books_;
    testsupport::ProgramExitGuard programExit_;
    testsupport::ScriptedPrompter prompts;
};

TEST_F(DataFailuresTest, ATableThatCannotBeOpenedEndsTheProgramNamingItsFile) {
    struct Routine {
        const char* alias;
        bool (*open)(DataStore&);
        const char* fileText;
    } routines[] = {
        {"ACC", OpenACC, "ACC.DBF"},
        {"ACCI", OpenACCI, "ACCI.DBF"},
        {"FOLDER", OpenFOLDER, "FOLDER.DBF"},
        {"GSTEXP1", OpenGSTEXP1, "GSTEXP1.DBF"},
        {"GSTINC1", OpenGSTINC1, "GSTINC1.DBF"},
        {"ZORN1", OpenZORN1, "ZORN1.DBF"},
    };
    for (const Routine& r : routines) {
        SCOPED_TRACE(r.alias);
        exits().clear();
        ASSERT_TRUE(r.open(books()));
        EXPECT_TRUE(exits().empty());
        ASSERT_TRUE(CloseTables(books()));
        // The file on disk is the alias in lower case with ".dbf", while the first message names
        // it in upper case, as fileText gives it.
        const std::string file = dir.file(std::string(r.alias) + ".dbf");
        std::filesystem::rename(file, file + ".away");
        exits().clear();
        prompts.expect(
            PromptKind::Information,
            QString("Unable to open file %1\nProgram will now terminate.").arg(r.fileText), BtnOk,
            BtnOk);
        // The error message names the full path of the file that is missing.
        prompts.expect(PromptKind::Error, "A data file could not be used:\nno such table: " +
                                              QString::fromStdString(file));
        EXPECT_FALSE(r.open(books()));
        EXPECT_EQ(exits(), std::vector<int>{1});
        EXPECT_TRUE(NoTableHandles(books()));
        // The file is put back so that the next routine, and TearDown, find every table.
        std::filesystem::rename(file + ".away", file);
    }
}

TEST_F(DataFailuresTest, PendingEngineErrorsEndTheProgramWithTheirReason) {
    ASSERT_TRUE(OpenACC(books()));
    EXPECT_EQ(error4exitTest(books().engine()), 0);
    // Freshly made tables hold no records, so moving to record 5 fails and leaves XB_ERR_RECNO
    // pending on the engine.
    EXPECT_EQ(d4go(books().expenseAccounts().data, 5), XB_ERR_RECNO);
    prompts.expect(PromptKind::Error, "A data file could not be used:\nACC has no record 5");
    EXPECT_EQ(error4exitTest(books().engine()), XB_ERR_RECNO);
    EXPECT_EQ(exits(), std::vector<int>{1});
    // The pending error is cleared before TearDown releases the engine.
    code4errorCode(books().engine(), 0);
}

TEST_F(DataFailuresTest, AnAmountThatIsNoNumberIsRefusedWithItsText) {
    QString laid = "unchanged";
    prompts.expect(PromptKind::Error, "'12a' is not a valid floating point value.");
    // The message quotes the text without its surrounding spaces, and on refusal laid keeps its
    // old value.
    EXPECT_FALSE(ReformatAmountEdit(" 12a ", "%9.2f", &laid));
    EXPECT_EQ(laid, "unchanged");
    EXPECT_TRUE(ReformatAmountEdit("12", "%9.2f", &laid));
    // "12" is laid out with two decimals, using the locale's separator.
    EXPECT_EQ(laid.trimmed(), QString("12") + AppLocale().decimalSeparator + "00");
    EXPECT_TRUE(exits().empty());
}

}  // namespace
