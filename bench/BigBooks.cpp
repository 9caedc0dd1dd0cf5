/*
 * Builds the large books and the helpers the benchmarks share. FillBigBooks writes every account,
 * folder and record through a bare engine handle and releases it, and only then opens a DataStore
 * to build the tags once, so it must run before StartBigBooks opens the same folder. BigBooksRun
 * parses its options and fills the books in its constructor. BenchFail, BenchCheck and the local
 * fail end the process with exit code 1 on any failure.
 */
#include "BigBooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "core/conversions/DbUtil.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/NewTables.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"

namespace {

void fail(const QString& what) {
    std::fprintf(stderr, "the books could not be made: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

}  // namespace

double BigBooksFirstDay() {
    return EncodeDate(2016, 7, 1);
}

void FillBigBooks(const QString& dir, long n) {
    if (Result made = CreateTables(dir, false, true); !made) fail(made.message());
    CODE4* c4 = code4initP();
    code4directory(c4, dir.toStdString());
    // With the automatic open of index files turned off, the appends below write the data files
    // only, which is why the tags are rebuilt once at the end.
    code4autoOpen(c4, 0);
    // A fixed seed: the same n gives the same books on every run.
    std::mt19937 rng(7);
    auto accounts = [&](const char* alias, int count) {
        DATA4* d = d4open(c4, alias);
        for (int i = 1; i <= count; ++i) {
            d4appendBlank(d);
            f4assignInt(d4field(d, "ACCNO"), i);
            f4assign(d4field(d, "ACDESC"), QString("Account %1").arg(i).toLatin1().constData());
            f4assign(d4field(d, "ACDED"), "T");
        }
        d4close(d);
    };
    accounts("ACC", 200);
    accounts("ACCI", 100);
    DATA4* folders = d4open(c4, "FOLDER");
    for (int i = 1; i <= 20; ++i) {
        d4appendBlank(folders);
        f4assignInt(d4field(folders, "FOLNO"), i);
        f4assign(d4field(folders, "FOLNAME"), QString("Folder %1").arg(i).toLatin1().constData());
    }
    d4close(folders);
    DATA4* e = d4open(c4, "GSTEXP1");
    FIELD4 *eDate = d4field(e, "EXPDATE"), *eAcc = d4field(e, "ACCNO"), *eFol = d4field(e, "FOLNO"),
           *eAmt = d4field(e, "AMOUNT"), *ePay = d4field(e, "PAYTO"), *eArc = d4field(e, "ARCHIVE");
    DATA4* in = d4open(c4, "GSTINC1");
    FIELD4 *iDate = d4field(in, "INCDATE"), *iAcc = d4field(in, "INCACC"),
           *iFol = d4field(in, "FOLNO"), *iAmt = d4field(in, "INCAMT"),
           *iDesc = d4field(in, "INCDESC"), *iArc = d4field(in, "ARCHIVE");
    // Each step appends one expense and one income record on the same day, k * 3650 / n days after
    // the first day by integer division: with n = 1,000,000, k = 500,000 falls on day 1825.
    // Accounts are drawn from 1..200 and 1..100 and folders from 1..20, the numbers written above;
    // amounts run from 0.00 to 4999.99.
    for (long k = 0; k < n; ++k) {
        const QByteArray date =
            DateToKey(BigBooksFirstDay() + static_cast<double>(k * 3650 / n)).toLatin1();
        d4appendBlank(e);
        f4assign(eDate, date.constData());
        f4assignInt(eAcc, static_cast<int>(rng() % 200) + 1);
        f4assignInt(eFol, static_cast<int>(rng() % 20) + 1);
        f4assignDouble(eAmt, static_cast<double>(rng() % 500000) / 100.0);
        f4assign(ePay, "Bench payee");
        f4assign(eArc, "F");
        d4appendBlank(in);
        f4assign(iDate, date.constData());
        f4assignInt(iAcc, static_cast<int>(rng() % 100) + 1);
        f4assignInt(iFol, static_cast<int>(rng() % 20) + 1);
        f4assignDouble(iAmt, static_cast<double>(rng() % 500000) / 100.0);
        f4assign(iDesc, "Bench sale");
        f4assign(iArc, "F");
    }
    if (d4close(e) != 0 || d4close(in) != 0) fail("the records could not be written");
    // The bare handle is released before InitEngine starts the DataStore's own engine on the same
    // folder.
    code4initUndoP(c4);
    DataStore books;
    InitEngine(books, dir);
    if (Result built = RebuildIndexes(books, false); !built)
        fail("index build: " + built.message());
    ReleaseEngine(books);
}

void StartBigBooks(DataStore& books, const QString& dir) {
    InitEngine(books, dir);
    BenchCheck(books.open(TableId::ProgramSettings), "settings");
    LoadSettings(books);
    BenchCheck(books.close(TableId::ProgramSettings), "settings");
}

double FileMiB(const QString& file) {
    return static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0);
}

// Looks only at the first occurrence of name; a value that is not a number gives 0 from toLong,
// not fallback, so "--runs x" gives 0 runs.
long BenchOption(const QStringList& args, const char* name, long fallback) {
    const qsizetype at = args.indexOf(QString(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toLong() : fallback;
}

// The default of records is the fallback for --records; tmp_ is built before this body runs, so
// its path is ready when --dir is absent.
BigBooksRun::BigBooksRun(const QStringList& args) {
    records = BenchOption(args, "--records", records);
    const qsizetype at = args.indexOf("--dir");
    base = at >= 0 && at + 1 < args.size() ? args[at + 1] : tmp_.path();
    dir = base + "/books";
    QDir(base).mkpath("books");
    const auto filled = std::chrono::steady_clock::now();
    FillBigBooks(dir, records);
    std::printf("books of %ld expense and %ld income records made in %.1f s\n", records, records,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - filled).count());
}

double SecondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BenchFail(const QString& what) {
    std::fprintf(stderr, "%s: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                 what.toLocal8Bit().constData());
    std::exit(1);
}

void BenchCheck(const Result& r, const char* what) {
    if (!r) BenchFail(QString(what) + ": " + r.message());
}

QList<int> EveryBigBooksFolder::chooseFolders() {
    QList<int> folders;
    for (int f = 1; f <= 20; ++f) folders << f;
    return folders;
}
