#include "app/TaskWindowSet.h"

#include "ledger/LedgerWindows.h"
#include "period/PeriodWindows.h"
#include "records/RecordWindows.h"
#include "reports/ReportWindows.h"

void CreateTaskWindows(QWidget* main) {
    CreateRecordWindows(main);
    CreateLedgerWindows(main);
    CreateReportWindows(main);
    CreateBackupWindows(main);
    CreatePeriodWindows(main);
}
