// What outlives any one window: the books object and the seams that tests
// and the windows replace. Nothing else is process-wide above the books:
// windows take the record numbers, the archive mode and the kind of account
// when shown and give back results (RecordHandOver,
// gui/platform/TaskWindows.h), the main window holds its own state, and a
// report is written into a writer its caller owns.
#pragma once

// Puts the process-wide state back as at program start: the books object
// (any table still open is closed and the engine context released, the
// in-memory records, the settings and folder settings emptied), the report
// page-length source, and the seams (prompter, status line, clock, locale,
// program exit). Test programs run it around every test, since these outlive
// any one test's windows.
void ResetProgramSeams();
