/*
 * Puts every process-wide seam and the books object back as a fresh start leaves them, so one
 * test's prompter, status sink, fixed clock, locale or open tables cannot carry into the next.
 */
#include "core/seams/ProgramSeams.h"

#include "core/reports/ReportWriter.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/seams/StatusLine.h"
#include "core/store/DataStore.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"

void ResetProgramSeams() {
    // Only when a context exists: its tables are closed before it is released, and a failed close
    // does not stop the reset.
    if (Books().engine() != nullptr) {
        static_cast<void>(CloseTables(Books()));
        ReleaseEngine(Books());
    }
    Books().folderSettings() = FolderSettings{};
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
