/*
 * Builds a fresh SQLite database from the benchmark's expense and income data sets and answers
 * each report with SQL, reading every row of the result. The constructor creates and fills the
 * folder, account and record tables in one transaction, then adds the indexes and runs ANALYZE.
 * Each report method prepares its statements through the local Stmt wrapper and sums the columns
 * it reads into a digest. It leaves the figures of its total line in totals_, which lastTotals()
 * returns. Any SQLite error ends the process through fail, so no caller sees a partial result.
 */
#include "SqliteReports.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Prints the SQL or step that failed with SQLite's own message, then exits with status 1; a null
// handle prints an empty message in its place.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "sqlite: %s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

// All twenty folders, as the reports select them.
const char kFolders[] = "(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20)";

// Owns one prepared statement for the scope it lives in: a prepare error exits through fail, and
// the destructor finalizes it, with copies deleted so that happens once. bind returns the
// statement so calls chain. reset must come between runs; it keeps the bindings, so each caller
// here rebinds every parameter before stepping again.
class Stmt {
  public:
    Stmt(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) fail(db, sql);
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& bind(int i, long long v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& bind(int i, const std::string& t) {
        // SQLITE_TRANSIENT makes SQLite copy the text at bind time, so temporaries such as "Folder
        // " plus a number may die before step.
        sqlite3_bind_text(s_, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True for each row and false once the statement is done; any other code exits with the
    // statement's SQL as the label.
    bool step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail(db_, sqlite3_sql(s_));
        return false;
    }
    void reset() { sqlite3_reset(s_); }
    long long col(int i) const { return sqlite3_column_int64(s_, i); }
    // Reads a text column in full; its length goes into the digest.
    long long text(int i) const {
        const unsigned char* t = sqlite3_column_text(s_, i);
        // column_text is called first so the value is in text form; column_bytes then gives that
        // text's length, and a NULL column counts as 0.
        return t ? sqlite3_column_bytes(s_, i) : 0;
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace

// Runs the SQL with no row callback; SQLite's message is copied into a string before sqlite3_free
// releases it, and then fail exits.
void SqliteReports::exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        std::string m = msg ? msg : "";
        sqlite3_free(msg);
        fail(db_, std::string(sql) + ": " + m);
    }
}

SqliteReports::SqliteReports(const std::string& path, const bench::DataSet& exp,
                             const bench::DataSet& inc) {
    // Starts from an empty file each run; a leftover database would make the CREATE TABLE
    // statements below fail.
    std::remove(path.c_str());
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail(db_, "open " + path);
    // WAL with synchronous=NORMAL syncs the log at checkpoints rather than at every commit.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE folder (folno INTEGER PRIMARY KEY, name TEXT)");
    exec("CREATE TABLE acc (accno INTEGER PRIMARY KEY, descr TEXT, ded INTEGER)");
    exec("CREATE TABLE acci (accno INTEGER PRIMARY KEY, descr TEXT, ded INTEGER)");
    exec(
        "CREATE TABLE gstexp1 (id INTEGER PRIMARY KEY, expdate INTEGER, checkno INTEGER, "
        "accno INTEGER, folno INTEGER, payto TEXT, cents INTEGER, gst INTEGER, memo TEXT)");
    exec(
        "CREATE TABLE gstinc1 (id INTEGER PRIMARY KEY, incacc INTEGER, incdate INTEGER, "
        "descr TEXT, cents INTEGER, gst INTEGER, folno INTEGER)");
    // One transaction holds every insert, so no row pays for a commit of its own.
    exec("BEGIN");
    {
        // Folders 1..20 are the same set that kFolders lists, so the reports' IN filters keep
        // every record whose folder lies in that range.
        Stmt f(db_, "INSERT INTO folder VALUES (?, ?)");
        for (int i = 1; i <= 20; ++i) {
            f.bind(1, i).bind(2, "Folder " + std::to_string(i)).step();
            f.reset();
        }
        for (const char* table : {"acc", "acci"}) {
            // The expense chart has 200 accounts and the income chart 100, the range IncomeAccount
            // gives. ded is 1 unless the number is a multiple of 3: account 3 gets 0 and account 4
            // gets 1.
            const int n = std::string(table) == "acc" ? 200 : 100;
            Stmt a(db_, std::string("INSERT INTO ") + table + " VALUES (?, ?, ?)");
            for (int i = 1; i <= n; ++i) {
                a.bind(1, i).bind(2, "Account " + std::to_string(i)).bind(3, i % 3 != 0).step();
                a.reset();
            }
        }
        // A NULL id lets SQLite assign row ids in insertion order; payto and memo are the strings
        // at the record's indexes in the data set's tables.
        Stmt e(db_, "INSERT INTO gstexp1 VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const bench::Expense& r : exp.records) {
            e.bind(1, r.date).bind(2, r.checkNo).bind(3, r.account).bind(4, r.folder);
            e.bind(5, exp.payees[r.payee]).bind(6, r.cents).bind(7, r.gstCents);
            e.bind(8, exp.memos[r.memo]).step();
            e.reset();
        }
        // Income records share the Expense shape: IncomeAccount folds the account into 1..100 and
        // the payee string becomes the description, while checkNo and memo are not stored.
        Stmt i(db_, "INSERT INTO gstinc1 VALUES (NULL, ?, ?, ?, ?, ?, ?)");
        for (const bench::Expense& r : inc.records) {
            i.bind(1, bench::IncomeAccount(r)).bind(2, r.date).bind(3, inc.payees[r.payee]);
            i.bind(4, r.cents).bind(5, r.gstCents).bind(6, r.folder).step();
            i.reset();
        }
    }
    exec("COMMIT");
    // The orders of our tags: EDate, EAcc, IncDate, IncAcc.
    exec("CREATE INDEX exp_date ON gstexp1 (expdate, accno)");
    exec("CREATE INDEX exp_acc ON gstexp1 (accno, expdate)");
    exec("CREATE INDEX inc_date ON gstinc1 (incdate)");
    exec("CREATE INDEX inc_acc ON gstinc1 (incacc, incdate)");
    // ANALYZE gathers statistics so the planner can choose among these indexes for each report.
    exec("ANALYZE");
}

SqliteReports::~SqliteReports() {
    sqlite3_close(db_);
}

// Sums each account's records from p.fyStart through p.to into two columns: those on or after
// p.from (the period) and those before it. Example: fyStart 20230701, from 20231001, to 20231031;
// a record dated 20230815 adds to the second sum, one dated 20231015 to the first. The join is
// inner, so an account with no record in range gives no row. totals_ gets the period, the prior
// part and their sum.
long long SqliteReports::summary(bool income, const Period& p) {
    const std::string acc = income ? "acci" : "acc";
    const std::string rec = income ? "gstinc1" : "gstexp1";
    const std::string accNo = income ? "incacc" : "accno";
    const std::string date = income ? "incdate" : "expdate";
    Stmt s(db_, "SELECT a.accno, a.descr, a.ded, SUM(CASE WHEN r." + date +
                    " >= ?1 THEN r.cents ELSE 0 END), SUM(CASE WHEN r." + date +
                    " < ?1 THEN r.cents ELSE 0 END) FROM " + acc + " a JOIN " + rec + " r ON r." +
                    accNo + " = a.accno WHERE r." + date + " BETWEEN ?2 AND ?3 AND r.folno IN " +
                    kFolders + " GROUP BY a.accno ORDER BY a.ded DESC, a.accno");
    s.bind(1, p.from).bind(2, p.fyStart).bind(3, p.to);
    long long digest = 0, period = 0, prior = 0;
    while (s.step()) {
        // The digest adds the account number, the description's length and the ded flag, so every
        // selected column is read; the sum does not depend on row order.
        digest += s.col(0) + s.text(1) + s.col(2);
        period += s.col(3);
        prior += s.col(4);
    }
    totals_ = {period, prior, period + prior};
    return digest;
}

long long SqliteReports::taxSummary(const Period& p) {
    long long digest = 0;
    // Two passes with the same query shape, income first and expenses second. totals_ is assigned
    // in each pass, so afterwards it holds the expense pass's amount and tax.
    for (int part = 0; part < 2; ++part) {
        const bool income = part == 0;
        const std::string acc = income ? "acci" : "acc";
        const std::string rec = income ? "gstinc1" : "gstexp1";
        const std::string accNo = income ? "incacc" : "accno";
        const std::string date = income ? "incdate" : "expdate";
        Stmt s(db_, "SELECT a.accno, a.descr, a.ded, SUM(r.cents), SUM(r.gst) FROM " + acc +
                        " a JOIN " + rec + " r ON r." + accNo + " = a.accno WHERE r." + date +
                        " BETWEEN ?1 AND ?2 AND r.folno IN " + kFolders +
                        " GROUP BY a.accno ORDER BY a.ded DESC, a.accno");
        s.bind(1, p.from).bind(2, p.to);
        long long amount = 0, tax = 0;
        while (s.step()) {
            digest += s.col(0) + s.text(1) + s.col(2);
            amount += s.col(3);
            tax += s.col(4);
        }
        totals_ = {amount, tax};
    }
    return digest;
}

// For each (from, to) pair, sums income and expense cents split by the account's ded flag and adds
// them over all pairs. The LEFT JOIN keeps records whose account is not in the chart; their ded is
// NULL, so a.ded = 1 is not true and they go to the second sum. Each aggregate returns one row
// even when nothing matches; its NULL sums read as 0.
long long SqliteReports::profit(const std::vector<std::pair<int, int>>& periods) {
    Stmt inc(db_, std::string("SELECT SUM(CASE WHEN a.ded = 1 THEN r.cents ELSE 0 END), "
                              "SUM(CASE WHEN a.ded = 1 THEN 0 ELSE r.cents END) FROM gstinc1 r "
                              "LEFT JOIN acci a ON a.accno = r.incacc WHERE r.incdate BETWEEN "
                              "?1 AND ?2 AND r.folno IN ") +
                      kFolders);
    Stmt exp(db_, std::string("SELECT SUM(CASE WHEN a.ded = 1 THEN r.cents ELSE 0 END), "
                              "SUM(CASE WHEN a.ded = 1 THEN 0 ELSE r.cents END) FROM gstexp1 r "
                              "LEFT JOIN acc a ON a.accno = r.accno WHERE r.expdate BETWEEN "
                              "?1 AND ?2 AND r.folno IN ") +
                      kFolders);
    long long ti = 0, de = 0, ni = 0, ne = 0;
    for (const auto& [from, to] : periods) {
        // The same two statements serve every period: after reset, binding both parameters again
        // replaces the dates.
        inc.bind(1, from).bind(2, to);
        while (inc.step()) {
            ti += inc.col(0);
            ni += inc.col(1);
        }
        inc.reset();
        exp.bind(1, from).bind(2, to);
        while (exp.step()) {
            de += exp.col(0);
            ne += exp.col(1);
        }
        exp.reset();
    }
    // Example: ded income 500, ded expenses 200, other income 50, other expenses 30 give {500,
    // 200, 300, 50, 30, 320}, and the return is the four sums added, 780.
    totals_ = {ti, de, ti - de, ni, ne, ti - de + ni - ne};
    return ti + de + ni + ne;
}

// Lists the period's expenses by date and then account, reading every column; the amount and tax
// totals go in the fourth and fifth places of totals_, after three zeros.
long long SqliteReports::expenseDetail(const Period& p) {
    Stmt s(db_, std::string("SELECT expdate, checkno, accno, payto, cents, gst, memo FROM gstexp1 "
                            "WHERE expdate BETWEEN ?1 AND ?2 AND folno IN ") +
                    kFolders + " ORDER BY expdate, accno");
    s.bind(1, p.from).bind(2, p.to);
    long long digest = 0, amount = 0, tax = 0;
    while (s.step()) {
        digest += s.col(0) + s.col(1) + s.col(2) + s.text(3) + s.text(6);
        amount += s.col(4);
        tax += s.col(5);
    }
    totals_ = {0, 0, 0, amount, tax};
    return digest;
}

// Lists the period's income by date; the amount and tax totals go after two zeros in totals_.
long long SqliteReports::incomeDetail(const Period& p) {
    Stmt s(db_, std::string("SELECT incdate, incacc, descr, cents, gst FROM gstinc1 "
                            "WHERE incdate BETWEEN ?1 AND ?2 AND folno IN ") +
                    kFolders + " ORDER BY incdate");
    s.bind(1, p.from).bind(2, p.to);
    long long digest = 0, amount = 0, tax = 0;
    while (s.step()) {
        digest += s.col(0) + s.col(1) + s.text(2);
        amount += s.col(3);
        tax += s.col(4);
    }
    totals_ = {0, 0, amount, tax};
    return digest;
}

// First finds opening totals from all records dated before p.from, split at fyStart into earlier
// years and this year, whose sum is every earlier record. It then walks the period's income and
// expense rows merged by date, income before expenses on the same date and expenses by account,
// keeping running totals. Example: earlier income 1000 and expenses 400 open at balance 600; a
// period income of 50 and expense of 20 end at {1050, 420, 630}.
long long SqliteReports::ledger(const Period& p) {
    long long opening[2][2] = {};  // [income?][prior, ytd]
    // side 0 is income and side 1 expenses, the same order as opening's first index.
    for (int side = 0; side < 2; ++side) {
        const std::string rec = side == 0 ? "gstinc1" : "gstexp1";
        const std::string date = side == 0 ? "incdate" : "expdate";
        Stmt s(db_, "SELECT SUM(CASE WHEN " + date +
                        " < ?2 THEN cents ELSE 0 END), SUM(CASE WHEN " + date +
                        " >= ?2 THEN cents ELSE 0 END) FROM " + rec + " WHERE " + date +
                        " < ?1 AND folno IN " + kFolders);
        s.bind(1, p.from).bind(2, p.fyStart);
        // The aggregate yields one row, so the loop body runs once; NULL sums read as 0.
        while (s.step()) {
            opening[side][0] = s.col(0);
            opening[side][1] = s.col(1);
        }
    }
    // Income rows get k 0 and a 0 so they sort ahead of expense rows on the same date; the final
    // ORDER BY sorts both halves of the UNION ALL by the first select's aliases.
    Stmt s(db_, std::string("SELECT incdate AS d, 0 AS k, 0 AS a, descr, cents FROM gstinc1 "
                            "WHERE incdate BETWEEN ?1 AND ?2 AND folno IN ") +
                    kFolders +
                    " UNION ALL SELECT expdate, 1, accno, payto, cents FROM gstexp1 WHERE "
                    "expdate BETWEEN ?1 AND ?2 AND folno IN " +
                    kFolders + " ORDER BY d, k, a");
    s.bind(1, p.from).bind(2, p.to);
    // Running totals start from the opening figures, so the last balance covers every record
    // through p.to.
    long long ci = opening[0][0] + opening[0][1], ce = opening[1][0] + opening[1][1];
    long long balance = ci - ce, digest = 0;
    while (s.step()) {
        digest += s.col(0) + s.text(3);
        if (s.col(1) == 0) {
            ci += s.col(4);
            balance += s.col(4);
        } else {
            ce += s.col(4);
            balance -= s.col(4);
        }
    }
    totals_ = {ci, ce, balance};
    return digest;
}
