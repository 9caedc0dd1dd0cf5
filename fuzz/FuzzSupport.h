// What the fuzz targets share: an engine context over a memory file system,
// the checks that turn a broken promise of the call interface into a crash
// the fuzzer reports, and the fixed expense table the index targets use.
#pragma once

#include <cstdint>
#include <string>

#include "MemoryFileSystem.h"
#include "xbase/CodeBase.h"

namespace fuzzsupport {

// Steps a walk through a table or tag may take before it counts as a hang.
constexpr long kMaxWalk = 100000;

// An engine context working on fs: automatic group opening as asked, the
// exit handler disarmed (an error must come back as a code, never end the
// run), unknown tag names not an error.
class Engine {
  public:
    Engine(MemoryFileSystem* fs, bool autoOpen);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    CODE4* c4() const { return c4_; }
    // Drops the pending error, so that the next call starts clean.
    void clearError() { code4errorCode(c4_, 0); }

  private:
    CODE4* c4_;
};

// Ends the run with a message when ok is false: the fuzzer records the input.
void require(bool ok, const char* what);

// The engine kept a promise about a result code. Each allows 0 and the
// negative error codes of Errors.h, plus the positions listed.
bool isErrorCode(int rc);
void requireGo(int rc);              // d4go, d4flush, d4appendBlank, d4pack, f4assign...
void requireTop(DATA4* d, int rc);   // d4top, d4bottom: also XB_EOF
void requireSkip(DATA4* d, int rc);  // d4skip: also XB_EOF, XB_BOF
void requireSeek(DATA4* d, int rc);  // d4seek: also XB_AFTER, XB_EOF

// Reads every field of the current record with each of the read calls.
void readFields(DATA4* d);

// Walks the table in the selected order (record order when none), from the
// top forward or from the bottom backward, reading each record. Returns the
// records visited; stops at the first error.
long walk(DATA4* d, bool forward, bool readEach);

// The fixed table of the index targets: an expense table of n records with
// the fields the program's tags use (EXPDATE, ACCNO, FOLNO, INCDATE, INCACC,
// PAYTO, AMOUNT, LGSTE), some records marked deleted, some dates blank, some
// numbers negative. Built by the engine in a memory file system.
std::string makeExpenseTable(int records);

// Tags the program keeps on its expense table, for groups over the table of
// makeExpenseTable; the list ends with an empty entry.
extern const TAG4INFO kExpenseTags[];

// Copies the listed files of one memory file system into another.
void copyFiles(const MemoryFileSystem& from, MemoryFileSystem* to);

}  // namespace fuzzsupport
