// The store of one expense record through its store step and the commit that
// closes and reopens its table, on a small table and a large one: the cost
// must not grow with the table.
//
//   bench_store [--large N] [--small N] [--saves K] [--dir PATH]
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "PageSyncFloor.h"
#include "core/conversions/DbUtil.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the vector by value, so sorting leaves the caller's figures alone; an even count gives the
// upper middle value, e.g. {4, 1, 3, 2} gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Fills GSTEXP1 with n records straight through the engine.
bool fill(const QString& dir, long n) {
    if (Result made = CreateTables(dir, false, true); !made) {
        std::fprintf(stderr, "%s\n", made.message().toLocal8Bit().constData());
        return false;
    }
    CODE4* c4 = code4initP();
    code4directory(c4, dir.toStdString());
    DATA4* d = d4open(c4, "GSTEXP1");
    // A fixed seed, so the same n gives the same accounts, folders and amounts on every run.
    std::mt19937 rng(7);
    FIELD4* date = d4field(d, "EXPDATE");
    FIELD4* acc = d4field(d, "ACCNO");
    FIELD4* fol = d4field(d, "FOLNO");
    FIELD4* amount = d4field(d, "AMOUNT");
    FIELD4* payee = d4field(d, "PAYTO");
    for (long i = 0; i < n; ++i) {
        d4appendBlank(d);
        // Dates spread evenly over ten years by integer division: with n = 1000, record i = 500
        // gets day 500 * 3650 / 1000 = 1825.
        f4assign(date, DateToKey(EncodeDate(2016, 7, 1) + static_cast<double>(i * 3650 / n))
                           .toLatin1()
                           .constData());
        f4assignInt(acc, static_cast<int>(rng() % 200) + 1);
        f4assignInt(fol, static_cast<int>(rng() % 20) + 1);
        f4assignDouble(amount, static_cast<double>(rng() % 500000) / 100.0);
        f4assign(payee, "Bench payee");
    }
    // Only the close is checked, since it writes the appended records; the engine handle is
    // released either way.
    bool ok = d4close(d) == 0;
    code4initUndoP(c4);
    return ok;
}

struct Figures {
    double store;   // store step + commit, median microseconds
    double commit;  // the commit alone (close, open, select, go), median microseconds
    double floor;   // a page of the table written in place and synced, median microseconds
};

// Times each save in two separate steps: store holds StoreExpenseRec alone, commit holds
// CommitRecord alone, each reported as a median in microseconds.
Figures measure(const QString& dir, int saves) {
    // The page-sync floor of the table, in microseconds (0 when it cannot be measured).
    const double floor =
        std::max(0.0, bench::pageSyncFloor((dir + "/GSTEXP1.dbf").toStdString(), 60, false) * 1e6);
    DataStore books;
    InitEngine(books, dir);
    if (Result opened = books.open(TableId::Expenses); !opened) {
        std::fprintf(stderr, "bench_store: %s\n", opened.message().toLocal8Bit().constData());
        std::exit(1);
    }
    // Seed 11 on each call, so both tables see the same draws, though rng() % count picks
    // different records on each.
    std::mt19937 rng(11);
    const long count = d4recCountDo(books.expenses().data);
    std::vector<double> store, commit;
    for (int i = 0; i < saves; ++i) {
        long rec = static_cast<long>(rng() % static_cast<unsigned long>(count)) + 1;
        d4go(books.expenses().data, rec);
        LoadExpenseRec(books);
        // A new amount and a randomly drawn account before the store; the amount alone guarantees
        // the record has changed.
        books.expenseRec().Amount += 1;
        books.expenseRec().AccNo = static_cast<int>(rng() % 200) + 1;
        auto t0 = Clock::now();
        if (Result stored = StoreExpenseRec(books); !stored)
            std::fprintf(stderr, "store failed: %s\n", stored.message().toLocal8Bit().constData());
        auto t1 = Clock::now();
        store.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        // Back on the same record, a folder number written straight to the field gives the commit
        // a change of its own to write.
        d4go(books.expenses().data, rec);
        f4assignInt(books.expenses().FolNo, static_cast<int>(rng() % 20) + 1);
        auto t2 = Clock::now();
        Result committed = CommitRecord(books, "EXP");
        auto t3 = Clock::now();
        commit.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
        // A failed commit is reported, but its time stays in the figures and the loop goes on.
        if (!committed)
            std::fprintf(stderr, "commit failed: %s\n",
                         committed.message().toLocal8Bit().constData());
    }
    // The engine is closed and released, so the next measure call starts on a fresh one.
    code4close(books.engine());
    ReleaseEngine(books);
    return {median(store), median(commit), floor};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long large = 1000000, small = 1000;
    int saves = 1000;
    QString base;
    const QStringList args = app.arguments();
    // Arguments are read as flag and value pairs, so a flag without a value, or an unknown word,
    // shifts every pair after it.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--large") large = args[i + 1].toLong();
        if (args[i] == "--small") small = args[i + 1].toLong();
        if (args[i] == "--saves") saves = args[i + 1].toInt();
        if (args[i] == "--dir") base = args[i + 1];
    }
    QTemporaryDir tmp;
    if (base.isEmpty()) base = tmp.path();
    QDir(base).mkpath("small");
    QDir(base).mkpath("large");
    const QString smallDir = base + "/small", largeDir = base + "/large";
    // Exit code 2 when either table cannot be made; the small one is filled first.
    if (!fill(smallDir, small) || !fill(largeDir, large)) return 2;
    Figures s = measure(smallDir, saves);
    Figures l = measure(largeDir, saves);
    std::printf("store of one expense record (store step + commit), median of %d, microseconds\n",
                saves);
    std::printf("  %8ld records: store %7.1f   commit alone %7.1f\n", small, s.store, s.commit);
    std::printf("  %8ld records: store %7.1f   commit alone %7.1f\n", large, l.store, l.commit);
    // The small table's store time is the baseline: a ratio of 1.2 or less passes.
    std::printf("  large against small: %.2f x  (target 1.20)  %s\n", l.store / s.store,
                l.store / s.store <= 1.2 ? "PASS" : "MISS");
    std::printf("  store against the commit alone at %ld records: %.2f x\n", large,
                l.store / l.commit);
    // Printed only when both floors were measured, since a floor of 0 would make the ratios
    // meaningless.
    if (s.floor > 0 && l.floor > 0)
        std::printf(
            "  a 4 KB page of the table synced in place: %.1f at %ld records, %.1f at %ld "
            "(%.2f x); the store against it: %.2f x and %.2f x\n",
            s.floor, small, l.floor, large, l.floor / s.floor, s.store / s.floor,
            l.store / l.floor);
    return 0;
}
