// The report builders and the helpers they share.
//
// A builder runs on the books it is given, with the tables its report reads
// already open (each on its first tag), the writer it writes into and the
// request: the report period (its folders are settled by the builder). It
// reads no other books, so that reports of two books can be built side by
// side. It asks the chooser for folders and account (ReportPresenter.h),
// writes the whole document into the writer (ReportWriter.h) and hands it to
// the presenter; the finished document stays in the writer, which the caller
// owns. It shows nothing else
// itself: what the user must be told comes back in its ReportOutcome, and
// the caller (the main window, the command-line tool) tells it. The tables
// stay open; the caller closes them.
//
// Money is summed and compared in whole cents: a refund that cancels
// several payments leaves exactly zero, and no amount prints as "-0.00".
#pragma once

#include <QList>
#include <QString>

#include "core/store/DataStore.h"

class ReportWriter;
struct ReportRequest;

// ---- How a builder ended ---------------------------------------------------------

enum class ReportEnd {
    Shown,      // the document went to the presenter
    NotRun,     // the user chose no folder or no account: nothing to say
    NoFolders,  // there is no folder: message says so
    NoData,     // nothing in the period: message says so
    Failed,     // a table could not be read: message is the engine's description
};

struct ReportOutcome {
    ReportEnd end = ReportEnd::NotRun;
    QString message;
    // True when the user is to be told message in an information box with OK.
    bool tellsUser() const { return end == ReportEnd::NoFolders || end == ReportEnd::NoData; }
};

extern const char kNoDataMessage[];     // "Report contains no data."
extern const char kNoFoldersMessage[];  // "Create folders before running reports"

// ---- Shared helpers ----------------------------------------------------------------

// Fills request.folders: no folder gives NoFolders; one folder is taken
// without asking; two or more are asked of the chooser (which may leave the
// list empty). FOLDER must be open.
ReportEnd PrepareFolders(DataStore& books, ReportRequest& request);
// What a report tells when PrepareFolders gave `prepared`, other than Shown:
// no folders (with its message), or not run.
ReportOutcome FoldersNotReady(ReportEnd prepared);
// The trimmed name of the folder found by seeking number in FolTag (the
// next folder when number is none; empty past the last).
QString FolderName(DataStore& books, int number);
// The first day of the fiscal year (Settings.FyMonth, FyDay) holding date.
double FiscalYearStart(DataStore& books, double date);
// Whether the expense (ACC) or income (ACCI) account exists and has AcDed
// set; leaves its table on the account found and loads it into ExpAccRec or
// IncAccRec.
bool IsDeductible(DataStore& books, int account);
bool IsTaxable(DataStore& books, int account);
// The "Included Folders:" block after a report of more than one folder.
void PutIncludedFolders(DataStore& books, ReportWriter& w, const QList<int>& folders);

// ---- The builders ------------------------------------------------------------------

// Each writes into w; the request's folders are replaced by those settled
// on (PrepareFolders).
// FOLDER, GSTEXP1 and ACC open.
ReportOutcome ExpenseSummaryReport(DataStore& books, ReportWriter& w, ReportRequest request);
// accountDetail: one account, asked of the chooser (AccountType "E").
ReportOutcome ExpenseDetailReport(DataStore& books, ReportWriter& w, ReportRequest request,
                                  bool accountDetail);
// FOLDER, GSTINC1 and ACCI open.
ReportOutcome IncomeSummaryReport(DataStore& books, ReportWriter& w, ReportRequest request);
// accountDetail: one account, asked of the chooser (sets AccountType "I").
ReportOutcome IncomeDetailReport(DataStore& books, ReportWriter& w, ReportRequest request,
                                 bool accountDetail);
// ACCI (income) or ACC open; no folders, no period.
ReportOutcome ChartOfAccountsReport(DataStore& books, ReportWriter& w, bool income);
// FOLDER, GSTEXP1, GSTINC1, ACC and ACCI open. Monthly reports start on the
// first of the month of request.from.
ReportOutcome ProfitReport(DataStore& books, ReportWriter& w, ReportRequest request, bool weekly);
// FOLDER, GSTEXP1 and GSTINC1 open.
ReportOutcome GeneralLedgerReport(DataStore& books, ReportWriter& w, ReportRequest request);
// FOLDER, GSTEXP1, ACC, GSTINC1 and ACCI open.
ReportOutcome TaxSummaryReport(DataStore& books, ReportWriter& w, ReportRequest request);

// ---- By name -----------------------------------------------------------------------

// Every builder under its command-line name ("expense-summary", ...), with
// the tables it needs in the order the main window opens them.
struct ReportBuilder {
    const char* name;
    QList<TableId> tables;
    const char* accountType;  // "E" or "I" for the one-account reports, else ""
    ReportOutcome (*run)(DataStore& books, ReportWriter& w, const ReportRequest& request);
};
const QList<ReportBuilder>& ReportBuilders();

// Registers every builder (RegisterReport, ReportPresenter.h).
void RegisterReportBuilders();
