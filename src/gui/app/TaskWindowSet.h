// The program's task windows, made once after the main window and kept to
// the end: the record, ledger, report and period windows and the backup
// chooser, each registered under its class name (platform/TaskWindows.h).
#pragma once

class DataStore;

class QWidget;

void CreateTaskWindows(DataStore& books, QWidget* main);

// The backup chooser TDriveDir (app/MainWindowBackup.cpp).
void CreateBackupWindows(QWidget* parent);
