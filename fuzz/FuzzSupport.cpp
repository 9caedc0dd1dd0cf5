/*
 * Gives the fuzz targets an engine context over a MemoryFileSystem, checks that abort the run when
 * a call breaks a promise of the interface, and a builder for a fixed expense table. Engine
 * applies its settings in the constructor and undoes the context in the destructor, so each target
 * scope gets a fresh context. Every check ends in require, which prints and aborts so the fuzzer
 * keeps the input. walk and readFields move through records and check each result code and the
 * position it leaves. makeExpenseTable writes its table through a short-lived Engine and then
 * reads the bytes back from the memory file system.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

// The settings are applied right after code4initP, before any table can be opened. The file system
// is set first so that every later open goes to fs. The exit handler does nothing, so an error
// comes back as a result code instead of ending the fuzz run.
Engine::Engine(MemoryFileSystem* fs, bool autoOpen) : c4_(code4initP()) {
    code4fileSystem(c4_, fs);
    code4autoOpen(c4_, autoOpen ? 1 : 0);
    code4errTagName(c4_, 0);
    code4safety(c4_, 0);
    code4exitHandler(c4_, [](int, const std::string&) {});
}

// Undoes the context made in the constructor. The header deletes copying, so each context is
// undone exactly once.
Engine::~Engine() {
    code4initUndoP(c4_);
}

// Aborting, instead of throwing or returning, turns a failed check into a crash that the fuzzer
// records together with its input. The message goes to stderr first, so the crash log names the
// check that failed.
void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Only the listed XB_ERR_ codes count. Any other value gives false, including XB_OK, XB_EOF,
// XB_BOF and XB_AFTER, so each caller adds the position codes it allows.
bool isErrorCode(int rc) {
    switch (rc) {
        case XB_ERR_OPEN:
        case XB_ERR_READ:
        case XB_ERR_WRITE:
        case XB_ERR_DATA:
        case XB_ERR_INDEX:
        case XB_ERR_EXPR:
        case XB_ERR_TAG_NAME:
        case XB_ERR_FIELD_NAME:
        case XB_ERR_EXISTS:
        case XB_ERR_LOCKED:
        case XB_ERR_RECNO:
        case XB_ERR_OVERFLOW:
        case XB_ERR_NO_TAG:
        case XB_ERR_PARAM:
            return true;
        default:
            return false;
    }
}

// For calls that report only success or failure. A position code such as XB_EOF is a broken
// promise here.
void requireGo(int rc) {
    require(rc == XB_OK || isErrorCode(rc), "result is 0 or an error code");
}

namespace {

// A current record has a number within the table; end of file has none.
void requirePosition(DATA4* d, int rc) {
    // Only XB_OK and XB_EOF promise a position. XB_BOF and the error codes leave the cursor
    // unchecked.
    if (rc == XB_OK) {
        require(d4recNo(d) >= 1 && d4recNo(d) <= d4recCountDo(d),
                "a current record is in the table");
        require(!d4eof(d), "a current record is not end of file");
    } else if (rc == XB_EOF) {
        require(d4recNo(d) == 0 && d4eof(d), "end of file has no record number");
    }
}

}  // namespace

// The code is checked first, then the position it implies. An error code passes both checks,
// because requirePosition looks only at XB_OK and XB_EOF.
void requireTop(DATA4* d, int rc) {
    require(rc == XB_OK || rc == XB_EOF || isErrorCode(rc),
            "d4top/d4bottom gives 0, XB_EOF or an error");
    requirePosition(d, rc);
}

void requireSkip(DATA4* d, int rc) {
    require(rc == XB_OK || rc == XB_EOF || rc == XB_BOF || isErrorCode(rc),
            "d4skip gives 0, XB_EOF, XB_BOF or an error");
    requirePosition(d, rc);
}

void requireSeek(DATA4* d, int rc) {
    require(rc == XB_OK || rc == XB_AFTER || rc == XB_EOF || isErrorCode(rc),
            "d4seek gives 0, XB_AFTER, XB_EOF or an error");
    // XB_AFTER is held to the same rule as a found key: a record number inside the table, and not
    // end of file.
    requirePosition(d, rc == XB_AFTER ? XB_OK : rc);
}

void readFields(DATA4* d) {
    // Stores the compiler may not drop, so that every read really happens.
    volatile long sink = 0;
    volatile double sinkDouble = 0;
    // Field numbers run from 1 through d4numFields. A table with no fields skips the loop and
    // reads only the deleted flag and the record number.
    int n = d4numFields(d);
    for (int j = 1; j <= n; ++j) {
        FIELD4* f = d4fieldJ(d, j);
        require(f != nullptr, "every field number up to d4numFields has a field");
        std::string text = f4str(f);
        // f4str must give exactly f4len characters. For example, the 30-wide PAYTO field of the
        // expense table must read as 30 characters.
        require(static_cast<int>(text.size()) == f4len(f), "f4str gives the field's whole width");
        sinkDouble = f4double2(f);
        sink = f4int(f);
        sink = f4long(f);
        sink = f4true(f);
        sink = f4decimals(f);
        sink = f4type(f);
        // The name is copied into a string so that its bytes are read up to the terminator.
        sink = static_cast<long>(std::string(f4name(f)).size());
    }
    sink = d4deleted(d);
    sink = d4recNo(d);
    (void)sink;
    (void)sinkDouble;
}

long walk(DATA4* d, bool forward, bool readEach) {
    // The walk starts at the top when going forward and at the bottom when going backward. It then
    // skips by +1 or -1 while the result stays XB_OK, so end of file, beginning of file or an
    // error each end the loop.
    int rc = forward ? d4top(d) : d4bottom(d);
    requireTop(d, rc);
    long visited = 0;
    long last = 0;
    while (rc == XB_OK) {
        // visited is raised before the test, so a walk that never reaches an end aborts on step
        // kMaxWalk + 1 instead of hanging the fuzzer.
        require(++visited <= kMaxWalk, "a walk through the table ends");
        // In record order the walk visits every number in turn.
        if (d4tagSelected(d) == nullptr && last != 0)
            require(d4recNo(d) == last + (forward ? 1 : -1),
                    "record order visits each record in turn");
        // last is 0 only before the first record, which is how the order check above skips the
        // first step.
        last = d4recNo(d);
        if (readEach) readFields(d);
        rc = d4skip(d, forward ? 1 : -1);
        requireSkip(d, rc);
    }
    // The count is checked only in record order, only after the natural end (XB_EOF forward,
    // XB_BOF backward) and only when there are records. An error, or a tag whose filter can leave
    // records out, skips it. Deleted records count too, because record order visits them.
    if (d4tagSelected(d) == nullptr && rc == (forward ? XB_EOF : XB_BOF) && d4recCountDo(d) > 0)
        require(visited == d4recCountDo(d), "record order visits every record");
    return visited;
}

std::string makeExpenseTable(int records) {
    static const FIELD4INFO fields[] = {
        {"EXPDATE", 'D', 8, 0}, {"ACCNO", 'N', 4, 0},  {"FOLNO", 'N', 4, 0},
        {"INCDATE", 'D', 8, 0}, {"INCACC", 'N', 4, 0}, {"PAYTO", 'C', 30, 0},
        {"AMOUNT", 'N', 12, 2}, {"LGSTE", 'L', 1, 0},  {nullptr, 0, 0, 0},
    };
    // fs outlives the inner scope, so the file that d4close writes is still there after the Engine
    // is undone.
    MemoryFileSystem fs;
    {
        Engine e(&fs, false);
        DATA4* d = d4create(e.c4(), "T", fields);
        require(d != nullptr, "the fixed table can be created");
        for (int i = 1; i <= records; ++i) {
            require(d4appendBlank(d) == XB_OK, "the fixed table takes records");
            char date[16];
            // For i = 1 the month is 1 + 5 % 12 = 6 and the day is 1 + 11 % 28 = 12, giving
            // 20230612. The day never goes above 28, so the date is valid in every month.
            std::snprintf(date, sizeof date, "2023%02d%02d", 1 + (i * 5) % 12, 1 + (i * 11) % 28);
            // Records 5, 42, 79 and every 37th after them get a blank expense date.
            f4assign(d4field(d, "EXPDATE"), i % 37 == 5 ? "" : date);
            std::snprintf(date, sizeof date, "2024%02d%02d", 1 + (i * 7) % 12, 1 + (i * 3) % 28);
            f4assign(d4field(d, "INCDATE"), date);
            // ACCNO is -12 at every multiple of 50. Otherwise it is (7i) mod 120; for example, i =
            // 20 gives 140 mod 120 = 20.
            f4assignInt(d4field(d, "ACCNO"), i % 50 == 0 ? -12 : (i * 7) % 120);
            // FOLNO runs from -4 through 4. For example, i = 1 gives -3 and i = 8 gives 4.
            f4assignInt(d4field(d, "FOLNO"), i % 9 - 4);
            f4assignInt(d4field(d, "INCACC"), (i * 13) % 200);
            char payee[32];
            std::snprintf(payee, sizeof payee, "Payee %03d", i % 41);
            f4assign(d4field(d, "PAYTO"), payee);
            // AMOUNT grows by 12.34 per record, for example 37.02 for i = 3. It is stored in a
            // 12-wide field with 2 decimals.
            f4assignDouble(d4field(d, "AMOUNT"), i * 12.34);
            f4assign(d4field(d, "LGSTE"), i % 2 ? "T" : "F");
            // Records 3, 20, 37 and every 17th after them are marked deleted.
            if (i % 17 == 3) d4delete(d);
        }
        require(d4close(d) == XB_OK, "the fixed table can be written");
    }
    std::string bytes;
    // The table was created under the name T, and it is read back as T.dbf.
    require(fs.get("T.dbf", &bytes), "the fixed table exists");
    return bytes;
}

// Three tags leave out deleted records. INCACC has an empty filter and so covers every record. The
// all-null entry ends the list.
const TAG4INFO kExpenseTags[] = {
    {"EDATE", "DTOS(EXPDATE) + STR(ACCNO,4)", ".NOT. DELETED()", 0, 0},
    {"EACC", "STR(ACCNO,4) + DTOS(EXPDATE)", ".NOT. DELETED()", 0, 0},
    {"FOLTAG", "FOLNO", ".NOT. DELETED()", 0, 0},
    {"INCACC", "Str(IncAcc,4,0)+DTOS(INCDATE)", "", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

// get copies the bytes and put stores them in a new buffer, so later writes through `to` never
// change `from`. A file of the same path in `to` is replaced.
void copyFiles(const MemoryFileSystem& from, MemoryFileSystem* to) {
    for (const std::string& p : from.paths()) {
        std::string bytes;
        from.get(p, &bytes);
        to->put(p, std::move(bytes));
    }
}

}  // namespace fuzzsupport
