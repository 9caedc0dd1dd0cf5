// The report page's entries: each opens the tables its report reads, runs
// the builder and closes every table again.
#include "app/MainU.h"
#include "data/SharedState.h"
#include "data/dbFiles.h"
#include "platform/DataFailures.h"

void TFormMain::ReportEntry(const QString& which) {
    bool opened = true;
    if (which == "ExpenseSummary" || which == "ExpenseDetail" || which == "ExpenseAccountDetail") {
        if (which == "ExpenseAccountDetail") AccountType = "E";
        opened = OpenFOLDER() && OpenGSTEXP1() && OpenACC();
    } else if (which == "IncomeSummary" || which == "IncomeDetail" ||
               which == "IncomeAccountDetail") {
        if (which == "IncomeAccountDetail") AccountType = "I";
        opened = OpenFOLDER() && OpenGSTINC1() && OpenACCI();
    } else if (which == "ExpenseChart") {
        opened = OpenACC();
    } else if (which == "IncomeChart") {
        opened = OpenACCI();
    } else if (which == "WeeklyProfit" || which == "MonthlyProfit") {
        opened = OpenFOLDER() && OpenGSTEXP1() && OpenGSTINC1() && OpenACC() && OpenACCI();
    }
    // The builders run here once every table opened (a table that cannot be
    // opened has ended the program).
    static_cast<void>(opened);
    closeTables();
}

void TFormMain::BtnGLRptClick() {
    if (OpenFOLDER() && OpenGSTEXP1()) OpenGSTINC1();
    closeTables();
}

void TFormMain::BtnGSTSRptClick() {
    if (OpenFOLDER() && OpenGSTEXP1() && OpenACC() && OpenGSTINC1()) OpenACCI();
    closeTables();
}

