// The benchmark's data set and workloads: a deterministic cash book of
// expense records, and the record numbers, months and accounts each timed
// operation works on. Both engines are fed from these same values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One expense record as the generator made it. Dates are yyyymmdd, money is
// in cents, so that both engines can be compared without rounding doubts.
struct Expense {
    int32_t date;
    int32_t checkNo;   // 0 = paid without a cheque
    int16_t account;   // 1..200
    int16_t folder;    // 1..20
    int32_t cents;     // 100..500000
    int32_t gstCents;  // the tax contained when includesGst, else 0
    uint16_t payee;    // index into DataSet::payees
    uint16_t memo;     // index into DataSet::memos; 0 is the empty memo
    bool includesGst;
    bool archived;
};

struct DataSet {
    std::vector<Expense> records;  // record number k is records[k - 1]
    std::vector<std::string> payees;
    std::vector<std::string> memos;

    // Ten financial years (1 July 2016 .. 30 June 2026), entered roughly in
    // date order: now and then a record arrives a few days late.
    static DataSet generate(long count, uint64_t seed);
    long size() const { return static_cast<long>(records.size()); }
};

// One save of the editor: a record gets a new amount and account.
struct Save {
    long recNo;
    int32_t cents;
    int account;
};

struct Workload {
    std::vector<int> months;  // yyyymm, one financial year
    std::array<int, 5> monthFolders;
    int accounts;         // 1..accounts are walked
    int32_t accountFrom;  // yyyymmdd, inclusive
    int32_t accountTo;
    std::vector<Save> saves;
    int browseFolder;
    std::vector<long> deletions;  // ascending record numbers

    static Workload make(long recordCount, uint64_t seed);
};

// The 12-byte keys of the two tags, as the engine builds them from a record.
std::array<char, 12> dateAccountKey(const Expense& e);
std::array<char, 12> accountDateKey(const Expense& e);

// "yyyymmdd" into out (9 bytes, with the terminator).
void dateText(int32_t yyyymmdd, char* out);

// A small deterministic generator: the standard distributions are not
// required to give the same values everywhere, and the data set must.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    // Uniform in [0, n) for n > 0 (the modulo bias does not matter here).
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }

  private:
    uint64_t state_;
};

uint64_t mix64(uint64_t x);

// An order-sensitive digest of what an operation computed.
class Checksum {
  public:
    void add(uint64_t v) { h_ = mix64(h_ ^ (v + 0x9e3779b97f4a7c15ULL)); }
    void addText(const char* text, size_t len);
    uint64_t value() const { return h_; }

  private:
    uint64_t h_ = 0x243f6a8885a308d3ULL;
};

// Text of a field without the blanks that pad it.
size_t trimmedLength(const std::string& s);

}  // namespace bench
