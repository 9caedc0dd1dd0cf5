// The report document on a detail report of a million rows of seven cells:
// writing it through the line writer, exporting it as text, and scrolling
// the preview to its end. Each figure is a ratio to a plain way of doing the
// same in the same run, so that a busy machine still gives a fair figure:
//   build   the line writer against a table of string lists (the obvious
//           storage), with the memory of each beyond the cell texts
//   export  the text export to a file against writing the same bytes, line
//           by line, through one buffered stream
//   scroll  drawing the last screen of the preview against drawing the first
//
//   bench_report [--rows N] [--dir PATH]
#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportWriter.h"
#include "core/store/DataStore.h"
#include "gui/app/MainState.h"
#include "gui/reports/ReportU.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Resident memory of the process in bytes.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// The cells of an expense detail line, from a cycle of prepared texts so
// that the figures measure the document and not the formatting of numbers.
struct Lines {
    static constexpr int kVariants = 4096;
    std::vector<std::array<QString, 6>> cells;
    Lines() {
        cells.resize(kVariants);
        for (int i = 0; i < kVariants; ++i) {
            const double amount = (i * 7919 % 500000) / 100.0;
            cells[i] = {"L00" + QString::asprintf("%02d/%02d/2024", i % 28 + 1, i % 12 + 1),
                        "R19" + QString::number(1000 + i),
                        "R24" + QString::number(i % 200 + 1),
                        "L26" + QString("Payee number %1").arg(i),
                        "R67" + FormatNumber("%13.2n", amount),
                        "R80" + FormatNumber("%13.2n", amount / 11)};
        }
    }
};

void writeReport(ReportWriter& w, const Lines& lines, long rows) {
    w.begin(80, 7);
    w.setTitles(QStringList{"Expense Detail Report", "for 1/1/2024 through 31/12/2024"});
    const char* headings[] = {"L00Date",           "R19Check No", "R24Acnt",
                              "L26Paid to / Memo", "R67Amount",   "R80GST"};
    for (int c = 0; c < 6; ++c) w.headingRows().setCell(c, 0, QString(headings[c]));
    w.headingRows().setCell(6, 0, u"U");
    long written = 0;
    while (written < rows) {
        w.newPageIfFull(w.pageLine() + 1, true);
        w.newRow();
        const auto& cells = lines.cells[static_cast<std::size_t>(written % Lines::kVariants)];
        for (int c = 0; c < 6; ++c)
            w.doc().setCell(c, w.curRow(), cells[static_cast<std::size_t>(c)]);
        ++written;
    }
}

// The obvious storage: a list of string lists, the same rows and cells.
std::vector<QStringList> writePlain(const Lines& lines, long rows) {
    std::vector<QStringList> table;
    for (long r = 0; r < rows; ++r) {
        const auto& cells = lines.cells[static_cast<std::size_t>(r % Lines::kVariants)];
        QStringList row;
        // Fresh strings, as a builder makes them, not shares of the prepared ones.
        for (int c = 0; c < 6; ++c) {
            const QString& cell = cells[static_cast<std::size_t>(c)];
            row << QString(cell.constData(), cell.size());
        }
        row << QString();
        table.push_back(std::move(row));
    }
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    long rows = 1000000;
    QString dirArg;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rows") == 0)
            rows = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0)
            dirArg = argv[i + 1];
    }
    QTemporaryDir tmp;
    const QString dir = dirArg.isEmpty() ? tmp.path() : dirArg;
    const Lines lines;
    std::printf("report of %ld detail rows, 7 cells a row\n", rows);

    // ---- Build ---------------------------------------------------------------------------
    const long before = residentBytes();
    auto t = Clock::now();
    ReportWriter report;
    writeReport(report, lines, rows);
    const double build = seconds(t);
    const long docBytes = residentBytes() - before;
    const double textBytes = static_cast<double>(report.doc().textBytes());
    const int docRows = report.doc().rowCount();

    double plainBuild = 0;
    long plainBytes = 0;
    {
        const long plainBefore = residentBytes();
        t = Clock::now();
        std::vector<QStringList> plain = writePlain(lines, docRows);
        plainBuild = seconds(t);
        plainBytes = residentBytes() - plainBefore;
    }
    std::printf("build     %.3f s; a list of string lists %.3f s: ratio %.2f\n", build, plainBuild,
                build / plainBuild);
    std::printf(
        "memory    beyond the texts %.1f bytes a row (counted), %.1f (resident); "
        "a list of string lists %.1f: ratio %.2f\n",
        static_cast<double>(report.doc().overheadBytes()) / docRows,
        (static_cast<double>(docBytes) - textBytes) / docRows,
        (static_cast<double>(plainBytes) - textBytes) / docRows,
        static_cast<double>(docBytes) / static_cast<double>(plainBytes));

    // ---- Export ----------------------------------------------------------------------------
    // The best of three rounds of each, taken in turn: the disk's own
    // write-back makes single timings jump.
    const QString file = QDir(dir).filePath("report.txt");
    std::vector<std::string> textLines;
    textLines.reserve(static_cast<std::size_t>(docRows));
    for (int r = 0; r < docRows; ++r) {
        std::string l;
        AppendExportLine(report.doc(), r, ExportMode::PlainText, &l);
        l += "\r\n";
        textLines.push_back(std::move(l));
    }
    const std::string streamFile = QDir(dir).filePath("stream.txt").toStdString();
    double exported = 1e9, streamed = 1e9, generated = 1e9;
    for (int round = 0; round < 3; ++round) {
        t = Clock::now();
        Result saved = SaveExport(report.doc(), ExportMode::PlainText, file);
        exported = std::min(exported, seconds(t));
        if (!saved) {
            std::fprintf(stderr, "%s\n", saved.message().toLocal8Bit().constData());
            return 1;
        }
        t = Clock::now();
        {
            std::ofstream out(streamFile, std::ios::binary | std::ios::trunc);
            for (const std::string& l : textLines) out << l;
        }
        streamed = std::min(streamed, seconds(t));
        t = Clock::now();
        std::size_t bytes = 0;
        WriteExport(report.doc(), ExportMode::PlainText, [&bytes](std::string_view b) {
            bytes += b.size();
            return true;
        });
        generated = std::min(generated, seconds(t));
    }
    std::printf(
        "export    %.3f s (of which making the lines %.3f s, and the file is synced before "
        "it replaces the old one); the same bytes through one buffered stream %.3f s: "
        "ratio %.2f\n",
        exported, generated, streamed, exported / streamed);

    // ---- Scroll ----------------------------------------------------------------------------
    DataStore books;
    books.settings().FontName = "DejaVu Sans";
    books.settings().FontSize = 10;
    TReportF viewer(books);
    viewer.setReport(&report);
    t = Clock::now();
    viewer.show();
    app.processEvents();
    const double shown = seconds(t);
    viewer.setWindowState(Qt::WindowNoState);
    viewer.resize(1000, 800);
    app.processEvents();
    auto paintAt = [&viewer](int position) {
        viewer.ScrollBar1->setValue(position);
        auto start = Clock::now();
        const int repeats = 20;
        for (int i = 0; i < repeats; ++i) viewer.PaintBox1->repaint();
        return seconds(start) / repeats;
    };
    const double first = paintAt(0);
    const double last = paintAt(viewer.ScrollBar1->maximum());
    std::printf(
        "scroll    show %.4f s; a screen at the start %.5f s, at the end (row %d of %d) "
        "%.5f s: ratio %.2f\n",
        shown, first, viewer.LastRow(), docRows, last, last / first);
    return 0;
}
