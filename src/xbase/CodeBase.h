// The table engine's call interface: xBase tables (.dbf) with Clipper-style
// single-key index files (.ntx) listed in a group file (.cgp).
//
// These are the calls the program makes. Every call works on handles that the
// engine owns; a table handle (DATA4) and the field and tag handles taken from
// it stay valid until the table is closed (d4close, code4close), after which
// they must not be used. Errors are reported as a negative code that stays
// pending in the context until code4errorCode() fetches it; the calls that
// return an int also return that code.
//
// Positions and results:
//   0              success (a seek: an exact match)
//   XB_AFTER (2)   a seek found no match and stands on the next greater key
//   XB_EOF (3)     no record: empty table, past the last, or a seek beyond all keys
//   XB_BOF (4)     d4skip moved before the first record
// While a record is current, d4recNo() is its number (> 0); at end of file or
// before the first record it is 0. A table just opened has no current record
// (nothing is read until it is positioned); d4skip(d, 1) then goes to the top.
//
// Changes to the current record are held in the record buffer and reach the
// file, with their index keys, when the record pointer moves, the table is
// flushed, or it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "xbase/Errors.h"

namespace xbase {
class FileSystem;
}

struct CODE4;   // the engine context
struct DATA4;   // an open table
struct FIELD4;  // a field of an open table
struct TAG4;    // an open index tag of a table

// One entry of the tag list given to i4create. The list ends with an entry
// whose name is null or empty.
struct TAG4INFO {
    const char* name;        // tag name, at most 10 characters; the file is name + ".ntx"
    const char* expression;  // key expression, e.g. "DTOS(EXPDATE) + STR(ACCNO,4)"
    const char* filter;      // FOR condition, e.g. ".NOT. DELETED()"; null or "" for none
    int unique;              // must be 0: unique tags are not supported
    int descending;          // must be 0: descending tags are not supported
};

// One field of a new table (d4create). The list ends with an entry whose
// name is null or empty.
struct FIELD4INFO {
    const char* name;  // at most 10 characters
    char type;         // 'C', 'N', 'D' or 'L'
    int len;           // C: 1..254; N: 1..20 including sign and point; D: 8; L: 1
    int dec;           // N: decimals; otherwise 0
};

// ---- The context ---------------------------------------------------------

// Makes an engine context working in the current directory on the real file
// system. Never returns null.
CODE4* code4initP();
// Makes a context for a thread of its own: it reads only (code4readOnly is
// on, and stays on), and it stands apart from the process's other contexts.
// None of them takes over what its closes keep, nor it theirs, and it
// finishes no work they left pending, so that it never touches their state
// from its thread. Its files are shared with them as with another program's.
CODE4* code4initApartP();
// Closes every open table (writing pending changes) and frees the context.
// Returns 0, or the first error met while closing.
int code4initUndoP(CODE4* c4);

// Returns the pending error code and replaces it by newCode (0 clears it).
int code4errorCode(CODE4* c4, int newCode);
// A readable description of the last error (file and cause); empty when none.
const std::string& code4errorText(const CODE4* c4);

// What ends the program. The default handler writes the error to standard
// error and ends the process; the program installs one that tells the user
// first, tests one that records the call. If the handler returns, so do
// error4exitTest and code4exit.
using ExitHandler = std::function<void(int errorCode, const std::string& text)>;
void code4exitHandler(CODE4* c4, ExitHandler handler);
// If an error is pending, ends the program through the exit handler and
// returns the error code (when the handler returns); otherwise returns 0.
int error4exitTest(CODE4* c4);
// Ends the program through the exit handler.
void code4exit(CODE4* c4);

// Settings. Each returns the previous value.
// Access mode of the tables opened from now on: 0 = a table open for writing
// may be opened at the same time for reading, by this or any other context
// or program, but not for writing; 1 = sole use: no other open of the table
// at all while it is open (pack and zap replace the file). An open that
// cannot get its lock fails with XB_ERR_LOCKED.
int code4accessMode(CODE4* c4, int mode);
// 1 = tables are opened for reading only: nothing opened from now on is ever
// written (a write fails with XB_ERR_WRITE), and other opens for reading or
// for writing may share them; 0 = for writing when the file allows it.
int code4readOnly(CODE4* c4, int on);
// 1 = d4open opens the table's index group (alias + ".cgp") with it; 0 = not.
int code4autoOpen(CODE4* c4, int on);
// 1 = i4create refuses to overwrite existing files (XB_ERR_EXISTS); 0 = it overwrites.
int code4safety(CODE4* c4, int on);
// 1 = d4tag with an unknown name is an error (XB_ERR_TAG_NAME); 0 = it just returns null.
int code4errTagName(CODE4* c4, int on);

// The folder where tables are looked up and created; "" = the current directory.
void code4directory(CODE4* c4, const std::string& dir);
const std::string& code4directoryGet(const CODE4* c4);
// Replaces the file system (tests use one that fails on demand). The engine
// does not take ownership; null restores the real one. Only while no table is
// open: otherwise nothing changes and the call fails with XB_ERR_PARAM.
// Returns 0 or that error.
int code4fileSystem(CODE4* c4, xbase::FileSystem* fs);

// Closes every open table, then ends the work on the index groups that
// closes of this context left OPEN (see d4close): the tag pages those closes
// kept are written, the tags synced, and the group marked clean. Returns 0
// or the first error met (the group then stays OPEN).
int code4close(CODE4* c4);

// Flushes every table open in the context (d4flush): when it returns 0, what
// the context holds of them is in the files and durable. Returns 0 or the
// first error met; the others are flushed all the same.
int code4flush(CODE4* c4);

// ---- Tables --------------------------------------------------------------

// Opens a table. name is an alias ("GSTEXP1") looked up as alias + ".dbf" in
// the context's folder without regard to case, or a path to a .dbf file. With
// automatic opening on, the group file of the same name is read and each tag
// it lists is opened. Returns null and leaves an error pending on failure:
// XB_ERR_OPEN (no such file), XB_ERR_DATA (not a table we can read),
// XB_ERR_INDEX (a tag file missing, damaged or not matching the table, a
// group left OPEN by a write cut short, or a table or tag changed since
// the group was last marked CLEAN),
// XB_ERR_LOCKED, XB_ERR_READ.
DATA4* d4open(CODE4* c4, const char* name);
// Creates a new empty dBASE III table name + ".dbf" (name as for d4open) with
// the given fields and opens it. With safety on an existing file is an error
// (XB_ERR_EXISTS); with safety off it is replaced. Null + error on failure.
DATA4* d4create(CODE4* c4, const char* name, const FIELD4INFO* fields);
// Writes pending changes, syncs the table (the changes then survive a power
// cut), and closes it. Returns 0 or the write error; the table is closed
// either way. A table whose group the close leaves OPEN (written since it
// was last marked clean) is marked clean by the context's code4close or end;
// until then its tags may not be on disk: the close keeps their changed
// pages in this process, and a crash leaves the group OPEN, so that the tags
// are made again. Opened again by this process meanwhile, as a save does, the
// table is taken over as it stands, its tags with the pages kept.
int d4close(DATA4* d4);
// Writes pending changes of the current record (and the keys that deletions
// left in the tags, see d4delete) and every buffered page to the
// files and makes them durable: when it returns 0, the changes survive a
// power cut (a table's close does the same). Returns 0 or the write error.
int d4flush(DATA4* d4);
// How the table's header count disagrees with its file ("" when it agrees):
// a count beyond the records the file holds (the records there are read), or
// bytes after the counted records (not part of the table). Opening never
// changes the file; d4check reports it.
std::string d4countFault(const DATA4* d4);
// The record count the header states: more than d4recCountDo when the file
// holds fewer records than its header counts (a file cut short).
long d4headerCount(const DATA4* d4);
// Whole records standing after the counted ones (see d4countFault); never read.
long d4recordsAfterCount(const DATA4* d4);
// After a write that was cut short (the table's group was found OPEN): makes
// the count the whole records the file holds and cuts what follows them,
// which no commit ever vouched for. No record is current afterwards. 0 or an error.
int d4settle(DATA4* d4);
// Bytes standing after the counted records, the end marks aside (0 when
// none), and where the counted records end: what another program appended
// without counting it. An append or a rewrite (pack, zap) of such a table is
// refused (XB_ERR_DATA) before anything changes; only d4settle or
// d4countInRecordsAfterCount, the user's decision, deal with them.
uint64_t d4bytesAfterCount(const DATA4* d4);
uint64_t d4countedEnd(const DATA4* d4);
// The length of a record in the file, its deletion flag included.
long d4recWidth(const DATA4* d4);
// Those bytes in words: "holds 5 records after the 450 its header counts",
// "" when there are none.
std::string d4afterCount(const DATA4* d4);
// Counts in the whole records standing after the count (each must begin
// with a deletion flag, else XB_ERR_DATA and nothing changes) and cuts a
// record cut short after them. No record is current afterwards. 0 or an error.
int d4countInRecordsAfterCount(DATA4* d4);
// The table's alias (upper case) and full file path.
const char* d4alias(const DATA4* d4);
const std::string& d4fileName(const DATA4* d4);

FIELD4* d4field(DATA4* d4, const char* name);  // by name, any case; null + XB_ERR_FIELD_NAME
int d4numFields(const DATA4* d4);
FIELD4* d4fieldJ(DATA4* d4, int j);  // 1-based

TAG4* d4tag(DATA4* d4, const char* name);  // by name, any case; see code4errTagName
int d4numTags(const DATA4* d4);
TAG4* d4tagJ(DATA4* d4, int j);  // 1-based
// Selects the order of navigation; null = record-number order. The current
// record stays current.
void d4tagSelect(DATA4* d4, TAG4* tag);
void d4tagSelectP(DATA4* d4, TAG4* tag);
TAG4* d4tagSelected(DATA4* d4);

// Navigation. In a tag's order only records with a key are visited (with the
// usual filter, the records not marked deleted); in record-number order every
// record is visited, marked or not.
int d4top(DATA4* d4);           // 0, XB_EOF when there is no record, or an error
int d4bottom(DATA4* d4);        // 0, XB_EOF, or an error
int d4skip(DATA4* d4, long n);  // 0, XB_EOF past the last, XB_BOF before the first
// Seeks in the selected tag. The key is text; a key shorter than the tag's
// keys matches on its first characters. On a numeric tag the text is read as
// a number ("   2" finds 2). 0 = a key equal to it (the first of equal ones),
// XB_AFTER = on the next greater key, XB_EOF = no key at or after it. No tag
// selected: XB_ERR_NO_TAG.
int d4seek(DATA4* d4, const char* key);
int d4go(DATA4* d4, long recNo);  // 0 or XB_ERR_RECNO
long d4recNo(const DATA4* d4);
long d4recCountDo(DATA4* d4);  // records in the file, deleted ones included
int d4eof(const DATA4* d4);
int d4bof(const DATA4* d4);

// Appends a blank record and makes it current. 0 or an error.
int d4appendBlank(DATA4* d4);
// Marks the current record deleted. A change that does nothing else leaves
// the record's keys in tags that a group watches over (their group says OPEN
// meanwhile): a pack makes the tags again anyway. Anything that needs the
// tags before (a move in a tag's order, a seek, another change, d4flush,
// d4check, a close) first takes such keys out, or makes the tags again when
// many wait.
void d4delete(DATA4* d4);
void d4recall(DATA4* d4);        // clears the mark
int d4deleted(const DATA4* d4);  // non-zero if the current record is marked
// Non-zero when the current record has changes not yet in the table.
int d4changed(const DATA4* d4);
// Drops the pending changes of the current record; a blank record appended
// and not yet written is dropped altogether (no record is current then).
void d4discard(DATA4* d4);
// Writes pending changes, then drops everything buffered, so that the next
// read comes from the files. 0 or an error.
int d4refresh(DATA4* d4);
// Removes the records marked deleted and rebuilds every open tag, from the
// records kept as the one read of the table copies them. The table is
// rewritten under a new name and renamed over the old file, so that a
// failure leaves the old table as it was. Afterwards no record is current.
int d4pack(DATA4* d4);
// Removes count records from startRec on (d4zap(d4, 1, n) empties a table of
// n records) and rebuilds every open tag. 0 or an error.
int d4zap(DATA4* d4, long startRec, long count);

// Creates the index group groupName + ".cgp" (null: the alias) and one tag
// file per entry of tags, with the keys of the table's records; the tags are
// open on the table afterwards. Every file is written under a new name and
// renamed over the old. 0 or an error (XB_ERR_EXISTS with safety on,
// XB_ERR_EXPR for a key or filter we cannot evaluate).
int i4create(DATA4* d4, const char* groupName, const TAG4INFO* tags);

// Opens one tag file that no group lists: name + ".ntx" (or the file name
// given) beside the table, without regard to case. The file is checked
// against the table (its key expression and filter must evaluate on the
// table's fields to keys of the stored size). Null + XB_ERR_OPEN or
// XB_ERR_INDEX on failure.
TAG4* i4open(DATA4* d4, const char* tagFileName);

// Verifies every open tag against the table: exactly one key per record that
// passes the tag's filter, equal to the key computed from the record, in
// order, and nothing else; and that each tag file is a well-formed tree.
// Returns 0 when all is well, else XB_ERR_INDEX with a line per problem in
// *report (when report is not null). Reads the whole table and every tag.
int d4check(DATA4* d4, std::string* report);

// ---- Tags ----------------------------------------------------------------

const char* t4alias(const TAG4* tag);  // the tag's name as stored (upper case)
const char* t4expr(const TAG4* tag);
const char* t4filter(const TAG4* tag);
int t4keyLen(const TAG4* tag);
// The key of the current record in this tag (a numeric tag's encoded bytes).
std::string t4keyOfCurrent(TAG4* tag);

// ---- Fields --------------------------------------------------------------

const char* f4name(const FIELD4* f);  // upper case
char f4type(const FIELD4* f);         // 'C', 'N', 'D', 'L'; 'F' reads as 'N'; others as stored
int f4len(const FIELD4* f);
int f4decimals(const FIELD4* f);

// The field's text over its whole width, blank-padded.
std::string f4str(const FIELD4* f);
// The same text where the record lies, without a copy: valid until the table
// moves to another record, the record changes or the table closes.
std::string_view f4view(const FIELD4* f);
int f4int(const FIELD4* f);  // numeric text read as a whole number; blank = 0
long f4long(const FIELD4* f);
int f4true(const FIELD4* f);        // 1 when the logical field is true (T, t, Y, y)
double f4double2(const FIELD4* f);  // numeric text as a double; blank = 0

// Assignments change the record buffer. A character field takes the text
// left-aligned, blank-padded or cut; a date "yyyymmdd" or "" (no date); a
// logical "T" or "F"; a numeric field the number in the text. A number that
// does not fit the field is refused (XB_ERR_OVERFLOW) and the field keeps its
// value, rather than writing asterisks.
int f4assign(FIELD4* f, const char* text);
int f4assignInt(FIELD4* f, int value);
int f4assignLong(FIELD4* f, long value);
int f4assignDouble(FIELD4* f, double value);
