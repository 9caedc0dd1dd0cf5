// The general ledger of the books' last year as PDF against the same report
// as text, on the large books, in one run: the PDF's time per page, which a
// user waits for, its ratio to the text export, and the same pages painted
// through the toolkit's PDF writer.
//
//   bench_pdf [--records N] [--dir PATH] [--runs K]
//
// N expense and N income records (1,000,000 of each by default) over ten
// years: a year of them is some 3,800 pages.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "BigBooks.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/store/DataStore.h"
#include "render/ReportRender.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    // Painting without a display, as the command-line tool paints.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto runs = static_cast<int>(BenchOption(args, "--runs", 1));
    const BigBooksRun big(args);
    const QString& dir = big.dir;
    const QString& base = big.base;

    DataStore books;
    StartBigBooks(books, dir);
    for (TableId id : {TableId::Folders, TableId::Expenses, TableId::Income})
        BenchCheck(books.open(id), "open");
    EveryBigBooksFolder chooser;
    NotShown nowhere;
    SetReportChooser(&chooser);
    SetReportPresenter(&nowhere);
    ReportRequest year;
    year.from = BigBooksFirstDay() + 3650 - 365;
    year.to = year.from + 364;
    ReportWriter writer;
    auto t = Clock::now();
    if (GeneralLedgerReport(books, writer, year).end != ReportEnd::Shown) BenchFail("no ledger");
    const double built = SecondsSince(t);
    SetReportChooser(nullptr);
    SetReportPresenter(nullptr);

    t = Clock::now();
    BenchCheck(SaveExport(writer.doc(), ExportMode::PlainText, base + "/ledger.txt"), "text");
    const double text = SecondsSince(t);
    QFont font("DejaVu Sans Mono");
    font.setPointSize(10);
    // The fastest of runs.
    double pdf = 1e9;
    for (int run = 0; run < runs; ++run) {
        t = Clock::now();
        BenchCheck(SaveReportPdf(writer, base + "/ledger.pdf", font, DefaultReportPageLayout()),
                   "pdf");
        pdf = std::min(pdf, SecondsSince(t));
    }
    // The same pages painted through the toolkit's PDF writer, as charts and
    // text that needs laying out still are.
    t = Clock::now();
    {
        QPdfWriter painted(base + "/painted.pdf");
        painted.setPageLayout(DefaultReportPageLayout());
        if (PrintReportPages(writer, &painted, font) == 0) BenchFail("painted pdf");
    }
    const double painted = SecondsSince(t);
    const int pages = writer.pageNo();
    std::printf("general ledger of a year: %d rows, %d pages, built in %.2f s\n",
                writer.doc().rowCount(), pages, built);
    std::printf("text export: %.2f s; PDF: %.2f s (%.2f ms a page, %.1f x the text, %.1f MiB)\n",
                text, pdf, 1000 * pdf / pages, pdf / text, FileMiB(base + "/ledger.pdf"));
    std::printf("painted by the toolkit: %.2f s (%.2f ms a page, %.1f x ours, %.1f MiB)\n", painted,
                1000 * painted / pages, painted / pdf, FileMiB(base + "/painted.pdf"));
    static_cast<void>(books.closeAll());
    ReleaseEngine(books);
    return 0;
}
