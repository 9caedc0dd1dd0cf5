// The program's start, from the lock on the books to the filled pages, and
// its end when the main window closes.
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "core/reports/ReportWriter.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/Prompts.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/OpenBooks.h"
#include "core/store/PastCount.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "gui/app/AboutU.h"
#include "gui/app/BooksFolder.h"
#include "gui/app/MainState.h"
#include "gui/app/MainU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"

// Runs only the first time the window is shown. The start is queued on the event loop, so it
// begins after the window has finished showing; startUpRun_ keeps later show events from queuing
// it again.
void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!startUpRun_) {
        startUpRun_ = true;
        QTimer::singleShot(0, this, [this] { StartUp(); });
    }
}

// Before any window shows and before any file is touched: a second program
// on these books, or a folder without their tables, ends with its message
// alone.
bool TFormMain::ClaimBooks() {
    // A second call after a successful claim neither takes the lock again nor checks the tables
    // again.
    if (claimed_) return true;
    const QString dir = books_.dir();
    // When another program already holds the lock, the user gets an information box; any other
    // failure to lock is shown as an error.
    if (Result locked = dataLock_.acquire(dir); !locked) {
        TellStartEnds(
            locked.message() == kAlreadyRunningText ? PromptKind::Information : PromptKind::Error,
            locked.message());
        return false;
    }
    // The lock was taken, so it is given back before the program ends on the missing tables.
    if (!MissingTable(dir).isEmpty()) {
        dataLock_.release();
        TellStartEnds(PromptKind::Information,
                      "Database files not found in startup directory\n"
                      "Program must be started from the directory containing the data files."
                      "\n\nStartup directory: " +
                          dir);
        return false;
    }
    claimed_ = true;
    return true;
}

// Records another program appended to a table without counting them are
// neither used nor cut until the user decides, for each such table, to count
// them in or to set them aside; or to leave the program. False when the
// program is to end (it has been told so).
namespace {
bool DecideRecordsPastCount(DataStore& books, const std::vector<PastCount>& tables) {
    for (const PastCount& table : tables) {
        const int answer =
            ShowPrompt(PromptKind::Confirmation,
                       table.text +
                           ". Another program may have added them without counting them; Tallywick "
                           "cuts nothing unasked.\n\n"
                           "Yes: count them in as records of the table.\n"
                           "No: move them out of the table, into a file beside it.\n"
                           "Cancel: end Tallywick and change nothing.",
                       BtnYes | BtnNo | BtnCancel | DefaultButton(BtnCancel));
        // Cancel, or closing the box without an answer, ends the program with code 0 before any
        // table is changed.
        if (answer != BtnYes && answer != BtnNo) {
            ProgramExit(0);
            return false;
        }
        QString told;
        const Result done = RepairRecordsPastCount(
            books, table.alias,
            answer == BtnYes ? PastCountChoice::CountIn : PastCountChoice::SetAside, &told);
        // If a table cannot be repaired, the program ends, and the tables after it in the list are
        // never asked about.
        if (!done) {
            EndOnDataFailure(done);
            return false;
        }
        ShowPrompt(PromptKind::Information, told, BtnOk);
    }
    return true;
}
}  // namespace

bool TFormMain::StartUp() {
    // Set here as well, so a call that does not come from showEvent still stops showEvent from
    // queuing another start.
    startUpRun_ = true;
    if (!ClaimBooks()) {
        ProgramExit(1);
        return false;
    }
    VersionText = ProgramVersion();
    // The splash is shown and painted before the books are opened, since the open runs without
    // returning to the event loop.
    SplashMode = true;
    AboutForm->show();
    AboutForm->repaint();
    QApplication::processEvents();
    const double shownAt = Platform().monotonicSeconds();

    const BooksOpening opened =
        OpenBooks(books_, books_.dir(), dataLock_, OpenFor::Program, kAnyWriteBeside,
                  [this](const std::vector<PastCount>& tables) {
                      return DecideRecordsPastCount(books_, tables);
                  });
    if (opened.engineEnded) return false;
    if (!opened.result) {
        // stopped means the user has already been told why the start ended, for example after
        // Cancel in DecideRecordsPastCount, so no second failure message is shown.
        if (!opened.stopped) EndOnDataFailure(opened.result);
        AboutForm->hide();
        return false;
    }
    if (opened.rolledBack) ShowPrompt(PromptKind::Warning, opened.cutShort, BtnOk);
    if (!opened.countFaults.isEmpty())
        ShowPrompt(PromptKind::Warning,
                   "These tables do not match their headers; the records they hold are "
                   "used as they are:\n" +
                       opened.countFaults.join("\n"),
                   BtnOk);
    if (!opened.unreadLockLines.isEmpty())
        ShowPrompt(PromptKind::Warning, opened.unreadLockLines, BtnOk);
    if (!opened.restorePointsLeftAlone.isEmpty())
        ShowPrompt(PromptKind::Warning, opened.restorePointsLeftAlone.join("\n"), BtnOk);
    // Settings come from the ZORN1 table, and the table is closed at once; FillSetupPage then
    // shows whatever settings the books hold.
    if (OpenZORN1(books_)) {
        LoadSettings(books_);
        closeTables();
    }
    setWindowTitle("Tallywick " + VersionText);
    DefaultFolderIndex = 0;
    DefaultFolder = -1;
    PackNeeded = false;
    FolderListStale = true;
    reportPeriod_ = DefaultPeriod();
    FillSetupPage();
    {
        // The blockers keep the pickers' change handlers from running while the dates are set from
        // reportPeriod_.
        const QSignalBlocker b1(DateTimePicker1), b2(DateTimePicker2);
        DateTimePicker1->setDate(DayToQDate(reportPeriod_.from));
        DateTimePicker2->setDate(DayToQDate(reportPeriod_.to));
    }
    // The splash stays at least 2e-5 days (about 1.73 seconds).
    const double minimum = 2e-5 * 86400.0;
    const double elapsed = Platform().monotonicSeconds() - shownAt;
    // For example, if opening took 0.5 seconds, the splash stays about 1.23 seconds more.
    if (elapsed < minimum) Platform().wait(minimum - elapsed);
    AboutForm->hide();
    SplashMode = false;
    // closeEvent does its shutdown only when started_ is set, so a start that failed earlier ends
    // without engine or pack work.
    started_ = true;
    RefillFolderList();
    showLastPage();
    refreshOverview();
    return true;
}

// The shutdown runs at most once, guarded by closing_. It ends the engine, packs only if a task
// marked a pack as needed, releases the engine, and then gives back the lock.
void TFormMain::closeEvent(QCloseEvent* event) {
    if (started_ && !closing_) {
        closing_ = true;
        EngineEnds(books_);
        if (PackNeeded) {
            packAll();
            PackNeeded = false;
        }
        ReleaseEngine(books_);
        // The lock is given back only after the pack and the engine release have finished with the
        // files.
        dataLock_.release();
        claimed_ = false;
        started_ = false;
    }
    // The close is accepted in every case, whether or not the shutdown ran.
    event->accept();
}
