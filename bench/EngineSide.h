// What the benchmark asks of each engine. One implementation drives our
// table engine, one SQLite; the runner times the same steps on both and
// compares what they computed.
//
// Record numbers are positions in the table (1 = first record), so that the
// two engines can be compared after deletions too: ours renumbers on pack,
// SQLite keeps its row ids.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "BenchData.h"

namespace bench {

// An engine call failed: the run stops with this message.
class EngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class EngineSide {
  public:
    virtual ~EngineSide() = default;
    virtual const char* name() const = 0;

    // Starts over in an empty folder (created when missing); nothing is open.
    virtual void reset(const std::string& dir) = 0;
    virtual void close() = 0;

    // a: creates the table and appends every record.
    virtual void append(const DataSet& data) = 0;
    // b: builds the date and the account orders.
    virtual void buildTags() = 0;
    // Opens the table again the way the program does, after the build.
    virtual void reopen() = 0;
    // c: for each month, seeks its first day in date order and walks it,
    // summing the amounts of the given folders.
    virtual uint64_t monthWalk(const Workload& w) = 0;
    // d: for each account, seeks the first date in account order and walks to
    // the last, summing the amounts.
    virtual uint64_t accountWalk(const Workload& w) = 0;
    // e: each save changes a record's amount and account and commits it.
    virtual uint64_t saves(const Workload& w) = 0;
    // f: walks all records in date order, collecting the record numbers of
    // the browse folder's records that are not archived.
    virtual uint64_t browse(const Workload& w) = 0;
    // g: marks the workload's records deleted and removes them for good.
    // Returns how many records were removed.
    virtual long deleteAndPack(const Workload& w) = 0;

    // Checks, outside the timing: every record's values in record order, and
    // the record numbers in the date and in the account order.
    virtual uint64_t tableDigest() = 0;
    virtual uint64_t orderDigest() = 0;
};

}  // namespace bench
