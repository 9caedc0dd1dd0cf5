// The report page's period and entries: the page holds the period; each
// entry opens the tables its report reads, runs the builder into a writer
// of its own, tells the user what the builder reports, and closes every
// table again.
#include "gui/app/MainU.h"

#include "core/reports/ReportBuilders.h"
#include "core/seams/Prompts.h"
#include "core/store/TableAccess.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"
#include "gui/reports/ReportU.h"
#include "gui/reports/TaxReturnU.h"

namespace {

// "Report contains no data." and "Create folders before running reports"
// in an information box; a table that could not be read ends the program
// as any data file the program cannot use.
void tellOutcome(const ReportOutcome& outcome) {
    if (outcome.tellsUser())
        ShowPrompt(PromptKind::Information, outcome.message, BtnOk);
    else if (outcome.end == ReportEnd::Failed)
        EndOnDataFailure(Result::failure(outcome.message));
}

}  // namespace

// A period date typed and not yet left counts, as the user sees it; a typed
// text that is no date stops the report (the user has been told).
bool TFormMain::periodTaken() {
    return DateTimePicker1->commit() && DateTimePicker2->commit();
}

void TFormMain::DateTimePicker1Change() {
    reportPeriod_.from = QDateToDay(DateTimePicker1->date());
}
void TFormMain::DateTimePicker2Change() {
    reportPeriod_.to = QDateToDay(DateTimePicker2->date());
}

void TFormMain::ReportEntry(const QString& which) {
    if (!periodTaken()) return;
    // A table that cannot be opened has ended the program; should the
    // program go on all the same, no report runs.
    ReportOutcome outcome;
    ReportWriter writer;
    CollectForViewer(writer);
    if (which == "ExpenseSummary" || which == "ExpenseDetail" || which == "ExpenseAccountDetail") {
        if (OpenFOLDER(books_) && OpenGSTEXP1(books_) && OpenACC(books_)) {
            if (which == "ExpenseSummary")
                outcome = ExpenseSummaryReport(books_, writer, reportPeriod_);
            else
                outcome = ExpenseDetailReport(books_, writer, reportPeriod_,
                                              which == "ExpenseAccountDetail");
        }
    } else if (which == "IncomeSummary" || which == "IncomeDetail" ||
               which == "IncomeAccountDetail") {
        if (OpenFOLDER(books_) && OpenGSTINC1(books_) && OpenACCI(books_)) {
            if (which == "IncomeSummary")
                outcome = IncomeSummaryReport(books_, writer, reportPeriod_);
            else
                outcome = IncomeDetailReport(books_, writer, reportPeriod_,
                                             which == "IncomeAccountDetail");
        }
    } else if (which == "ExpenseChart") {
        if (OpenACC(books_)) outcome = ChartOfAccountsReport(books_, writer, false);
    } else if (which == "IncomeChart") {
        if (OpenACCI(books_)) outcome = ChartOfAccountsReport(books_, writer, true);
    } else if (which == "WeeklyProfit" || which == "MonthlyProfit") {
        if (OpenFOLDER(books_) && OpenGSTEXP1(books_) && OpenGSTINC1(books_) && OpenACC(books_) &&
            OpenACCI(books_))
            outcome = ProfitReport(books_, writer, reportPeriod_, which == "WeeklyProfit");
    }
    tellOutcome(outcome);
    closeTables();
}

void TFormMain::BtnGLRptClick() {
    if (!periodTaken()) return;
    ReportOutcome outcome;
    ReportWriter writer;
    CollectForViewer(writer);
    if (OpenFOLDER(books_) && OpenGSTEXP1(books_) && OpenGSTINC1(books_))
        outcome = GeneralLedgerReport(books_, writer, reportPeriod_);
    tellOutcome(outcome);
    closeTables();
}

// The return window chooses its own period; a lodging moves the lock date,
// which the setup page shows again.
void TFormMain::BtnTaxRtnClick() {
    TTaxReturn taxReturn(books_, this);
    taxReturn.Start();
    Platform().showModal(&taxReturn);
    closeTables();
    showLock();
}

void TFormMain::BtnGSTSRptClick() {
    if (!periodTaken()) return;
    ReportOutcome outcome;
    ReportWriter writer;
    CollectForViewer(writer);
    if (OpenFOLDER(books_) && OpenGSTEXP1(books_) && OpenACC(books_) && OpenGSTINC1(books_) &&
        OpenACCI(books_))
        outcome = TaxSummaryReport(books_, writer, reportPeriod_);
    tellOutcome(outcome);
    closeTables();
}
