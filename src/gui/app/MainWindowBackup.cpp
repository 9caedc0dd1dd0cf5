// The File Maintenance page's Backup and Restore: the folder is chosen in
// TDriveDir, the copying is the core's (core/safety/Backup.h), and the window tells
// the user how it went.
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include "core/period/PeriodLock.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/Prompts.h"
#include "core/seams/StatusLine.h"
#include "core/store/BulkChange.h"
#include "core/store/Maintenance.h"
#include "core/store/TableAccess.h"
#include "gui/app/DriveDirU.h"
#include "gui/app/MainU.h"
#include "gui/app/TaskWindowSet.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/Platform.h"
#include "gui/platform/TaskWindows.h"

namespace {

// The chooser, made once, at its first use, and kept with the main window.
TDriveDir* DriveDir(QWidget* parent) {
    if (auto* w = qobject_cast<TDriveDir*>(TaskWindow("TDriveDir"))) return w;
    auto* w = new TDriveDir(parent);
    RegisterTaskWindow("TDriveDir", w);
    QObject::connect(w, &QObject::destroyed, [w] {
        if (TaskWindow("TDriveDir") == w) RegisterTaskWindow("TDriveDir", nullptr);
    });
    return w;
}

}  // namespace

void CreateBackupWindows(QWidget* parent) {
    DriveDir(parent);
}

namespace {

// The folder of the tables: the books know theirs.
QString TablesFolder(const DataStore& books) {
    return books.dir();
}

// Shows the chooser on the folder of the last backup (while it is there),
// or else on the home folder: never on the books themselves, where a backup
// would sit beside the tables it should outlive. refused: a folder that OK
// does not take (the books, for a backup). The folder chosen (BackupDir),
// empty when none was.
QString ChooseFolder(const DataStore& books, QWidget* parent, const QString& caption,
                     const QString& okCaption, const QString& refused) {
    TDriveDir* w = DriveDir(parent);
    w->setWindowTitle(caption);
    w->BtnOK->setText(okCaption);
    const QString last = LoadFolderSettings(TablesFolder(books)).backupFolder;
    w->StartDir = !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
    w->RefusedDir = refused;
    w->RefusedText =
        "A backup cannot be kept in the books folder itself. Choose another folder, "
        "best on another drive such as a USB stick.";
    Platform().showModal(w);
    return w->BackupDir;
}

// Where the chooser opens next time. Only a convenience: a settings file that
// cannot be written costs the backup nothing.
void RememberBackupFolder(const DataStore& books, const QString& dir) {
    FolderSettings settings = LoadFolderSettings(TablesFolder(books));
    settings.backupFolder = dir;
    static_cast<void>(SaveFolderSettings(TablesFolder(books), settings));
}

// A failure whose undo the disk refused leaves some files replaced; what
// they held is in the files named, and the user must know where.
void TellKeptAside(const QStringList& keptAside) {
    if (keptAside.isEmpty()) return;
    ShowPrompt(PromptKind::Warning,
               "Not every file could be put back as it was. What they held is kept here:\n" +
                   keptAside.join("\n"),
               BtnOk);
}

}  // namespace

void TFormMain::BtnBackupClick() {
    const QString BackupDir = ChooseFolder(books_, this, "Choose Backup Drive & Directory",
                                           "Backup", TablesFolder(books_));
    repaint();
    if (BackupDir.isEmpty()) return;
    PromptedCopyQuestions questions;
    QStringList keptAside;
    const bool copied =
        CopyDataFiles(books_, true, BackupDir, TablesFolder(books_), questions, &keptAside).isOk();
    if (!copied) {
        ShowPrompt(PromptKind::Information,
                   "Backup Failed . . Check that disk is not write protected", BtnOk);
        TellKeptAside(keptAside);
    }
    ShowStatus("");
    if (!copied) return;
    RememberBackupFolder(books_, BackupDir);
    emit booksChanged();
    ShowPrompt(PromptKind::Information, "The five tables were backed up to " + BackupDir + ".",
               BtnOk);
}

// The indexes are made again after any restore that was started, also after
// a failed one: that leaves the tables as they were, unless putting them
// back could not finish, and then the tags must fit whatever is there.
void TFormMain::BtnRestoreClick() {
    const QString source = ChooseFolder(books_, this, "Choose Drive & Directory Containing BACKUP",
                                        "Restore", QString());
    if (source.isEmpty()) return;
    if (ShowPrompt(PromptKind::Confirmation,
                   "Replace the books with the backup in " + source +
                       "?\n\nEverything entered since that backup was made will be replaced. "
                       "A restore point of the books as they are now is kept first: Undo Last "
                       "Operation brings them back.",
                   BtnYes | BtnNo | DefaultButton(BtnNo)) != BtnYes)
        return;
    repaint();
    PromptedCopyQuestions questions;
    QStringList keptAside;
    const Result restored =
        CopyDataFiles(books_, false, source, TablesFolder(books_), questions, &keptAside);
    if (!restored) {
        // A restore point that could not be written stopped it before any change.
        if (IsRestorePointFailure(restored))
            ShowPrompt(PromptKind::Warning, restored.message(), BtnOk);
        else
            ShowPrompt(PromptKind::Information,
                       "Restore Failed . . Check that your disk is not full.", BtnOk);
        TellKeptAside(keptAside);
    }
    ShowStatus("");
    if (Result r = RebuildIndexes(books_, false); !r) {
        EndOnDataFailure(r);
        return;
    }
    // The folders are the backup's now: the default folder stays only if the
    // backup has it.
    FolderListStale = true;
    RefillFolderList();
    if (restored)
        ShowPrompt(PromptKind::Information, "The five tables were restored from " + source + ".",
                   BtnOk);
}

// The last restore point's tables put back, in the restore's safe order, and
// the index files and settings taken from them.
void TFormMain::BtnUndoClick() {
    const QString dir = TablesFolder(books_);
    const std::vector<RestorePoint> points = ListRestorePoints(dir);
    if (points.empty()) {
        ShowPrompt(PromptKind::Information, "There is nothing to undo.", BtnOk);
        return;
    }
    const RestorePoint& last = points.front();
    // Records of a filed period are not changed by an undo either.
    if (Result allowed = UndoAllowed(books_, dir, last.path); !allowed) {
        ShowPrompt(PromptKind::Information, allowed.message(), BtnOk);
        return;
    }
    // A program reading the tables beside this one would stop the undo half way.
    if (Result free = TablesFreeToReplace(dir); !free) {
        ShowPrompt(PromptKind::Information, free.message() + "\nNothing was undone.", BtnOk);
        return;
    }
    const QString what = last.operation + " of " + RestorePointTimeText(last);
    if (ShowPrompt(PromptKind::Confirmation,
                   "Undo " + what + "? The records entered since then will be lost.",
                   BtnYes | BtnNo) != BtnYes)
        return;
    repaint();
    QStringList keptAside;
    const Result undone = UndoRestorePoint(dir, last, &keptAside);
    if (!undone) {
        ShowPrompt(PromptKind::Warning, "The operation could not be undone:\n" + undone.message(),
                   BtnOk);
        TellKeptAside(keptAside);
    }
    if (Result r = RebuildIndexes(books_, false); !r) {
        // The tables are back all the same: the user is told so before the program ends.
        if (undone) ShowPrompt(PromptKind::Information, what + " has been undone.", BtnOk);
        EndOnDataFailure(r);
        return;
    }
    reloadSettings();
    FolderListStale = true;
    RefillFolderList();
    if (undone) ShowPrompt(PromptKind::Information, what + " has been undone.", BtnOk);
}
