// What a needless index rebuild costs, and what the check that decides it
// costs when nothing changed, on the large books. A table written by any
// other program (even a byte put back as it was) no longer matches its
// group's stamp, and the next start or writing command makes its tags again
// from it: that rebuild is timed here, for one record table and for both.
// The program's own writes never cause one (the tests show it).
//
//   bench_index_stamp [--records N] [--runs K] [--dir PATH]
//
// N expense and N income records (1,000,000 of each by default); each
// figure is the median of K runs (3 by default).
#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "BigBooks.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/TableAccess.h"

namespace {

using Clock = std::chrono::steady_clock;

// Another program's write: a byte of the table written back as it was, in
// place. Only the file's time of change tells.
void touch(const QString& table) {
    const int fd = ::open(QFile::encodeName(table).constData(), O_RDWR);
    char byte = 0;
    if (fd < 0 || ::pread(fd, &byte, 1, 4096) != 1 || ::pwrite(fd, &byte, 1, 4096) != 1) {
        std::fprintf(stderr, "bench_index_stamp: %s cannot be written\n",
                     table.toLocal8Bit().constData());
        std::exit(1);
    }
    ::close(fd);
}

// The start-up repair (as at every start and before every writing command),
// after prepare, in seconds; the median of runs.
double startUpRepair(const QString& dir, int runs, const std::function<void()>& prepare) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        DataStore books;
        InitEngine(books, dir);
        const auto t0 = Clock::now();
        const Result r = RebuildIndexes(books, true);
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        ReleaseEngine(books);
        if (!r) {
            std::fprintf(stderr, "bench_index_stamp: %s\n", r.message().toLocal8Bit().constData());
            std::exit(1);
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long records = 1000000;
    int runs = 3;
    QString base;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--records") records = args[++i].toLong();
        if (args[i] == "--runs") runs = std::max(1, args[++i].toInt());
        if (args[i] == "--dir") base = args[++i];
    }
    QTemporaryDir tmp;
    if (base.isEmpty()) base = tmp.path();
    const QString dir = base + "/books";
    QDir(base).mkpath("books");
    FillBigBooks(dir, records);

    const double millions = static_cast<double>(records) / 1e6;
    const double none = startUpRepair(dir, runs, [] {});
    const double one = startUpRepair(dir, runs, [&] { touch(dir + "/GSTEXP1.dbf"); });
    const double both = startUpRepair(dir, runs, [&] {
        touch(dir + "/GSTEXP1.dbf");
        touch(dir + "/GSTINC1.dbf");
    });
    std::printf("start-up check and repair on %ld expense and %ld income records, median of %d\n",
                records, records, runs);
    std::printf("  nothing changed (the check alone)     %8.1f ms\n", none * 1e3);
    std::printf("  GSTEXP1 written by another program    %8.1f ms  (%.0f ms per million records)\n",
                one * 1e3, one * 1e3 / millions);
    std::printf("  both record tables written            %8.1f ms  (%.0f ms per million records)\n",
                both * 1e3, both * 1e3 / (2 * millions));
    return 0;
}
