// The general ledger of the books' last year as PDF against the same report
// as text, on the large books, in one run: the PDF's time per page, which a
// user waits for, and its ratio to the text export.
//
//   bench_pdf [--records N] [--dir PATH] [--runs K]
//
// N expense and N income records (1,000,000 of each by default) over ten
// years: a year of them is some 3,800 pages.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BigBooks.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/store/DataStore.h"
#include "core/store/Settings.h"
#include "render/ReportRender.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void fail(const QString& what) {
    std::fprintf(stderr, "bench_pdf: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

void check(const Result& r, const char* what) {
    if (!r) fail(QString(what) + ": " + r.message());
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

}  // namespace

int main(int argc, char** argv) {
    // Painting without a display, as the command-line tool paints.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    long records = 1000000;
    int runs = 1;
    QString base;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--records" && i + 1 < args.size()) records = args[++i].toLong();
        if (args[i] == "--dir" && i + 1 < args.size()) base = args[++i];
        if (args[i] == "--runs" && i + 1 < args.size()) runs = args[++i].toInt();
    }
    QTemporaryDir tmp;
    if (base.isEmpty()) base = tmp.path();
    const QString dir = base + "/books";
    QDir(base).mkpath("books");
    FillBigBooks(dir, records);

    DataStore books;
    InitEngine(books, dir);
    check(books.open(TableId::ProgramSettings), "settings");
    LoadSettings(books);
    check(books.close(TableId::ProgramSettings), "settings");
    for (TableId id : {TableId::Folders, TableId::Expenses, TableId::Income})
        check(books.open(id), "open");
    AllFolders chooser;
    Nowhere nowhere;
    SetReportChooser(&chooser);
    SetReportPresenter(&nowhere);
    ReportRequest year;
    year.from = BigBooksFirstDay() + 3650 - 365;
    year.to = year.from + 364;
    ReportWriter writer;
    auto t = Clock::now();
    if (GeneralLedgerReport(books, writer, year).end != ReportEnd::Shown) fail("no ledger");
    const double built = seconds(t);
    SetReportChooser(nullptr);
    SetReportPresenter(nullptr);

    t = Clock::now();
    check(SaveExport(writer.doc(), ExportMode::PlainText, base + "/ledger.txt"), "text");
    const double text = seconds(t);
    QFont font("DejaVu Sans Mono");
    font.setPointSize(10);
    // The fastest of runs.
    double pdf = 1e9;
    for (int run = 0; run < runs; ++run) {
        t = Clock::now();
        check(SaveReportPdf(writer, base + "/ledger.pdf", font, DefaultReportPageLayout()), "pdf");
        pdf = std::min(pdf, seconds(t));
    }
    const int pages = writer.pageNo();
    std::printf("general ledger of a year: %d rows, %d pages, built in %.2f s\n",
                writer.doc().rowCount(), pages, built);
    std::printf("text export: %.2f s; PDF: %.2f s (%.2f ms a page, %.1f x the text, %.1f MiB)\n",
                text, pdf, 1000 * pdf / pages, pdf / text,
                static_cast<double>(QFileInfo(base + "/ledger.pdf").size()) / (1024.0 * 1024.0));
    static_cast<void>(books.closeAll());
    ReleaseEngine(books);
    return 0;
}
