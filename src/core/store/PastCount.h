// Records past the count: bytes another program appended to a table without
// counting them in its header (an append whose header update was lost).
// They are never cut or written over unasked: the writing paths refuse such
// a table until the user decides to count them in or to set them aside.
#pragma once

#include <QString>
#include <vector>

#include "core/Result.h"

class DataStore;

struct PastCount {
    const char* alias;  // the table as the schema names it
    QString text;       // "GSTEXP1.dbf holds 5 records after the 450 its header counts"
};

// The tables of the books (engine context made, the table closed) holding
// bytes after their count. Left out are tables whose group says a write of
// ours was cut short: what that write appended after its last commit is its
// own, and the start-up repair cuts it. Reads only.
std::vector<PastCount> TablesWithRecordsPastCount(DataStore& books);

enum class PastCountChoice {
    CountIn,   // the whole records become records of the table
    SetAside,  // the bytes move to a file beside the table, then are cut
};

// Deals with what the table alias holds after its count, as the user chose,
// then makes the table's index files again. CountIn counts in the whole
// records; a record cut short after them is no record and is set aside as
// SetAside sets aside all the bytes: copied, synced, into a new file beside
// the table named for the table, the count they stood after and the time
// ("GSTEXP1.dbf.after-450.2026-12-13T10-42-07"), before the table is cut.
// *told says what was done (or that there was nothing to do). Fails, with
// the table as it was, when it cannot be opened or written, when a record
// after the count does not begin as a record does (CountIn), or when its
// group says a write of ours was cut short there (the start-up repair's).
Result RepairRecordsPastCount(DataStore& books, const char* alias, PastCountChoice choice,
                              QString* told);
