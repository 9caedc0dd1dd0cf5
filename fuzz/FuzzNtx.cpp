// Fuzz target: the input is an index file over a fixed, valid table. The
// engine must open it or refuse it with an error code; walking, seeking,
// checking and changing records through it must end in a result code, never
// in a crash or a hang. An index that passes d4check must still pass it
// after the engine's own changes, and every index after a pack.
//
// Built twice: over an expense table the engine writes itself, and (with
// TALLYWICK_FUZZ_SAMPLE_TABLE) over a sample table written by another
// xBase program, which the sample tags belong to.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

using fuzzsupport::Engine;
using fuzzsupport::MemoryFileSystem;
using fuzzsupport::require;
using fuzzsupport::requireGo;
using fuzzsupport::requireSeek;
using fuzzsupport::requireSkip;
using fuzzsupport::requireTop;

#ifdef TALLYWICK_FUZZ_SAMPLE_TABLE
extern const unsigned char kSampleTable[];
extern const size_t kSampleTableSize;
#endif

namespace {

const std::string* fixedTable = nullptr;

void seeks(DATA4* d, TAG4* tag) {
    static const char* const keys[] = {
        "",
        "2",
        "2023",
        "20230701",
        "20230701   7",
        "        9999",
        "   7",
        " 101",
        "0",
        "-5",
        "-12",
        "9999",
        "1.5",
        ",,+*",
        "\x7f\xff",
        "zzzzzzzzzzzzzzzzzzzzzz",
    };
    for (const char* k : keys) requireSeek(d, d4seek(d, k));
    // The key of a record, whole and cut short.
    if (d4go(d, 50) == XB_OK) {
        std::string key = t4keyOfCurrent(tag);
        requireSeek(d, d4seek(d, key.c_str()));
        requireSeek(d, d4seek(d, key.substr(0, key.size() / 2).c_str()));
    }
}

void moves(DATA4* d) {
    requireTop(d, d4top(d));
    requireSkip(d, d4skip(d, 10));
    requireSkip(d, d4skip(d, -25));
    requireTop(d, d4bottom(d));
    requireSkip(d, d4skip(d, 1));
    requireSkip(d, d4skip(d, -1));
    requireSkip(d, d4skip(d, -3));
    // From a record found by number, the tag's order goes on from its key.
    requireGo(d4go(d, 100));
    requireSkip(d, d4skip(d, 1));
    requireGo(d4go(d, 5));
    requireSkip(d, d4skip(d, -1));
}

// Collects whether every step of a series of changes succeeded.
class Steps {
  public:
    explicit Steps(DATA4* d) : d_(d) {}
    void step(int rc) {
        requireGo(rc);
        ok_ = ok_ && rc == XB_OK;
    }
    // Fields the fixed table lacks (the sample table has no INCDATE) are skipped.
    void assign(const char* name, const char* text) {
        if (FIELD4* f = d4field(d_, name)) step(f4assign(f, text));
    }
    void assignInt(const char* name, int v) {
        if (FIELD4* f = d4field(d_, name)) step(f4assignInt(f, v));
    }
    bool ok() const { return ok_; }

  private:
    DATA4* d_;
    bool ok_ = true;
};

// Changes keys one by one, then enough of them to split and merge pages.
bool changes(Engine& e, DATA4* d) {
    Steps s(d);
    s.step(d4go(d, 7));
    s.assign("EXPDATE", "20250101");
    s.assignInt("ACCNO", 77);
    s.assignInt("FOLNO", -3);
    s.assign("INCDATE", "20200202");
    s.assignInt("INCACC", 5);
    s.step(d4go(d, 12));
    d4delete(d);
    s.step(d4go(d, 3));
    d4recall(d);
    s.step(d4appendBlank(d));
    s.assign("EXPDATE", "20230701");
    s.assignInt("ACCNO", 7);
    s.assignInt("FOLNO", 0);
    s.step(d4flush(d));
    for (int i = 1; i <= 60; ++i) {
        s.step(d4go(d, i * 3));
        d4delete(d);
        s.step(d4go(d, i * 3 + 1));
        s.assign("EXPDATE", i % 2 ? "20221231" : "");
        s.assignInt("ACCNO", i);
        s.assignInt("FOLNO", -i);
        s.assignInt("INCACC", i % 7);
    }
    for (int i = 0; i < 40; ++i) {
        s.step(d4appendBlank(d));
        s.assign("EXPDATE", "20230615");
        s.assignInt("ACCNO", i % 3);
        s.assignInt("FOLNO", i);
        s.assign("INCDATE", "20240615");
    }
    s.step(d4flush(d));
    if (!s.ok()) e.clearError();
    return s.ok();
}

void exercise(Engine& e, DATA4* d, TAG4* tag) {
    d4tagSelect(d, tag);
    require(d4tagSelected(d) == tag, "an opened tag can be selected");
    fuzzsupport::walk(d, true, false);
    fuzzsupport::walk(d, false, false);
    seeks(d, tag);
    moves(d);
    e.clearError();
    std::string report;
    int rc = d4check(d, &report);
    requireGo(rc);
    bool sound = rc == XB_OK;
    e.clearError();

    bool changed = changes(e, d);
    fuzzsupport::walk(d, true, false);
    fuzzsupport::walk(d, false, false);
    seeks(d, tag);
    e.clearError();
    rc = d4check(d, &report);
    requireGo(rc);
    if (sound && changed)
        require(rc == XB_OK, "a sound index stays sound through the engine's changes");
    e.clearError();

    requireGo(d4refresh(d));
    e.clearError();
    fuzzsupport::walk(d, true, false);
    e.clearError();

    rc = d4pack(d);
    requireGo(rc);
    if (rc == XB_OK) {
        rc = d4check(d, &report);
        require(rc == XB_OK, "an index rebuilt by a pack passes its check");
        fuzzsupport::walk(d, true, false);
    }
    e.clearError();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef TALLYWICK_FUZZ_SAMPLE_TABLE
    fixedTable = new std::string(reinterpret_cast<const char*>(kSampleTable), kSampleTableSize);
#else
    fixedTable = new std::string(fuzzsupport::makeExpenseTable(200));
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFileSystem fs;
    fs.put("T.dbf", *fixedTable);
    fs.put("X.ntx", std::string(reinterpret_cast<const char*>(data), size));
    Engine e(&fs, false);
    DATA4* d = d4open(e.c4(), "T");
    require(d != nullptr, "the fixed table opens");
    if (TAG4* tag = i4open(d, "X")) {
        require(d4numTags(d) == 1 && d4tagJ(d, 1) == tag, "an opened tag is the table's tag");
        exercise(e, d, tag);
    } else {
        require(fuzzsupport::isErrorCode(code4errorCode(e.c4(), 0)),
                "a refused index leaves an error code");
    }
    requireGo(d4close(d));
    return 0;
}
