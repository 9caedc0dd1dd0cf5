// The cost of a restore point on the large books: each operation that makes
// one is timed without its point and with it, on the same books in the same
// run, and the figure is the ratio of the two. The point alone is timed too,
// with its size, so that the figure can be read against the disk's speed.
//
//   bench_restore_points [--records N] [--dir PATH] [--keep]
//
// N expense and N income records (1,000,000 of each by default) over ten
// years, 200 expense and 100 income accounts, 20 folders. Each operation is
// run twice on parts of the books of about the same size (two accounts, two
// folders, two years), first without and then with the point, and in
// between the system's cache of the files is left as it is: both runs read
// tables the first has warmed. A merge and a deletion are timed twice: as
// the routine alone, and as the account and folder windows run them, with
// the pack of every table that follows before the user goes on.
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "BigBooks.h"
#include "core/conversions/DbUtil.h"
#include "core/ledger/LedgerOps.h"
#include "core/period/PeriodOps.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void fail(const QString& what) {
    std::fprintf(stderr, "bench_restore_points: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

void check(const Result& r, const char* what) {
    if (!r) fail(QString(what) + ": " + r.message());
}

const double kFirstDay = BigBooksFirstDay();

// A payment table of the invoicing program with count payments in the year from `from`.
QString paymentTable(const QString& dir, double from, int count) {
    CODE4* c4 = code4initP();
    code4directory(c4, dir.toStdString());
    code4safety(c4, 0);
    const FIELD4INFO fields[] = {{"PDATE", 'D', 8, 0}, {"PAMT", 'N', 12, 2}, {"GST", 'N', 12, 2},
                                 {"LGST", 'L', 1, 0},  {"IVNO", 'C', 10, 0}, {nullptr, 0, 0, 0}};
    const QString path = QDir(dir).filePath(kPaymentFileName);
    DATA4* p = d4create(c4, QFile::encodeName(path).constData(), fields);
    if (p == nullptr) fail("the payment table could not be made");
    for (int i = 0; i < count; ++i) {
        d4appendBlank(p);
        f4assign(d4field(p, "PDATE"), DateToKey(from + i % 365).toLatin1().constData());
        f4assignDouble(d4field(p, "PAMT"), 100 + i);
        f4assignDouble(d4field(p, "GST"), 10);
        f4assign(d4field(p, "LGST"), "T");
        f4assign(d4field(p, "IVNO"), QString::number(1000 + i).toLatin1().constData());
    }
    d4close(p);
    code4initUndoP(c4);
    return path;
}

// The records a year holds: 1 July of year .. 30 June of the next.
double yearStart(int year) {
    return EncodeDate(year, 7, 1);
}
double yearEnd(int year) {
    return EncodeDate(year + 1, 6, 30);
}

struct Operation {
    const char* name;
    // Runs the operation on the part of the books chosen by `which` (0 or 1);
    // the books are started and no table is open before and after.
    std::function<void(int which)> run;
};

// The end of an operation's work; one that marked records deleted is
// followed by the pack of every table, which the program runs before it
// ends the work (the pack takes the tables over as the closes left them).
void endWork(DataStore& books, bool thenPack) {
    if (thenPack) {
        check(books.closeHandles(), "close");
        check(PackAll(books), "pack");
    }
    check(CloseTables(books), "close");
}

void mergeAccount(DataStore& books, int which, bool thenPack) {
    check(books.open(TableId::ExpenseAccounts), "open ACC");
    const int from = 1 + 2 * which, into = 2 + 2 * which;
    const long recNo = AccountNumberHolder(books, AccountKind::Expense, from);
    const long target = AccountNumberHolder(books, AccountKind::Expense, into);
    d4go(books.expenseAccounts().data, recNo);
    LoadAccountRec(books, AccountKind::Expense);
    if (LedgerResult r = MergeAccount(books, AccountKind::Expense, recNo, target, from, into);
        r != LedgerResult::Done)
        fail("merge: " + r.reason());
    endWork(books, thenPack);
}

void deleteFolder(DataStore& books, int which, bool thenPack) {
    check(books.open(TableId::Folders), "open FOLDER");
    const int no = 1 + which;
    const long recNo = FolderNumberHolder(books, no);
    d4go(books.folders().data, recNo);
    LoadFolderRec(books);
    if (LedgerResult r = DeleteFolder(books, recNo, no); r != LedgerResult::Done)
        fail("delete folder: " + r.reason());
    endWork(books, thenPack);
}

void rateChange(DataStore& books, int which) {
    check(books.open(TableId::ExpenseAccounts), "open ACC");
    check(books.open(TableId::Expenses), "open GSTEXP1");
    check(ApplyRateChange(books, 10, 12.5, 10 + which, kFirstDay, kFirstDay + 3650), "rate change");
    check(CloseTables(books), "close");
}

void importPayments(DataStore& books, const QString& dir, int which) {
    const double from = yearStart(2020 + which);
    const QString path = paymentTable(dir + "/..", from, 2000);
    check(books.open(TableId::Income), "open GSTINC1");
    PaymentBatch batch;
    check(ReadPayments(books, path, from, yearEnd(2020 + which), &batch), "read payments");
    check(ImportPayments(books, batch, 1, 1), "import");
    check(CloseTables(books), "close");
}

void archive(DataStore& books, int which) {
    check(ArchiveRecords(books, true, yearStart(2017 + which), yearEnd(2017 + which)), "archive");
}

// As the File Maintenance page does it: the point, then each table emptied.
void eraseRecords(DataStore& books, const QString& dir) {
    check(MakeRestorePoint(books, dir, "Erase all data"), "point");
    for (TableId id : {TableId::Income, TableId::Expenses}) {
        check(books.open(id), "open");
        check(EraseRecords(books,
                           id == TableId::Income ? books.income().data : books.expenses().data),
              "erase");
        check(CloseTables(books), "close");
    }
}

// Whether the table's file has another name (a restore point's).
bool linked(const QString& dir, const char* alias) {
    struct stat st;
    const QByteArray path = QFile::encodeName(dir + "/" + alias + ".dbf");
    return ::stat(path.constData(), &st) == 0 && st.st_nlink > 1;
}

// A save of one record, as an editor's: the table opened, a record changed, closed.
void saveOneRecord(DataStore& books, TableId id) {
    check(books.open(id), "open");
    DATA4* d = id == TableId::Expenses ? books.expenses().data : books.income().data;
    FIELD4* f = id == TableId::Expenses ? books.expenses().PayTo : books.income().IncDesc;
    d4go(d, 1);
    f4assign(f, "Saved after the point");
    check(CloseTables(books), "save");
}

class NoQuestions : public CopyQuestions {
    bool diskFull(const QString&) override { return false; }
    bool writeProtected() override { return false; }
    bool insertDisk(const QString&) override { return false; }
    void notFound(const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long records = 1000000;
    QString base;
    bool keep = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--records" && i + 1 < args.size()) records = args[++i].toLong();
        if (args[i] == "--dir" && i + 1 < args.size()) base = args[++i];
        if (args[i] == "--keep") keep = true;
    }
    QTemporaryDir tmp;
    tmp.setAutoRemove(!keep);
    if (base.isEmpty()) base = tmp.path();
    const QString dir = base + "/books", backupDir = base + "/backup";
    QDir(base).mkpath("books");
    QDir(base).mkpath("backup");

    DataStore books;
    const auto filled = Clock::now();
    FillBigBooks(dir, records);
    std::printf("books of %ld expense and %ld income records made in %.1f s\n", records, records,
                seconds(filled));
    NoQuestions questions;
    check(CopyDataFiles(books, true, backupDir, dir, questions), "backup");
    // Two points at most on the disk at once: the benchmark's, not the user's, setting.
    FolderSettings settings;
    settings.restorePointsKept = 2;
    check(SaveFolderSettings(dir, settings), "settings");

    qint64 pointBytes = 0;
    for (const char* t : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1", "ZORN1"})
        pointBytes += QFileInfo(dir + "/" + t + ".dbf").size();

    const std::vector<Operation> operations = {
        {"merge of an expense account", [&books](int which) { mergeAccount(books, which, false); }},
        {"cascading delete of a folder",
         [&books](int which) { deleteFolder(books, which, false); }},
        // As the account and folder windows run them: a merge that marks the
        // merged account deleted, and a deletion, are followed by the pack of
        // every table before the user goes on.
        {"merge of an expense account + pack",
         [&books](int which) { mergeAccount(books, 2 + which, true); }},
        {"cascading delete of a folder + pack",
         [&books](int which) { deleteFolder(books, 2 + which, true); }},
        {"rate change of one account", [&books](int which) { rateChange(books, which); }},
        {"payment import (2,000 payments)", [&](int which) { importPayments(books, dir, which); }},
        {"archive of a year", [&books](int which) { archive(books, which); }},
        {"restore (with the index rebuild)",
         [&](int) {
             check(CopyDataFiles(books, false, backupDir, dir, questions), "restore");
             check(RebuildIndexes(books, false), "index rebuild");
         }},
        // Last: it leaves no records for the others.
        {"erase of the records", [&](int) { eraseRecords(books, dir); }},
    };

    InitEngine(books, dir);
    std::printf("\n%-36s %10s %10s %8s\n", "operation", "without s", "with s", "ratio");
    for (const Operation& op : operations) {
        SetRestorePointsOff(books, true);
        auto t0 = Clock::now();
        op.run(0);
        const double without = seconds(t0);
        if (std::string(op.name).rfind("erase", 0) == 0) {
            // The same records to erase again.
            check(CopyDataFiles(books, false, backupDir, dir, questions), "restore");
            check(RebuildIndexes(books, false), "index rebuild");
        }
        SetRestorePointsOff(books, false);
        t0 = Clock::now();
        op.run(1);
        const double with = seconds(t0);
        std::printf("%-36s %10.2f %10.2f %7.2fx %s\n", op.name, without, with, with / without,
                    with / without <= 1.5 ? "" : "(above 1.5)");
        // The point shares the files of the tables the operation did not
        // write: the first save to one of them after the point copies it.
        // Timed here, and then no table shares its file with a point, so
        // that the next operation's run without a point does not pay it.
        for (const char* t : {"GSTEXP1", "GSTINC1"}) {
            if (QFileInfo(dir + "/" + t + ".dbf").size() < (1 << 20) || !linked(dir, t)) continue;
            const auto saved = Clock::now();
            saveOneRecord(books, std::string(t) == "GSTEXP1" ? TableId::Expenses : TableId::Income);
            std::printf("  first save of %s after the point: %.2f s\n", t, seconds(saved));
        }
        QDir(dir + "/" + kRestorePointsFolder).removeRecursively();
        std::fflush(stdout);
    }
    // The point alone, on the books as the operations left them (without
    // their records: the size of a point of the full books is timed below).
    ReleaseEngine(books);
    check(CopyDataFiles(books, false, backupDir, dir, questions), "restore");
    InitEngine(books, dir);
    check(RebuildIndexes(books, false), "index rebuild");
    std::vector<double> alone;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        check(MakeRestorePoint(books, dir, "Bench point"), "point");
        alone.push_back(seconds(t0));
    }
    ReleaseEngine(books);
    // The same bytes copied by the system without a sync, then synced: what
    // the point's time is made of.
    double copy = 0, sync = 0;
    QDir(base).mkpath("plain");
    for (const char* t : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1", "ZORN1"}) {
        const QString from = dir + "/" + t + ".dbf", to = base + "/plain/" + t + ".dbf";
        QFile::remove(to);
        auto t0 = Clock::now();
        if (!QFile::copy(from, to)) fail("plain copy");
        copy += seconds(t0);
        t0 = Clock::now();
        QFile f(to);
        if (!f.open(QIODevice::ReadWrite) || ::fdatasync(f.handle()) != 0) fail("plain sync");
        sync += seconds(t0);
    }
    std::sort(alone.begin(), alone.end());
    std::printf("\nrestore point alone: %.1f MB in %.2f s (fastest %.2f, slowest %.2f of 3)\n",
                static_cast<double>(pointBytes) / 1e6, alone[1], alone.front(), alone.back());
    std::printf("  the same files copied without syncing: %.2f s, then synced: %.2f s\n", copy,
                sync);
    ReleaseEngine(books);
    return 0;
}
