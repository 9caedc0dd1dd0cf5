/*
 * Defines the process-wide variables with their start values, and the reset that brings them and
 * the books object back to that state. The reset closes any open tables and releases the engine
 * before it empties the in-memory records, the settings and the folder settings. It then clears
 * the seams (page lines, prompter, status line, fixed clock, locale, engine exit handler) so that
 * nothing set by one run carries over.
 */
#include "core/store/SharedState.h"

#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "core/seams/Prompts.h"
#include "core/store/Settings.h"
#include "core/seams/StatusLine.h"
#include "core/store/TableAccess.h"
#include "core/reports/ReportWriter.h"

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
    // Tables are closed only while an engine exists. A failed close is ignored because the reset
    // has to go on regardless.
    if (Books().engine() != nullptr) {
        static_cast<void>(CloseTables());
        ReleaseEngine();
    }
    DefaultFolder = -1;
    DefaultFolderIndex = 0;
    FolderListStale = true;
    PackNeeded = false;
    ArchiveMode = true;
    AccountType = "E";
    Books().folderSettings() = FolderSettings{};
    IncomeRecNo = ExpenseRecNo = ExpAccRecNo = IncAccRecNo = FolderRecNo = 0;
    // The chained assignment empties the expense and income account records together.
    Books().expAccRec() = Books().incAccRec() = AccountRecord{};
    Books().folderRec() = FolderRecord{};
    Books().expenseRec() = ExpenseRecord{};
    Books().incomeRec() = IncomeRecord{};
    Books().settings() = SettingsRecord{};
    SetPageLinesSource(nullptr);
    SetPrompter(nullptr);
    SetStatusSink(nullptr);
    SetFixedNow(-1);
    ResetAppLocale();
    Books().setEngineExitHandler(nullptr);
}
