// The large books of the benchmarks: 200 expense and 100 income accounts,
// 20 folders, and n expense and n income records over ten years from
// 1 July 2016, written straight through the engine, then every tag built
// once. A failure ends the benchmark with its reason.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>

#include "core/Result.h"
#include "core/reports/ReportPresenter.h"

class DataStore;

double BigBooksFirstDay();
void FillBigBooks(const QString& dir, long n);
// The engine on the books in dir, and their settings loaded as the program
// loads them at its start.
void StartBigBooks(DataStore& books, const QString& dir);

// A benchmark's books: in PATH/books for --dir PATH, else in a temporary
// folder that lasts as long as the object, made with --records N expense
// and N income records (1,000,000 of each by default); how long that took
// is printed.
class BigBooksRun {
  public:
    explicit BigBooksRun(const QStringList& args);
    long records = 1000000;
    QString base;  // the folder that holds the books' folder, for other files
    QString dir;   // the books' folder

  private:
    QTemporaryDir tmp_;
};

// The number after --name in args; fallback when there is none.
long BenchOption(const QStringList& args, const char* name, long fallback);

// Seconds since from, on the steady clock.
double SecondsSince(std::chrono::steady_clock::time_point from);
// Ends the benchmark on a failure, saying what failed: what, and the
// result's message when it failed.
[[noreturn]] void BenchFail(const QString& what);
void BenchCheck(const Result& r, const char* what);
// A file's size in MiB.
double FileMiB(const QString& file);

// The report builders' questions answered for the large books: every one
// of their 20 folders, no account.
class EveryBigBooksFolder : public ReportChooser {
  public:
    QList<int> chooseFolders() override;
    long chooseAccount(AccountKind) override { return -1; }
};
// A report built and not shown.
class NotShown : public ReportPresenter {
  public:
    void present(const ReportWriter&) override {}
};
