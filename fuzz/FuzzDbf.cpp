// Fuzz target: the input is a table file. The engine must open it or refuse
// it with an error code, and everything the program then does with a table
// (read every record and field, move about, change a record, append one,
// build tags, pack) must end in a result code, never in a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"

using fuzzsupport::Engine;
using fuzzsupport::MemoryFileSystem;
using fuzzsupport::require;
using fuzzsupport::requireGo;
using fuzzsupport::requireSeek;
using fuzzsupport::requireTop;

namespace {

// Goes to a few records, inside the table and just outside it.
void visit(DATA4* d) {
    long count = d4recCountDo(d);
    for (long r : {1L, count, count / 2 + 1, count + 1, 0L, -1L}) {
        int rc = d4go(d, r);
        requireGo(rc);
        if (r >= 1 && r <= count)
            require(rc != XB_ERR_RECNO, "d4go reaches every record in the table");
        if (rc == XB_OK) {
            require(d4recNo(d) == r, "d4go stands on the record asked for");
            fuzzsupport::readFields(d);
        }
    }
}

// A value of the field's own kind, so that most assignments take. A value
// too wide for its field is refused with an error and changes nothing.
void assignSample(FIELD4* f, int variant) {
    int rc;
    switch (f4type(f)) {
        case 'N':
            rc = variant == 0 ? f4assignDouble(f, 12.5) : f4assignInt(f, -7);
            break;
        case 'D':
            rc = f4assign(f, variant == 0 ? "20240229" : "");
            break;
        case 'L':
            rc = f4assign(f, variant == 0 ? "T" : "F");
            break;
        default:
            rc = f4assign(f, variant == 0 ? "Fuzzed payee" : "");
            break;
    }
    requireGo(rc);
}

// Changes the first record, appends one and writes both. True when every
// step that moves data succeeded.
bool change(DATA4* d) {
    int n = d4numFields(d);
    int rc = d4go(d, 1);
    requireGo(rc);
    bool ok = rc == XB_OK || d4recCountDo(d) == 0;
    if (rc == XB_OK) {
        for (int j = 1; j <= n; ++j) assignSample(d4fieldJ(d, j), 0);
        d4delete(d);
    }
    rc = d4appendBlank(d);
    requireGo(rc);
    ok = ok && rc == XB_OK;
    if (rc == XB_OK) {
        for (int j = 1; j <= n; ++j) assignSample(d4fieldJ(d, j), j % 2);
        d4recall(d);
    }
    rc = d4flush(d);
    requireGo(rc);
    return ok && rc == XB_OK;
}

// The state line of the table's group file as it is in the file.
std::string groupState(const MemoryFileSystem& fs) {
    std::string bytes;
    if (!fs.get("T.cgp", &bytes)) return "missing";
    if (bytes.compare(10, 12, "STATE OPEN  ") == 0) return "OPEN";
    if (bytes.compare(10, 12, "STATE CLEAN ") == 0) return "CLEAN";
    return "damaged";
}

// Builds tags over up to three fields that can make keys and works with
// them. A tag the engine has just built from the table must pass its check.
void tags(Engine& e, MemoryFileSystem& fs, DATA4* d) {
    std::vector<std::string> names, exprs;
    for (int j = 1; j <= d4numFields(d) && names.size() < 3; ++j) {
        FIELD4* f = d4fieldJ(d, j);
        char t = f4type(f);
        if (t != 'C' && t != 'N' && t != 'D') continue;
        names.push_back("K" + std::to_string(j));
        exprs.push_back(t == 'D' ? std::string("DTOS(") + f4name(f) + ")" : f4name(f));
    }
    if (names.empty()) return;
    std::vector<TAG4INFO> info;
    for (size_t i = 0; i < names.size(); ++i)
        info.push_back({names[i].c_str(), exprs[i].c_str(), i == 1 ? "" : ".NOT. DELETED()", 0, 0});
    info.push_back({nullptr, nullptr, nullptr, 0, 0});
    int rc = i4create(d, "T", info.data());
    requireGo(rc);
    if (rc != XB_OK) {
        e.clearError();
        return;
    }
    // The check also reports a header count that disagrees with the file;
    // the tags themselves must be right.
    auto countLine = [d] {
        return d4countFault(d).empty() ? "" : d4fileName(d) + ": " + d4countFault(d) + "\n";
    };
    std::string report;
    rc = d4check(d, &report);
    require(report == countLine(), "tags just built pass their check");

    for (int t = 1; t <= d4numTags(d); ++t) {
        TAG4* tag = d4tagJ(d, t);
        d4tagSelect(d, tag);
        fuzzsupport::walk(d, true, false);
        fuzzsupport::walk(d, false, false);
        if (d4go(d, 1) == XB_OK) {
            std::string key = t4keyOfCurrent(tag);
            rc = d4seek(d, key.c_str());
            requireSeek(d, rc);
        }
        requireSeek(d, d4seek(d, "2023"));
        requireSeek(d, d4seek(d, ""));
    }
    // Keys must follow changes to the records.
    bool changed = change(d);
    e.clearError();
    if (changed) {
        d4check(d, &report);
        require(report == countLine(), "tags stay in step with changed records");
    }
    e.clearError();
    d4tagSelect(d, nullptr);

    // Rebuilt tags (as a reindex does, on a table already written through
    // its group) keep the group's state honest: OPEN from the first write
    // until the flush, CLEAN after it.
    rc = i4create(d, "T", info.data());
    requireGo(rc);
    if (rc != XB_OK || d4recCountDo(d) < 2) {
        e.clearError();
        return;
    }
    FIELD4* f = d4fieldJ(d, 1);
    if (d4go(d, 1) != XB_OK || f4assign(f, f4type(f) == 'D' ? "20240301" : "1") != XB_OK ||
        d4go(d, 2) != XB_OK) {
        e.clearError();
        return;
    }
    require(groupState(fs) == "OPEN", "a written table's group says OPEN");
    // A flush makes the records durable; the clean mark waits for the end of the work.
    if (d4flush(d) == XB_OK)
        require(groupState(fs) == "OPEN", "a flushed table's group says OPEN while it is open");
    e.clearError();
}

void exercise(Engine& e, MemoryFileSystem& fs, DATA4* d) {
    fuzzsupport::walk(d, true, true);
    fuzzsupport::walk(d, false, false);
    visit(d);
    e.clearError();
    change(d);
    e.clearError();
    fuzzsupport::walk(d, true, true);
    tags(e, fs, d);
    e.clearError();
    requireGo(d4pack(d));
    e.clearError();
    requireTop(d, d4top(d));
    fuzzsupport::walk(d, true, true);
    e.clearError();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    MemoryFileSystem fs;
    fs.put("T.dbf", bytes);
    fs.put("C.dbf", bytes);
    Engine e(&fs, false);
    if (DATA4* d = d4open(e.c4(), "T")) {
        exercise(e, fs, d);
        int rc = d4close(d);
        requireGo(rc);
        e.clearError();
        // With the work done and every write through, the group says so.
        if (rc == XB_OK && code4close(e.c4()) == XB_OK && groupState(fs) != "missing")
            require(groupState(fs) == "CLEAN", "a group says CLEAN once the work is done");
        e.clearError();
    }
    // The untouched copy, packed straight after opening.
    if (DATA4* d = d4open(e.c4(), "C")) {
        requireGo(d4pack(d));
        e.clearError();
        fuzzsupport::walk(d, true, true);
        requireGo(d4close(d));
    }
    return 0;
}
