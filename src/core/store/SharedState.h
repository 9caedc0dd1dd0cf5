// What is still process-wide above the books object: the kind of account the
// account detail reports choose from, and one call that puts the books and
// the seams tests replace back as at program start. The record numbers the
// windows pass along, the archive mode and the default folder are not kept
// here: windows take them when shown and give back results (RecordHandOver,
// gui/platform/TaskWindows.h), and the main window holds its own state.
#pragma once

#include <QString>

// "E" expense accounts, "I" income accounts: the account detail reports set
// it and the account chooser of the program and of the command line reads it.
extern QString AccountType;

// Puts the process-wide state back as at program start: the books object
// (any table still open is closed and the engine context released, the
// in-memory records, the settings and folder settings emptied), the report
// period, AccountType, and the seams (prompter, status line, clock, locale,
// program exit). Test programs run it around every test, since these outlive
// any one test's windows.
void ResetProgramSeams();
