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
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BigBooks.h"
#include "core/exports/Journal.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/store/DataStore.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void fail(const QString& what) {
    std::fprintf(stderr, "bench_exports: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

void check(const Result& r, const char* what) {
    if (!r) fail(QString(what) + ": " + r.message());
}

long peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

class AllFolders : public ReportChooser {
  public:
    QList<int> chooseFolders() override {
        QList<int> folders;
        for (int f = 1; f <= 20; ++f) folders << f;
        return folders;
    }
    long chooseAccount(AccountKind) override { return -1; }
};

class Nowhere : public ReportPresenter {
  public:
    void present(const ReportWriter&) override {}
};

double fileMiB(const QString& file) {
    return static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long records = 1000000;
    QString base;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--records" && i + 1 < args.size()) records = args[++i].toLong();
        if (args[i] == "--dir" && i + 1 < args.size()) base = args[++i];
    }
    QTemporaryDir tmp;
    if (base.isEmpty()) base = tmp.path();
    const QString dir = base + "/books";
    QDir(base).mkpath("books");
    const auto filled = Clock::now();
    FillBigBooks(dir, records);
    std::printf("books of %ld expense and %ld income records made in %.1f s\n", records, records,
                seconds(filled));

    DataStore books;
    InitEngine(books, dir);
    check(books.open(TableId::ProgramSettings), "settings");
    LoadSettings(books);
    check(books.close(TableId::ProgramSettings), "settings");
    for (TableId id : JournalTables()) check(books.open(id), "open");
    ReportRequest all;
    all.from = BigBooksFirstDay();
    all.to = all.from + 3660;
    const long openPeak = peakMiB();

    auto t = Clock::now();
    check(ExportJournal(books, all, DataFormat::Csv, base + "/journal.csv"), "journal csv");
    const double csv = seconds(t);
    const long journalPeak = peakMiB();
    t = Clock::now();
    check(ExportJournal(books, all, DataFormat::Workbook, base + "/journal.xlsx"), "journal xlsx");
    const double xlsx = seconds(t);
    const long workbookPeak = peakMiB();

    AllFolders chooser;
    Nowhere nowhere;
    SetReportChooser(&chooser);
    SetReportPresenter(&nowhere);
    double text = 0;
    for (bool income : {false, true}) {
        t = Clock::now();
        ReportWriter writer;
        const ReportOutcome made = income ? IncomeDetailReport(books, writer, all, false)
                                          : ExpenseDetailReport(books, writer, all, false);
        if (made.end != ReportEnd::Shown) fail("a detail report was not made");
        check(SaveExport(writer.doc(), ExportMode::PlainText,
                         base + (income ? "/income.txt" : "/expenses.txt")),
              "text export");
        text += seconds(t);
    }
    SetReportChooser(nullptr);
    SetReportPresenter(nullptr);

    std::printf("the journal of %ld records as CSV: %.2f s (%.1f MiB)\n", 2 * records, csv,
                fileMiB(base + "/journal.csv"));
    std::printf("the same as a workbook: %.2f s (%.1f MiB)\n", xlsx,
                fileMiB(base + "/journal.xlsx"));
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
