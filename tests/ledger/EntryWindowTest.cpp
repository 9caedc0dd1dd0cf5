// What the account and folder definition windows do alike, for both: a save
// that does not reach the file, a new record the table refuses, and help.
#include <QLineEdit>
#include <QPushButton>

#include "LedgerFixture.h"
#include "core/store/DataStore.h"
#include "gui/ledger/AccountU.h"
#include "gui/ledger/FolderU.h"
#include "support/FaultyFileSystem.h"

namespace {

using ledgertest::LedgerTest;
using ledgertest::Row;

struct Entry {
    const char* window;   // "TAccount"
    const char* alias;    // its table
    const char* what;     // "The account", in the failure message
    const char* another;  // "Add another account?"
    int help;
    bool account;  // an expense account, else a folder
    // The row the table holds for it.
    Row (*row)(long recNo, int no, const QString& text);
    // Opens its table and hands the window the record number, as the setup
    // loop does; what the window gives back.
    bool (*open)(DataStore& books, long recNo);
    long (*recNo)();
};

const Entry kEntries[] = {
    {"TAccount", "ACC", "The account", "Add another account?", 550, true,
     [](long recNo, int no, const QString& text) { return Row{recNo, no, 0, text, true, false}; },
     [](DataStore& books, long recNo) {
         auto* w = qobject_cast<TAccount*>(TaskWindow("TAccount"));
         w->setKind(AccountKind::Expense);
         w->handOverIn(recNo);
         return OpenACC(books);
     },
     [] { return qobject_cast<TAccount*>(TaskWindow("TAccount"))->handedOver(); }},
    {"TFolderF", "FOLDER", "The folder", "Add another folder?", 570, false,
     [](long recNo, int no, const QString& text) {
         return Row{recNo, no, 0, text};
     },
     [](DataStore& books, long recNo) {
         qobject_cast<TFolderF*>(TaskWindow("TFolderF"))->handOverIn(recNo);
         return OpenFOLDER(books);
     },
     [] { return qobject_cast<TFolderF*>(TaskWindow("TFolderF"))->handedOver(); }},
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.window;
}

class EntryWindowTest : public LedgerTest, public ::testing::WithParamInterface<Entry> {
  protected:
    // Puts the entry numbered no into the books; its record number.
    long put(int no, const QString& text) {
        return GetParam().account ? account("ACC", no, text) : folder(no, text);
    }
    // The window on the entry at recNo (0: a new one).
    TLedgerEntry* show(long recNo) {
        EXPECT_TRUE(GetParam().open(books(), recNo));
        closed.clear();
        auto* w = window<TLedgerEntry>(GetParam().window);
        w->FormShow();
        return w;
    }
};

// A save that did not reach the file used to close the window as if it had.
TEST_P(EntryWindowTest, ASaveThatDoesNotReachTheFileSaysSoAndKeepsTheWindowOpen) {
    const Entry& e = GetParam();
    const long first = put(2, "Rent");
    start();
    testsupport::FaultyFileSystem faulty;
    code4fileSystem(books().engine(), &faulty);
    prompts.allowAny();
    for (long recNo : {first, 0L}) {
        SCOPED_TRACE(recNo ? "existing" : "new");
        TLedgerEntry* w = show(recNo);
        w->Edit1->setText("Not written");
        faulty.setReadOnly(true);
        w->BtnSave->click();
        faulty.setReadOnly(false);
        EXPECT_FALSE(wasClosed(e.window));
        EXPECT_EQ(e.recNo(), recNo);
        // One message, and no question of adding another.
        ASSERT_EQ(prompts.seen().size(), recNo ? 1u : 2u);
        const testsupport::SeenPrompt& p = prompts.seen().back();
        EXPECT_EQ(p.kind, PromptKind::Warning);
        const QString failure = QString::fromStdString(faulty.lastFailure());
        EXPECT_EQ(p.text, QString(e.what) + " could not be written to the data file:\n" + failure);
        EXPECT_FALSE(failure.isEmpty());
        for (const testsupport::SeenPrompt& seen : prompts.seen()) EXPECT_NE(seen.text, e.another);
        code4close(books().engine());
    }
    code4fileSystem(books().engine(), nullptr);
    EXPECT_EQ(rows(e.alias), std::vector<Row>{e.row(first, 2, "Rent")});
}

TEST_P(EntryWindowTest, ANewRecordTheTableRefusesIsReportedAndWritesNothing) {
    const Entry& e = GetParam();
    put(1, "Rent");
    start();
    const std::string before = allFiles();
    code4readOnly(books().engine(), 1);
    TLedgerEntry* w = show(0);
    w->Edit1->setText("Fuel");
    prompts.expect(PromptKind::Warning, "Unable to Add Record at this time . . . ", BtnOk, BtnOk);
    w->BtnSave->click();
    EXPECT_FALSE(wasClosed(e.window));
    EXPECT_EQ(e.recNo(), 0);
    code4close(books().engine());
    code4readOnly(books().engine(), 0);
    EXPECT_TRUE(allFiles() == before);
}

TEST_P(EntryWindowTest, HelpOpensItsTopicAndCancelCloses) {
    const Entry& e = GetParam();
    start();
    TLedgerEntry* w = show(0);
    w->BitBtn1->click();
    EXPECT_EQ(platform.helpTopics, std::vector<int>{e.help});
    w->BtnCancel->click();
    EXPECT_TRUE(wasClosed(e.window));
    code4close(books().engine());
}

INSTANTIATE_TEST_SUITE_P(Windows, EntryWindowTest, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<Entry>& p) {
                             return std::string(p.param.window + 1);
                         });

}  // namespace
