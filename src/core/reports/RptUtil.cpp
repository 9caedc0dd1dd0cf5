#include "reports/RptUtil.h"

#include "data/Clock.h"
#include "data/DbUtil.h"

double ReportFrom = 0;
double ReportTo = 0;

void SetDefaultPeriod() {
    int y, m, d;
    DecodeDate(Today(), &y, &m, &d);
    ReportFrom = EncodeDate(y, m, 1);
    // A month later, then back day by day into the current month: its last day.
    ReportTo = ReportFrom + 31;
    for (;;) {
        int ty, tm, td;
        DecodeDate(ReportTo, &ty, &tm, &td);
        if (tm == m) break;
        ReportTo -= 1;
    }
}
