// Backup and Restore of the main window, driven through its pictures and
// the drive and directory chooser, with the program's own texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "BackupSupport.h"
#include "core/conversions/DbUtil.h"
#include "core/seams/Clock.h"
#include "core/seams/StatusLine.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "gui/app/DriveDirU.h"
#include "gui/app/MainU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/TaskWindows.h"
#include "support/Controls.h"
#include "support/FakePlatform.h"
#include "support/ScriptedPrompter.h"
#include "support/StatusSpy.h"
#include "support/TestSupport.h"
#include "support/WindowSeamGuards.h"
#include "xbase/FileSystem.h"

using testsupport::Control;

namespace {

using backuptest::filesOf;
using testsupport::readFile;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::vector<int>& exits() {
    static std::vector<int> calls;
    return calls;
}

using testsupport::StatusSpy;

class BackupWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldDir_ = QDir::currentPath();
        const Result made = CreateTables(q(books.path()), true, false);
        ASSERT_TRUE(made) << made.message().toStdString();
        QDir::setCurrent(q(books.path()));
        store_.setDir(q(books.path()));
        InstallDataFailureHandling(store_);
        exits().clear();
        SetProgramExit([](int code) { exits().push_back(code); });
        SetFixedNow(EncodeDate(2026, 2, 11) + 0.4);
        // One drive holds both folders: the system's temporary folder.
        drive = QDir::cleanPath(q(std::filesystem::temp_directory_path().string()));
        SetDriveList([this] { return QList<DriveEntry>{{drive, "Temporary"}}; });
        // The home folder, where the chooser first opens, is the test's own.
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", home.path().c_str());
        main = std::make_unique<TFormMain>(store_);
        ASSERT_TRUE(main->StartUp());
    }
    // The folder the chooser gave back the last time it was shown.
    static QString chosenFolder() {
        auto* w = qobject_cast<TDriveDir*>(TaskWindow("TDriveDir"));
        return w != nullptr ? w->BackupDir : QString();
    }

    void TearDown() override {
        if (main) main->close();
        main.reset();
        SetDriveList({});
        qputenv("HOME", oldHome_);
        QDir::setCurrent(oldDir_);
        EXPECT_TRUE(exits().empty());
    }

    // Answers the chooser by opening folder and pressing its BtnOK.
    void choose(const std::string& folder) {
        platform.onModal = [this, folder](QDialog* d) {
            auto* w = static_cast<TDriveDir*>(d);
            w->SetDirectory(q(folder));
            w->BtnOK->click();
            return QDialog::Accepted;
        };
    }

    // A backup into folder through the chooser, told when it is done.
    void backUpTo(const std::string& folder) {
        choose(folder);
        expectBackedUp(folder);
        Control<QToolButton>(*main, "BtnBackup")->click();
    }
    void expectBackedUp(const std::string& folder) {
        prompts.expect(PromptKind::Information,
                       "The five tables were backed up to " + q(folder) + ".", BtnOk, BtnOk);
    }
    // The question before a restore from folder, answered; with Yes, the
    // restore is done and says so, unless it fails (done false).
    void expectRestore(const std::string& folder, int answer = BtnYes, bool done = true) {
        prompts.expect(PromptKind::Confirmation, restoreQuestion(folder), answer,
                       BtnYes | BtnNo | DefaultButton(BtnNo));
        if (answer == BtnYes && done)
            prompts.expect(PromptKind::Information,
                           "The five tables were restored from " + q(folder) + ".", BtnOk, BtnOk);
    }
    static QString restoreQuestion(const std::string& folder) {
        return "Replace the books with the backup in " + q(folder) +
               "?\n\nEverything entered since that backup was made will be replaced. A restore "
               "point of the books as they are now is kept first: Undo Last Operation brings "
               "them back.";
    }

    // The five tables as a backup holds them.
    std::map<std::string, std::string> tablesAsBackup() const {
        std::map<std::string, std::string> files;
        for (const char* alias : backuptest::kAliases)
            files[std::string(alias) + ".bak"] = readFile(books.file(std::string(alias) + ".dbf"));
        return files;
    }

    QStringList folderList() const {
        QStringList items;
        for (int i = 0; i < Control<QComboBox>(*main, "FolderCBox")->count(); ++i)
            items << Control<QComboBox>(*main, "FolderCBox")->itemText(i);
        return items;
    }

    testsupport::TempDir books, media, home;
    DataStore store_;  // the program's books, on the folder books
    testsupport::ProgramExitGuard programExit_;
    testsupport::ClockGuard clock_;
    testsupport::FakePlatform platform;
    testsupport::ScriptedPrompter prompts;
    std::unique_ptr<TFormMain> main;
    QString drive;
    QString oldDir_;
    QByteArray oldHome_;
};

// The chooser opens on the home folder the first time (never on the books),
// lists the folders from the drive's top down and the files of the chosen
// one; a subfolder is opened and chosen, the backup lands there and says so.
TEST_F(BackupWindowTest, BackupToAFolderChosenInTheChooser) {
    std::filesystem::create_directories(media.file("stick"));
    testsupport::writeFile(media.file("notes.txt"), "x");
    QString caption, okCaption, dirShown;
    QStringList chain, files, afterOpen;
    bool filesEnabled = true;
    platform.onModal = [&](QDialog* d) {
        auto* w = static_cast<TDriveDir*>(d);
        w->show();  // as exec() does; so that Enter could reach the default button
        caption = w->windowTitle();
        okCaption = w->BtnOK->text();
        dirShown = w->Directory();
        for (int i = 0; i < w->DirectoryListBox1->count(); ++i)
            chain << w->DirectoryListBox1->item(i)->text();
        filesEnabled = w->FileListBox1->isEnabled();
        w->SetDirectory(q(media.path()));
        for (int i = 0; i < w->FileListBox1->count(); ++i)
            files << w->FileListBox1->item(i)->text();
        QListWidgetItem* stick = w->DirectoryListBox1->item(w->DirectoryListBox1->count() - 1);
        afterOpen << stick->text();
        // Enter opens the folder and leaves the window open.
        w->DirectoryListBox1->setCurrentItem(stick);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w->DirectoryListBox1, &enter);
        afterOpen << w->Directory() << (w->isVisible() ? "open" : "closed");
        afterOpen << w->DirectoryListBox1->currentItem()->text();
        w->BtnOK->click();
        return QDialog::Accepted;
    };
    StatusSpy status(main.get());
    expectBackedUp(media.file("stick"));
    Control<QToolButton>(*main, "BtnBackup")->click();
    EXPECT_EQ(platform.modalShown, std::vector<QString>{"TDriveDir"});
    EXPECT_EQ(caption, "Choose Backup Drive & Directory");
    EXPECT_EQ(okCaption, "Backup");
    EXPECT_EQ(dirShown, q(home.path()));
    EXPECT_EQ(chain.front(), drive);
    EXPECT_EQ(chain.back().trimmed(), QDir(q(home.path())).dirName());
    EXPECT_FALSE(filesEnabled);
    EXPECT_EQ(files, QStringList{"notes.txt"});
    EXPECT_EQ(afterOpen, QStringList({"    stick", q(media.file("stick")), "open", "    stick"}));

    EXPECT_EQ(chosenFolder(), q(media.file("stick")));
    EXPECT_EQ(filesOf(media.file("stick"), "bak"), tablesAsBackup());
    EXPECT_EQ(status.calls,
              QStringList({"status:Copying Data Files", "progress:10", "progress:30", "progress:40",
                           "progress:50", "progress:90", "progress:100", "status:"}));
    EXPECT_EQ(Control<QLabel>(*main, "StatusText")->text(), "");
    EXPECT_EQ(QDir::currentPath(), q(books.path()));
}

// The chooser opens where the last backup went (kept with the books'
// settings file), or on the home folder once that folder is gone. It does
// not take the books folder itself, and makes a new folder to back up into.
TEST_F(BackupWindowTest, TheChooserOpensOnTheLastBackupRefusesTheBooksAndMakesAFolder) {
    const QString made = q(media.file("Backups 2026"));
    QStringList seen;  // what the chooser showed and did, in order
    platform.onModal = [&](QDialog* d) {
        if (auto* ask = qobject_cast<QInputDialog*>(d)) {
            seen << "asked: " + ask->labelText();
            ask->setTextValue(" Backups 2026 ");
            return static_cast<int>(QDialog::Accepted);
        }
        auto* w = static_cast<TDriveDir*>(d);
        w->show();
        seen << "opened on " + w->Directory();
        w->SetDirectory(q(books.path()));
        w->BtnOK->click();
        seen << (w->isVisible() ? "still open" : "closed");
        w->SetDirectory(q(media.path()));
        w->BtnNewFolder->click();
        seen << "chosen " + w->Directory();
        w->BtnOK->click();
        return w->result();
    };
    prompts.expect(PromptKind::Information,
                   "A backup cannot be kept in the books folder itself. Choose another folder, "
                   "best on another drive such as a USB stick.",
                   BtnOk, BtnOk);
    expectBackedUp(made.toStdString());
    Control<QToolButton>(*main, "BtnBackup")->click();
    EXPECT_EQ(seen, QStringList({"opened on " + q(home.path()), "still open",
                                 "asked: Name of the new folder in " + q(media.path()) + ":",
                                 "chosen " + made}));
    EXPECT_EQ(filesOf(made.toStdString(), "bak"), tablesAsBackup());
    EXPECT_TRUE(filesOf(books.path(), "bak").empty());
    EXPECT_NE(readFile(books.file("tallywick.ini")).find("BackupFolder=" + made.toStdString()),
              std::string::npos);

    QString openedOn;
    platform.onModal = [&](QDialog* d) {
        openedOn = static_cast<TDriveDir*>(d)->Directory();
        return static_cast<int>(QDialog::Rejected);
    };
    for (QToolButton* picture :
         {Control<QToolButton>(*main, "BtnBackup"), Control<QToolButton>(*main, "BtnRestore")}) {
        picture->click();
        EXPECT_EQ(openedOn, made) << picture->objectName().toStdString();
    }
    std::filesystem::remove_all(made.toStdString());
    Control<QToolButton>(*main, "BtnBackup")->click();
    EXPECT_EQ(openedOn, q(home.path()));
}

// A restore asks before it replaces the books, and Enter answers No; No
// changes nothing: no restore point, no index made again.
TEST_F(BackupWindowTest, ARestoreAsksBeforeItReplacesTheBooks) {
    backUpTo(media.path());
    const auto before = testsupport::folderSnapshot(books.path());
    StatusSpy status(main.get());
    choose(media.path());
    expectRestore(media.path(), BtnNo);
    Control<QToolButton>(*main, "BtnRestore")->click();
    EXPECT_TRUE(prompts.done());
    EXPECT_TRUE(testsupport::folderSnapshot(books.path()) == before);
    EXPECT_EQ(status.calls, QStringList());
}

const QString kFolder9 = "   9 - " + QString("After the backup").leftJustified(30);

// The tables come back as they were backed up, every index file is made
// again, the settings stay as they are now and the folder list shows the
// backup's folders.
TEST_F(BackupWindowTest, RestoreBringsTheTablesBackAndRebuildsEveryTag) {
    backUpTo(media.path());
    const auto backedUp = filesOf(media.path(), "bak");
    ASSERT_EQ(backedUp.size(), 5u);

    main->close();
    main.reset();
    backuptest::addFolder(books.path(), 9, "After the backup");
    main = std::make_unique<TFormMain>(store_);
    ASSERT_TRUE(main->StartUp());
    ASSERT_TRUE(folderList().contains(kFolder9));
    // The default folder is one the backup does not have.
    const int entry9 = static_cast<int>(folderList().indexOf(kFolder9));
    Control<QComboBox>(*main, "FolderCBox")->setCurrentIndex(entry9);
    main->FolderCBoxChange(entry9);
    ASSERT_EQ(main->defaultFolder(), 9);
    Control<QLineEdit>(*main, "Edit3")->setText("VAT");
    main->Edit3Exit();
    const std::string settings = readFile(books.file("ZORN1.dbf"));
    const std::string folTag = readFile(books.file("FolTag.ntx"));

    QString caption, okCaption;
    platform.onModal = [&](QDialog* d) {
        auto* w = static_cast<TDriveDir*>(d);
        caption = w->windowTitle();
        okCaption = w->BtnOK->text();
        w->SetDirectory(q(media.path()));
        w->BtnOK->click();
        return QDialog::Accepted;
    };
    StatusSpy status(main.get());
    expectRestore(media.path());
    Control<QToolButton>(*main, "BtnRestore")->click();
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(caption, "Choose Drive & Directory Containing BACKUP");
    EXPECT_EQ(okCaption, "Restore");
    for (const auto& [name, bytes] : backedUp)
        EXPECT_EQ(readFile(books.file(name.substr(0, name.size() - 4) + ".dbf")), bytes) << name;
    EXPECT_EQ(readFile(books.file("ZORN1.dbf")), settings);
    EXPECT_EQ(store_.settings().GSTString, "VAT");
    // Every tag of every table made again, and fitting the table.
    EXPECT_NE(readFile(books.file("FolTag.ntx")), folTag);
    EXPECT_EQ(status.calls.mid(0, 8),
              QStringList({"status:Copying Data Files", "progress:10", "progress:30", "progress:40",
                           "progress:50", "progress:90", "progress:100", "status:"}));
    EXPECT_EQ(status.calls.mid(8, 2), QStringList({"status:Rebuilding Indexes", "progress:20"}));
    CODE4* c4 = code4initP();
    code4directory(c4, books.path());
    for (const char* alias : backuptest::kAliases) {
        DATA4* d = d4open(c4, alias);
        ASSERT_NE(d, nullptr) << alias << ": " << code4errorText(c4);
        std::string report;
        EXPECT_EQ(d4check(d, &report), 0) << alias << ": " << report;
        EXPECT_GT(d4numTags(d), 0) << alias;
    }
    code4initUndoP(c4);
    EXPECT_FALSE(folderList().contains(kFolder9));
    EXPECT_EQ(main->defaultFolder(), -1);
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->currentIndex(), 0);
    EXPECT_EQ(QDir::currentPath(), q(books.path()));

    // A default folder the backup has stays the default.
    Control<QComboBox>(*main, "FolderCBox")->setCurrentIndex(2);
    main->FolderCBoxChange(2);
    ASSERT_EQ(main->defaultFolder(), 2);
    expectRestore(media.path());
    Control<QToolButton>(*main, "BtnRestore")->click();
    EXPECT_EQ(main->defaultFolder(), 2);
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->currentText(), folderList().at(2));
}

// A restore leaves a restore point of the books as they were: Undo Last
// Operation on the same page takes them back, the folder added after the
// backup included.
TEST_F(BackupWindowTest, UndoAfterARestorePutsBackTheTablesFromBeforeIt) {
    backUpTo(media.path());
    main->close();
    main.reset();
    backuptest::addFolder(books.path(), 9, "After the backup");
    main = std::make_unique<TFormMain>(store_);
    ASSERT_TRUE(main->StartUp());
    const auto before = tablesAsBackup();
    ASSERT_TRUE(folderList().contains(kFolder9));

    choose(media.path());
    expectRestore(media.path());
    Control<QToolButton>(*main, "BtnRestore")->click();
    ASSERT_FALSE(folderList().contains(kFolder9));
    ASSERT_NE(tablesAsBackup(), before);

    prompts.allowAny();  // Yes to the question, OK to the news
    const size_t earlier = prompts.seen().size();
    Control<QToolButton>(*main, "BtnUndo")->click();
    ASSERT_EQ(prompts.seen().size(), earlier + 2);
    EXPECT_TRUE(prompts.seen()[earlier].text.startsWith("Undo Restore from backup of "))
        << prompts.seen()[earlier].text.toStdString();
    EXPECT_TRUE(prompts.seen()[earlier + 1].text.endsWith(" has been undone."))
        << prompts.seen()[earlier + 1].text.toStdString();
    EXPECT_EQ(tablesAsBackup(), before);
    EXPECT_TRUE(folderList().contains(kFolder9));
}

// Another program reads a table (check in a loop): Undo Last Operation says
// so and changes nothing before it even asks; once the reader is gone it
// undoes.
TEST_F(BackupWindowTest, UndoBesideAReaderRefusesBeforeItAsks) {
    backUpTo(media.path());
    choose(media.path());
    expectRestore(media.path());
    Control<QToolButton>(*main, "BtnRestore")->click();
    const auto restored = tablesAsBackup();

    CODE4* reader = code4initP();
    code4directory(reader, books.path());
    code4readOnly(reader, 1);
    DATA4* d = d4open(reader, "GSTINC1");
    ASSERT_NE(d, nullptr) << code4errorText(reader);
    const size_t earlier = prompts.seen().size();
    prompts.allowAny();
    Control<QToolButton>(*main, "BtnUndo")->click();
    ASSERT_EQ(prompts.seen().size(), earlier + 1);
    EXPECT_EQ(prompts.seen()[earlier].kind, PromptKind::Information);
    EXPECT_TRUE(prompts.seen()[earlier].text.endsWith(
        "GSTINC1.dbf is in use by another program.\nNothing was undone."))
        << prompts.seen()[earlier].text.toStdString();
    EXPECT_EQ(tablesAsBackup(), restored);
    d4close(d);
    code4initUndoP(reader);

    Control<QToolButton>(*main, "BtnUndo")->click();
    ASSERT_EQ(prompts.seen().size(), earlier + 3);
    EXPECT_TRUE(prompts.seen()[earlier + 2].text.endsWith(" has been undone."))
        << prompts.seen()[earlier + 2].text.toStdString();
}

// Cancel, Escape and the close box all give up, whatever folder an earlier
// showing chose: no copy, no index rebuild, and the current directory is the
// start-up directory again although the browsing moved it.
TEST_F(BackupWindowTest, TheChooserClosedWithoutItsOkButtonDoesNothing) {
    backuptest::addFolder(books.path(), 9, "After the backup");
    struct Way {
        const char* what;
        std::function<void(TDriveDir*)> close;
    } ways[] = {
        {"Cancel", [](TDriveDir* w) { w->BtnCancel->click(); }},
        {"Escape",
         [](TDriveDir* w) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(w, &escape);
         }},
        {"close box", [](TDriveDir* w) { w->close(); }},
    };
    for (const Way& way : ways) {
        for (QToolButton* picture : {Control<QToolButton>(*main, "BtnRestore"),
                                     Control<QToolButton>(*main, "BtnBackup")}) {
            SCOPED_TRACE(std::string(way.what) + " on " + picture->objectName().toStdString());
            // The chooser's last answer was a folder.
            backUpTo(media.path());
            ASSERT_EQ(chosenFolder(), q(media.path()));
            const auto booksBefore = testsupport::folderSnapshot(books.path());
            const auto mediaBefore = testsupport::folderSnapshot(media.path());
            bool closed = false;
            platform.onModal = [&](QDialog* d) {
                auto* w = static_cast<TDriveDir*>(d);
                w->show();
                w->SetDirectory(q(media.path()));
                QDir::setCurrent(q(media.path()));
                way.close(w);
                closed = !w->isVisible();
                return w->result();
            };
            picture->click();
            EXPECT_TRUE(closed);
            EXPECT_EQ(chosenFolder(), "");
            EXPECT_EQ(QDir::currentPath(), q(books.path()));
            EXPECT_TRUE(testsupport::folderSnapshot(books.path()) == booksBefore);
            EXPECT_TRUE(testsupport::folderSnapshot(media.path()) == mediaBefore);
            EXPECT_TRUE(prompts.done());
        }
    }
}

// A drive that cannot be read is named, and the chooser stays on its drive.
TEST_F(BackupWindowTest, ADriveThatCannotBeReadIsNamedAndLeft) {
    const QString missing = q(media.file("no-disk-in-drive"));
    SetDriveList([this, missing] {
        return QList<DriveEntry>{{drive, "Temporary"}, {missing, "Empty drive"}};
    });
    prompts.expect(PromptKind::Information, "Unable to read from drive " + missing, BtnOk, BtnOk);
    int driveAfter = -1;
    QString dirAfter;
    platform.onModal = [&](QDialog* d) {
        auto* w = static_cast<TDriveDir*>(d);
        w->DriveComboBox1Change(1);
        driveAfter = w->DriveComboBox1->currentIndex();
        dirAfter = w->Directory();
        w->BtnCancel->click();
        return QDialog::Rejected;
    };
    Control<QToolButton>(*main, "BtnBackup")->click();
    EXPECT_EQ(driveAfter, 0);
    EXPECT_EQ(dirAfter, q(home.path()));
    EXPECT_TRUE(filesOf(media.path(), "bak").empty());
}

// A full or write-protected backup disk: the questions between the tries,
// then the failure; the earlier backup is kept whole.
TEST_F(BackupWindowTest, AFullOrWriteProtectedDiskGivesItsPromptsInOrder) {
    backUpTo(media.path());
    const auto oldBackup = filesOf(media.path(), "bak");
    main->close();
    main.reset();
    backuptest::addFolder(books.path(), 9, "After the backup");
    main = std::make_unique<TFormMain>(store_);
    ASSERT_TRUE(main->StartUp());
    const QString failed = "Backup Failed . . Check that disk is not write protected";
    struct Case {
        const char* what;
        bool writeProtected;
        std::vector<std::pair<QString, int>> prompts;  // text and answer
    } cases[] = {
        {"full",
         false,
         {{"Disk Full. Insert another disk.\nACC.bak", BtnOk},
          {"Disk Full. Insert another disk.\nACC.bak", BtnOk},
          {failed, BtnOk}}},
        {"write protected", true, {{"Disk is Write Protected", BtnCancel}, {failed, BtnOk}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backuptest::SmallDisk disk(media.path());
        disk.room = c.writeProtected ? -1 : 0;
        disk.writeProtected = c.writeProtected;
        for (const auto& [text, answer] : c.prompts)
            prompts.expect(PromptKind::Information, text, answer,
                           text == failed ? BtnOk : BtnOk | BtnCancel);
        choose(media.path());
        Control<QToolButton>(*main, "BtnBackup")->click();
        EXPECT_TRUE(prompts.done());
        EXPECT_EQ(filesOf(media.path(), "bak"), oldBackup);
        EXPECT_EQ(testsupport::folderSnapshot(media.path()).size(), 5u);
        EXPECT_EQ(Control<QLabel>(*main, "StatusText")->text(), "");
    }
}

// A disk that stops taking any change once the five tables were renamed
// over: the undo of the restore cannot be done either.
class DiesAfterTheRenames : public xbase::FileSystem {
  public:
    DiesAfterTheRenames() : real_(xbase::defaultFileSystem()) { xbase::setDefaultFileSystem(this); }
    ~DiesAfterTheRenames() override { xbase::setDefaultFileSystem(nullptr); }
    xbase::Status open(const std::string& path, xbase::OpenMode mode,
                       std::unique_ptr<xbase::File>* file) override {
        if (dead() && mode != xbase::OpenMode::Read) return refused(path);
        return real_->open(path, mode, file);
    }
    xbase::Status rename(const std::string& from, const std::string& to) override {
        if (dead()) return refused(to);
        if (to.size() > 4 && to.compare(to.size() - 4, 4, ".dbf") == 0) ++renamed_;
        return real_->rename(from, to);
    }
    xbase::Status remove(const std::string& path) override {
        return dead() ? refused(path) : real_->remove(path);
    }
    bool exists(const std::string& path) override { return real_->exists(path); }
    xbase::EntryKind kind(const std::string& path) override { return real_->kind(path); }
    xbase::Status makeFolder(const std::string& path) override {
        return dead() ? refused(path) : real_->makeFolder(path);
    }
    xbase::Status removeFolder(const std::string& path) override {
        return dead() ? refused(path) : real_->removeFolder(path);
    }
    xbase::Status list(const std::string& dir, std::vector<std::string>* names) override {
        return real_->list(dir, names);
    }
    xbase::Status syncDir(const std::string& dir) override {
        return dead() ? refused(dir) : real_->syncDir(dir);
    }

  private:
    bool dead() const { return renamed_ >= 5; }
    static xbase::Status refused(const std::string& path) {
        return xbase::Status::error(XB_ERR_WRITE, path + ": the disk stopped");
    }
    xbase::FileSystem* real_;
    int renamed_ = 0;
};

// When not even the undo can be done, the user is told where each table
// that was replaced is kept.
TEST_F(BackupWindowTest, ARestoreThatCannotBeUndoneSaysWhereTheTablesAreKept) {
    backUpTo(media.path());
    backuptest::addFolder(books.path(), 9, "After the backup");
    const auto before = filesOf(books.path(), "dbf");
    QString kept;
    for (const char* alias : backuptest::kAliases)
        kept += "\n" + q(books.file(alias + std::string(".dbf"))) + " is kept as " +
                q(books.file(alias + std::string(".dbf.old")));
    expectRestore(media.path(), BtnYes, false);
    prompts.expect(PromptKind::Information, "Restore Failed . . Check that your disk is not full.",
                   BtnOk, BtnOk);
    prompts.expect(
        PromptKind::Warning,
        "Not every file could be put back as it was. What they held is kept here:" + kept, BtnOk,
        BtnOk);
    {
        DiesAfterTheRenames disk;
        Control<QToolButton>(*main, "BtnRestore")->click();
    }
    EXPECT_TRUE(prompts.done());
    for (const auto& [name, bytes] : filesOf(media.path(), "bak")) {
        const std::string table = name.substr(0, name.size() - 4) + ".dbf";
        EXPECT_EQ(readFile(books.file(table)), bytes) << table;
        EXPECT_EQ(readFile(books.file(table + ".old")), before.at(table)) << table;
    }
}

// A restore from removable media that lacks ACC.bak asks for the disk,
// names the file it could not find, fails, and rebuilds the indexes of the
// tables, which are as they were.
TEST_F(BackupWindowTest, ARestoreFromRemovableMediaMissingAFileAsksAndChangesNoTable) {
    backUpTo(media.path());
    std::filesystem::remove(media.file("ACC.bak"));
    backuptest::RemovableMedia removable(true);
    const auto tables = filesOf(books.path(), "dbf");
    expectRestore(media.path(), BtnYes, false);
    prompts.expect(PromptKind::Information, "Insert disk containing ACC.bak", BtnOk,
                   BtnOk | BtnCancel);
    prompts.expect(PromptKind::Information,
                   "Unable to find " + q(media.path()) + "/ACC.bak\nFunction Aborted", BtnOk,
                   BtnOk);
    prompts.expect(PromptKind::Information, "Restore Failed . . Check that your disk is not full.",
                   BtnOk, BtnOk);
    StatusSpy status(main.get());
    choose(media.path());
    Control<QToolButton>(*main, "BtnRestore")->click();
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(filesOf(books.path(), "dbf"), tables);
    EXPECT_TRUE(status.calls.contains("status:Rebuilding Indexes"));
}

}  // namespace
