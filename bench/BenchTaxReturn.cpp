// A tax return against the tax summary of the same quarter, on the large
// books, in one run: the return must not cost much more than the report
// whose sums it shares. Each is timed on tables already open, the fastest of
// a few runs; the summary without showing its document.
//
//   bench_tax_return [--records N] [--dir PATH] [--runs K]
//
// N expense and N income records (1,000,000 of each by default) over ten
// years, 200 expense and 100 income accounts, 20 folders.
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "BigBooks.h"
#include "core/conversions/DbUtil.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/store/DataStore.h"
#include "core/store/TableAccess.h"
#include "core/tax/TaxForm.h"
#include "core/tax/TaxReturn.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto runs = static_cast<int>(BenchOption(args, "--runs", 3));
    const BigBooksRun big(args);
    const QString& dir = big.dir;

    DataStore books;
    StartBigBooks(books, dir);
    // A quarter of the books' last year.
    const double from = BigBooksFirstDay() + 3650 - 365, through = from + 91;
    EveryBigBooksFolder chooser;
    NotShown nowhere;
    SetReportChooser(&chooser);
    SetReportPresenter(&nowhere);
    for (TableId id : {TableId::ExpenseAccounts, TableId::IncomeAccounts, TableId::Folders,
                       TableId::Expenses, TableId::Income})
        BenchCheck(books.open(id), "open");

    double summary = 1e9, taxReturn = 1e9;
    TaxForm form;
    BenchCheck(LoadTaxForm("au-bas", &form), "form");
    const AccountCategories categories;
    for (int run = 0; run < runs; ++run) {
        auto t = Clock::now();
        {
            ReportWriter writer;
            ReportRequest request;
            request.from = from;
            request.to = through;
            if (TaxSummaryReport(books, writer, request).end != ReportEnd::Shown)
                BenchFail("the tax summary was not made");
        }
        summary = std::min(summary, SecondsSince(t));
        t = Clock::now();
        TaxReturn made;
        BenchCheck(BuildTaxReturn(books, form, categories, from, through, &made), "return");
        taxReturn = std::min(taxReturn, SecondsSince(t));
    }
    SetReportChooser(nullptr);
    SetReportPresenter(nullptr);
    std::printf("tax summary of %s to %s: %.3f s\n", IsoDay(from).toLatin1().constData(),
                IsoDay(through).toLatin1().constData(), summary);
    std::printf("tax return (au-bas) of the same quarter: %.3f s (%.2f x the summary)\n", taxReturn,
                taxReturn / summary);
    static_cast<void>(books.closeAll());
    ReleaseEngine(books);
    return 0;
}
