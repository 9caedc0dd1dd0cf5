// The work of the income and expense windows that needs no widgets: the tax
// contained in an amount, the one pass of a record browser over its table,
// and the account and folder choice lists of the editors.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/Result.h"
#include "xbase/CodeBase.h"

class DataStore;

// The tax contained in an amount that includes it: amount × r / (1 + r) with
// r = ratePercent / 100, in floating point without intermediate rounding.
double TaxContained(double amount, double ratePercent);

// Record numbers of the records a browser lists, in the order of the table's
// selected tag. Four bytes a record: a browser over a million records keeps
// only this list in memory, never the records themselves.
using RecNoList = std::vector<uint32_t>;

// One pass over the table in its selected tag from the top: keeps the number
// of every record of `folder` (every folder when -1) that is not archived.
// Returns the index in the list of record number `wanted`, or -1 when it is
// not listed. Any result of the engine other than success ends the pass.
long ScanRecordNumbers(DATA4* d, FIELD4* folNo, FIELD4* archive, int folder, long wanted,
                       RecNoList* list);

// The items of an account or folder list: the number as stored (right-aligned
// in its field), " - ", the description as stored; in the selected tag's
// order, records marked deleted left out.
struct ChoiceList {
    QStringList items;
    int match = 0;      // position of the item whose number is `wanted`; 0 when none
    bool empty = true;  // the tag holds no record
};
ChoiceList LoadChoices(DATA4* d, FIELD4* number, FIELD4* text, int wanted);

// The number of a chosen item: the whole number in its first four characters.
bool ChoiceNumber(const QString& item, int* number);

// Whether the lock of filed periods lets an editor write one record: the
// date it has in the table (0 for a new record) and the date it is to get
// (0 for a delete). Refused, with the editors' message, when either lies in
// the locked period: a filed record keeps its figures, account, folder and
// date, and no record is filed into a locked period afterwards.
Result RecordChangeAllowed(DataStore& books, double storedDate, double newDate);
