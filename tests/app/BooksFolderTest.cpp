// Where the desktop program starts: the command line, the user's books
// folder, its first start with the sample question, and the main window
// started on what that made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcessEnvironment>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/safety/FolderLock.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "gui/app/BooksFolder.h"
#include "gui/app/MainU.h"
#include "gui/platform/DataFailures.h"
#include "support/Controls.h"
#include "support/FakePlatform.h"
#include "support/ScriptedPrompter.h"
#include "support/TestSupport.h"
#include "support/WindowSeamGuards.h"
#include "xbase/CodeBase.h"

using testsupport::Control;

namespace {

namespace fs = std::filesystem;
using testsupport::folderSnapshot;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Opens the table in a context of its own with autoOpen off, so no tag files are opened. It
// returns -1 when d4open fails, which tells a missing table apart from an empty one.
long records(const std::string& dir, const char* alias) {
    CODE4* c4 = code4initP();
    code4directory(c4, dir);
    code4autoOpen(c4, 0);
    DATA4* d = d4open(c4, alias);
    const long n = d ? d4recCountDo(d) : -1;
    code4initUndoP(c4);
    return n;
}

// Sorted, so that comparisons do not depend on the order in which the folder lists its entries.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts in a folder of its own and goes back where it was.
class BooksFolderTest : public ::testing::Test {
  protected:
    // Each test works in cwd; several tests check that cwd stays empty, so nothing may be written
    // there by accident.
    void SetUp() override {
        oldDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(q(cwd.path())));
    }
    void TearDown() override { QDir::setCurrent(oldDir_); }

    // root holds the folders and files a test makes; cwd is only the folder the program starts in.
    TempDir root;
    TempDir cwd;
    QString oldDir_;
    testsupport::ProgramExitGuard programExit_;
};

// Each case is traced by its arguments. The problem text is empty exactly when the kind is not
// Invalid.
TEST(LaunchArgumentsTest, TheCommandLineChoosesTheFolder) {
    using K = LaunchRequest::Kind;
    struct Case {
        QStringList args;
        K kind;
        QString folder;
    };
    const Case cases[] = {
        {{}, K::CurrentFolder, ""},
        {{"/srv/books"}, K::FolderArgument, "/srv/books"},
        {{"books"}, K::FolderArgument, "books"},
        {{"--books"}, K::Books, ""},
        {{"--books", "/srv/books"}, K::Books, "/srv/books"},
        {{"--books=/srv/books"}, K::Books, "/srv/books"},
        {{"--version"}, K::Version, ""},
        {{"/srv/books", "--version"}, K::Version, ""},
        {{"--help"}, K::Help, ""},
        {{"-h"}, K::Help, ""},
        {{"--books", "--help"}, K::Help, ""},
        // What cannot be meant, rather than a guess.
        {{"--frobnicate"}, K::Invalid, ""},
        {{"a", "b"}, K::Invalid, ""},
        {{"--books", "a", "b"}, K::Invalid, ""},
        {{"a", "--books"}, K::Invalid, ""},
        {{"--books="}, K::Invalid, ""},
    };
    for (const Case& c : cases) {
        const LaunchRequest r = ParseLaunchArguments(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.folder, c.folder);
        EXPECT_EQ(r.problem.isEmpty(), c.kind != K::Invalid) << r.problem.toStdString();
    }
}

// The cases show the order: a named folder wins over TALLYWICK_BOOKS, which wins over an absolute
// XDG_DATA_HOME, which wins over HOME/.local/share. Relative names are taken from the current
// folder, and "mine/../ours/" comes out as here + "/ours".
TEST_F(BooksFolderTest, TheBooksFolderComesFromTheArgumentTheEnvironmentOrTheDataHome) {
    const QString here = QDir::currentPath();
    struct Case {
        QString named, books, dataHome, home;
        QString expected;
    };
    const Case cases[] = {
        {"", "", "/x/data", "/home/u", "/x/data/Tallywick/books"},
        {"", "", "", "/home/u", "/home/u/.local/share/Tallywick/books"},
        // A relative data home is not one (XDG base directories).
        {"", "", "x/data", "/home/u", "/home/u/.local/share/Tallywick/books"},
        {"", "/srv/books", "/x/data", "/home/u", "/srv/books"},
        {"", "shop/books", "/x/data", "/home/u", here + "/shop/books"},
        {"/mine", "/srv/books", "/x/data", "/home/u", "/mine"},
        {"mine/../ours/", "/srv/books", "", "/home/u", here + "/ours"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env;
        if (!c.books.isEmpty()) env.insert("TALLYWICK_BOOKS", c.books);
        if (!c.dataHome.isEmpty()) env.insert("XDG_DATA_HOME", c.dataHome);
        env.insert("HOME", c.home);
        EXPECT_EQ(BooksFolderPath(c.named, env), c.expected)
            << "named " << c.named.toStdString() << ", TALLYWICK_BOOKS " << c.books.toStdString()
            << ", XDG_DATA_HOME " << c.dataHome.toStdString();
    }
}

TEST_F(BooksFolderTest, TheFirstStartAsksOnceAndMakesTablesTheMainWindowOpens) {
    struct Case {
        int answer;
        bool sample;
    };
    // Once with No and once with Yes to the sample question.
    for (const Case c : {Case{BtnNo, false}, Case{BtnYes, true}}) {
        SCOPED_TRACE(c.sample ? "Yes" : "No");
        // The data home itself may not be there yet either.
        const std::string parent = root.file(c.sample ? "yes/Tallywick" : "no/Tallywick");
        const std::string books = parent + "/books";
        {
            ScriptedPrompter prompts;
            // The sample question must be asked exactly once, offering Yes and No, and it gets the
            // case's answer.
            prompts.expect(PromptKind::Confirmation, kSampleBusinessQuestion, c.answer,
                           BtnYes | BtnNo);
            QString error;
            ASSERT_TRUE(PrepareBooksFolder(q(books), &error)) << error.toStdString();
        }
        // Whole, private, and nothing left beside it.
        EXPECT_EQ(entries(parent), std::vector<std::string>{"books"});
        // The books folder must be readable, writable and enterable by its owner only.
        EXPECT_EQ(fs::status(books).permissions() & fs::perms::all, fs::perms::owner_all);
        // ZORN1 has one record whatever the answer; the other tables have records only when the
        // sample was accepted.
        EXPECT_EQ(records(books, "ZORN1"), 1);
        for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"}) {
            if (c.sample)
                EXPECT_GT(records(books, alias), 0) << alias;
            else
                EXPECT_EQ(records(books, alias), 0) << alias;
        }

        // Started again: no question, and not a byte changes.
        const auto before = folderSnapshot(books);
        {
            // No expectation is given, so any question asked on this second start fails the test.
            ScriptedPrompter prompts;
            QString error;
            EXPECT_TRUE(PrepareBooksFolder(q(books), &error)) << error.toStdString();
        }
        EXPECT_EQ(folderSnapshot(books), before);

        // The main window starts on the new books without a message.
        ScriptedPrompter prompts;
        testsupport::FakePlatform platform;
        // Static, so the lambda handed to SetProgramExit can reach it without capturing anything.
        static std::vector<int> exits;
        exits.clear();
        SetProgramExit([](int code) { exits.push_back(code); });
        const QString old = QDir::currentPath();
        // The main window is started from inside the books folder, and the old folder is restored
        // afterwards.
        ASSERT_TRUE(QDir::setCurrent(q(books)));
        DataStore program;
        program.setDir(q(books));
        InstallDataFailureHandling(program);
        {
            TFormMain main(program);
            ASSERT_TRUE(main.StartUp());
            // The folder list has more than one entry only when the sample data was made.
            EXPECT_EQ(Control<QComboBox>(main, "FolderCBox")->count() > 1, c.sample);
            main.close();
        }
        QDir::setCurrent(old);
        EXPECT_TRUE(exits.empty());
    }
}

TEST_F(BooksFolderTest, AFolderThatIsThereIsUsedAsItIs) {
    struct Case {
        const char* what;
        bool tables;
        std::vector<std::pair<std::string, std::string>> files;
    };
    // Three folders that already exist: real books, unrelated files, and nothing at all.
    const Case cases[] = {
        {"books of an earlier start", true, {}},
        {"a folder of other files", false, {{"notes.txt", "remember the receipts\n"}}},
        {"an empty folder", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A parent of the test's own: other tests add and remove folders in
        // the system's temporary folder meanwhile.
        const std::string parent = root.file(std::string("case ") + c.what);
        const std::string books = parent + "/books";
        // The folder exists before PrepareBooksFolder runs, which is what these cases test.
        ASSERT_TRUE(fs::create_directories(books));
        QString error;
        if (c.tables) ASSERT_TRUE(CreateTables(q(books), true, false));
        for (const auto& [name, bytes] : c.files)
            ASSERT_TRUE(testsupport::writeFile(books + "/" + name, bytes));
        const auto before = folderSnapshot(books);
        const auto parentBefore = entries(parent);
        ScriptedPrompter prompts;  // any question fails the test
        EXPECT_TRUE(PrepareBooksFolder(q(books), &error)) << error.toStdString();
        // Neither the folder nor its parent may change by a single entry or byte.
        EXPECT_EQ(folderSnapshot(books), before);
        EXPECT_EQ(entries(parent), parentBefore);
    }
}

// Each path below can be neither used nor made as a folder; the call must fail with a message and
// leave root as it was.
TEST_F(BooksFolderTest, WhatCannotBeTheBooksFolderIsToldAndLeftAlone) {
    ASSERT_TRUE(testsupport::writeFile(root.file("a-file"), "not books"));
    // The link's target is never created, so the link leads nowhere.
    fs::create_symlink(root.file("nowhere"), root.file("dangling"));
    // A file, a link that leads nowhere, and a folder whose parent is a file.
    for (const std::string& books :
         {root.file("a-file"), root.file("dangling"), root.file("a-file/books")}) {
        SCOPED_TRACE(books);
        const auto before = entries(root.path());
        ScriptedPrompter prompts;  // nothing is asked about a folder that cannot be made
        QString error;
        EXPECT_FALSE(PrepareBooksFolder(q(books), &error));
        EXPECT_FALSE(error.isEmpty());
        // Nothing may be made beside the bad path, and the file and the link must keep what they
        // were.
        EXPECT_EQ(entries(root.path()), before);
        EXPECT_EQ(testsupport::readFile(root.file("a-file")), "not books");
        EXPECT_TRUE(fs::is_symlink(root.file("dangling")));
    }
}

// The environment names folders under root. Only a books request may create one of them, and the
// data home and home folders must never appear.
TEST_F(BooksFolderTest, OnlyTheBooksRequestMakesOrEntersTheBooksFolder) {
    const std::string elsewhere = root.file("elsewhere");
    fs::create_directory(elsewhere);
    QProcessEnvironment env;
    env.insert("TALLYWICK_BOOKS", q(root.file("from-env")));
    env.insert("XDG_DATA_HOME", q(root.file("data")));
    env.insert("HOME", q(root.file("home")));
    using K = LaunchRequest::Kind;
    struct Case {
        const char* what;
        LaunchRequest request;
        // The expected current folder and the expected books folder differ only for the non-books
        // requests.
        std::string current;  // the folder the program then works in
        std::string made;     // the books folder made, or nothing
    };
    const std::vector<Case> cases = {
        {"started by hand", {K::CurrentFolder, {}, {}}, cwd.path(), ""},
        {"a folder argument", {K::FolderArgument, q(elsewhere), {}}, elsewhere, ""},
        {"--books", {K::Books, {}, {}}, root.file("from-env"), root.file("from-env")},
        {"--books DIR",
         {K::Books, q(root.file("named")), {}},
         root.file("named"),
         root.file("named")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from cwd, since EnterStartFolder changes the current folder.
        ASSERT_TRUE(QDir::setCurrent(q(cwd.path())));
        ScriptedPrompter prompts;
        if (!c.made.empty())
            prompts.expect(PromptKind::Confirmation, kSampleBusinessQuestion, BtnNo);
        QString error;
        EXPECT_TRUE(EnterStartFolder(c.request, env, &error)) << error.toStdString();
        // Canonical paths are compared, so links in the temporary folder's path do not cause a
        // false mismatch.
        EXPECT_EQ(fs::canonical(QDir::currentPath().toStdString()), fs::canonical(c.current));
        if (!c.made.empty()) EXPECT_EQ(records(c.made, "ZORN1"), 1);
        // No case may write into the folder the program was started in.
        EXPECT_TRUE(entries(cwd.path()).empty());
        EXPECT_FALSE(fs::exists(root.file("data")));
        EXPECT_FALSE(fs::exists(root.file("home")));
        // TALLYWICK_BOOKS is read only for a books request; in other cases its folder must not be
        // made.
        if (c.request.kind != K::Books) EXPECT_FALSE(fs::exists(root.file("from-env")));
    }
}

// The program's start as main runs it. One that cannot go on shows its
// message and nothing else: neither the main window nor the splash is shown
// before it or after it, and the program stays where it was. One that can
// shows the main window, whose start-up then runs on the books named.
TEST_F(BooksFolderTest, AStartThatCannotGoOnShowsItsMessageAndNoWindow) {
    const std::string books = root.file("books"), empty = root.file("empty");
    fs::create_directory(books);
    fs::create_directory(empty);
    const Result made = CreateTables(q(books), false, false);
    ASSERT_TRUE(made) << made.message().toStdString();
    // Stands for another program: while it holds the lock on the books, the launch must refuse
    // them.
    FolderLock other;
    auto visibleWindows = [] {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) names << w->objectName();
        return names;
    };
    struct Case {
        const char* what;
        std::string folder;
        bool locked;  // another program holds the books
        PromptKind kind;
        QString message;  // empty: the start goes on
    };
    const Case cases[] = {
        {"a second program on the books", books, true, PromptKind::Information,
         "Tallywick is already running on this folder."},
        {"a folder that is not there", root.file("nonexistent"), false, PromptKind::Error,
         "The folder " + q(root.file("nonexistent")) + " does not exist."},
        {"a folder without the tables", empty, false, PromptKind::Information,
         "Database files not found in startup directory\nProgram must be started from the "
         "directory containing the data files.\n\nStartup directory: " +
             q(empty)},
        {"the books, free", books, false, PromptKind::Information, ""},
    };
    testsupport::FakePlatform platform;
    static std::vector<int> exits;
    // The exit hook must never be called: a start that fails reports through its message and
    // returns null instead of ending the process.
    SetProgramExit([](int code) { exits.push_back(code); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exits.clear();
        ASSERT_TRUE(QDir::setCurrent(q(cwd.path())));
        // The lock is taken only in the locked case and released at the end of each case.
        if (c.locked) ASSERT_TRUE(other.acquire(q(c.folder)));
        const auto before = folderSnapshot(books);
        ScriptedPrompter prompts;
        // Stays "not asked" when no prompt appears, so a missing message fails the comparison with
        // the empty list below.
        QStringList shownWithTheMessage{"not asked"};
        // Records which top-level windows are visible at the moment the message is shown.
        prompts.whenAsked = [&](const testsupport::SeenPrompt&) {
            shownWithTheMessage = visibleWindows();
        };
        if (!c.message.isEmpty()) prompts.expect(c.kind, c.message, BtnOk, BtnOk);
        DataStore program;
        InstallDataFailureHandling(program);
        std::unique_ptr<TFormMain> main = LaunchMainWindow(
            program, {LaunchRequest::FolderArgument, q(c.folder), {}}, QProcessEnvironment());
        if (c.message.isEmpty()) {
            ASSERT_TRUE(main != nullptr);
            EXPECT_TRUE(main->isVisible());
            // Showing the window queues its start-up, and processing events runs it.
            QApplication::processEvents();  // the start-up, which the showing set off
            EXPECT_TRUE(main->startedUp());
            // The started program now holds the books, so another acquire fails.
            EXPECT_FALSE(other.acquire(q(books)));  // the books are the program's
            main->close();
            EXPECT_TRUE(exits.empty());
            continue;
        }
        EXPECT_TRUE(main == nullptr);
        EXPECT_EQ(shownWithTheMessage.join(", ").toStdString(), "");
        EXPECT_EQ(visibleWindows().join(", ").toStdString(), "");
        EXPECT_TRUE(exits.empty());
        // After a refused start the program is in the named folder when that folder exists, as in
        // the locked and empty cases, and otherwise still in cwd.
        EXPECT_EQ(fs::canonical(QDir::currentPath().toStdString()),
                  fs::canonical(fs::exists(c.folder) ? c.folder : cwd.path()));
        EXPECT_EQ(folderSnapshot(books), before);
        other.release();
    }
}

TEST_F(BooksFolderTest, ABooksFolderThatCannotBeMadeEndsTheStartWithAMessage) {
    ASSERT_TRUE(testsupport::writeFile(root.file("a-file"), "not books"));
    ScriptedPrompter prompts;
    QString error;
    // The requested folder's parent is a file, so the folder cannot be made, and the message must
    // name that file.
    const LaunchRequest request{LaunchRequest::Books, q(root.file("a-file/books")), {}};
    EXPECT_FALSE(EnterStartFolder(request, QProcessEnvironment(), &error));
    EXPECT_TRUE(error.contains(q(root.file("a-file")))) << error.toStdString();
    // The failed start leaves the current folder where it was.
    EXPECT_EQ(fs::canonical(QDir::currentPath().toStdString()), fs::canonical(cwd.path()));
}

}  // namespace
