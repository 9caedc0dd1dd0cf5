// Renumbering, merging and deleting accounts and folders whose records are
// spread over large record tables, with the pack that follows a deletion,
// against what the engine needs at least: one walk over the record tables
// concerned and the pack of all tables.
//
//   bench_ledger [--records N] [--rounds R] [--dir PATH] [--check]
//
// N expense and N income records (default 1,000,000) over ten years, 200
// expense and 100 income accounts, 20 folders; each operation R times (default
// 3) on different accounts and folders. --check verifies every tag
// against its table at the end.
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/ledger/LedgerOps.h"
#include "core/safety/RestorePoints.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExpenseAccounts = 200;
constexpr int kIncomeAccounts = 100;
constexpr int kFolders = 20;

double seconds(const std::function<void()>& f) {
    auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool fail(CODE4* c4, const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, code4errorText(c4).c_str());
    return false;
}

// Appends without tags, then builds the tags once, as a rebuild does.
bool fill(DataStore& books, const QString& dir, long records) {
    if (Result made = CreateTables(dir, false, true); !made) {
        std::fprintf(stderr, "%s\n", made.message().toLocal8Bit().constData());
        return false;
    }
    CODE4* c4 = code4initP();
    code4directory(c4, dir.toStdString());
    code4autoOpen(c4, 0);
    std::mt19937 rng(20250101);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)) + 1; };
    auto numbered = [&](const char* alias, const char* noField, const char* textField, int count) {
        DATA4* d = d4open(c4, alias);
        if (d == nullptr) return fail(c4, alias);
        for (int i = 1; i <= count; ++i) {
            d4appendBlank(d);
            f4assignInt(d4field(d, noField), i);
            f4assign(d4field(d, textField), ("Entry " + std::to_string(i)).c_str());
        }
        return d4close(d) == 0 || fail(c4, alias);
    };
    if (!numbered("ACC", "ACCNO", "ACDESC", kExpenseAccounts) ||
        !numbered("ACCI", "ACCNO", "ACDESC", kIncomeAccounts) ||
        !numbered("FOLDER", "FOLNO", "FOLNAME", kFolders))
        return false;
    const double first = EncodeDate(2015, 7, 1);
    auto dateOf = [&](long i) {
        return DateToKey(first + static_cast<double>(i * 3650 / records)).toLatin1();
    };
    DATA4* e = d4open(c4, "GSTEXP1");
    if (e == nullptr) return fail(c4, "GSTEXP1");
    FIELD4 *eDate = d4field(e, "EXPDATE"), *eAcc = d4field(e, "ACCNO"), *eFol = d4field(e, "FOLNO"),
           *eAmt = d4field(e, "AMOUNT"), *ePay = d4field(e, "PAYTO");
    for (long i = 0; i < records; ++i) {
        d4appendBlank(e);
        f4assign(eDate, dateOf(i).constData());
        f4assignInt(eAcc, pick(kExpenseAccounts));
        f4assignInt(eFol, pick(kFolders));
        f4assignDouble(eAmt, pick(500000) / 100.0);
        f4assign(ePay, "Bench payee");
    }
    if (d4close(e) != 0) return fail(c4, "GSTEXP1");
    DATA4* n = d4open(c4, "GSTINC1");
    if (n == nullptr) return fail(c4, "GSTINC1");
    FIELD4 *iDate = d4field(n, "INCDATE"), *iAcc = d4field(n, "INCACC"),
           *iFol = d4field(n, "FOLNO"), *iAmt = d4field(n, "INCAMT"),
           *iDesc = d4field(n, "INCDESC");
    for (long i = 0; i < records; ++i) {
        d4appendBlank(n);
        f4assign(iDate, dateOf(i).constData());
        f4assignInt(iAcc, pick(kIncomeAccounts));
        f4assignInt(iFol, pick(kFolders));
        f4assignDouble(iAmt, pick(500000) / 100.0);
        f4assign(iDesc, "Bench income");
    }
    if (d4close(n) != 0) return fail(c4, "GSTINC1");
    code4initUndoP(c4);
    InitEngine(books, dir);
    for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"})
        if (Result made = RecreateIndexes(books, alias); !made) {
            std::fprintf(stderr, "%s: %s\n", alias, made.message().toLocal8Bit().constData());
            return false;
        }
    return true;
}

// The engine's own floor: every record of a table visited once in record
// order, its number field read.
double walk(DataStore& books, const char* alias) {
    const bool expense = std::string(alias) == "GSTEXP1";
    return seconds([&] {
        if (!(expense ? books.open(TableId::Expenses).isOk() : books.open(TableId::Income).isOk()))
            return;
        DATA4* d = expense ? books.expenses().data : books.income().data;
        FIELD4* f = expense ? books.expenses().FolNo : books.income().FolNo;
        d4tagSelect(d, nullptr);
        long sum = 0;
        for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) sum += f4int(f);
        if (sum < 0) std::printf("%ld\n", sum);
        static_cast<void>(books.closeAll());
    });
}

double packAll(DataStore& books) {
    return seconds([&books] { static_cast<void>(PackAll(books)); });
}

long recNoOfAccount(DataStore& books, AccountKind kind, int no) {
    long holder = AccountNumberHolder(books, kind, no);
    if (holder == 0) return 0;
    d4go(AccountTableOf(books, kind).data, holder);
    LoadAccountRec(books, kind);
    return holder;
}

long recNoOfFolder(DataStore& books, int no) {
    long holder = FolderNumberHolder(books, no);
    if (holder == 0) return 0;
    d4go(books.folders().data, holder);
    LoadFolderRec(books);
    return holder;
}

bool done(LedgerResult r, const char* what) {
    if (r == LedgerResult::Done) return true;
    std::fprintf(stderr, "%s failed: %s\n", what, r.reason().toLocal8Bit().constData());
    return false;
}

// One kind of operation: what it does in round r (on numbers no earlier
// round touched), which record tables it walks and whether a pack follows.
struct Operation {
    std::string name;
    bool expense, income, packs;
    std::function<void(int round)> run;
    std::vector<double> seconds = {}, cascades = {}, floors = {}, walks = {};
};

double checkedMedian(const std::vector<double>& v) {
    return v.empty() ? 0 : median(v);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long records = 1000000;
    int rounds = 3;
    bool check = false;
    QString base;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--records" && i + 1 < args.size()) records = args[++i].toLong();
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::clamp(args[++i].toInt(), 1, 5);
        if (args[i] == "--dir" && i + 1 < args.size()) base = args[++i];
        if (args[i] == "--check") check = true;
    }
    // The cascades are measured on their own: what a restore point adds to
    // each is bench_restore_points' to measure.
    DataStore books;
    SetRestorePointsOff(books, true);
    QTemporaryDir tmp;
    if (base.isEmpty()) base = tmp.path();
    QDir(base).mkpath(".");
    std::printf("filling %ld expense and %ld income records ...\n", records, records);
    std::fflush(stdout);
    bool ok = false;
    const double filled = seconds([&] { ok = fill(books, base, records); });
    if (!ok) return 2;
    std::printf("  %.1f s\n", filled);

    const AccountKind E = AccountKind::Expense, I = AccountKind::Income;
    // Opens the account table, finds the account, runs the step, closes, packs when asked.
    // The cascade alone (without the pack), for the comparison with the walk.
    // As the program does, a step followed by a pack closes its tables and
    // packs them before it ends the work.
    double cascade = 0;
    auto endWork = [&books](bool packs) {
        if (!packs) {
            static_cast<void>(books.closeAll());
            return;
        }
        static_cast<void>(books.closeHandles());
    };
    auto packAndEnd = [&books](bool packs) {
        if (!packs) return;
        static_cast<void>(PackAll(books));
        static_cast<void>(books.closeAll());
    };
    auto onAccount = [&](AccountKind kind, int no, bool packs,
                         const std::function<LedgerResult(long)>& step) {
        cascade = seconds([&] {
            if (!(kind == E ? books.open(TableId::ExpenseAccounts).isOk()
                            : books.open(TableId::IncomeAccounts).isOk()))
                return;
            done(step(recNoOfAccount(books, kind, no)), "account step");
            endWork(packs);
        });
        packAndEnd(packs);
    };
    auto onFolder = [&](int no, bool packs, const std::function<LedgerResult(long)>& step) {
        cascade = seconds([&] {
            if (!books.open(TableId::Folders).isOk()) return;
            done(step(recNoOfFolder(books, no)), "folder step");
            endWork(packs);
        });
        packAndEnd(packs);
    };
    auto mergeAccount = [onAccount, &books](AccountKind kind, int from, int into) {
        onAccount(kind, from, true, [=, &books](long rec) {
            return MergeAccount(books, kind, rec, AccountNumberHolder(books, kind, into), from,
                                into);
        });
    };
    std::vector<Operation> ops = {
        {"renumber an expense account", true, false, false,
         [&](int r) {
             onAccount(E, 30 + r, false, [=, &books](long rec) {
                 return RenumberAccount(books, E, rec, 30 + r, 250 + r);
             });
         }},
        {"renumber an income account", false, true, false,
         [&](int r) {
             onAccount(I, 10 + r, false, [=, &books](long rec) {
                 return RenumberAccount(books, I, rec, 10 + r, 150 + r);
             });
         }},
        {"merge expense accounts + pack", true, false, true,
         [&](int r) { mergeAccount(E, 60 + r, 90 + r); }},
        {"merge income accounts + pack", false, true, true,
         [&](int r) { mergeAccount(I, 60 + r, 80 + r); }},
        {"delete an expense account + pack", true, false, true,
         [&](int r) {
             onAccount(E, 120 + r, true,
                       [=, &books](long rec) { return DeleteAccount(books, E, rec, 120 + r); });
         }},
        {"delete an income account + pack", false, true, true,
         [&](int r) {
             onAccount(I, 40 + r, true,
                       [=, &books](long rec) { return DeleteAccount(books, I, rec, 40 + r); });
         }},
        {"renumber a folder", true, true, false,
         [&](int r) {
             onFolder(2 + r, false,
                      [=, &books](long rec) { return RenumberFolder(books, rec, 2 + r, 40 + r); });
         }},
        {"merge folders + pack", true, true, true,
         [&](int r) {
             onFolder(5 + r, true, [=, &books](long rec) {
                 return MergeFolder(books, rec, FolderNumberHolder(books, 9 + r), 5 + r, 9 + r);
             });
         }},
        {"delete a folder + pack", true, true, true,
         [&](int r) {
             onFolder(14 + r, true,
                      [=, &books](long rec) { return DeleteFolder(books, rec, 14 + r); });
         }},
    };

    // Each round measures the floor again just before the operations, so
    // that a busy moment of the machine weighs on both sides alike.
    std::vector<double> walkExp, walkInc, packs;
    for (int r = 0; r < rounds; ++r) {
        walkExp.push_back(walk(books, "GSTEXP1"));
        walkInc.push_back(walk(books, "GSTINC1"));
        packs.push_back(packAll(books));
        for (Operation& op : ops) {
            double w = (op.expense ? walkExp.back() : 0) + (op.income ? walkInc.back() : 0);
            op.seconds.push_back(seconds([&] { op.run(r); }));
            op.cascades.push_back(cascade);
            op.walks.push_back(w);
            op.floors.push_back(w + packs.back());
        }
    }
    std::printf(
        "engine, median of %d: walk GSTEXP1 %.3f s, walk GSTINC1 %.3f s, pack of all "
        "tables %.3f s\n",
        rounds, checkedMedian(walkExp), checkedMedian(walkInc), checkedMedian(packs));
    std::printf(
        "\nmedian of %d rounds; floor = the engine's walk of the record tables concerned "
        "+ its pack figure\n",
        rounds);
    std::printf("%-36s %9s %9s %8s %12s\n", "operation", "seconds", "floor", "ratio",
                "vs walk only");
    bool met = true;
    for (const Operation& op : ops) {
        double t = checkedMedian(op.seconds), f = checkedMedian(op.floors),
               w = checkedMedian(op.walks);
        met = met && t <= 1.5 * f;
        std::printf("%-36s %9.3f %9.3f %7.2fx %11.2fx\n", op.name.c_str(), t, f, t / f,
                    checkedMedian(op.cascades) / w);
    }
    std::printf("target: at most 1.50 x the floor: %s\n", met ? "met" : "MISSED");
    std::printf("(vs walk only: the cascade without the pack against the walk alone)\n");

    // The lock of filed periods, on with every record in the locked period:
    // a folder's check reads both record tables once in record order, an
    // account's only that account's records through its tag. Measured on
    // numbers that hold no record (the check passes and the cascade runs)
    // and on a folder that holds some (the check refuses, nothing is written).
    {
        auto cascadeOnly = [&books](bool lockOn, const std::function<LedgerResult()>& step) {
            books.folderSettings().lockEnabled = lockOn;
            books.folderSettings().lockDate = EncodeDate(2025, 6, 30);
            const double t = seconds([&] { static_cast<void>(step()); });
            books.folderSettings().lockEnabled = false;
            return t;
        };
        std::vector<double> folderOff, folderOn, accountOff, accountOn, refused, walks;
        for (int r = 0; r < rounds; ++r) {
            walks.push_back(walk(books, "GSTEXP1") + walk(books, "GSTINC1"));
            auto folder = [&books] { return RenumberFolderRecords(books, 90, 91); };
            auto account = [&books] { return RenumberAccountRecords(books, E, 9000, 9001); };
            folderOff.push_back(cascadeOnly(false, folder));
            folderOn.push_back(cascadeOnly(true, folder));
            accountOff.push_back(cascadeOnly(false, account));
            accountOn.push_back(cascadeOnly(true, account));
            refused.push_back(
                cascadeOnly(true, [&books] { return RenumberFolderRecords(books, 1, 92); }));
        }
        std::printf("\nlock of filed periods, every record locked, median of %d rounds\n", rounds);
        std::printf("%-48s %9s %9s %8s\n", "cascade over a number with no records", "lock off",
                    "lock on", "ratio");
        std::printf("%-48s %9.3f %9.3f %7.2fx\n", "folder (both tables read in record order)",
                    median(folderOff), median(folderOn), median(folderOn) / median(folderOff));
        std::printf("%-48s %9.3f %9.3f %7.2fx\n", "expense account (its tag only)",
                    median(accountOff), median(accountOn), median(accountOn) / median(accountOff));
        std::printf("refused folder cascade (count only): %.3f s, %.2fx the walk of both tables\n",
                    median(refused), median(refused) / median(walks));
    }

    if (check) {
        bool clean = true;
        for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"}) {
            DATA4* d = d4open(books.engine(), alias);
            std::string report;
            if (d == nullptr || d4check(d, &report) != 0) {
                clean = false;
                std::printf("%s: %s\n", alias,
                            d ? report.c_str() : code4errorText(books.engine()).c_str());
            }
            if (d) d4close(d);
            code4errorCode(books.engine(), 0);
        }
        std::printf("tags: %s\n", clean ? "every tag matches its table" : "PROBLEMS");
    }
    ReleaseEngine(books);
    return 0;
}
