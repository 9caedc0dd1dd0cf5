// The main window's state that the other windows and the reports share.
#pragma once

#include <QFont>
#include <QString>

extern QString VersionText;     // "major.minor.release.build", empty when unknown
extern int DefaultFolder;       // -1 = no default folder
extern int DefaultFolderIndex;  // entry of the default-folder list; 0 = no default
extern bool FolderListStale;    // the default-folder list must be filled again
extern bool SplashMode;         // the about window is the start-up splash
extern bool PackNeeded;         // records were marked deleted: pack the tables
extern bool ArchiveMode;        // archive (true) or de-archive (false)
extern QString AccountType;     // "E" expense accounts, "I" income accounts
extern QFont ReportFont;

// Hand-over variables of the record and setup loops: a record number, 0 for
// a new record, -1 to leave the loop.
extern long IncomeRecNo;
extern long ExpenseRecNo;
extern long ExpAccRecNo;
extern long IncAccRecNo;
extern long FolderRecNo;

// The task windows, made once at program start and shown modally by name
// ("TPickInc", "TIncome", ...). Null for a window the program does not have.
class QDialog;
QDialog* TaskWindow(const QString& name);
void RegisterTaskWindow(const QString& name, QDialog* window);

// The program's version as the captions show it.
QString ProgramVersion();
