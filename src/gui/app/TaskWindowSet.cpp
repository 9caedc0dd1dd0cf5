/*
 * Makes every task window in one call, giving the books to all of them but the backup chooser,
 * which takes only the parent.
 */
#include "gui/app/TaskWindowSet.h"

#include "gui/ledger/LedgerWindows.h"
#include "gui/period/PeriodWindows.h"
#include "gui/records/RecordWindows.h"
#include "gui/reports/ReportWindows.h"

void CreateTaskWindows(DataStore& books, QWidget* main) {
    CreateRecordWindows(books, main);
    CreateLedgerWindows(books, main);
    CreateReportWindows(books, main);
    CreateBackupWindows(main);
    CreatePeriodWindows(books, main);
}
