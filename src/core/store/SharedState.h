// The state the program's windows hand to one another: the main window's
// loops and the record, account and folder windows, and the core routines
// they call. It lives here, below all of them, so that no window needs
// another's header for it. Every piece of shared state of the core (these,
// the table handles, the in-memory records, the settings, the report period,
// the seams tests replace) is put back as at program start by one call.
#pragma once

#include <QString>

#include "core/safety/FolderSettings.h"

extern int DefaultFolder;       // -1 = no default folder
extern int DefaultFolderIndex;  // entry of the default-folder list; 0 = no default
extern bool FolderListStale;    // the default-folder list must be filled again
extern bool PackNeeded;         // records were marked deleted: pack the tables
extern bool ArchiveMode;        // archive (true) or de-archive (false)
extern QString AccountType;     // "E" expense accounts, "I" income accounts


// Hand-over variables of the record and setup loops: a record number, 0 for
// a new record, -1 to leave the loop.
extern long IncomeRecNo;
extern long ExpenseRecNo;
extern long ExpAccRecNo;
extern long IncAccRecNo;
extern long FolderRecNo;

// Puts the shared state of the core back as at program start: the values
// above, the in-memory records, the settings, the report period, the last
// data error, and the seams (prompter, status line, clock, locale, program
// exit). Any table still open is closed and the engine context released.
void ResetSharedState();
