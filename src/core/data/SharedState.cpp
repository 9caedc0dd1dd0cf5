/*
 * Holds the program-wide state that the data and report code share: the folder choice, the archive
 * and pack flags, the current account type and the record numbers and records being edited.
 * ResetSharedState shuts the engine down if one is running. It then returns every one of these
 * values, and the prompt, status, clock, locale and exit hooks, to the values a fresh start has.
 */
#include "data/SharedState.h"

#include "data/AppLocale.h"
#include "data/Clock.h"
#include "data/DataStore.h"
#include "data/Prompts.h"
#include "data/Settings.h"
#include "data/StatusLine.h"
#include "data/dbFiles.h"
#include "reports/RptUtil.h"

int DefaultFolder = -1;
int DefaultFolderIndex = 0;
bool FolderListStale = true;
bool PackNeeded = false;
bool ArchiveMode = true;
QString AccountType = "E";

long IncomeRecNo = 0;
long ExpenseRecNo = 0;
long ExpAccRecNo = 0;
long IncAccRecNo = 0;
long FolderRecNo = 0;

void ResetSharedState() {
    // The tables are closed and the engine released only when an engine exists, so calling this
    // before start-up or twice in a row is harmless.
    if (Books().engine() != nullptr) {
        // A failed close is ignored here; the engine is released either way.
        static_cast<void>(CloseTables());
        ReleaseEngine();
    }
    // These values match the initial values of the definitions above, so a reset program starts
    // like a new one.
    DefaultFolder = -1;
    DefaultFolderIndex = 0;
    FolderListStale = true;
    PackNeeded = false;
    ArchiveMode = true;
    AccountType = "E";
    Books().folderSettings() = FolderSettings{};
    IncomeRecNo = ExpenseRecNo = ExpAccRecNo = IncAccRecNo = FolderRecNo = 0;
    ExpAccRec = IncAccRec = AccountRecord{};
    FolderRec = FolderRecord{};
    ExpenseRec = ExpenseRecord{};
    IncomeRec = IncomeRecord{};
    Settings = SettingsRecord{};
    ReportFrom = ReportTo = 0;
    ResetReportState();
    SetPrompter(nullptr);
    SetStatusSink(nullptr);
    SetFixedNow(-1);
    ResetAppLocale();
    Books().setEngineExitHandler(nullptr);
}
