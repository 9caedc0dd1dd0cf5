// The main window driven through its controls: start-up, the default-folder
// list, the status line, the maintenance entries, the setup page, help and
// shutdown.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/safety/FolderLock.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/seams/StatusLine.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "gui/app/AboutU.h"
#include "gui/app/MainState.h"
#include "gui/app/MainU.h"
#include "gui/app/TaskWindowSet.h"
#include "gui/ledger/LedgerWindows.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/MaskEdit.h"
#include "gui/platform/Platform.h"
#include "gui/platform/Resources.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordWindows.h"
#include "gui/reports/ReportWindows.h"
#include "support/Controls.h"
#include "support/FakePlatform.h"
#include "support/FaultyFileSystem.h"
#include "support/NextStart.h"
#include "support/ScriptedPrompter.h"
#include "support/StatusSpy.h"
#include "support/TestSupport.h"
#include "support/WindowSeamGuards.h"

using testsupport::Control;

namespace {

using testsupport::readFile;

std::vector<int>& exits() {
    static std::vector<int> calls;
    return calls;
}

using testsupport::StatusSpy;

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldDir_ = QDir::currentPath();
        const Result made = CreateTables(q(dir.path()), true, false);
        ASSERT_TRUE(made) << made.message().toStdString();
        QDir::setCurrent(q(dir.path()));
        books_->setDir(q(dir.path()));
        InstallDataFailureHandling(*books_);
        exits().clear();
        SetProgramExit([](int code) { exits().push_back(code); });
        SetFixedNow(EncodeDate(2026, 2, 11) + 0.4);
    }
    void TearDown() override {
        if (main) main->close();
        main.reset();
        QDir::setCurrent(oldDir_);
    }
    static QString q(const std::string& s) { return QString::fromStdString(s); }
    DataStore& books() { return *books_; }
    // The program started again after the window was closed: books of its
    // own, as a new process has, on the same folder.
    void restartProgram() {
        books_ = std::make_unique<DataStore>();
        books_->setDir(q(dir.path()));
        InstallDataFailureHandling(*books_);
    }

    // Makes the window and runs its start-up.
    bool start() {
        main = std::make_unique<TFormMain>(books());
        return main->StartUp();
    }

    // The settings record as stored.
    SettingsRecord stored() {
        SettingsRecord saved = books().settings();
        CODE4* c4 = code4initP();
        code4directory(c4, dir.path());
        DATA4* d = d4open(c4, "ZORN1");
        d4top(d);
        SettingsRecord r;
        r.FyMonth = f4int(d4field(d, "FYMONTH"));
        r.FyDay = f4int(d4field(d, "FYDAY"));
        r.FontName = QString::fromStdString(f4str(d4field(d, "FONTNAME"))).trimmed();
        r.FontSize = f4int(d4field(d, "FONTSIZE"));
        r.GSTRate = f4double2(d4field(d, "GSTRATE"));
        r.GSTString = QString::fromStdString(f4str(d4field(d, "GSTSTRING"))).trimmed();
        code4initUndoP(c4);
        books().settings() = saved;
        return r;
    }

    long records(const char* alias) {
        CODE4* c4 = code4initP();
        code4directory(c4, dir.path());
        code4autoOpen(c4, 0);
        DATA4* d = d4open(c4, alias);
        long n = d ? d4recCountDo(d) : -1;
        code4initUndoP(c4);
        return n;
    }

    // Leaves a field the way the user does: the focus goes elsewhere.
    static void leave(MaskEdit* edit) { emit edit->editingLeft(); }
    static void typeInto(MaskEdit* edit, const QString& text) {
        edit->setText(text);
        leave(edit);
    }

    testsupport::TempDir dir;
    std::unique_ptr<DataStore> books_ = std::make_unique<DataStore>();
    testsupport::ProgramExitGuard programExit_;
    testsupport::ClockGuard clock_;
    testsupport::AppLocaleGuard locale_;
    testsupport::StatusSinkGuard statusSink_;
    testsupport::FakePlatform platform;
    testsupport::ScriptedPrompter prompts;
    std::unique_ptr<TFormMain> main;
    QString oldDir_;
};

TEST_F(MainWindowTest, StartUpFillsTheWindowFromTheTables) {
    std::string accTag = readFile(dir.file("AccTag.ntx"));
    ASSERT_TRUE(start());
    EXPECT_EQ(main->windowTitle(), "Tallywick 0.1.0.1");
    EXPECT_EQ(main->versionText(), "0.1.0.1");
    // The splash stayed its full time although start-up took none on this clock.
    EXPECT_NEAR(platform.waited, 2e-5 * 86400, 1e-9);
    EXPECT_FALSE(main->splashMode());
    EXPECT_FALSE(Control<TAboutForm>(*main, "TAboutForm")->isVisible());
    EXPECT_EQ(readFile(dir.file("AccTag.ntx")), accTag);  // nothing was rebuilt
    EXPECT_EQ(Control<QLabel>(*main, "StatusText")->text(), "");
    // Setup page.
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit3")->text(), "GST");
    EXPECT_EQ(Control<QLabel>(*main, "Label6")->text(), "GST Rate");
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit5")->text(), FormatNumber("%7.4f", 10));
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit3")->text(), " 7");
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit4")->text(), " 1");
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit1")->text(),
              main->font().family() + "@" + QString::number(main->font().pointSize()));
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit2")->text(),
              "PDF file (no printer installed)-Portrait");
    // The report period is the current month.
    EXPECT_EQ(main->reportPeriod().from, EncodeDate(2026, 2, 1));
    EXPECT_EQ(main->reportPeriod().to, EncodeDate(2026, 2, 28));
    EXPECT_EQ(Control<DatePicker>(*main, "DateTimePicker1")->date(), QDate(2026, 2, 1));
    EXPECT_EQ(Control<DatePicker>(*main, "DateTimePicker2")->date(), QDate(2026, 2, 28));
    // The default-folder list.
    QStringList items;
    for (int i = 0; i < Control<QComboBox>(*main, "FolderCBox")->count(); ++i)
        items << Control<QComboBox>(*main, "FolderCBox")->itemText(i);
    EXPECT_EQ(items, QStringList({"  -1 - No Default", "   1 - Shop                          ",
                                  "   2 - Online Sales                  ",
                                  "   3 - Consulting                    ",
                                  "   4 - Weekend Markets               "}));
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->currentIndex(), 0);
    EXPECT_EQ(main->defaultFolder(), -1);
    EXPECT_TRUE(exits().empty());
}

TEST_F(MainWindowTest, MissingTablesEndTheProgram) {
    std::filesystem::remove(dir.file("GSTINC1.dbf"));
    prompts.expect(PromptKind::Information,
                   "Database files not found in startup directory\n"
                   "Program must be started from the directory containing the data files.\n\n"
                   "Startup directory: " +
                       QDir::currentPath(),
                   BtnOk, BtnOk);
    EXPECT_FALSE(start());
    EXPECT_EQ(exits(), std::vector<int>{1});
    EXPECT_EQ(books().engine(), nullptr);
}

// The books folder is a value the books hold: the window starts on it and
// reads its tables wherever the current folder stands, and leaves nothing there.
TEST_F(MainWindowTest, TheBooksAreFoundWithoutTheCurrentFolder) {
    testsupport::TempDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(q(elsewhere.path())));
    ASSERT_TRUE(start());
    EXPECT_GT(Control<QComboBox>(*main, "FolderCBox")->count(), 1);
    EXPECT_TRUE(exits().empty());
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST_F(MainWindowTest, TablesAreFoundWhateverTheCaseOfTheirNames) {
    std::filesystem::rename(dir.file("ACC.dbf"), dir.file("acc.DBF"));
    std::filesystem::rename(dir.file("AccTag.ntx"), dir.file("ACCTAG.NTX"));
    ASSERT_TRUE(start());
    EXPECT_TRUE(exits().empty());
}

TEST_F(MainWindowTest, MissingOrUnusableIndexFilesAreRebuiltAtStartUp) {
    const std::string incDate = readFile(dir.file("IncDate.ntx"));
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* rebuilt;    // a file of the table's group, made again
        const char* untouched;  // another table's file, left alone
    } cases[] = {
        {"EAcc.ntx missing", [&] { std::filesystem::remove(dir.file("EAcc.ntx")); }, "EDate.ntx",
         "IncDate.ntx"},
        {"group missing", [&] { std::filesystem::remove(dir.file("Folder.cgp")); }, "FolTag.ntx",
         "EDate.ntx"},
        {"EDate.ntx cut short",
         [&] { testsupport::writeFile(dir.file("EDate.ntx"), incDate.substr(0, 1000)); },
         "EAcc.ntx", "AccTag.ntx"},
        {"a foreign index in place of EDate.ntx",
         [&] { testsupport::writeFile(dir.file("EDate.ntx"), incDate); }, "EAcc.ntx", "AccTag.ntx"},
        {"a group that is no group",
         [&] { testsupport::writeFile(dir.file("AccI.cgp"), "rubbish"); }, "AccITag.ntx",
         "FolTag.ntx"},
        {"an older copy of EDate.ntx put back",
         [&] {
             std::string old = readFile(dir.file("EDate.ntx"));
             CODE4* c4 = code4initP();
             code4directory(c4, dir.path());
             DATA4* d = d4open(c4, "GSTEXP1");
             d4go(d, 1);
             f4assign(d4field(d, "EXPDATE"), "19991231");
             code4initUndoP(c4);
             testsupport::writeFile(dir.file("EDate.ntx"), old);
         },
         "EAcc.ntx", "IncDate.ntx"},
        {"GSTEXP1 changed in place by another program on the day of its last change",
         [&] {
             ASSERT_TRUE(testsupport::overwriteField(dir.file("GSTEXP1.dbf"), 1, 1, "19991231"));
         },
         "EDate.ntx", "IncDate.ntx"},
        {"a table not closed properly",
         [&] {
             std::string g = readFile(dir.file("GSTINC1.cgp"));
             g.replace(g.find("STATE CLEAN "), 12, "STATE OPEN  ");
             testsupport::writeFile(dir.file("GSTINC1.cgp"), g);
         },
         "IncAcc.ntx", "EDate.ntx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file made again is written beside the old one and renamed over
        // it: its inode tells. (A byte written into a file to mark it would
        // be a change by another program, and have its tags made again.)
        auto inode = [&](const char* f) {
            struct stat st {};
            ::stat(dir.file(f).c_str(), &st);
            return st.st_ino;
        };
        const ino_t rebuilt = inode(c.rebuilt), untouched = inode(c.untouched);
        c.damage();
        ASSERT_TRUE(start());
        EXPECT_NE(inode(c.rebuilt), rebuilt);
        EXPECT_EQ(inode(c.untouched), untouched);
        main->close();
        main.reset();
        // Every table opens and every tag matches its table.
        CODE4* c4 = code4initP();
        code4directory(c4, dir.path());
        for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"}) {
            DATA4* d = d4open(c4, alias);
            ASSERT_NE(d, nullptr) << alias << ": " << code4errorText(c4);
            std::string report;
            EXPECT_EQ(d4check(d, &report), 0) << report;
        }
        code4initUndoP(c4);
    }
    EXPECT_TRUE(exits().empty());
}

// A crash in the middle of a pack, an index build or a first write beside a
// restore point leaves its new file beside the old one; the next start
// removes those of the books' files and nothing else.
TEST_F(MainWindowTest, FilesLeftByWritesCutShortAreRemovedAtStartUp) {
    const std::string table = readFile(dir.file("GSTEXP1.dbf"));
    const char* leftovers[] = {"GSTEXP1.dbf.new", "GSTINC1.DBF.OWN", "EDate.ntx.new",
                               "GSTEXP1.cgp.new", "FolTag.ntx.new"};
    const char* others[] = {"notes.new", "GSTEXP1.dbf.bak", "Mine.ntx.new"};
    for (const char* f : leftovers) testsupport::writeFile(dir.file(f), std::string(5000, 'x'));
    for (const char* f : others) testsupport::writeFile(dir.file(f), "keep");
    ASSERT_TRUE(start());
    for (const char* f : leftovers) EXPECT_FALSE(std::filesystem::exists(dir.file(f))) << f;
    for (const char* f : others) EXPECT_EQ(readFile(dir.file(f)), "keep") << f;
    EXPECT_TRUE(readFile(dir.file("GSTEXP1.dbf")) == table);
    EXPECT_TRUE(exits().empty());
}

TEST_F(MainWindowTest, ASecondProgramOnTheSameBooksEndsWithoutTouchingAFile) {
    FolderLock first;
    ASSERT_TRUE(first.acquire(q(dir.path())));
    const auto before = testsupport::folderSnapshot(dir.path());
    prompts.expect(PromptKind::Information, "Tallywick is already running on this folder.", BtnOk,
                   BtnOk);
    EXPECT_FALSE(start());
    EXPECT_EQ(exits(), std::vector<int>{1});
    EXPECT_EQ(books().engine(), nullptr);
    EXPECT_TRUE(testsupport::folderSnapshot(dir.path()) == before);
    main.reset();
    // Once the first program is gone, its lock is taken over.
    first.release();
    exits().clear();
    ASSERT_TRUE(start());
    EXPECT_TRUE(exits().empty());
}

// A table whose header disagrees with its file is read as it stands: the
// program says so and cuts nothing; one it cannot read at all ends it.
TEST_F(MainWindowTest, ATableThatDisagreesWithItsHeaderIsReportedNotCut) {
    const std::string table = readFile(dir.file("GSTEXP1.dbf"));
    const size_t headerLength = 32 * 11 + 1, recordLength = 111;
    const long all = records("GSTEXP1");
    std::string cut = table.substr(0, headerLength + 100 * recordLength);
    testsupport::writeFile(dir.file("GSTEXP1.dbf"), cut);
    prompts.expect(PromptKind::Warning,
                   "These tables do not match their headers; the records they hold are used as "
                   "they are:\n" +
                       q(dir.file("GSTEXP1.dbf")) +
                       QString(": the header counts %1 records but the file holds 100").arg(all),
                   BtnOk, BtnOk);
    ASSERT_TRUE(start());
    EXPECT_TRUE(exits().empty());
    EXPECT_EQ(readFile(dir.file("GSTEXP1.dbf")), cut);
    main->close();
    main.reset();
    ReleaseEngine(books());

    std::string wide = table;
    wide[10] = static_cast<char>(222);  // a record length the fields do not fill
    testsupport::writeFile(dir.file("GSTEXP1.dbf"), wide);
    prompts.expect(PromptKind::Error,
                   "A data file could not be used:\n" + q(dir.file("GSTEXP1.dbf")) +
                       " is not a table that can be read: the record length 222 is not the "
                       "fields' total of 111",
                   BtnOk, BtnOk);
    start();
    EXPECT_FALSE(exits().empty());
    EXPECT_EQ(readFile(dir.file("GSTEXP1.dbf")), wide);
}

// Records another program appended without counting them are neither used
// nor cut: the start asks, before a table is opened, to count them in, to
// set them aside or to leave the program without a change.
TEST_F(MainWindowTest, RecordsPastTheCountAreTheUsersToDecideAtStartUp) {
    std::string uncounted = readFile(dir.file("GSTEXP1.dbf"));
    // The sample runs up to the day it is made, so its count is read, not known.
    const long all = records("GSTEXP1"), counted = all - 5;
    ASSERT_EQ(static_cast<unsigned char>(uncounted[4]), all & 0xff);
    ASSERT_EQ(static_cast<unsigned char>(uncounted[5]), (all >> 8) & 0xff);
    uncounted[4] = static_cast<char>(counted & 0xff);
    uncounted[5] = static_cast<char>((counted >> 8) & 0xff);
    const QString question =
        QString("GSTEXP1.dbf holds 5 records after the %1 its header counts. ").arg(counted) +
        "Another program may have added them without counting them; Tallywick cuts nothing "
        "unasked.\n\n"
        "Yes: count them in as records of the table.\n"
        "No: move them out of the table, into a file beside it.\n"
        "Cancel: end Tallywick and change nothing.";
    const int buttons = BtnYes | BtnNo | BtnCancel | DefaultButton(BtnCancel);
    const std::string aside =
        "GSTEXP1.dbf.after-" + std::to_string(counted) + ".2026-02-11T09-36-00";
    struct Case {
        int answer;
        QString told;  // empty: the program ends
        long records;
    } cases[] = {
        {BtnYes,
         QString("GSTEXP1.dbf: the 5 records after the %1 its header counted were counted in; it "
                 "holds %2 records.")
             .arg(counted)
             .arg(all),
         all},
        {BtnNo,
         QString("GSTEXP1.dbf: the 556 bytes after its %1 records were moved to %2 beside it.")
             .arg(counted)
             .arg(q(aside)),
         counted},
        {BtnCancel, QString(), counted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        testsupport::writeFile(dir.file("GSTEXP1.dbf"), uncounted);
        std::filesystem::remove(dir.file(aside));
        exits().clear();
        prompts.expect(PromptKind::Confirmation, question, c.answer, buttons);
        if (c.told.isEmpty()) {
            EXPECT_FALSE(start());
            EXPECT_EQ(exits(), std::vector<int>{0});
            EXPECT_EQ(readFile(dir.file("GSTEXP1.dbf")), uncounted);
        } else {
            prompts.expect(PromptKind::Information, c.told);
            ASSERT_TRUE(start());
            EXPECT_TRUE(exits().empty());
            main->close();
        }
        main.reset();
        ReleaseEngine(books());
        EXPECT_EQ(records("GSTEXP1"), c.records);
        EXPECT_EQ(std::filesystem::exists(dir.file(aside)), c.answer == BtnNo);
        if (c.answer == BtnNo)
            EXPECT_EQ(readFile(dir.file(aside)), uncounted.substr(uncounted.size() - 556));
    }
}

TEST_F(MainWindowTest, TheDefaultFolderComesFromTheListOnly) {
    ASSERT_TRUE(start());
    Control<QComboBox>(*main, "FolderCBox")->setCurrentIndex(3);
    emit Control<QComboBox>(*main, "FolderCBox")->activated(3);
    EXPECT_EQ(main->defaultFolder(), 3);
    EXPECT_EQ(main->defaultFolderIndex(), 3);
    // Typed keys are discarded.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(Control<QComboBox>(*main, "FolderCBox"), &key);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "S");
    QApplication::sendEvent(Control<QComboBox>(*main, "FolderCBox"), &letter);
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->currentIndex(), 3);
    Control<QComboBox>(*main, "FolderCBox")->setCurrentIndex(0);
    emit Control<QComboBox>(*main, "FolderCBox")->activated(0);
    EXPECT_EQ(main->defaultFolder(), -1);
    // A refill keeps the chosen entry selected.
    emit Control<QComboBox>(*main, "FolderCBox")->activated(2);
    main->markFolderListStale();
    main->RefillFolderList();
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->currentIndex(), 2);
    EXPECT_EQ(main->defaultFolder(), 2);
}

TEST_F(MainWindowTest, StatusLineAndProgressBar) {
    ASSERT_TRUE(start());
    main->show();
    auto colourAt = [&](int x) {
        return Control<ProgressPanel>(*main, "ProgressPanel")->canvas().toImage().pixelColor(x, 8);
    };
    main->showStatus("Working");
    EXPECT_EQ(Control<QLabel>(*main, "StatusText")->text(), "Working");
    EXPECT_EQ(colourAt(5), QColor(192, 192, 192));
    EXPECT_EQ(colourAt(104), QColor(192, 192, 192));
    main->showProgress(35);
    EXPECT_EQ(colourAt(5), QColor(Qt::blue));
    EXPECT_EQ(colourAt(39), QColor(Qt::blue));
    EXPECT_EQ(colourAt(40), QColor(192, 192, 192));
    // A shorter bar paints over the longer one but does not clear it.
    main->showProgress(10);
    EXPECT_EQ(colourAt(39), QColor(Qt::blue));
    main->showProgress(0);
    EXPECT_EQ(colourAt(39), QColor(192, 192, 192));
    main->showStatus("");
    EXPECT_EQ(Control<QLabel>(*main, "StatusText")->text(), "");
}

// The issue seen: an empty progress bar stayed in the status line after
// leaving the account list, whose deletion the pack of the tables followed.
// The bar shows while work is under way, and only then.
TEST_F(MainWindowTest, TheProgressBarShowsOnlyWhileWorkIsUnderWay) {
    ASSERT_TRUE(start());
    CreateTaskWindows(books(), main.get());
    main->show();
    QApplication::processEvents();
    EXPECT_FALSE(Control<ProgressPanel>(*main, "ProgressPanel")->isVisible()) << "before any work";
    // Each call of the status line as the user sees it then: the call, and
    // whether the bar shows after it.
    struct Watch : StatusSink {
        explicit Watch(TFormMain* m) : main(m) { SetStatusSink(this); }
        ~Watch() override { SetStatusSink(main); }
        void showStatus(const QString& text) override {
            main->showStatus(text);
            seen << "status:" + text +
                        (Control<ProgressPanel>(*main, "ProgressPanel")->isVisible() ? " (bar)"
                                                                                     : "");
        }
        void showProgress(int percent) override {
            main->showProgress(percent);
            seen << QString("progress:%1").arg(percent) +
                        (Control<ProgressPanel>(*main, "ProgressPanel")->isVisible() ? " (bar)"
                                                                                     : "");
        }
        TFormMain* main;
        QStringList seen;
    } watch(main.get());
    // The account list: the first account is chosen and deleted, then the list is left.
    int lists = 0;
    platform.onModal = [&](QDialog* w) {
        if (w->objectName() == "TAccount") {
            prompts.expect(PromptKind::Warning,
                           "WARNING: All expenses assigned to this account will be deleted.\n\n"
                           "ARE YOU SURE YOU WANT TO DELETE THIS ACCOUNT?",
                           BtnYes);
            w->findChild<QPushButton*>("BtnDelete")->click();
        } else {
            dynamic_cast<RecordHandOver*>(w)->handOverIn(lists++ == 0 ? 1 : -1);
        }
        return w->result();
    };
    Control<QToolButton>(*main, "BtnAccountE")->click();
    EXPECT_EQ(lists, 2);
    EXPECT_EQ(watch.seen.join(", ").toStdString(),
              "status:Packing Data Files (bar), progress:10 (bar), progress:40 (bar), "
              "progress:50 (bar), progress:90 (bar), progress:95 (bar), progress:100 (bar), "
              "status:");
    EXPECT_FALSE(Control<ProgressPanel>(*main, "ProgressPanel")->isVisible())
        << "after the account list";
    EXPECT_EQ(Control<QLabel>(*main, "StatusText")->text(), "");
}

TEST_F(MainWindowTest, RebuildAndPackReportTheirProgress) {
    ASSERT_TRUE(start());
    {
        StatusSpy spy(main.get());
        Control<QToolButton>(*main, "BtnReIndex")->click();
        EXPECT_EQ(spy.calls, QStringList({"status:Rebuilding Indexes", "progress:20", "progress:35",
                                          "progress:45", "progress:50", "progress:80",
                                          "progress:100", "status:"}));
    }
    {
        // A record marked deleted goes at the pack.
        CODE4* c4 = code4initP();
        code4directory(c4, dir.path());
        DATA4* d = d4open(c4, "GSTEXP1");
        d4go(d, 3);
        d4delete(d);
        code4initUndoP(c4);
        long before = records("GSTEXP1");
        StatusSpy spy(main.get());
        Control<QToolButton>(*main, "BtnPack")->click();
        EXPECT_EQ(spy.calls, QStringList({"status:Packing Data Files", "progress:10", "progress:40",
                                          "progress:50", "progress:90", "progress:95",
                                          "progress:100", "status:"}));
        EXPECT_EQ(records("GSTEXP1"), before - 1);
    }
    EXPECT_EQ(Control<QLabel>(*main, "StatusText")->text(), "");
}

// A table the core cannot pack or rebuild is named to the user: a pack goes
// on with the other tables, a rebuild ends the program as any unusable data
// file does.
TEST_F(MainWindowTest, AFailedPackOrRebuildIsToldToTheUser) {
    ASSERT_TRUE(start());
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path());
    DATA4* d = d4open(c4, "GSTINC1");
    d4go(d, 2);
    d4delete(d);
    code4initUndoP(c4);
    const long income = records("GSTINC1");
    std::string table = readFile(dir.file("GSTEXP1.dbf"));
    table[10] = static_cast<char>(222);
    testsupport::writeFile(dir.file("GSTEXP1.dbf"), table);
    const QString fault = q(dir.file("GSTEXP1.dbf")) +
                          " is not a table that can be read: the record length 222 is not the "
                          "fields' total of 111";
    prompts.expect(PromptKind::Warning,
                   "The records marked deleted could not be removed; they stay hidden:\n" + fault,
                   BtnOk, BtnOk);
    Control<QToolButton>(*main, "BtnPack")->click();
    EXPECT_EQ(records("GSTINC1"), income - 1);
    EXPECT_EQ(readFile(dir.file("GSTEXP1.dbf")), table);
    EXPECT_TRUE(exits().empty());
    prompts.expect(PromptKind::Error, "A data file could not be used:\n" + fault, BtnOk, BtnOk);
    Control<QToolButton>(*main, "BtnReIndex")->click();
    EXPECT_EQ(exits(), std::vector<int>{1});
    // Erasing it ends the program as opening it anywhere does.
    exits().clear();
    prompts.expect(PromptKind::Information, "ERASE ALL INCOME DATA?", BtnCancel, BtnOk | BtnCancel);
    prompts.expect(PromptKind::Information, "ERASE ALL EXPENSE DATA?", BtnOk, BtnOk | BtnCancel);
    prompts.expect(PromptKind::Information,
                   "Unable to open file GSTEXP1.DBF\nProgram will now terminate.", BtnOk, BtnOk);
    prompts.expect(PromptKind::Error, "A data file could not be used:\n" + fault, BtnOk, BtnOk);
    Control<QToolButton>(*main, "BtnEraseData")->click();
    EXPECT_EQ(exits(), std::vector<int>{1});
    EXPECT_EQ(readFile(dir.file("GSTEXP1.dbf")), table);
}

TEST_F(MainWindowTest, EraseAsksInOrderAndErasesOnlyWhatMayGo) {
    ASSERT_TRUE(start());
    long income = records("GSTINC1"), accI = records("ACCI");
    prompts.expect(PromptKind::Information, "ERASE ALL INCOME DATA?", BtnCancel, BtnOk | BtnCancel);
    prompts.expect(PromptKind::Information, "ERASE ALL EXPENSE DATA?", BtnOk, BtnOk | BtnCancel);
    prompts.expect(PromptKind::Information, "ERASE ALL EXPENSE ACCOUNT DEFINITIONS?", BtnOk,
                   BtnOk | BtnCancel);
    Control<QToolButton>(*main, "BtnEraseData")->click();
    EXPECT_EQ(records("GSTEXP1"), 0);
    EXPECT_EQ(records("ACC"), 0);
    EXPECT_EQ(records("GSTINC1"), income);
    EXPECT_EQ(records("ACCI"), accI);
    EXPECT_EQ(records("FOLDER"), 4);
    ASSERT_TRUE(prompts.done());
    // All five: the folder list keeps only its no-default entry.
    emit Control<QComboBox>(*main, "FolderCBox")->activated(2);
    for (const char* q :
         {"ERASE ALL INCOME DATA?", "ERASE ALL EXPENSE DATA?",
          "ERASE ALL INCOME ACCOUNT DEFINITIONS?", "ERASE ALL EXPENSE ACCOUNT DEFINITIONS?",
          "ERASE ALL FOLDER DEFINITIONS?"})
        prompts.expect(PromptKind::Information, q, BtnOk, BtnOk | BtnCancel);
    Control<QToolButton>(*main, "BtnEraseData")->click();
    for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"})
        EXPECT_EQ(records(alias), 0) << alias;
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->count(), 1);
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->itemText(0), "  -1 - No Default");
    EXPECT_EQ(Control<QComboBox>(*main, "FolderCBox")->currentIndex(), 0);
    // Folder 2 is gone: no default, rather than browsers filtered on a folder
    // that no longer exists and new records filed under it.
    EXPECT_EQ(main->defaultFolder(), -1);
}

TEST_F(MainWindowTest, EveryEntryClosesTheTablesItOpened) {
    ASSERT_TRUE(start());
    // Chooses nothing, as the program does without its windows, and notes
    // which kind of account a report asked for.
    struct KindSpy : ReportChooser {
        std::optional<AccountKind> asked;
        QList<int> chooseFolders() override { return {}; }
        long chooseAccount(AccountKind kind) override {
            asked = kind;
            return -1;
        }
    } chooser;
    SetReportChooser(&chooser);
    QList<QAction*> reportEntries;
    for (QMenu* m : {Control<QMenu>(*main, "PopupMenu1"), Control<QMenu>(*main, "PopupMenu2"),
                     Control<QMenu>(*main, "PopupMenu3")})
        reportEntries += m->actions();
    std::vector<std::function<void()>> entries = {
        [&] { Control<QToolButton>(*main, "BtnIncome")->click(); },
        [&] { Control<QToolButton>(*main, "BtnExpense")->click(); },
        [&] { Control<QToolButton>(*main, "BtnAccountI")->click(); },
        [&] { Control<QToolButton>(*main, "BtnAccountE")->click(); },
        [&] { Control<QToolButton>(*main, "BtnFolders")->click(); },
        [&] { Control<QToolButton>(*main, "BtnImport")->click(); },
        [&] { Control<QToolButton>(*main, "BtnRateChange")->click(); },
        [&] { Control<QToolButton>(*main, "BtnGLRpt")->click(); },
        [&] { Control<QPushButton>(*main, "BtnGSTSRpt")->click(); },
        [&] { Control<QToolButton>(*main, "BtnArchive")->click(); },
        [&] { Control<QToolButton>(*main, "BtnDeArchive")->click(); },
    };
    for (QAction* a : reportEntries) entries.push_back([a] { a->trigger(); });
    entries.push_back([&] { Control<QToolButton>(*main, "BtnReIndex")->click(); });
    entries.push_back([&] { Control<QToolButton>(*main, "BtnPack")->click(); });
    entries.push_back([&] { Control<QComboBox>(*main, "FolderCBox")->setCurrentIndex(1); });
    for (auto& entry : entries) {
        entry();
        // No handle is left pointing at a closed table.
        EXPECT_TRUE(NoTableHandles(books()));
        // Nothing stays open: every table opens again at once.
        for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"}) {
            DATA4* d = d4open(books().engine(), alias);
            ASSERT_NE(d, nullptr) << alias << " was left open";
            d4close(d);
        }
    }
    EXPECT_EQ(chooser.asked,
              AccountKind::Income);  // the last account-detail entry was the income one
    SetReportChooser(nullptr);
    EXPECT_EQ(code4errorCode(books().engine(), 0), 0);
    EXPECT_TRUE(exits().empty());
}

TEST_F(MainWindowTest, ClosingPacksWhenRecordsWereDeleted) {
    ASSERT_TRUE(start());
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path());
    DATA4* d = d4open(c4, "FOLDER");
    d4go(d, 4);
    d4delete(d);
    code4initUndoP(c4);
    main->markPackNeeded();
    main->close();
    EXPECT_EQ(records("FOLDER"), 3);
    EXPECT_EQ(books().engine(), nullptr);
}

TEST_F(MainWindowTest, FiscalYearFieldsCheckAndSave) {
    ASSERT_TRUE(start());
    // Day 30, then month 2: the day follows the month to 28 and both are saved.
    typeInto(Control<MaskEdit>(*main, "MaskEdit4"), "30");
    EXPECT_EQ(stored().FyDay, 30);
    typeInto(Control<MaskEdit>(*main, "MaskEdit3"), "2");
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit4")->text(), "28");
    EXPECT_EQ(stored().FyMonth, 2);
    EXPECT_EQ(stored().FyDay, 28);
    struct Case {
        MaskEdit* field;
        const char* text;
        const char* message;  // null: accepted
    } cases[] = {
        {Control<MaskEdit>(*main, "MaskEdit4"), "29", "Invalid Day for Specified Month"},
        {Control<MaskEdit>(*main, "MaskEdit3"), "0", "Month must be between 1 and 12"},
        {Control<MaskEdit>(*main, "MaskEdit3"), "13", "Month must be between 1 and 12"},
        {Control<MaskEdit>(*main, "MaskEdit3"), "4", nullptr},
        {Control<MaskEdit>(*main, "MaskEdit4"), "31", "Invalid Day for Specified Month"},
        {Control<MaskEdit>(*main, "MaskEdit3"), "12", nullptr},
        {Control<MaskEdit>(*main, "MaskEdit4"), "31", nullptr},
        {Control<MaskEdit>(*main, "MaskEdit4"), "0", "Invalid Day for Specified Month"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsRecord before = stored();
        if (c.message) prompts.expect(PromptKind::Information, c.message, BtnOk, BtnOk);
        typeInto(c.field, c.text);
        SettingsRecord after = stored();
        if (c.message) {
            EXPECT_EQ(after.FyMonth, before.FyMonth);
            EXPECT_EQ(after.FyDay, before.FyDay);
        }
    }
    EXPECT_EQ(stored().FyMonth, 12);
    EXPECT_EQ(stored().FyDay, 31);
    // A blank month is no number: reported, nothing saved.
    prompts.expect(PromptKind::Error, "'' is not a valid integer value.");
    typeInto(Control<MaskEdit>(*main, "MaskEdit3"), "");
    EXPECT_EQ(stored().FyMonth, 12);
}

TEST_F(MainWindowTest, TaxNameAndRate) {
    ASSERT_TRUE(start());
    Control<QLineEdit>(*main, "Edit3")->setText("  VAT  ");
    emit Control<QLineEdit>(*main, "Edit3")->editingFinished();
    EXPECT_EQ(stored().GSTString, "VAT");
    EXPECT_EQ(Control<QLabel>(*main, "Label6")->text(), "VAT Rate");
    // The same name again saves nothing: the file stays as it is.
    std::string file = readFile(dir.file("ZORN1.dbf"));
    Control<QLineEdit>(*main, "Edit3")->setText("VAT");
    emit Control<QLineEdit>(*main, "Edit3")->editingFinished();
    EXPECT_EQ(readFile(dir.file("ZORN1.dbf")), file);

    typeInto(Control<MaskEdit>(*main, "MaskEdit5"), "12.5");
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit5")->text(), FormatNumber("%7.4f", 12.5));
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit5")->text(), "12.5000");
    EXPECT_DOUBLE_EQ(stored().GSTRate, 12.5);
    typeInto(Control<MaskEdit>(*main, "MaskEdit5"), " 5");
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit5")->text(), " 5.0000");
    EXPECT_DOUBLE_EQ(stored().GSTRate, 5);
    file = readFile(dir.file("ZORN1.dbf"));
    leave(Control<MaskEdit>(*main, "MaskEdit5"));  // unchanged: nothing saved
    EXPECT_EQ(readFile(dir.file("ZORN1.dbf")), file);
    // Typing the separator re-lays the text before the key goes in.
    Control<MaskEdit>(*main, "MaskEdit5")->setText(" 7.    ");
    Control<MaskEdit>(*main, "MaskEdit5")->setCursorPosition(2);
    QKeyEvent sep(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier,
                  QString(AppLocale().decimalSeparator));
    QApplication::sendEvent(Control<MaskEdit>(*main, "MaskEdit5"), &sep);
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit5")->text(), " 7.0000");
    // A negative rate shows red.
    typeInto(Control<MaskEdit>(*main, "MaskEdit5"), "-1");
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit5")->palette().color(QPalette::Text),
              QColor(Qt::red));
    typeInto(Control<MaskEdit>(*main, "MaskEdit5"), "10");
    EXPECT_EQ(Control<MaskEdit>(*main, "MaskEdit5")->palette().color(QPalette::Text),
              QColor(Qt::black));
}

TEST_F(MainWindowTest, TheLockDateIsSavedAtOnceKeptWhenTheFileCannotBeWrittenAndReloaded) {
    SetAppLocale({'.', ',', "dd/MM/yyyy"});
    ASSERT_TRUE(start());
    const QString ini = QDir(q(dir.path())).filePath(kFolderSettingsFile);
    EXPECT_FALSE(Control<QCheckBox>(*main, "CheckBox1")->isChecked());
    EXPECT_EQ(Control<QCheckBox>(*main, "CheckBox1")->text(), "Lock records up to:");
    EXPECT_EQ(Control<DatePicker>(*main, "DateTimePicker3")->displayFormat(), "dd/MM/yyyy");
    // Offered: the end of the last complete fiscal year (which starts on 1 July).
    EXPECT_EQ(Control<DatePicker>(*main, "DateTimePicker3")->date(), QDate(2025, 6, 30));
    EXPECT_FALSE(QFile::exists(ini));  // showing the page writes nothing

    // A date chosen from the calendar, then the box: each saved at once.
    Control<DatePicker>(*main, "DateTimePicker3")->setDate(QDate(2025, 3, 31));
    EXPECT_FALSE(LoadFolderSettings(q(dir.path())).lockEnabled);
    EXPECT_EQ(LoadFolderSettings(q(dir.path())).lockDate, EncodeDate(2025, 3, 31));
    Control<QCheckBox>(*main, "CheckBox1")->click();
    EXPECT_TRUE(LoadFolderSettings(q(dir.path())).lockEnabled);
    EXPECT_TRUE(books().folderSettings().locks(EncodeDate(2025, 3, 31)));
    EXPECT_FALSE(books().folderSettings().locks(EncodeDate(2025, 4, 1)));

    // A file that cannot be written: the reason is told and the page shows
    // the lock as it is stored.
    ASSERT_TRUE(QDir(q(dir.path())).mkdir(ini + ".new"));
    const std::string stored = readFile(ini.toStdString());
    prompts.allowAny();
    Control<QCheckBox>(*main, "CheckBox1")->click();
    Control<DatePicker>(*main, "DateTimePicker3")->setDate(QDate(2025, 9, 30));
    ASSERT_EQ(prompts.seen().size(), 2u);
    for (const testsupport::SeenPrompt& p : prompts.seen()) {
        EXPECT_EQ(p.kind, PromptKind::Warning);
        EXPECT_TRUE(
            p.text.startsWith("The lock date could not be saved:\nThe settings file "
                              "tallywick.ini could not be written: "))
            << p.text.toStdString();
    }
    EXPECT_TRUE(Control<QCheckBox>(*main, "CheckBox1")->isChecked());
    EXPECT_EQ(Control<DatePicker>(*main, "DateTimePicker3")->date(), QDate(2025, 3, 31));
    EXPECT_EQ(readFile(ini.toStdString()), stored);
    EXPECT_TRUE(books().folderSettings().locks(EncodeDate(2025, 3, 31)));
    ASSERT_TRUE(QDir(q(dir.path())).rmdir(ini + ".new"));

    // The next start shows it again.
    main->close();
    main.reset();
    ASSERT_TRUE(start());
    EXPECT_TRUE(Control<QCheckBox>(*main, "CheckBox1")->isChecked());
    EXPECT_EQ(Control<DatePicker>(*main, "DateTimePicker3")->date(), QDate(2025, 3, 31));
}

// A lock line nobody can read is said at start, quoted, and the lock shows
// off; setting it again on the page replaces the line, and the next start
// has nothing to say.
TEST_F(MainWindowTest, ALockLineThatCannotBeReadIsToldAtStartUp) {
    SetAppLocale({'.', ',', "dd/MM/yyyy"});
    testsupport::writeFile(dir.file(kFolderSettingsFile),
                           "LockEnabled=1\nLockDate=garbage\nRestorePointsKept=10\n");
    prompts.expect(PromptKind::Warning,
                   "The line \"LockDate=garbage\" of tallywick.ini is not understood.\n"
                   "The lock of filed periods counts as off until it is set again.",
                   BtnOk, BtnOk);
    ASSERT_TRUE(start());
    EXPECT_TRUE(exits().empty());
    EXPECT_FALSE(Control<QCheckBox>(*main, "CheckBox1")->isChecked());
    EXPECT_FALSE(books().folderSettings().lockEnabled);
    Control<DatePicker>(*main, "DateTimePicker3")->setDate(QDate(2025, 3, 31));
    Control<QCheckBox>(*main, "CheckBox1")->click();
    EXPECT_TRUE(books().folderSettings().locks(EncodeDate(2025, 3, 31)));
    main->close();
    main.reset();
    ASSERT_TRUE(start());
    EXPECT_TRUE(Control<QCheckBox>(*main, "CheckBox1")->isChecked());
}

// A link planted in RestorePoints is named at start, and neither it nor
// the folder it points to is touched.
TEST_F(MainWindowTest, ALinkInRestorePointsIsToldAtStartUpAndLeftAlone) {
    testsupport::TempDir elsewhere;
    testsupport::writeFile(elsewhere.file("ACC.dbf"), "not the books'");
    std::filesystem::create_directory(dir.file(kRestorePointsFolder));
    const std::string link = dir.file(kRestorePointsFolder) + "/.new 2026-01-01 10.00 Archive";
    std::filesystem::create_directory_symlink(elsewhere.path(), link);
    prompts.expect(PromptKind::Warning,
                   "RestorePoints/.new 2026-01-01 10.00 Archive is a link, not a restore point "
                   "of Tallywick's; it was left alone.",
                   BtnOk, BtnOk);
    ASSERT_TRUE(start());
    EXPECT_TRUE(exits().empty());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(elsewhere.file("ACC.dbf")), "not the books'");
}

// A table that is a link to a file elsewhere, or a link at a name the
// program writes beside the tables, ends the start, naming it; nothing is
// written, there or through the link.
TEST_F(MainWindowTest, ALinkAmongTheBooksEndsTheStartNamingIt) {
    testsupport::TempDir elsewhere;
    const std::string outside = elsewhere.file("moved.dbf");
    for (const std::string name : {"GSTINC1.dbf", "EDate.ntx.new"}) {
        SCOPED_TRACE(name);
        exits().clear();
        const std::string planted = dir.file(name);
        if (std::filesystem::exists(planted))
            std::filesystem::rename(planted, outside);
        else
            testsupport::writeFile(outside, "not the books'");
        std::filesystem::create_symlink(outside, planted);
        const std::string before = readFile(outside);
        prompts.expect(PromptKind::Error,
                       "A data file could not be used:\n" + q(planted) +
                           " is a link, which is never followed. Nothing was changed.",
                       BtnOk, BtnOk);
        EXPECT_FALSE(start());
        EXPECT_TRUE(prompts.done());
        EXPECT_EQ(exits(), std::vector<int>{1});
        EXPECT_EQ(readFile(outside), before);
        std::filesystem::remove(planted);
        if (name == "GSTINC1.dbf") std::filesystem::rename(outside, planted);
    }
}

TEST_F(MainWindowTest, ReportFontAndPageSetup) {
    ASSERT_TRUE(start());
    QFont chosen = main->font();
    chosen.setFamily("DejaVu Serif");
    chosen.setPointSize(13);
    platform.fontAnswer = chosen;
    Control<QPushButton>(*main, "BtnFont")->click();
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit1")->text(), ReportFont(books()).family() + "@13");
    EXPECT_EQ(stored().FontName, ReportFont(books()).family());
    EXPECT_EQ(stored().FontSize, 13);
    // Cancelled: the font stays, and is saved unchanged.
    platform.fontAccept = false;
    Control<QPushButton>(*main, "BtnFont")->click();
    EXPECT_EQ(platform.fontAsked, 2);
    EXPECT_EQ(stored().FontSize, 13);
    Control<QPushButton>(*main, "BtnPSetup")->click();
    EXPECT_EQ(platform.pageSetups, 1);
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit2")->text(),
              "PDF file (no printer installed)-Portrait");
}

// The printer set-up chooses the printer and its page, through the printer
// set-up dialog; the choice is kept in the books' settings file and used
// from the next start on, and what the system no longer has gives way to
// its default printer.
TEST_F(MainWindowTest, PrinterSetUpChoosesThePrinterAndPageAndKeepsThem) {
    SystemPrinter office{"Office", true, {QPageSize(QPageSize::A4)}, QPageSize(QPageSize::A4)};
    SystemPrinter back{
        "Back",
        false,
        {QPageSize(QPageSize::A4), QPageSize(QPageSize::Letter), QPageSize(QPageSize::Legal)},
        QPageSize(QPageSize::Letter)};
    platform.printers = {office, back};
    ASSERT_TRUE(start());
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit2")->text(), "Office-Portrait");

    // The dialog offers the system's printers and the papers of the one chosen.
    platform.onPrinterSetup = [&](PrinterChoice* choice) {
        PrinterSetupDialog dialog(platform.setupOffered, *choice);
        EXPECT_EQ(dialog.PrinterBox->count(), 2);
        EXPECT_EQ(dialog.PrinterBox->currentText(), "Office");
        EXPECT_EQ(dialog.PaperBox->count(), 1);
        EXPECT_TRUE(dialog.Portrait->isChecked());
        dialog.PrinterBox->setCurrentIndex(dialog.PrinterBox->findText("Back"));
        EXPECT_EQ(dialog.PaperBox->count(), 3);
        EXPECT_EQ(dialog.PaperBox->currentData().toString(), "A4");  // kept: Back takes it
        dialog.PaperBox->setCurrentIndex(dialog.PaperBox->findData("Legal"));
        dialog.Landscape->click();
        dialog.BtnOK->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        *choice = dialog.choice();
        return true;
    };
    Control<QPushButton>(*main, "BtnPSetup")->click();
    EXPECT_EQ(platform.pageSetups, 1);
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit2")->text(), "Back-Landscape");
    const std::string ini = dir.file(kFolderSettingsFile);
    EXPECT_NE(
        readFile(ini).find("Printer=Back\nPrinterOrientation=Landscape\nPrinterPaper=Legal\n"),
        std::string::npos)
        << readFile(ini);

    // Cancelled, nothing changes.
    const std::string kept = readFile(ini);
    platform.onPrinterSetup = [](PrinterChoice* choice) {
        choice->name = "Office";
        return false;
    };
    Control<QPushButton>(*main, "BtnPSetup")->click();
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit2")->text(), "Back-Landscape");
    EXPECT_EQ(readFile(ini), kept);

    // The next start prints where this one left off.
    main->close();
    main.reset();
    restartProgram();
    ASSERT_TRUE(start());
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit2")->text(), "Back-Landscape");
    EXPECT_EQ(books().folderSettings().printer, (PrinterChoice{"Back", true, "Legal"}));

    // A printer the system no longer has: its default, in the orientation chosen.
    main->close();
    main.reset();
    platform.printers = {office};
    ASSERT_TRUE(start());
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit2")->text(), "Office-Landscape");

    // Without printers the dialog sets up the page of the PDF files.
    platform.printers.clear();
    platform.onPrinterSetup = [&](PrinterChoice* choice) {
        PrinterSetupDialog dialog(platform.setupOffered, *choice);
        EXPECT_FALSE(dialog.PrinterBox->isEnabled());
        EXPECT_EQ(dialog.PrinterBox->currentText(), "PDF file (no printer installed)");
        EXPECT_TRUE(dialog.Landscape->isChecked());
        EXPECT_EQ(dialog.PaperBox->currentData().toString(), "Legal");
        dialog.Portrait->click();
        dialog.PaperBox->setCurrentIndex(dialog.PaperBox->findData("A5"));
        *choice = dialog.choice();
        return true;
    };
    Control<QPushButton>(*main, "BtnPSetup")->click();
    EXPECT_EQ(Control<QLineEdit>(*main, "Edit2")->text(),
              "PDF file (no printer installed)-Portrait");
    EXPECT_EQ(LoadFolderSettings(q(dir.path())).printer, (PrinterChoice{"", false, "A5"}));
}

TEST_F(MainWindowTest, HelpAndAbout) {
    ASSERT_TRUE(start());
    Control<QPushButton>(*main, "BitBtn0")->click();
    Control<QPushButton>(*main, "BitBtn1")->click();
    Control<QPushButton>(*main, "BitBtn3")->click();
    Control<QPushButton>(*main, "BitBtn4")->click();
    Control<QPushButton>(*main, "BitBtn5")->click();
    EXPECT_EQ(platform.helpTopics, (std::vector<int>{200, 500, 600, 300, 400}));
    main->findChild<QAction*>("Help2")->trigger();
    EXPECT_EQ(platform.contentsShown, 1);
    bool okShown = false;
    QString caption;
    platform.onModal = [&](QDialog* d) {
        caption = d->windowTitle();
        okShown = static_cast<TAboutForm*>(d)->Button1->isVisibleTo(d);
        return QDialog::Accepted;
    };
    main->findChild<QAction*>("About1")->trigger();
    EXPECT_EQ(platform.modalShown, std::vector<QString>{"TAboutForm"});
    EXPECT_EQ(caption, "About Tallywick 0.1.0.1");
    EXPECT_TRUE(okShown);
    // While it is the splash, the about window has no OK button.
    const QString version = main->versionText();
    const bool splash = true;
    TAboutForm splashWindow(main.get(), &version, &splash);
    splashWindow.FormShow();
    EXPECT_FALSE(splashWindow.Button1->isVisibleTo(&splashWindow));
}

TEST_F(MainWindowTest, PagesMenuAndHintsAreThere) {
    ASSERT_TRUE(start());
    QStringList tabs;
    for (int i = 0; i < Control<QTabWidget>(*main, "PageControl1")->count(); ++i)
        tabs << Control<QTabWidget>(*main, "PageControl1")->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Overview", "Income and Expenses", "Report Generation",
                                 "Program Setup", "File Maintenance"}));
    struct Hint {
        const char* control;
        const char* hint;
    } hints[] = {
        {"BtnIncome", "Add, Edit or Delete Income"},
        {"BtnExpense", "Add, Edit or Delete Expenses"},
        {"BtnAccountI", "Setup Income Accounts (classifications)"},
        {"BtnAccountE", "Setup Expense Accounts (Classifications)"},
        {"BtnFolders", "Setup Folders (Income/Expense Groups)"},
        {"BtnImport", "Import Income Data from Quorvin's Pelvo or Marrek program."},
        {"BtnRateChange", "Adjust rate based expense amounts."},
        {"FolderCBox", "Change to limit view to a single folder"},
        {"BtnBackup", "Backup Data Files"},
        {"BtnRestore", "Restore Data from Backup"},
        {"BtnArchive", "Archive Old Data Records"},
        {"BtnDeArchive", "Restore data records from Archive"},
        {"BtnReIndex", "Rebuild Index Files"},
        {"BtnPack", "Physically remove deleted records."},
        {"BtnEraseData", "Use to clear sample data."},
        {"BtnFont", "Change font used in reports."},
        {"BtnPSetup", "Change page layout/printer."},
    };
    for (const Hint& h : hints) {
        QWidget* w = main->findChild<QWidget*>(h.control);
        ASSERT_NE(w, nullptr) << h.control;
        EXPECT_EQ(w->toolTip(), h.hint) << h.control;
    }
    for (QToolButton* b : main->findChildren<QToolButton*>())
        if (b->objectName().startsWith("Btn"))
            EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    QStringList popups;
    for (QMenu* m : {Control<QMenu>(*main, "PopupMenu1"), Control<QMenu>(*main, "PopupMenu2"),
                     Control<QMenu>(*main, "PopupMenu3")})
        for (QAction* a : m->actions()) popups << a->text();
    EXPECT_EQ(popups, QStringList({"Expense &Summary", "Expense &Detail", "&Account Detail",
                                   "&Chart of Accounts", "Income &Summary", "Income &Detail",
                                   "&Account Detail", "&Chart of Accounts", "&Weekly Profit",
                                   "&Monthly Profit"}));
    EXPECT_EQ(main->findChild<QAction*>("mF_Exit")->text(), "&Exit");
    EXPECT_EQ(main->findChild<QAction*>("About1")->text(), "&About");
    EXPECT_EQ(Control<QPushButton>(*main, "BtnGSTSRpt")->text(), "GST Summary");
    EXPECT_EQ(Control<QGroupBox>(*main, "GroupBox1")->title(), "  Fiscal Year Setup  ");
    // The report period follows the pickers.
    Control<DatePicker>(*main, "DateTimePicker1")->setDate(QDate(2025, 7, 1));
    Control<DatePicker>(*main, "DateTimePicker2")->setDate(QDate(2026, 6, 30));
    EXPECT_EQ(main->reportPeriod().from, EncodeDate(2025, 7, 1));
    EXPECT_EQ(main->reportPeriod().to, EncodeDate(2026, 6, 30));
}

}  // namespace

namespace {

// Every window's caption is its own: the platform adds nothing to it.
TEST_F(MainWindowTest, EveryWindowHasItsOwnCaptionAndNothingMore) {
    ConfigureApplication();
    // No display name is set: it would follow the application's name.
    const QString name = QApplication::applicationName();
    QApplication::setApplicationName("Renamed");
    EXPECT_EQ(QApplication::applicationDisplayName(), "Renamed");
    QApplication::setApplicationName(name);

    ASSERT_TRUE(start());
    CreateTaskWindows(books(), main.get());
    EXPECT_EQ(main->windowTitle(), "Tallywick 0.1.0.1");
    const std::map<QString, QString> captions = {
        {"TPickAcc", "Select Account"},
        {"TPickFol", "PickFol"},
        {"TAccount", "Account Definition"},
        {"TFolderF", "Folder Definition"},
        {"TIncome", "Income"},
        {"TExpense", "Expense"},
        {"TPickInc", "Select Item"},
        {"TPickExp", "Select Expense"},
        {"TReportF", "Report"},
        {"TMultFol", "Select Folder(s) to Include"},
        {"TRateChange", "Rate Change"},
        {"TPmtImport", "Import Billora Payment (Income) Data"},
        {"TArchive", "Archive Income & Expenses"},
    };
    for (const auto& [window, caption] : captions) {
        QDialog* w = TaskWindow(window);
        ASSERT_NE(w, nullptr) << window.toStdString();
        EXPECT_EQ(w->windowTitle(), caption) << window.toStdString();
    }
}

}  // namespace

namespace {

// Alt+H is the Help menu's and each page's Help button's: the page's button
// takes it, so that the key reaches one target on every page.
TEST_F(MainWindowTest, AltHOpensThePagesOwnHelp) {
    ASSERT_TRUE(start());
    for (int page = 0; page < Control<QTabWidget>(*main, "PageControl1")->count(); ++page) {
        Control<QTabWidget>(*main, "PageControl1")->setCurrentIndex(page);
        QWidget* on = Control<QTabWidget>(*main, "PageControl1")->currentWidget();
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_H, Qt::AltModifier, "h");
        override.ignore();
        QApplication::sendEvent(on, &override);
        EXPECT_TRUE(override.isAccepted()) << "the menu's shortcut would compete";
        QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::AltModifier, "h");
        QApplication::sendEvent(on, &press);
    }
    EXPECT_EQ(platform.helpTopics, (std::vector<int>{200, 500, 600, 300, 400}));
    // Another window's keys are its own.
    QDialog other;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::AltModifier, "h");
    QApplication::sendEvent(&other, &press);
    EXPECT_EQ(platform.helpTopics.size(), 5u);
}

// The program ended in the middle of a bulk change: its start puts the
// tables back from the change's restore point before it reads them, and
// says so.
TEST_F(MainWindowTest, AChangeThatDidNotFinishIsPutBackAtStartUp) {
    const std::string before = readFile(dir.file("GSTEXP1.dbf"));
    InitEngine(books(), q(dir.path()));
    {
        BulkChange change(books());
        ASSERT_TRUE(change.begin("Rate change of expense account 1"));
        ASSERT_TRUE(books().open(TableId::Expenses));
        ASSERT_EQ(d4top(books().expenses().data), 0);
        ASSERT_EQ(f4assignDouble(books().expenses().Amount, 12345.67), 0);
        ASSERT_TRUE(books().close(TableId::Expenses));
    }
    ReleaseEngine(books());
    ASSERT_FALSE(readFile(dir.file("GSTEXP1.dbf")) == before);
    prompts.expect(PromptKind::Warning,
                   "The operation \"Rate change of expense account 1\" did not finish when the "
                   "program last ran. The books were put back as they were before it.",
                   BtnOk, BtnOk);
    ASSERT_TRUE(start());
    EXPECT_TRUE(prompts.done());
    EXPECT_TRUE(exits().empty());
    EXPECT_TRUE(readFile(dir.file("GSTEXP1.dbf")) == before);
    EXPECT_FALSE(std::filesystem::exists(dir.file(kBulkChangeNote)));
}

// The erase of all five tables is one change: a write the disk refuses at
// any moment takes back the tables emptied before it, and the user is told
// so; never some tables emptied and others not.
TEST_F(MainWindowTest, AnEraseThatFailsPartWayTakesBackWhatItErased) {
    ASSERT_TRUE(start());
    const char* aliases[] = {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"};
    std::map<std::string, long> full;
    testsupport::FaultyFileSystem faulty;
    int undone = 0, whole = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " fails and all after it");
        code4close(books().engine());
        const Result made = CreateTables(q(dir.path()), true, true);
        ASSERT_TRUE(made);
        for (const char* a : aliases) full[a] = records(a);
        code4fileSystem(books().engine(), &faulty);
        const long writesBefore = faulty.writeCalls();
        faulty.failAfter(n, true);
        prompts.allowAny();
        const size_t told = prompts.seen().size();
        Control<QToolButton>(*main, "BtnEraseData")->click();
        const bool cut = faulty.writeCalls() - writesBefore >= n;
        testsupport::startAgainAfterFaults(books(), faulty, q(dir.path()));
        bool allFull = true, allEmpty = true;
        for (const char* a : aliases) {
            allFull = allFull && records(a) == full[a];
            allEmpty = allEmpty && records(a) == 0;
        }
        EXPECT_TRUE(allFull || allEmpty);
        if (allFull) {
            ++undone;
            bool said = false;
            for (size_t i = told; i < prompts.seen().size(); ++i)
                said =
                    said || (prompts.seen()[i].text.contains("The data could not be erased.\n") &&
                             prompts.seen()[i].text.contains("\nThe books are as they were."));
            EXPECT_TRUE(said || !exits().empty());
        } else {
            ++whole;
        }
        exits().clear();
        if (!cut) break;
        if (n == 2000) {
            ADD_FAILURE() << "the erase never got through";
            break;
        }
    }
    EXPECT_GT(undone, 0);
    EXPECT_EQ(whole, 1);
    std::printf("erase, a refused write at every write: %d undone, %d whole, 0 mixed\n", undone,
                whole);
}

}  // namespace
