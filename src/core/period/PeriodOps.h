// The period operations without windows: the rate change of rate-based
// expenses, the import of customer payments from the invoicing program's
// payment table, and the archive mark of the income and expense records of a
// date range. The windows (gui/period) and the command-line tool call these.
//
// Each is a bulk change (core/store/BulkChange.h): it makes its restore point
// after its checks and just before its first change (the archive at the
// first mark it changes), and none when it has nothing to change; a point
// that cannot be written fails the operation with the point's message,
// nothing changed.
//
// What a failure leaves: every one of them changes nothing before its input
// has been read and checked whole. A disk that refuses a write part-way
// makes it put the tables back from its point (BulkChange::rollBack): the
// failure gives its headline, the cause ("There is not enough space on the
// disk holding the books.") and "The books are as they were."
#pragma once

#include <QString>
#include <vector>

#include "core/Result.h"

class DataStore;

// ---- Dates ------------------------------------------------------------------------

// The last complete fiscal year (Settings.FyMonth, FyDay) before the one
// that contains today: its first and last day.
void LastCompleteFiscalYear(DataStore& books, double today, double* from, double* through);

// ---- Rate change ------------------------------------------------------------------

// Scales the Amount of every GSTEXP1 record of `account` dated start to end
// (inclusive; both passed through CenturyWindow first) by newRate / oldRate.
// GSTEXP1 must be open. The checks come first, in this order, each failing
// with the user's text and changing nothing: "RATES MUST BE NON-ZERO",
// "RATES MUST NOT BE EQUAL", "Beginning date must be on or before end date.",
// then a read-only pass that computes every new amount: "Scaled amounts would
// not fit the amount field. Nothing was changed." when one does not fit.
// Then the amounts are written and made durable in one flush. A write the
// disk refuses fails with "The new amounts could not be written." and the
// books as they were; the table is open again afterwards, unless it could
// not be opened again: then the failure names it (Result::unopenedFile).
// *changed, when given, receives the number of records scaled.
Result ApplyRateChange(DataStore& books, double oldRate, double newRate, int account, double start,
                       double end, long* changed = nullptr);

// ---- Payment import ---------------------------------------------------------------

// The payment table of the invoicing program, as it is looked for.
extern const char* const kPaymentFileName;  // "gstpmt.dbf"

// The name, as it is spelled on disk, of the payment table in dir (found
// without regard to case); empty when dir holds none.
QString FindPaymentFile(const QString& dir);

// One payment of the range.
struct Payment {
    long fileRecord = 0;  // its position in the payment table, from 1
    double date = 0;
    double amount = 0;
    double tax = 0;
    bool taxIncluded = false;
    QString invoice;  // IVNO without surrounding blanks
};

struct PaymentBatch {
    QString path;
    double start = 0, end = 0;
    long fileRecords = 0;           // records of the payment table its header counts
    std::vector<Payment> payments;  // those dated start to end, in table order
    std::vector<long> undated;      // records skipped for a blank or invalid PDATE
    long beyondCount = 0;           // whole records after the counted ones, not read
};

// Reads the payment table at path (never written; opened without index
// files) once, whole, and keeps its payments dated start to end. Payments
// marked deleted in that table are not payments any more and are left out.
// Payments with a blank or invalid date are outside every range: their
// record numbers are kept in undated. Records the file holds beyond its
// header's count are not read, only counted (beyondCount).
// GSTINC1 must be open: each payment must fit its income fields. A path
// that is a name alone is the file's in the books folder (books.dir()).
// Fails with
// "Unable to Open " + path and, on a second line, what is wrong, changing
// nothing, when the file cannot be opened or read, holds fewer records than
// its header counts, lacks one of PDATE (date), PAMT, GST (numeric), LGST
// (logical) and IVNO (character or numeric), or holds an amount of the range
// that is no number or that the income fields cannot take.
Result ReadPayments(DataStore& books, const QString& path, double start, double end,
                    PaymentBatch* batch);

// What the import passed over and why, one sentence a line, for the import's
// closing message; empty when it passed over nothing.
QString SkippedPaymentsNote(const PaymentBatch& batch);

struct ImportCounts {
    long removed = 0;         // earlier imports of the range marked deleted
    long imported = 0;        // income records added
    bool packNeeded = false;  // records were marked deleted: the tables want a pack
};

// Replaces the imported income records dated in the batch's range (IncImp
// set, anywhere in GSTINC1, whatever its order) by one new income record per
// payment of the batch, filed under account and folder. GSTINC1 must be open;
// it is left in record-number order. Status line: "Loading Payments" with the
// progress of the pass over the income table, then of the pass over the
// payment table; cleared at the end, also after a failure.
//
// The new records are added first, each committed; the earlier imports are
// marked deleted only then (packNeeded is set), in one flush. A failure
// part-way takes the whole import back and gives "Import failed. Try again
// later." with its cause and "The books are as they were."; a table that
// could not be opened again is named (Result::unopenedFile) and the program
// cannot go on.
Result ImportPayments(DataStore& books, const PaymentBatch& batch, int account, int folder,
                      ImportCounts* counts = nullptr);

// ---- Archive ------------------------------------------------------------------------

// Sets (archive) or clears the Archive mark of every GSTEXP1 and GSTINC1
// record dated from to through (whole days, inclusive). Opens both tables
// itself and closes every table at the end. Status line: "Archiving Data"
// with the progress over both tables' records, cleared at the end. A table
// that cannot be opened fails naming it (Result::unopenedFile), nothing
// changed. A write the disk refuses takes every mark back and fails with
// "The archive marks could not be written." (or "... cleared."), its cause
// and "The books are as they were." *changed, when given, receives the
// number of records whose mark changed.
Result ArchiveRecords(DataStore& books, bool archive, double from, double through,
                      long* changed = nullptr);
