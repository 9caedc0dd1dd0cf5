// bench_engine: times our table engine against SQLite on the same cash book
// and prints each figure as a ratio to SQLite's, so that a noisy machine still
// gives a fair comparison. Each operation's result is reduced to a checksum on
// both engines; a disagreement (or an engine error) fails the program, a slow
// figure never does.
//
//   bench_engine [--records N] [--runs K] [--dir PATH] [--only a,b,...] [--check]

#include <sys/resource.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "BenchData.h"
#include "PageSyncFloor.h"
#include "SqliteSide.h"
#include "XbaseSide.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

template <class F>
double timeIt(F&& f) {
    const auto t0 = Clock::now();
    f();
    return secondsSince(t0);
}

struct Options {
    long records = 1000000;
    int runs = 0;  // 0 = the mode's default
    std::string dir;
    std::string only = "abcdefg";
    bool check = false;
    uint64_t seed = 20160701;
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr,
                 "bench_engine: %s\n"
                 "usage: bench_engine [--records N] [--runs K] [--dir PATH] [--only a,b,...] "
                 "[--check]\n"
                 "  a append  b tag build  c month walks  d account walks  e saves\n"
                 "  f date-order browse  g delete and pack\n"
                 "  (a always runs, and b whenever a later step does: they make the table)\n",
                 message);
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        auto number = [&](long min) {
            const std::string text = value();
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || n < min) {
                usage(("bad number for " + arg + ": " + text).c_str());
            }
            return n;
        };
        if (arg == "--records") {
            o.records = number(10);
        } else if (arg == "--runs") {
            o.runs = static_cast<int>(std::min(number(1), 99L));
        } else if (arg == "--dir") {
            o.dir = value();
        } else if (arg == "--check") {
            o.check = true;
        } else if (arg == "--only") {
            o.only.clear();
            for (char ch : value()) {
                if (ch == ',') continue;
                if (ch < 'a' || ch > 'g') usage("--only takes letters a to g");
                o.only += ch;
            }
        } else {
            usage(("unknown argument " + arg).c_str());
        }
    }
    if (o.runs == 0) o.runs = o.check ? 1 : 3;
    return o;
}

// Peak resident memory of each step. The kernel's high-water mark is reset
// before a step, so that the figure is the step's own and not the data set's.
class MemoryProbe {
  public:
    MemoryProbe() { enabled_ = resetPeak(); }
    void start() {
        if (!enabled_) return;
        resetPeak();
        base_ = statusKb("VmRSS:");
    }
    // Kilobytes the step added at its peak; -1 when the kernel cannot tell.
    long stepKb() {
        if (!enabled_) return -1;
        const long peak = statusKb("VmHWM:");
        highest_ = std::max(highest_, peak);
        return std::max(0L, peak - base_);
    }
    // The process's peak so far. Resetting the mark also lowers what
    // getrusage reports, hence the running maximum.
    long peakKb() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        highest_ = std::max({highest_, usage.ru_maxrss, statusKb("VmHWM:")});
        return highest_;
    }

  private:
    static bool resetPeak() {
        std::ofstream out("/proc/self/clear_refs");
        out << "5";
        out.flush();
        return static_cast<bool>(out);
    }
    static long statusKb(const char* field) {
        std::ifstream in("/proc/self/status");
        std::string line;
        const size_t n = std::strlen(field);
        while (std::getline(in, line)) {
            if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n, nullptr, 10);
        }
        return 0;
    }
    bool enabled_ = false;
    long base_ = 0;
    long highest_ = 0;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// What one side measured for one step over all runs.
struct Series {
    std::vector<double> seconds;
    std::vector<uint64_t> sums;
    long memKb = -1;
};

struct StepFigures {
    Series side[2];  // 0 = ours, 1 = sqlite
};

// Sequential plain reads of the whole file: the least any walk of the table
// could cost.
double readFloor(const std::string& path, uint64_t* bytes) {
    std::vector<char> buffer(1 << 20);
    const auto t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw EngineError("cannot read " + path);
    uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got <= 0) break;
        total += static_cast<uint64_t>(got);
    }
    ::close(fd);
    *bytes = total;
    return secondsSince(t0);
}

// One sort of all the (key, record number) pairs of a tag: the least a tag
// build could cost, before it writes a page.
double sortFloor(const DataSet& data, std::array<char, 12> (*keyOf)(const Expense&)) {
    struct Pair {
        std::array<char, 12> key;
        uint32_t recNo;
    };
    std::vector<Pair> pairs;
    pairs.reserve(data.records.size());
    uint32_t recNo = 0;
    for (const Expense& e : data.records) pairs.push_back({keyOf(e), ++recNo});
    return timeIt([&] {
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            const int c = std::memcmp(a.key.data(), b.key.data(), a.key.size());
            return c != 0 ? c < 0 : a.recNo < b.recNo;
        });
    });
}

// Writing the table's bytes into a new file in large sequential writes and
// syncing them once: the least an append of the whole table could cost.
double writeFloor(const std::string& dir, uint64_t bytes) {
    const std::string path = dir + "/write-floor.tmp";
    std::vector<char> buffer(1 << 20, ' ');
    const auto t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw EngineError("cannot write " + path);
    for (uint64_t done = 0; done < bytes;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), bytes - done));
        if (::write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) {
            ::close(fd);
            throw EngineError("cannot write " + path);
        }
        done += n;
    }
    ::fdatasync(fd);
    ::close(fd);
    const double seconds = secondsSince(t0);
    ::unlink(path.c_str());
    return seconds;
}

// The page-sync floor of the table, plainly and after a stat of the file.
struct SyncFloor {
    double plain = 0, afterStat = 0;
};

double pageSyncFloor(const std::string& table, bool statFirst, int first = 0) {
    const double floor = bench::pageSyncFloor(table, 60, statFirst, first);
    if (floor < 0) throw EngineError("cannot write " + table);
    return floor;
}

SyncFloor syncFloor(const std::string& table) {
    return {pageSyncFloor(table, false), pageSyncFloor(table, true, 60)};
}

struct StepInfo {
    char id;
    const char* what;
    double target;  // ours / SQLite
};

const StepInfo kSteps[] = {
    {'a', "append all records", 0.5},
    {'b', "build both tags / indexes", 0.5},
    {'c', "12 months: seek, walk, 5 folders", 1.0},
    {'d', "200 accounts: seek, walk a year", 1.0},
    {'e', "1000 saves: edit, close, open, go", 1.0},
    {'f', "date order: one folder's records", 0.3},
    {'g', "delete 10%, then pack / VACUUM", 0.5},
};

std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string mb(long kb) {
    if (kb < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kb) / 1024.0);
    return text;
}

// Milliseconds with the digits that matter.
std::string ms(double seconds) {
    const double v = seconds * 1000;
    char text[32];
    std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
    return text;
}

const char* verdict(double ratio, double target) {
    return ratio <= target ? "PASS" : "MISS";
}

// Both engines agree on every run, and each run agrees with the first.
bool sumsAgree(const StepFigures& f) {
    const auto& a = f.side[0].sums;
    const auto& b = f.side[1].sums;
    if (a.empty() || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] || a[i] != a[0]) return false;
    }
    return true;
}

// Each side computed the same on every run (whether or not the sides agree).
bool steady(const StepFigures& f) {
    for (const Series& s : f.side) {
        for (uint64_t sum : s.sums) {
            if (sum != s.sums.front()) return false;
        }
    }
    return true;
}

class Bench {
  public:
    Bench(const Options& o, const std::string& work) : o_(o), work_(work) {}
    int run();

  private:
    bool selected(char step) const { return o_.only.find(step) != std::string::npos; }
    // Runs a step on both sides (the order alternates between runs): timed()
    // is measured, then finish() reduces its result to the step's checksum
    // outside the timing.
    void step(char id, const std::function<uint64_t(EngineSide&)>& timed,
              const std::function<uint64_t(EngineSide&, uint64_t)>& finish) {
        step(id, timed, finish, ours_, sqlite_);
    }
    void step(char id, const std::function<uint64_t(EngineSide&)>& timed,
              const std::function<uint64_t(EngineSide&, uint64_t)>& finish, EngineSide& ours,
              EngineSide& sqlite);
    void verifyOurs(const char* when);
    // Steps e and E: the saves on the big tables and on tables a tenth the
    // size, all four in turns of a few saves each.
    void savesInTurns(const DataSet& smallData, const Workload& smallWork, const Workload& work,
                      const std::function<uint64_t(EngineSide&, uint64_t)>& finish);
    int report();

    const Options& o_;
    std::string work_;
    XbaseSide ours_;
    SqliteSide sqlite_;
    int run_ = 0;
    MemoryProbe memory_;
    std::map<char, StepFigures> steps_;
    std::vector<double> readFloor_, sortByDate_, sortByAccount_, tagDate_, tagAccount_;
    std::vector<double> writeFloor_, syncFloor_, statSyncFloor_, smallSyncFloor_;
    // Of the table's records, the share the month and the account walks visit.
    double monthShare_ = 0, accountShare_ = 0;
    // The floor of each step, in seconds, from the medians of the floors.
    double floorOf(char step) const;
    std::vector<XbaseSide::SaveSplit> splits_;
    std::map<std::string, double> checkSeconds_;
    uint64_t tableBytes_ = 0;
    long dataSetKb_ = 0;
    long smallRecords_ = 0;
    size_t savesPerRun_ = 1;
};

void Bench::step(char id, const std::function<uint64_t(EngineSide&)>& timed,
                 const std::function<uint64_t(EngineSide&, uint64_t)>& finish, EngineSide& ours,
                 EngineSide& sqlite) {
    EngineSide* sides[2] = {&ours, &sqlite};
    const bool oursFirst = run_ % 2 == 0;
    std::fprintf(stderr, "[run %d/%d] %c", run_ + 1, o_.runs, id);
    for (int k = 0; k < 2; ++k) {
        const int index = oursFirst ? k : 1 - k;
        EngineSide& side = *sides[index];
        memory_.start();
        const auto t0 = Clock::now();
        const uint64_t result = timed(side);
        const double seconds = secondsSince(t0);
        const long kb = memory_.stepKb();
        const uint64_t sum = finish(side, result);
        std::fprintf(stderr, "  %s %.3f s", side.name(), seconds);
        Series& s = steps_[id].side[index];
        s.seconds.push_back(seconds);
        s.sums.push_back(sum);
        s.memKb = std::max(s.memKb, kb);
    }
    std::fprintf(stderr, "\n");
}

void Bench::verifyOurs(const char* when) {
    if (run_ != 0 && !o_.check) return;
    const double s = timeIt([&] { ours_.verifyTags(); });
    if (run_ == 0) checkSeconds_[when] = s;
}

// The device's sync latency drifts by a factor of ten over seconds on a
// shared machine, and a save is mostly a sync: timed one side after the
// other, 1000 saves each, a side could meet a slow spell the other missed.
// So the saves go in turns of kSavesPerTurn, each turn taken by the four
// tables (ours and SQLite's, big and small) in an order that rotates, and
// each table's time is the sum of its turns.
void Bench::savesInTurns(const DataSet& smallData, const Workload& smallWork, const Workload& work,
                         const std::function<uint64_t(EngineSide&, uint64_t)>& finish) {
    constexpr size_t kSavesPerTurn = 25;
    XbaseSide smallOurs;
    SqliteSide smallSqlite;
    for (EngineSide* side :
         {static_cast<EngineSide*>(&smallOurs), static_cast<EngineSide*>(&smallSqlite)}) {
        side->reset(work_ + "/" + side->name() + "-small");
        side->append(smallData);
        side->buildTags();
        side->reopen();
    }
    // The device's own growth: a page synced in place in the small table.
    const std::string smallTable = smallOurs.tablePath();
    smallOurs.close();
    smallSyncFloor_.push_back(pageSyncFloor(smallTable, false));
    smallOurs.reopen();
    struct Party {
        char step;
        int index;  // 0 = ours, 1 = sqlite
        EngineSide* side;
        const Workload* work;
        double seconds = 0;
        Checksum sum;
    };
    Party parties[4] = {{'e', 0, &ours_, &work, 0, {}},
                        {'e', 1, &sqlite_, &work, 0, {}},
                        {'E', 0, &smallOurs, &smallWork, 0, {}},
                        {'E', 1, &smallSqlite, &smallWork, 0, {}}};
    ours_.clearSaveSplit();
    const size_t turns = (work.saves.size() + kSavesPerTurn - 1) / kSavesPerTurn;
    std::fprintf(stderr, "[run %d/%d] e, E in %zu turns", run_ + 1, o_.runs, turns);
    for (size_t t = 0; t < turns; ++t) {
        for (int k = 0; k < 4; ++k) {
            Party& p = parties[(t + static_cast<size_t>(k) + static_cast<size_t>(run_)) % 4];
            Workload slice = *p.work;
            const size_t from = std::min(t * kSavesPerTurn, p.work->saves.size());
            const size_t to = std::min(from + kSavesPerTurn, p.work->saves.size());
            slice.saves.assign(p.work->saves.begin() + static_cast<long>(from),
                               p.work->saves.begin() + static_cast<long>(to));
            const auto t0 = Clock::now();
            p.sum.add(p.side->saves(slice));
            p.seconds += secondsSince(t0);
        }
    }
    for (Party& p : parties) {
        Series& s = steps_[p.step].side[p.index];
        s.seconds.push_back(p.seconds);
        s.sums.push_back(p.step == 'e' ? finish(*p.side, p.sum.value()) : p.sum.value());
        std::fprintf(stderr, "  %c %s %.3f s", p.step, p.side->name(), p.seconds);
    }
    std::fprintf(stderr, "\n");
    smallOurs.close();
    smallSqlite.close();
    fs::remove_all(work_ + "/ours-small");
    fs::remove_all(work_ + "/sqlite-small");
}

int Bench::run() {
    const auto untimed = [](EngineSide&, uint64_t r) { return r; };
    const auto withDigests = [](EngineSide& s, uint64_t r) {
        Checksum sum;
        sum.add(r);
        sum.add(s.tableDigest());
        sum.add(s.orderDigest());
        return sum.value();
    };

    std::fprintf(stderr, "generating %ld records\n", o_.records);
    const DataSet data = DataSet::generate(o_.records, o_.seed);
    const Workload work = Workload::make(o_.records, o_.seed);
    savesPerRun_ = work.saves.size();
    const auto onWork = [&work](uint64_t (EngineSide::*op)(const Workload&)) {
        return [&work, op](EngineSide& s) { return (s.*op)(work); };
    };
    {
        long inMonths = 0, inAccounts = 0;
        const int firstMonth = work.months.front(), lastMonth = work.months.back();
        for (const Expense& e : data.records) {
            if (e.date / 100 >= firstMonth && e.date / 100 <= lastMonth) ++inMonths;
            if (e.account >= 1 && e.account <= work.accounts && e.date >= work.accountFrom &&
                e.date <= work.accountTo)
                ++inAccounts;
        }
        monthShare_ = static_cast<double>(inMonths) / static_cast<double>(data.size());
        accountShare_ = static_cast<double>(inAccounts) / static_cast<double>(data.size());
    }
    smallRecords_ = o_.records / 10;
    const DataSet smallData = DataSet::generate(smallRecords_, o_.seed);
    const Workload smallWork = Workload::make(smallRecords_, o_.seed);
    dataSetKb_ = memory_.peakKb();

    const bool needTags = o_.only.find_first_of("bcdefg") != std::string::npos;
    for (run_ = 0; run_ < o_.runs; ++run_) {
        ours_.reset(work_ + "/ours");
        sqlite_.reset(work_ + "/sqlite");

        step(
            'a',
            [&](EngineSide& s) {
                s.append(data);
                return uint64_t{0};
            },
            [](EngineSide& s, uint64_t) { return s.tableDigest(); });

        readFloor_.push_back(readFloor(ours_.tablePath(), &tableBytes_));
        writeFloor_.push_back(writeFloor(work_, tableBytes_));
        sortByDate_.push_back(sortFloor(data, dateAccountKey));
        sortByAccount_.push_back(sortFloor(data, accountDateKey));
        if (!needTags) continue;

        if (selected('b')) {
            tagDate_.push_back(ours_.buildOneTag(0));
            tagAccount_.push_back(ours_.buildOneTag(1));
        }
        step(
            'b',
            [](EngineSide& s) {
                s.buildTags();
                return uint64_t{0};
            },
            [](EngineSide& s, uint64_t) {
                s.reopen();
                return s.orderDigest();
            });
        verifyOurs("after b");

        if (selected('c')) step('c', onWork(&EngineSide::monthWalk), untimed);
        if (selected('d')) step('d', onWork(&EngineSide::accountWalk), untimed);
        if (selected('e')) {
            // Beside the saves, as the disk's latency drifts; on our table,
            // closed meanwhile.
            const std::string table = ours_.tablePath();
            ours_.close();
            const SyncFloor floor = syncFloor(table);
            syncFloor_.push_back(floor.plain);
            statSyncFloor_.push_back(floor.afterStat);
            ours_.reopen();
            savesInTurns(smallData, smallWork, work, withDigests);
            splits_.push_back(ours_.lastSaveSplit());
            verifyOurs("after e");
        }
        if (selected('f')) step('f', onWork(&EngineSide::browse), untimed);
        if (selected('g')) {
            step(
                'g', [&](EngineSide& s) { return static_cast<uint64_t>(s.deleteAndPack(work)); },
                withDigests);
            verifyOurs("after g");
        }
        ours_.close();
        sqlite_.close();
    }
    return report();
}

// What each step can be measured against, besides SQLite:
//   a  the table's bytes written sequentially and synced once
//   b  one read of the table and one sort of each tag's keys
//   c  reading the records the month walks visit (their share of the table)
//   d  the same for the account walks
//   e  a page of the table written in place and synced, once a save
//   f  one read of the table (the walk visits every record)
//   g  one read and one write of the table, and the sorts of both tags
double Bench::floorOf(char step) const {
    const double read = median(readFloor_), write = median(writeFloor_);
    const double sorts = median(sortByDate_) + median(sortByAccount_);
    switch (step) {
        case 'a':
            return write;
        case 'b':
            return read + sorts;
        case 'c':
            return read * monthShare_;
        case 'd':
            return read * accountShare_;
        case 'e':
            return syncFloor_.empty() ? 0 : median(syncFloor_) * static_cast<double>(savesPerRun_);
        case 'f':
            return read;
        case 'g':
            return read + write + sorts;
        default:
            return 0;
    }
}

int Bench::report() {
    int mismatches = 0;
    std::printf("\nTallywick table engine against SQLite %s\n", sqlite3_libversion());
    std::printf("%ld records, median of %d run%s, times in ms\n\n", o_.records, o_.runs,
                o_.runs == 1 ? "" : "s");
    std::printf("%-2s %-36s %10s %10s %7s %11s %9s %7s  %-16s %-16s %-8s %s\n", "", "operation",
                "ours ms", "sqlite ms", "ratio", "target", "floor ms", "x floor", "checksum ours",
                "checksum sqlite", "", "peak MB ours/sqlite");
    for (const StepInfo& info : kSteps) {
        const auto it = steps_.find(info.id);
        if (it == steps_.end()) continue;
        const StepFigures& f = it->second;
        const double ours = median(f.side[0].seconds);
        const double sqlite = median(f.side[1].seconds);
        const double ratio = sqlite > 0 ? ours / sqlite : 0;
        const bool agree = sumsAgree(f);
        if (!agree) ++mismatches;
        const double floor = floorOf(info.id);
        std::printf("%-2c %-36s %10s %10s %7.2f %6.2f %-4s %9s %7.2f  %-16s %-16s %-8s %s / %s\n",
                    info.id, info.what, ms(ours).c_str(), ms(sqlite).c_str(), ratio, info.target,
                    verdict(ratio, info.target), ms(floor).c_str(), floor > 0 ? ours / floor : 0.0,
                    hex(f.side[0].sums.front()).c_str(), hex(f.side[1].sums.front()).c_str(),
                    agree ? "agree" : "MISMATCH", mb(f.side[0].memKb).c_str(),
                    mb(f.side[1].memKb).c_str());
        if (!agree && !steady(f)) {
            for (size_t r = 0; r < f.side[0].sums.size(); ++r) {
                std::printf("     run %zu: ours %s  sqlite %s\n", r + 1,
                            hex(f.side[0].sums[r]).c_str(), hex(f.side[1].sums[r]).c_str());
            }
        }
    }

    // Each run's figures, to show how much the machine moved them.
    if (o_.runs > 1) {
        std::printf("\neach run, ms (ours / sqlite, ratio)\n");
        for (const auto& [id, f] : steps_) {
            std::printf("%-2c", id);
            for (size_t r = 0; r < f.side[0].seconds.size() && r < f.side[1].seconds.size(); ++r)
                std::printf("  %s / %s %.2f", ms(f.side[0].seconds[r]).c_str(),
                            ms(f.side[1].seconds[r]).c_str(),
                            f.side[0].seconds[r] / f.side[1].seconds[r]);
            std::printf("\n");
        }
    }

    const double sortDate = median(sortByDate_);
    const double sortAccount = median(sortByAccount_);
    const double read = median(readFloor_);
    std::printf("\nfloors, ms\n");
    std::printf("   read the .dbf sequentially, %.1f MB: %s (%.0f MB/s)\n",
                static_cast<double>(tableBytes_) / 1e6, ms(read).c_str(),
                read > 0 ? static_cast<double>(tableBytes_) / 1e6 / read : 0.0);
    std::printf("   write as many bytes sequentially and sync them once: %s\n",
                ms(median(writeFloor_)).c_str());
    std::printf("   std::sort of %ld (12-byte key, recno) pairs: EDate keys %s, EAcc keys %s\n",
                o_.records, ms(sortDate).c_str(), ms(sortAccount).c_str());
    if (!syncFloor_.empty()) {
        std::printf(
            "   write a 4 KB page of the table in place and sync it: %.0f us (median of 60, per "
            "run:",
            median(syncFloor_) * 1e6);
        for (double v : syncFloor_) std::printf(" %.0f", v * 1e6);
        std::printf(")\n");
        std::printf("   the same after a stat of the file, which reads its times: %.0f us\n",
                    median(statSyncFloor_) * 1e6);
    }
    std::printf("   (c visits %.1f%% of the records, d %.1f%%)\n", monthShare_ * 100,
                accountShare_ * 100);

    if (!tagDate_.empty()) {
        // Each build against the sort of its own keys: the date keys arrive
        // nearly in order, which makes their sort the cheaper one.
        const double date = median(tagDate_);
        const double account = median(tagAccount_);
        std::printf("\ntag builds (ours, i4create of one tag), ms, against the sort floor\n");
        std::printf("   EDate %10s  %6.2f x floor  target 2.00 %s\n", ms(date).c_str(),
                    date / sortDate, verdict(date / sortDate, 2.0));
        std::printf("   EAcc  %10s  %6.2f x floor  target 2.00 %s\n", ms(account).c_str(),
                    account / sortAccount, verdict(account / sortAccount, 2.0));
        if (steps_.count('b') != 0) {
            const double both = median(steps_['b'].side[0].seconds);
            std::printf("   both  %10s  %6.2f x the two floors (step b)\n", ms(both).c_str(),
                        both / (sortDate + sortAccount));
        }
    }

    if (steps_.count('E') != 0 && steps_.count('e') != 0) {
        const StepFigures& small = steps_['E'];
        const StepFigures& big = steps_['e'];
        const double oursSmall = median(small.side[0].seconds);
        const double sqliteSmall = median(small.side[1].seconds);
        // Each run's big and small saves took turns: their ratio in the same
        // run, then the median of those.
        auto growthOf = [&](int side) {
            std::vector<double> ratios;
            for (size_t r = 0;
                 r < big.side[side].seconds.size() && r < small.side[side].seconds.size(); ++r)
                ratios.push_back(big.side[side].seconds[r] / small.side[side].seconds[r]);
            return median(ratios);
        };
        const double growth = growthOf(0);
        const bool agree = sumsAgree(small);
        if (!agree) ++mismatches;
        std::printf("\nsaves (e) on %ld records, ms: ours %s, sqlite %s; checksums %s %s %s\n",
                    smallRecords_, ms(oursSmall).c_str(), ms(sqliteSmall).c_str(),
                    hex(small.side[0].sums.front()).c_str(),
                    hex(small.side[1].sums.front()).c_str(), agree ? "agree" : "MISMATCH");
        std::printf("   %ld records against %ld: ours %.2f x  target 1.20 %s;  sqlite %.2f x\n",
                    o_.records, smallRecords_, growth, verdict(growth, 1.2), growthOf(1));
        if (!smallSyncFloor_.empty() && !syncFloor_.empty())
            std::printf(
                "   a 4 KB page synced in place: %.0f us in the small table, %.0f us in the "
                "big one (%.2f x)\n",
                median(smallSyncFloor_) * 1e6, median(syncFloor_) * 1e6,
                median(syncFloor_) / median(smallSyncFloor_));
        std::vector<double> edit, close, open, restore;
        for (const auto& s : splits_) {
            edit.push_back(s.edit);
            close.push_back(s.close);
            open.push_back(s.open);
            restore.push_back(s.restore);
        }
        const double perSave = 1e6 / static_cast<double>(savesPerRun_);
        std::printf(
            "   ours, microseconds per save at %ld records: d4go + assign %.0f, d4close %.0f, "
            "d4open + handles + tag %.0f, d4go back + read %.0f\n",
            o_.records, median(edit) * perSave, median(close) * perSave, median(open) * perSave,
            median(restore) * perSave);
    }

    if (!checkSeconds_.empty()) {
        std::printf("\nd4check of both tags (first run), ms:");
        for (const auto& [when, s] : checkSeconds_) {
            std::printf("  %s %s", when.c_str(), ms(s).c_str());
        }
        std::printf("\n");
    }
    std::printf("\npeak RSS %s MB (the data sets alone %s MB)\n", mb(memory_.peakKb()).c_str(),
                mb(dataSetKb_).c_str());
    if (mismatches != 0) {
        std::printf("\n%d checksum mismatch%s: the engines computed different results\n",
                    mismatches, mismatches == 1 ? "" : "es");
        return 1;
    }
    std::printf("\nall checksums agree\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    std::string work = options.dir;
    const bool temporary = work.empty();
    try {
        if (temporary) {
            std::string pattern = (fs::temp_directory_path() / "tallywick-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                std::fprintf(stderr, "bench_engine: cannot make a temporary folder\n");
                return 2;
            }
            work = pattern;
        } else {
            fs::create_directories(work);
        }
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "bench_engine: %s\n", e.what());
        return 2;
    }

    int rc = 2;
    try {
        Bench bench(options, work);
        rc = bench.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\nbench_engine: stopped: %s\n", e.what());
    }
    if (temporary) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    return rc;
}
