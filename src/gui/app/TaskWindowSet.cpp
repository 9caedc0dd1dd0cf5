#include "gui/app/TaskWindowSet.h"

#include "gui/ledger/LedgerWindows.h"
#include "gui/period/PeriodWindows.h"
#include "gui/records/RecordWindows.h"
#include "gui/reports/ReportWindows.h"

void CreateTaskWindows(QWidget* main) {
    CreateRecordWindows(main);
    CreateLedgerWindows(main);
    CreateReportWindows(main);
    CreateBackupWindows(main);
    CreatePeriodWindows(main);
}
