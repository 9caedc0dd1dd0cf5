// The report period and, later, the report document and its line writer.
#pragma once

// The report period, inclusive at both ends, as day numbers. ReportTo may
// carry a time of day, which never changes which days are included.
extern double ReportFrom;
extern double ReportTo;

// The current month: its first day to its last.
void SetDefaultPeriod();
