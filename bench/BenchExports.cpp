// The journal for the accountant against the text exports of the detail
// reports of the same records, on the large books, in one run: the journal
// reads every record once and writes a row of fourteen cells for each, the
// reports' text export a line for each; the journal must not cost more than
// twice as much. Also the journal as a workbook, and the process's peak
// memory after the journal (before any report holds its document): the
// journal streams, so the peak stays near that of the open books.
//
//   bench_exports [--records N] [--dir PATH]
//
// N expense and N income records (1,000,000 of each by default) over ten
// years; every export covers all of them.
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "BigBooks.h"
#include "core/exports/Journal.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/store/DataStore.h"
#include "core/store/TableAccess.h"

namespace {

using Clock = std::chrono::steady_clock;

long peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const BigBooksRun big(app.arguments());
    const QString& dir = big.dir;
    const QString& base = big.base;

    DataStore books;
    StartBigBooks(books, dir);
    for (TableId id : JournalTables()) BenchCheck(books.open(id), "open");
    ReportRequest all;
    all.from = BigBooksFirstDay();
    all.to = all.from + 3660;
    const long openPeak = peakMiB();

    auto t = Clock::now();
    BenchCheck(ExportJournal(books, all, DataFormat::Csv, base + "/journal.csv"), "journal csv");
    const double csv = SecondsSince(t);
    const long journalPeak = peakMiB();
    t = Clock::now();
    BenchCheck(ExportJournal(books, all, DataFormat::Workbook, base + "/journal.xlsx"),
               "journal xlsx");
    const double xlsx = SecondsSince(t);
    const long workbookPeak = peakMiB();

    EveryBigBooksFolder chooser;
    NotShown nowhere;
    SetReportChooser(&chooser);
    SetReportPresenter(&nowhere);
    double text = 0;
    for (bool income : {false, true}) {
        t = Clock::now();
        ReportWriter writer;
        const ReportOutcome made = income ? IncomeDetailReport(books, writer, all, false)
                                          : ExpenseDetailReport(books, writer, all, false);
        if (made.end != ReportEnd::Shown) BenchFail("a detail report was not made");
        BenchCheck(SaveExport(writer.doc(), ExportMode::PlainText,
                              base + (income ? "/income.txt" : "/expenses.txt")),
                   "text export");
        text += SecondsSince(t);
    }
    SetReportChooser(nullptr);
    SetReportPresenter(nullptr);

    std::printf("the journal of %ld records as CSV: %.2f s (%.1f MiB)\n", 2 * big.records, csv,
                FileMiB(base + "/journal.csv"));
    std::printf("the same as a workbook: %.2f s (%.1f MiB)\n", xlsx,
                FileMiB(base + "/journal.xlsx"));
    std::printf("the expense and income detail reports exported as text: %.2f s\n", text);
    std::printf("journal CSV / detail text: %.2f x; workbook / detail text: %.2f x\n", csv / text,
                xlsx / text);
    std::printf(
        "peak memory: %ld MiB with the books open, %ld MiB after the CSV journal, "
        "%ld MiB after the workbook\n",
        openPeak, journalPeak, workbookPeak);
    static_cast<void>(books.closeAll());
    ReleaseEngine(books);
    return 0;
}
