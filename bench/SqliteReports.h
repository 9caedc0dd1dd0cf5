// The reports' questions asked of SQLite on the same books: the tables of
// the benchmark's expense and income records, accounts and folders, with an
// index for each order our tags give, and for each report one query or the
// smallest set of queries, its result read in full.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "BenchData.h"

struct sqlite3;

namespace bench {
// The income account of a generated record: 1..100.
inline int IncomeAccount(const Expense& e) {
    return (e.account - 1) % 100 + 1;
}
}  // namespace bench

class SqliteReports {
  public:
    // Dates as yyyymmdd.
    struct Period {
        int from, to, fyStart;
    };

    // Writes the tables into a new database at path.
    SqliteReports(const std::string& path, const bench::DataSet& exp, const bench::DataSet& inc);
    ~SqliteReports();
    SqliteReports(const SqliteReports&) = delete;
    SqliteReports& operator=(const SqliteReports&) = delete;

    // Each returns a digest of what it read; lastTotals() then holds the
    // figures of the report's last total line, in the report's column order.
    long long summary(bool income, const Period& p);
    long long taxSummary(const Period& p);
    long long profit(const std::vector<std::pair<int, int>>& periods);
    long long expenseDetail(const Period& p);
    long long incomeDetail(const Period& p);
    long long ledger(const Period& p);
    const std::vector<long long>& lastTotals() const { return totals_; }

  private:
    void exec(const char* sql);
    sqlite3* db_ = nullptr;
    std::vector<long long> totals_;
};
