/*
 * Runs the benchmark's steps on SQLite so that their checksums and times can be set beside our
 * engine's. reset makes a fresh directory and database, append loads the records with ids 1..n in
 * one transaction, and buildTags adds the two indexes. The walk, save, browse and delete steps
 * each prepare their statements through the nested Statement class, whose errors throw EngineError
 * via fail. tableDigest and orderDigest number the rows by their position, so their sums can match
 * a table whose record numbers close up after a pack.
 */
#include "SqliteSide.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace bench {

// A prepare error throws from side.fail; the constructor then does not complete, so the destructor
// does not run for this object.
SqliteSide::Statement::Statement(SqliteSide& side, const char* sql) : side_(side) {
    if (sqlite3_prepare_v2(side.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        side.fail(sql);
    }
}

SqliteSide::Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

SqliteSide::Statement& SqliteSide::Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) side_.fail("bind");
    return *this;
}

// The text must stay alive until the statement has stepped: it is not copied,
// as our engine copies nothing either until the record is written.
SqliteSide::Statement& SqliteSide::Statement::bind(int index, const std::string& text) {
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_STATIC) != SQLITE_OK) {
        side_.fail("bind");
    }
    return *this;
}

bool SqliteSide::Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) side_.fail(sqlite3_sql(stmt_));
    return false;
}

// Unlike a bare sqlite3_reset, this also clears the bindings, so a parameter left unbound on the
// next run is NULL rather than the old value.
void SqliteSide::Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int64_t SqliteSide::Statement::column(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

// Copies the column into a string, so the text outlives the next step; NULL gives an empty string.
// column_bytes is asked after column_text so it gives the length of the text form.
std::string SqliteSide::Statement::text(int index) const {
    const unsigned char* p = sqlite3_column_text(stmt_, index);
    const int n = sqlite3_column_bytes(stmt_, index);
    return p != nullptr ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n))
                        : std::string();
}

SqliteSide::~SqliteSide() {
    if (db_ != nullptr) sqlite3_close(db_);
}

// Throws rather than exits, so the benchmark can report the error itself; it is declared noreturn,
// so its callers need no value after it.
void SqliteSide::fail(const char* what) const {
    throw EngineError(std::string("sqlite: ") + what + ": " +
                      (db_ != nullptr ? sqlite3_errmsg(db_) : "no database"));
}

void SqliteSide::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
}

// Closes any open database first so that its file goes with the directory.
void SqliteSide::reset(const std::string& dir) {
    close();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (std::filesystem::path(dir) / "gstexp1.db").string();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        fail("open");
    }
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
}

void SqliteSide::close() {
    if (db_ == nullptr) return;
    const int rc = sqlite3_close(db_);
    // A failed close keeps db_, so the destructor tries to close it again.
    if (rc != SQLITE_OK) fail("close");
    db_ = nullptr;
}

// Ids are set explicitly from 1 up in record order, so a row's id is the record number that saves
// and deletions use.
void SqliteSide::append(const DataSet& data) {
    exec(
        "CREATE TABLE gstexp1 (id INTEGER PRIMARY KEY, expdate INTEGER, checkno INTEGER, "
        "accno INTEGER, folno INTEGER, payto TEXT, amount INTEGER, lgste INTEGER, "
        "gste INTEGER, ememo TEXT, archive INTEGER)");
    exec("BEGIN");
    Statement insert(*this,
                     "INSERT INTO gstexp1 VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    int64_t id = 0;
    for (const Expense& e : data.records) {
        insert.bind(1, ++id)
            .bind(2, e.date)
            .bind(3, e.checkNo)
            .bind(4, e.account)
            .bind(5, e.folder)
            .bind(6, data.payees[e.payee])
            .bind(7, e.cents)
            .bind(8, e.includesGst ? 1 : 0)
            .bind(9, e.gstCents)
            .bind(10, data.memos[e.memo])
            .bind(11, e.archived ? 1 : 0);
        insert.step();
        // reset plus rebinding all eleven parameters prepares the one statement for the next row.
        insert.reset();
    }
    exec("COMMIT");
}

void SqliteSide::buildTags() {
    exec("CREATE INDEX exp_date ON gstexp1 (expdate, accno)");
    exec("CREATE INDEX exp_acc ON gstexp1 (accno, expdate)");
}

// For each month given as yyyymm, totals the amount and counts the rows from day 01 to day 31 in
// five folders. Example: month 202303 binds 20230301 and 20230331. The aggregate always returns
// one row, so a single step is enough; an empty month gives a NULL sum, read as 0, and a count of
// 0.
uint64_t SqliteSide::monthWalk(const Workload& w) {
    Statement query(*this,
                    "SELECT sum(amount), count(*) FROM gstexp1 WHERE expdate BETWEEN ?1 AND ?2 "
                    "AND folno IN (?3, ?4, ?5, ?6, ?7)");
    Checksum sum;
    for (int month : w.months) {
        query.bind(1, month * 100 + 1).bind(2, month * 100 + 31);
        // monthFolders must hold at least five entries, one for each IN placeholder.
        for (int i = 0; i < 5; ++i) query.bind(3 + i, w.monthFolders[static_cast<size_t>(i)]);
        query.step();
        sum.add(static_cast<uint64_t>(month));
        sum.add(static_cast<uint64_t>(query.column(0)));
        sum.add(static_cast<uint64_t>(query.column(1)));
        query.reset();
    }
    return sum.value();
}

// For accounts 1..w.accounts, totals and counts the rows between accountFrom and accountTo; an
// account with no rows adds 0 and 0.
uint64_t SqliteSide::accountWalk(const Workload& w) {
    Statement query(*this,
                    "SELECT sum(amount), count(*) FROM gstexp1 WHERE accno = ?1 "
                    "AND expdate BETWEEN ?2 AND ?3");
    Checksum sum;
    for (int account = 1; account <= w.accounts; ++account) {
        query.bind(1, account).bind(2, w.accountFrom).bind(3, w.accountTo);
        query.step();
        sum.add(static_cast<uint64_t>(account));
        sum.add(static_cast<uint64_t>(query.column(0)));
        sum.add(static_cast<uint64_t>(query.column(1)));
        query.reset();
    }
    return sum.value();
}

// Each save is its own transaction: begin, update, commit, then the row is read back for the
// checksum. All four statements are prepared once and reset after each step, so the loop pays only
// for running them.
uint64_t SqliteSide::saves(const Workload& w) {
    // A save is a commit the user relies on: compare with SQLite's durable
    // setting, a sync of the log at every commit.
    exec("PRAGMA synchronous=FULL");
    // Puts synchronous back to NORMAL when the function leaves, whether it returns or fail throws,
    // so the later steps run under the setting that reset chose.
    struct Restore {
        SqliteSide* side;
        ~Restore() { side->exec("PRAGMA synchronous=NORMAL"); }
    } restore{this};
    Statement begin(*this, "BEGIN");
    Statement update(*this, "UPDATE gstexp1 SET amount = ?1, accno = ?2 WHERE id = ?3");
    Statement commit(*this, "COMMIT");
    Statement read(*this, "SELECT amount, accno FROM gstexp1 WHERE id = ?1");
    Checksum sum;
    for (const Save& s : w.saves) {
        begin.step();
        begin.reset();
        update.bind(1, s.cents).bind(2, s.account).bind(3, s.recNo);
        update.step();
        update.reset();
        commit.step();
        commit.reset();
        read.bind(1, s.recNo);
        // An id with no row throws, since a save's row must still be there.
        if (!read.step()) fail("the saved row is gone");
        sum.add(static_cast<uint64_t>(s.recNo));
        sum.add(static_cast<uint64_t>(read.column(0)));
        sum.add(static_cast<uint64_t>(read.column(1)));
        read.reset();
    }
    return sum.value();
}

// INDEXED BY makes SQLite walk exp_date and fails the prepare if that index is absent, so
// buildTags must have run. id is the last sort key, so records with the same date and account keep
// record order.
uint64_t SqliteSide::browse(const Workload& w) {
    Statement query(*this,
                    "SELECT id FROM gstexp1 INDEXED BY exp_date WHERE folno = ?1 AND archive = 0 "
                    "ORDER BY expdate, accno, id");
    query.bind(1, w.browseFolder);
    std::vector<long> ids;
    while (query.step()) ids.push_back(static_cast<long>(query.column(0)));
    Checksum sum;
    for (long id : ids) sum.add(static_cast<uint64_t>(id));
    sum.add(ids.size());
    return sum.value();
}

long SqliteSide::deleteAndPack(const Workload& w) {
    exec("BEGIN");
    Statement remove(*this, "DELETE FROM gstexp1 WHERE id = ?1");
    long removed = 0;
    for (long recNo : w.deletions) {
        remove.bind(1, recNo);
        remove.step();
        // sqlite3_changes counts the rows the last DELETE removed, so an id already gone adds 0.
        removed += sqlite3_changes(db_);
        remove.reset();
    }
    exec("COMMIT");
    // VACUUM after the commit rebuilds the file without the freed pages; it cannot run inside a
    // transaction.
    exec("VACUUM");
    return removed;
}

uint64_t SqliteSide::tableDigest() {
    Statement query(*this,
                    "SELECT expdate, checkno, accno, folno, payto, amount, lgste, gste, ememo, "
                    "archive FROM gstexp1 ORDER BY id");
    Checksum sum;
    long count = 0;
    while (query.step()) {
        // Row ids keep their gaps after deletions; a record's number is its position.
        sum.add(static_cast<uint64_t>(++count));
        for (int i = 0; i < 4; ++i) sum.add(static_cast<uint64_t>(query.column(i)));
        const std::string payTo = query.text(4);
        sum.addText(payTo.data(), trimmedLength(payTo));
        for (int i = 5; i < 8; ++i) sum.add(static_cast<uint64_t>(query.column(i)));
        const std::string memo = query.text(8);
        sum.addText(memo.data(), trimmedLength(memo));
        sum.add(static_cast<uint64_t>(query.column(9)));
    }
    // The count goes in twice, once as the rows read and once as the table's record count, which
    // for SQLite are the same figure.
    sum.add(static_cast<uint64_t>(count));
    sum.add(static_cast<uint64_t>(count));
    return sum.value();
}

// Maps each id to its 1-based place in id order by binary search, since ids keep their gaps after
// deletions. Example: ids 1, 2 and 5 give places 1, 2 and 3, so id 5 adds 3. Each order's row
// count follows its places.
uint64_t SqliteSide::orderDigest() {
    std::vector<int64_t> ids;
    {
        // ORDER BY id leaves the ids sorted, which lower_bound needs.
        Statement all(*this, "SELECT id FROM gstexp1 ORDER BY id");
        while (all.step()) ids.push_back(all.column(0));
    }
    Checksum sum;
    for (const char* sql :
         {"SELECT id FROM gstexp1 INDEXED BY exp_date ORDER BY expdate, accno, id",
          "SELECT id FROM gstexp1 INDEXED BY exp_acc ORDER BY accno, expdate, id"}) {
        Statement query(*this, sql);
        long count = 0;
        while (query.step()) {
            ++count;
            const auto at = std::lower_bound(ids.begin(), ids.end(), query.column(0));
            sum.add(static_cast<uint64_t>(at - ids.begin() + 1));
        }
        sum.add(static_cast<uint64_t>(count));
    }
    return sum.value();
}

}  // namespace bench
