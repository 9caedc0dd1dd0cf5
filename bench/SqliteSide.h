// The benchmark's steps on SQLite, the yardstick: the same columns, dates as
// yyyymmdd integers and money as integer cents, in WAL mode with
// synchronous=NORMAL and an index for each of our two orders.
#pragma once

#include <string>

#include "EngineSide.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

class SqliteSide : public EngineSide {
  public:
    SqliteSide() = default;
    ~SqliteSide() override;
    SqliteSide(const SqliteSide&) = delete;
    SqliteSide& operator=(const SqliteSide&) = delete;

    const char* name() const override { return "sqlite"; }
    void reset(const std::string& dir) override;
    void close() override;
    void append(const DataSet& data) override;
    void buildTags() override;
    void reopen() override {}
    uint64_t monthWalk(const Workload& w) override;
    uint64_t accountWalk(const Workload& w) override;
    uint64_t saves(const Workload& w) override;
    uint64_t browse(const Workload& w) override;
    long deleteAndPack(const Workload& w) override;
    uint64_t tableDigest() override;
    uint64_t orderDigest() override;

  private:
    // A prepared statement that finalizes itself.
    class Statement {
      public:
        Statement(SqliteSide& side, const char* sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        Statement& bind(int index, int64_t value);
        Statement& bind(int index, const std::string& text);
        // Steps once: true while a row is there, false when done.
        bool step();
        void reset();
        int64_t column(int index) const;
        std::string text(int index) const;

      private:
        SqliteSide& side_;
        sqlite3_stmt* stmt_ = nullptr;
    };

    [[noreturn]] void fail(const char* what) const;
    void exec(const char* sql);

    sqlite3* db_ = nullptr;
};

}  // namespace bench
