// A bank statement against the large books: its preview (the file read, each
// line filed and checked for duplicates against the records of its dates),
// and its import against the plain append of as many records through the
// engine, in one run, as ratios.
//
//   bench_bank [--records N] [--lines L] [--dir PATH]
//
// N expense and N income records (1,000,000 of each by default) over ten
// years; a statement of L lines (10,000) over the books' last month. The
// preview is timed twice: once for a statement whose payees the books know
// (the walk for the latest record of each stops early) and once for one
// whose payees are all new to them (the walk reads every record of both
// tables). The import is timed without its restore point and with it,
// against the same records appended straight through the engine and written
// once, and against the store's own way of adding a record (each committed).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "BigBooks.h"
#include "core/bank/BankImport.h"
#include "core/conversions/DbUtil.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/store/DataStore.h"
#include "core/store/Records.h"
#include "core/store/TableAccess.h"

namespace {

using Clock = std::chrono::steady_clock;

// A CSV statement of `lines` lines over the last month of the books; a third
// of them money in. Known payees are those the large books are written with.
QString writeStatement(const QString& path, long lines, bool knownPayees) {
    std::mt19937 rng(20261214);
    const double last = BigBooksFirstDay() + 3649;
    QByteArray csv = "Date,Description,Amount\n";
    for (long i = 0; i < lines; ++i) {
        int y = 0, m = 0, d = 0;
        DecodeDate(last - static_cast<double>(rng() % 30), &y, &m, &d);
        const bool in = i % 3 == 0;
        const long cents = 100 + static_cast<long>(rng() % 400000);
        const QString payee = knownPayees ? (in ? "Bench sale" : "Bench payee")
                                          : QString(in ? "CUSTOMER %1" : "SUPPLIER %1").arg(i);
        csv +=
            QString::asprintf("%02d/%02d/%04d,", d, m, y).toLatin1() + payee.toLatin1() +
            QString::asprintf(",%s%ld.%02ld\n", in ? "" : "-", cents / 100, cents % 100).toLatin1();
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
        BenchFail("statement not written");
    return path;
}

// The preview of the statement at path: read, filed and checked; the fastest of three.
double timePreview(DataStore& books, const QString& path, ImportPreview* preview) {
    const BankMemory memory;
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        const Statement s = OpenStatement(path, memory);
        if (!s.read.ok()) BenchFail("statement: " + s.read.problem);
        BenchCheck(PreviewStatement(books, s.read, memory, 1, preview), "preview");
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

// The same records appended straight through the engine and written: what
// the data store takes for them at the least.
double timeAppends(DataStore& books, const ImportPreview& p) {
    BenchCheck(books.open(TableId::Expenses), "open");
    BenchCheck(books.open(TableId::Income), "open");
    const auto start = Clock::now();
    for (const ImportRow& row : p.rows) {
        const double amount = static_cast<double>(row.recordCents()) / 100.0;
        const QByteArray date = DateToKey(row.line.date).toLatin1();
        const QByteArray text = PayeeText(row.line.description).toLatin1();
        if (row.kind == RecordKind::Expense) {
            const ExpenseTable& t = books.expenses();
            d4appendBlank(t.data);
            f4assign(t.ExpDate, date.constData());
            f4assignInt(t.AccNo, row.account);
            f4assignInt(t.FolNo, row.folder);
            f4assign(t.PayTo, text.constData());
            f4assignDouble(t.Amount, amount);
            f4assign(t.LGSTE, row.taxIncluded ? "T" : "F");
            f4assignDouble(t.GSTE, static_cast<double>(row.taxCents) / 100.0);
            f4assign(t.Archive, "F");
        } else {
            const IncomeTable& t = books.income();
            d4appendBlank(t.data);
            f4assign(t.IncDate, date.constData());
            f4assignInt(t.IncAcc, row.account);
            f4assignInt(t.FolNo, row.folder);
            f4assign(t.IncDesc, text.constData());
            f4assignDouble(t.IncAmt, amount);
            f4assign(t.lGstI, row.taxIncluded ? "T" : "F");
            f4assignDouble(t.GstI, static_cast<double>(row.taxCents) / 100.0);
            f4assign(t.IncImp, "F");
            f4assign(t.Archive, "F");
        }
    }
    BenchCheck(books.closeAll(), "appends");
    return SecondsSince(start);
}

// Records appended as the editors append them, each committed (made
// durable) before the next: the store's own way of adding a record. Timed
// on `sample` records; the figure is for one.
double timeCommittedAppend(DataStore& books, const ImportPreview& p, long sample) {
    BenchCheck(books.open(TableId::Expenses), "open");
    const auto start = Clock::now();
    long n = 0;
    for (const ImportRow& row : p.rows) {
        if (row.kind != RecordKind::Expense) continue;
        if (n++ == sample) break;
        BenchCheck(AppendBlankRecord(books, books.expenses().data), "append");
        ExpenseRecord& r = books.expenseRec();
        r = ExpenseRecord{};
        r.ExpDate = row.line.date;
        r.AccNo = row.account;
        r.FolNo = row.folder;
        r.PayTo = PayeeText(row.line.description);
        r.Amount = static_cast<double>(row.recordCents()) / 100.0;
        BenchCheck(StoreExpenseRec(books), "store");
    }
    const double took = SecondsSince(start);
    BenchCheck(books.closeAll(), "close");
    return took / static_cast<double>(std::min(n, sample));
}

double timeImport(DataStore& books, ImportPreview p, const QString& path, bool withPoint) {
    for (ImportRow& row : p.rows) row.ticked = true;
    SetRestorePointsOff(books, !withPoint);
    BankMemory memory;
    ImportDone done;
    const auto start = Clock::now();
    BenchCheck(ImportStatementRows(books, p, path, &memory, &done), "import");
    const double took = SecondsSince(start);
    SetRestorePointsOff(books, false);
    if (done.income + done.expenses != static_cast<long>(p.rows.size()))
        BenchFail("lines left out");
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const long lines = BenchOption(args, "--lines", 10000);
    const BigBooksRun big(args);
    const QString& dir = big.dir;
    const QString& base = big.base;
    DataStore books;
    FolderSettings settings;
    settings.restorePointsKept = 2;
    BenchCheck(SaveFolderSettings(dir, settings), "settings");

    StartBigBooks(books, dir);

    ImportPreview known, fresh;
    const QString knownPath = writeStatement(base + "/known.csv", lines, true);
    const QString freshPath = writeStatement(base + "/new.csv", lines, false);
    const double previewKnown = timePreview(books, knownPath, &known);
    const double previewNew = timePreview(books, freshPath, &fresh);
    std::printf("preview of %ld lines, payees the books know: %.3f s\n", lines, previewKnown);
    std::printf("preview of %ld lines, payees new to the books (every record read): %.3f s\n",
                lines, previewNew);

    for (ImportRow& row : fresh.rows) {
        SetRowAccount(fresh, &row, 1);
        row.folder = 1;
    }
    const double committed = timeCommittedAppend(books, fresh, 200);
    const double appends = timeAppends(books, fresh);
    const double bare = timeImport(books, fresh, freshPath, false);
    const double pointed = timeImport(books, fresh, freshPath, true);
    std::printf("append of %ld records through the engine: %.3f s\n", lines, appends);
    std::printf("append of one record as the editors do, committed: %.4f s; %ld of them: %.1f s\n",
                committed, lines, committed * static_cast<double>(lines));
    std::printf("import without its restore point: %.3f s (%.2f x the appends)\n", bare,
                bare / appends);
    std::printf(
        "import with its restore point: %.3f s (%.2f x the appends, %.3f x the committed "
        "appends)\n",
        pointed, pointed / appends, pointed / (committed * static_cast<double>(lines)));
    ReleaseEngine(books);
    return 0;
}
