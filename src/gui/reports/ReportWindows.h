// The report windows of the desktop program: the viewer TReportF and the
// folder selection TMultFol, made once at start-up, and what ties the
// report builders to them (the presenter, the chooser of folders and
// account, the page length from the printer).
#pragma once

class DataStore;
class QWidget;
class TMultFol;
class TReportF;

// Creates TReportF and TMultFol as children of parent, registers them as
// task windows under their class names, and installs the viewer as the
// report presenter, the windows as the report chooser and the printer as
// the source of the page length. Call once, after the main window is made.
void CreateReportWindows(DataStore& books, QWidget* parent);

// The one viewer and the one folder selection; null before
// CreateReportWindows (or after their parent went).
TReportF* ReportForm();
TMultFol* MultFolForm();
