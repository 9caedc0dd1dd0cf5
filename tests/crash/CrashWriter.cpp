// A writer for the kill tests. It changes a folder of tables through the data
// store's own save paths, the way the expense editor does, and reports every
// change on standard output: a line starting with '>' just before a change
// begins, and one starting with '=' once its commit has returned success.
// Whoever kills it knows from the '=' lines what must survive, and from the
// last '>' line what may have been cut short.
//
// Usage:
//   crash_writer grow DIR SEED FIRSTID EXPENSES INCOMES
//       adds EXPENSES expense records (check numbers FIRSTID on) and INCOMES
//       income records, all committed together
//   crash_writer saves DIR SEED FIRSTID [COUNT]
//       adds, edits (date and account, both key fields, and amount) and
//       deletes expense records at random, COUNT changes or until killed;
//       new records are numbered from FIRSTID
//   crash_writer mark DIR SEED COUNT
//       marks COUNT expense records deleted, each committed, none packed
//   crash_writer repair DIR
//       the start-up repair of the desktop program: a restore or bulk change
//       cut short is finished or put back, the index files made to fit
//   crash_writer payments FILE SEED COUNT
//       writes a payment table of the invoicing program with COUNT payments
//       dated in 2023 (no folder lock; FILE is outside the books)
//   crash_writer rate DIR ACCOUNT OLDRATE NEWRATE
//       the rate change of expense account ACCOUNT over 2023 to 2025, as the
//       window runs it
//
// Lines, tab-separated (a record's fields in table order, amounts with two
// decimals, logicals T or F):
//   > add  EXPDATE CHECKNO ACCNO FOLNO PAYTO AMOUNT LGSTE GSTE EMEMO ARCHIVE
//   > edit (the same, with the new values)
//   > del  CHECKNO        > mark CHECKNO
//   = add|edit|del|mark CHECKNO
// Only expense records whose check number is at least kFirstMarker are
// touched. Exit status: 0 done, 2 bad arguments, 3 a save failed, 4 the
// data store put up a message or the engine ended the program.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/period/PeriodOps.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderLock.h"
#include "core/seams/Prompts.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/TableAccess.h"

namespace {

constexpr long kFirstMarker = 10000000;

// Messages go to standard error; any message means the writer must stop.
class NotingPrompter : public Prompter {
  public:
    int ask(PromptKind kind, const QString& text, int buttons) override {
        std::fprintf(stderr, "prompt %s: %s\n", PromptKindName(kind), text.toUtf8().constData());
        shown = true;
        for (int b : {BtnOk, BtnYes, BtnNo, BtnCancel})
            if (buttons & b) return b;
        return BtnOk;
    }
    bool shown = false;
};

NotingPrompter g_prompter;

void line(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string money(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string recordText(const ExpenseRecord& r) {
    auto tf = [](bool b) { return std::string(b ? "T" : "F"); };
    return DateToKey(r.ExpDate).toStdString() + "\t" + std::to_string(r.CheckNo) + "\t" +
           std::to_string(r.AccNo) + "\t" + std::to_string(r.FolNo) + "\t" + r.PayTo.toStdString() +
           "\t" + money(r.Amount) + "\t" + tf(r.LGSTE) + "\t" + money(r.GSTE) + "\t" +
           r.EMemo.toStdString() + "\t" + tf(r.Archive);
}

[[noreturn]] void stop(int code, const char* what, const QString& why) {
    std::fprintf(stderr, "crash_writer: %s: %s\n", what, why.toUtf8().constData());
    std::exit(code);
}
// Ends with what the engine last reported as the reason.
[[noreturn]] void stop(DataStore& books, int code, const char* what) {
    stop(code, what, EngineFailure(books));
}

bool opens(DataStore& books, TableId id) {
    return books.open(id).isOk();
}

void checkPrompts(DataStore& books) {
    if (g_prompter.shown) stop(books, 4, "the data store put up a message");
}

struct Writer {
    Writer(DataStore& on, unsigned seed) : books(on), rng(seed) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Account and folder numbers to choose from, as the editor's boxes offer them.
    void readChoices() {
        for (int rc = d4top(books.expenseAccounts().data); rc == 0;
             rc = d4skip(books.expenseAccounts().data, 1))
            accounts.push_back(f4int(books.expenseAccounts().AccNo));
        for (int rc = d4top(books.folders().data); rc == 0; rc = d4skip(books.folders().data, 1))
            folders.push_back(f4int(books.folders().FolNo));
        if (accounts.empty()) accounts.push_back(1);
        if (folders.empty()) folders.push_back(1);
    }

    // The live records this writer may touch, with their record numbers.
    void scan() {
        live.clear();
        DATA4* d = books.expenses().data;
        TAG4* selected = d4tagSelected(d);
        d4tagSelect(d, nullptr);
        for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) {
            long id = f4long(books.expenses().CheckNo);
            if (!d4deleted(d) && id >= kFirstMarker) live.push_back({id, d4recNo(d)});
        }
        d4tagSelect(d, selected);
    }

    // Randomises what a save changes: the date and account (key fields of
    // both tags), the amount and its tax.
    void vary(ExpenseRecord* r) {
        r->ExpDate = EncodeDate(2023, 1, 1) + pick(0, 900);
        r->AccNo = accounts[static_cast<size_t>(pick(0, static_cast<int>(accounts.size()) - 1))];
        r->Amount = pick(100, 999999) / 100.0;
        r->LGSTE = pick(0, 1) == 1;
        r->GSTE = r->LGSTE ? pick(0, 9999) / 100.0 : 0;
    }

    ExpenseRecord newRecord(long id) {
        ExpenseRecord r;
        r.CheckNo = id;
        r.FolNo = folders[static_cast<size_t>(pick(0, static_cast<int>(folders.size()) - 1))];
        r.PayTo = QString("P%1").arg(id);
        r.EMemo = QString("M%1").arg(id);
        vary(&r);
        return r;
    }

    // The editor's Save on a new record.
    void add(long id) {
        ExpenseRecord r = newRecord(id);
        line("> add\t" + recordText(r));
        if (d4appendBlank(books.expenses().data) != 0) stop(books, 3, "append failed");
        books.expenseRec() = r;
        if (Result saved = StoreExpenseRec(books); !saved)
            stop(3, "saving a new record failed", saved.message());
        checkPrompts(books);
        live.push_back({id, d4recNo(books.expenses().data)});
        line("= add\t" + std::to_string(id));
    }

    // Goes to one of the live records at random; false when there is none.
    bool goRandom(size_t* at) {
        if (live.empty()) return false;
        *at = static_cast<size_t>(pick(0, static_cast<int>(live.size()) - 1));
        if (d4go(books.expenses().data, live[*at].recNo) != 0 ||
            f4long(books.expenses().CheckNo) != live[*at].id)
            stop(books, 3, "a saved record is not where it was");
        return true;
    }

    // The editor's Save on an existing record.
    void edit() {
        size_t at = 0;
        if (!goRandom(&at)) return;
        LoadExpenseRec(books);
        ExpenseRecord r = books.expenseRec();
        vary(&r);
        line("> edit\t" + recordText(r));
        books.expenseRec() = r;
        if (Result saved = StoreExpenseRec(books); !saved)
            stop(3, "saving a changed record failed", saved.message());
        checkPrompts(books);
        line("= edit\t" + std::to_string(r.CheckNo));
    }

    // The editor's Delete: mark, close, pack the table, open it again.
    void remove() {
        size_t at = 0;
        if (!goRandom(&at)) return;
        const long id = live[at].id;
        line("> del\t" + std::to_string(id));
        d4delete(books.expenses().data);
        if (error4exitTest(books.engine()) != 0) stop(books, 3, "marking failed");
        const int closed = d4close(books.expenses().data);
        books.expenses().data = nullptr;
        if (closed != 0) stop(books, 3, "closing after the mark failed");
        // Marked is deleted: a pack that fails leaves the record hidden, as in the editor.
        static_cast<void>(PackTable(books, "GSTEXP1"));
        if (!opens(books, TableId::Expenses)) stop(books, 3, "opening after the pack failed");
        checkPrompts(books);
        line("= del\t" + std::to_string(id));
        scan();
    }

    // Marks a record deleted and commits the mark, without a pack.
    void mark() {
        size_t at = 0;
        if (!goRandom(&at)) return;
        const long id = live[at].id;
        line("> mark\t" + std::to_string(id));
        d4delete(books.expenses().data);
        if (Result r = CommitRecord(books, "EXP"); !r)
            stop(3, "committing a mark failed", r.message());
        checkPrompts(books);
        line("= mark\t" + std::to_string(id));
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }

    DataStore& books;
    std::mt19937 rng;
    std::vector<int> accounts;
    std::vector<int> folders;
    struct Live {
        long id;
        long recNo;
    };
    std::vector<Live> live;
};

void openForExpenses(Writer* w) {
    DataStore& books = w->books;
    if (!opens(books, TableId::Folders) || !opens(books, TableId::ExpenseAccounts) ||
        !opens(books, TableId::Expenses))
        stop(books, 3, "the tables do not open");
    w->readChoices();
    w->scan();
}

// Fills the current record of GSTEXP1 without committing it.
bool assignExpense(DataStore& books, const ExpenseRecord& r) {
    const ExpenseTable& t = books.expenses();
    return f4assign(t.ExpDate, DateToKey(r.ExpDate).toLatin1().constData()) == 0 &&
           f4assignLong(t.CheckNo, r.CheckNo) == 0 && f4assignInt(t.AccNo, r.AccNo) == 0 &&
           f4assignInt(t.FolNo, r.FolNo) == 0 &&
           f4assign(t.PayTo, r.PayTo.toLatin1().constData()) == 0 &&
           f4assignDouble(t.Amount, r.Amount) == 0 && f4assign(t.LGSTE, r.LGSTE ? "T" : "F") == 0 &&
           f4assignDouble(t.GSTE, r.GSTE) == 0 &&
           f4assign(t.EMemo, r.EMemo.toLatin1().constData()) == 0 &&
           f4assign(t.Archive, r.Archive ? "T" : "F") == 0;
}

// Adds records in bulk, committed by one close at the end, so that a large
// folder is quick to make.
void grow(Writer* w, long firstId, long expenses, long incomes) {
    DataStore& books = w->books;
    if (!opens(books, TableId::IncomeAccounts) || !opens(books, TableId::Income))
        stop(books, 3, "the income tables do not open");
    std::vector<int> incomeAccounts;
    for (int rc = d4top(books.incomeAccounts().data); rc == 0;
         rc = d4skip(books.incomeAccounts().data, 1))
        incomeAccounts.push_back(f4int(books.incomeAccounts().AccNo));
    if (incomeAccounts.empty()) incomeAccounts.push_back(1);
    auto any = [w](const std::vector<int>& v) {
        return v[static_cast<size_t>(w->pick(0, static_cast<int>(v.size()) - 1))];
    };
    std::vector<ExpenseRecord> added;
    for (long i = 0; i < expenses; ++i) {
        added.push_back(w->newRecord(firstId + i));
        if (d4appendBlank(books.expenses().data) != 0 || !assignExpense(books, added.back()))
            stop(books, 3, "adding an expense record failed");
    }
    const IncomeTable& t = books.income();
    for (long i = 0; i < incomes; ++i) {
        const std::string desc = "I" + std::to_string(firstId + i);
        if (d4appendBlank(t.data) != 0 || f4assignInt(t.IncAcc, any(incomeAccounts)) != 0 ||
            f4assign(t.IncDate,
                     DateToKey(EncodeDate(2023, 1, 1) + w->pick(0, 900)).toLatin1().constData()) !=
                0 ||
            f4assign(t.IncDesc, desc.c_str()) != 0 ||
            f4assignDouble(t.IncAmt, w->pick(100, 999999) / 100.0) != 0 ||
            f4assign(t.IncImp, "F") != 0 || f4assign(t.lGstI, "F") != 0 ||
            f4assign(t.Archive, "F") != 0 || f4assignInt(t.FolNo, any(w->folders)) != 0)
            stop(books, 3, "adding an income record failed");
    }
    if (code4close(books.engine()) != 0) stop(books, 3, "closing the tables failed");
    for (const ExpenseRecord& r : added) {
        line("> add\t" + recordText(r));
        line("= add\t" + std::to_string(r.CheckNo));
    }
}

long number(const char* text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0) {
        std::fprintf(stderr, "crash_writer: not a number: %s\n", text);
        std::exit(2);
    }
    return v;
}

// A payment table as the invoicing program writes it.
void writePayments(const char* path, unsigned seed, long count) {
    std::mt19937 rng(seed);
    const FIELD4INFO fields[] = {{"PDATE", 'D', 8, 0}, {"PAMT", 'N', 10, 2}, {"GST", 'N', 10, 2},
                                 {"LGST", 'L', 1, 0},  {"IVNO", 'C', 10, 0}, {nullptr, 0, 0, 0}};
    CODE4* c4 = code4initP();
    code4safety(c4, 0);
    DATA4* d = d4create(c4, path, fields);
    if (d == nullptr)
        stop(3, "the payment table could not be made", QString::fromStdString(code4errorText(c4)));
    for (long i = 0; i < count; ++i) {
        const double amount = std::uniform_int_distribution<int>(100, 99999)(rng) / 100.0;
        const std::string date =
            DateToKey(EncodeDate(2023, 1, 1) + std::uniform_int_distribution<int>(0, 364)(rng))
                .toStdString();
        if (d4appendBlank(d) != 0 || f4assign(d4field(d, "PDATE"), date.c_str()) != 0 ||
            f4assignDouble(d4field(d, "PAMT"), amount) != 0 ||
            f4assignDouble(d4field(d, "GST"), amount / 11) != 0 ||
            f4assign(d4field(d, "LGST"), "T") != 0 ||
            f4assign(d4field(d, "IVNO"), ("K" + std::to_string(i)).c_str()) != 0)
            stop(3, "a payment could not be written", QString::fromStdString(code4errorText(c4)));
    }
    if (d4close(d) != 0)
        stop(3, "the payment table could not be closed",
             QString::fromStdString(code4errorText(c4)));
    code4initUndoP(c4);
}

// The desktop program's start: what a crash cut short is finished or put back first.
int startUpRepair(DataStore& books, const QString& dir) {
    bool rolledBack = false;
    QString told;
    Result r = FinishPutBack(dir);
    if (r) r = FinishBulkChange(dir, &rolledBack, &told);
    if (!told.isEmpty()) std::fprintf(stderr, "%s\n", told.toLocal8Bit().constData());
    if (r) {
        InitEngine(books, dir);
        r = RebuildIndexes(books, !rolledBack);
    }
    if (r) return 0;
    std::fprintf(stderr, "crash_writer: %s\n", r.message().toLocal8Bit().constData());
    return 5;
}

int usage() {
    std::fputs(
        "usage: crash_writer grow DIR SEED FIRSTID EXPENSES INCOMES\n"
        "       crash_writer saves DIR SEED FIRSTID [COUNT]\n"
        "       crash_writer mark DIR SEED COUNT\n"
        "       crash_writer repair DIR\n"
        "       crash_writer payments FILE SEED COUNT\n"
        "       crash_writer rate DIR ACCOUNT OLDRATE NEWRATE\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    SetPrompter(&g_prompter);
    // The writer's books, left as they are when it is killed or ends on an
    // error, as the desktop program's are.
    DataStore books;
    books.setEngineExitHandler([](int code, const std::string&) {
        std::fprintf(stderr, "crash_writer: the engine ended the program (%d)\n", code);
        std::exit(4);
    });
    if (mode == "payments" && argc == 5) {
        writePayments(argv[2], static_cast<unsigned>(number(argv[3])), number(argv[4]));
        return 0;
    }
    // The lock the desktop program holds: a killed writer's lock must be
    // taken over by the next one.
    FolderLock lock;
    if (Result locked = lock.acquire(QString::fromLocal8Bit(argv[2])); !locked) {
        std::fprintf(stderr, "crash_writer: %s\n", locked.message().toLocal8Bit().constData());
        return 3;
    }
    if (mode == "repair" && argc == 3) {
        const int rc = startUpRepair(books, QString::fromLocal8Bit(argv[2]));
        ReleaseEngine(books);
        return rc;
    }
    InitEngine(books, QString::fromLocal8Bit(argv[2]));
    if (mode == "rate" && argc == 6) {
        const double oldRate = std::strtod(argv[4], nullptr);
        const double newRate = std::strtod(argv[5], nullptr);
        if (Result r = RebuildIndexes(books, true); !r.isOk())
            stop(books, 5, "the start-up repair failed");
        if (!opens(books, TableId::Expenses)) stop(books, 3, "the expense table does not open");
        long changed = 0;
        Result r = ApplyRateChange(books, oldRate, newRate, static_cast<int>(number(argv[3])),
                                   EncodeDate(2023, 1, 1), EncodeDate(2025, 12, 31), &changed);
        if (Result closed = CloseTables(books); r && !closed) r = closed;
        if (!r) {
            std::fprintf(stderr, "crash_writer: %s\n", r.message().toLocal8Bit().constData());
            return 3;
        }
        line("= rate\t" + std::to_string(changed));
    } else if (mode == "grow" && argc == 7) {
        Writer w(books, static_cast<unsigned>(number(argv[3])));
        openForExpenses(&w);
        grow(&w, number(argv[4]), number(argv[5]), number(argv[6]));
    } else if (mode == "saves" && (argc == 5 || argc == 6)) {
        Writer w(books, static_cast<unsigned>(number(argv[3])));
        openForExpenses(&w);
        long next = number(argv[4]);
        const long count = argc == 6 ? number(argv[5]) : -1;
        for (long i = 0; count < 0 || i < count; ++i) {
            const int op = w.pick(0, 99);
            if (op < 50 || w.live.empty())
                w.add(next++);
            else if (op < 85)
                w.edit();
            else
                w.remove();
        }
    } else if (mode == "mark" && argc == 5) {
        Writer w(books, static_cast<unsigned>(number(argv[3])));
        openForExpenses(&w);
        for (long i = 0, n = number(argv[4]); i < n; ++i) w.mark();
    } else {
        return usage();
    }
    ReleaseEngine(books);
    checkPrompts(books);
    return 0;
}
