/*
 * Builds the deterministic expense data set and the workloads the timed steps use, plus the
 * helpers both engines share: date conversion, tag keys and a checksum. DataSet::generate lays the
 * records evenly over ten years, moves roughly one in ten a little later, then draws every field
 * from one Rng in a fixed order. Because of that order, the same seed always gives the same
 * records, and adding or reordering a draw changes every later record. Workload::make takes its
 * draws from a second Rng whose seed is changed, so its values do not repeat the data set's.
 */
#include "BenchData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench {
namespace {

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
long daysFromCivil(int y, int m, int d) {
    // Moving January and February to the end of the previous year puts any leap day last in a year
    // that starts in March. For example, 1970-01-01 gives y=1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4*146097+135080-719468 is 0.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 first makes the division round down for negative years.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// This inverts daysFromCivil. doe is the day within a 400-year era, and the yoe expression takes
// out the leap days before dividing by 365.
int32_t yyyymmddFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so values 0..9 are March..December and 10..11 are January and
    // February of the next year.
    const long m = mp < 10 ? mp + 3 : mp - 9;
    const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return static_cast<int32_t>(y * 10000 + m * 100 + d);
}

// Writes the number right-aligned in width characters with blanks in place of leading zeros, so "
// 7" sorts before "  12" under memcmp. A zero still writes one '0', and digits beyond width are
// dropped.
void putNumber(long value, int width, char* out) {
    for (int i = width - 1; i >= 0; --i) {
        if (value == 0 && i < width - 1) {
            out[i] = ' ';
        } else {
            out[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }
}

// 8 x 10 x 5 gives 400 names, in a fixed order so that a payee index always names the same text.
std::vector<std::string> makePayees() {
    static const char* const kFirst[] = {"Northside", "Harbour",    "Central", "Riverbank",
                                         "Summit",    "Greenfield", "Bayview", "Westgate"};
    static const char* const kSecond[] = {"Hardware", "Fuels",    "Office Supplies", "Electrical",
                                          "Plumbing", "Printing", "Motors",          "Insurance",
                                          "Telecom",  "Cleaning"};
    std::vector<std::string> names;
    for (const char* first : kFirst) {
        for (const char* second : kSecond) {
            for (int branch = 1; branch <= 5; ++branch) {
                names.push_back(std::string(first) + " " + second + " " + std::to_string(branch));
            }
        }
    }
    return names;
}

// Index 0 is the empty memo, and 40 invoice memos follow the 9 fixed ones.
std::vector<std::string> makeMemos() {
    std::vector<std::string> memos = {"",
                                      "Monthly account",
                                      "Cash purchase",
                                      "Repairs and maintenance",
                                      "Quarterly fee",
                                      "Annual renewal",
                                      "Deposit",
                                      "Freight",
                                      "Replacement parts"};
    for (int i = 1; i <= 40; ++i) memos.push_back("Invoice " + std::to_string(4100 + i * 37));
    return memos;
}

}  // namespace

uint64_t mix64(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

uint64_t Rng::next() {
    state_ += 0x9e3779b97f4a7c15ULL;
    return mix64(state_);
}

// The length seeds the first word, and each 8 bytes are folded into one added word. The last
// partial word is always added, even when it is zero.
void Checksum::addText(const char* text, size_t len) {
    uint64_t word = len;
    for (size_t i = 0; i < len; ++i) {
        word = word * 131 + static_cast<unsigned char>(text[i]);
        if (i % 8 == 7) {
            add(word);
            word = 0;
        }
    }
    add(word);
}

size_t trimmedLength(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

void dateText(int32_t yyyymmdd, char* out) {
    long v = yyyymmdd;
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out[8] = '\0';
}

// The date comes first, then the account. This orders by date and then by account, as the engine's
// tag does.
std::array<char, 12> dateAccountKey(const Expense& e) {
    std::array<char, 12> key;
    char date[9];
    dateText(e.date, date);
    std::memcpy(key.data(), date, 8);
    putNumber(e.account, 4, key.data() + 8);
    return key;
}

std::array<char, 12> accountDateKey(const Expense& e) {
    std::array<char, 12> key;
    char date[9];
    dateText(e.date, date);
    putNumber(e.account, 4, key.data());
    std::memcpy(key.data() + 4, date, 8);
    return key;
}

DataSet DataSet::generate(long count, uint64_t seed) {
    DataSet set;
    set.payees = makePayees();
    set.memos = makeMemos();
    // That span is 3652 days. day[i] = i*days/n never decreases, so before the swaps the records
    // are in date order.
    const long first = daysFromCivil(2016, 7, 1);
    const long days = daysFromCivil(2026, 7, 1) - first;
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;

    Rng rng(seed);
    std::vector<long> day(n);
    for (size_t i = 0; i < n; ++i) {
        day[i] = static_cast<long>(static_cast<long long>(i) * days / static_cast<long long>(n));
    }
    // A record entered late sits up to about three days' worth of records
    // after its date's place.
    const long window = std::max(8L, 3 * count / days);
    for (size_t i = 0; i < n; ++i) {
        // j is capped at n-1, so a record near the end can only move as far as the last place.
        if (rng.below(10) != 0) continue;
        const size_t j = std::min(n - 1, i + 1 + rng.below(static_cast<uint32_t>(window)));
        std::swap(day[i], day[j]);
    }

    set.records.reserve(n);
    int32_t cheque = 100000;
    for (size_t i = 0; i < n; ++i) {
        Expense e{};
        e.date = yyyymmddFromDays(first + day[i]);
        e.account = static_cast<int16_t>(1 + rng.below(200));
        e.folder = static_cast<int16_t>(1 + rng.below(20));
        e.cents = static_cast<int32_t>(100 + rng.below(500000 - 100 + 1));
        e.includesGst = rng.below(4) != 0;
        // amount * 10 / 110 rounded to the cent; a remainder of 5.5/11 cannot
        // occur, so there are no ties.
        e.gstCents = e.includesGst ? (e.cents + 5) / 11 : 0;
        // Six draws in ten take the next cheque number, starting at 100001.
        e.checkNo = rng.below(10) < 6 ? ++cheque : 0;
        e.payee = static_cast<uint16_t>(rng.below(static_cast<uint32_t>(set.payees.size())));
        // A third of the records get the empty memo; the rest are uniform over 1..48.
        e.memo =
            rng.below(3) == 0
                ? 0
                : static_cast<uint16_t>(1 + rng.below(static_cast<uint32_t>(set.memos.size() - 1)));
        e.archived = rng.below(100) < 3;
        set.records.push_back(e);
    }
    return set;
}

Workload Workload::make(long recordCount, uint64_t seed) {
    Workload w;
    for (int m = 0; m < 12; ++m) {
        const int month = 7 + m;
        // m=0 gives 202407 and m=6 gives 202501, so the months cover July 2024 to June 2025.
        w.months.push_back(month <= 12 ? 202400 + month : 202500 + month - 12);
    }
    w.monthFolders = {2, 5, 9, 14, 17};
    w.accounts = 200;
    w.accountFrom = 20240701;
    w.accountTo = 20250630;
    w.browseFolder = 7;

    Rng rng(seed ^ 0x5a5a5a5a5a5a5a5aULL);
    const auto n = static_cast<uint32_t>(recordCount);
    for (int i = 0; i < 1000; ++i) {
        Save s{};
        s.recNo = 1 + static_cast<long>(rng.below(n));
        s.cents = static_cast<int32_t>(100 + rng.below(500000 - 100 + 1));
        s.account = static_cast<int>(1 + rng.below(200));
        w.saves.push_back(s);
    }
    for (long rec = 1; rec <= recordCount; ++rec) {
        // Deletions depend only on rec and the seed, not on the Rng. The loop ascends, so the list
        // is sorted, and about a tenth of the records are chosen.
        if (mix64(static_cast<uint64_t>(rec) ^ seed) % 10 == 0) w.deletions.push_back(rec);
    }
    return w;
}

}  // namespace bench
