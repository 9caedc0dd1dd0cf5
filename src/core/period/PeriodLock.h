// The lock of filed periods: while it is on, no income or expense record
// dated on or before the lock date changes, is deleted or is added. The
// editors refuse one record; the operations that change many count, in a
// read-only pass before their first change, the records of the locked period
// they would change, and refuse the whole operation when there is any.
//
// The lock guards against slips, not against a person: anyone may move the
// date on the Program Setup page. Reports and the recovery of a whole book
// from a backup (restore) are not guarded; an undo is (UndoAllowed).
#pragma once

#include <QString>
#include <functional>

#include "core/Result.h"
#include "core/safety/FolderSettings.h"

class DataStore;
struct DATA4;
struct FIELD4;
struct TAG4;

// The lock date in the program's short date format.
QString LockDateText(DataStore& books);

// What the income and expense editors say when they refuse a record.
QString LockedRecordMessage(DataStore& books);

// ok when n is 0; otherwise the refusal of an operation that would change n
// records of the locked period: "N records of this operation are in a locked
// period (up to DATE). Nothing was changed."
Result RefuseLockedRecords(DataStore& books, long n);

// Counts the records of the locked period that an operation would change.
// With the lock off every call returns at once, reading nothing. A pass
// moves the table and selects another order (its date or account tag, or
// none); the caller positions it again.
class LockedCount {
  public:
    using Wanted = std::function<bool()>;     // tests the table's current record
    static constexpr double kAllDates = 1e9;  // a day number after every date

    // Counts in the tables of books, under their lock.
    explicit LockedCount(DataStore& books) : books_(books) {}

    // Records of GSTINC1 or GSTEXP1 (open) not marked deleted, dated from
    // `from` to `through` (inclusive; from <= 0: from the first), that
    // `wanted` accepts (every one when it is empty).
    LockedCount& income(double from, double through, const Wanted& wanted = {});
    LockedCount& expenses(double from, double through, const Wanted& wanted = {});
    // Every record of GSTINC1 or GSTEXP1 (open) not marked deleted that
    // wanted accepts, in the order the records are stored: one sequential
    // read, cheaper than the date tag where the locked period is most of
    // the table and no tag leads to the records wanted.
    LockedCount& allIncome(const Wanted& wanted = {});
    LockedCount& allExpenses(const Wanted& wanted = {});
    // Records of GSTINC1 or GSTEXP1 (open) of one account, not marked
    // deleted, dated from `from` to `through` (by default all); found
    // through the account tag, so that only the account's records of the
    // locked period are read.
    LockedCount& incomeAccount(int account, double from = 0, double through = kAllDates);
    LockedCount& expenseAccount(int account, double from = 0, double through = kAllDates);
    // One record the operation would add or change, by its date.
    LockedCount& date(double day);

    long count() const { return n_; }
    // ok; the engine's failure when a pass could not read its table; or
    // RefuseLockedRecords(count()).
    Result verdict() const;

  private:
    LockedCount& scan(DATA4* d, TAG4* tag, FIELD4* date, double from, double through,
                      const Wanted& wanted);
    LockedCount& scanAccount(DATA4* d, TAG4* tag, FIELD4* account, FIELD4* date, int no,
                             double from, double through);
    LockedCount& scanAll(DATA4* d, FIELD4* date, const Wanted& wanted);
    // Walks tag (null: record order) from key (empty: from the first) while
    // within(the record's date) holds, counting the locked records that
    // wanted accepts.
    void walk(DATA4* d, TAG4* tag, const QString& key, FIELD4* date,
              const std::function<bool(double)>& within, const Wanted& wanted);
    DataStore& books_;
    long n_ = 0;
    QString failure_;
};

// Empties one of the record tables (open) only when it holds no record of
// the locked period; the refusal otherwise. Any other table: ok.
Result EraseAllowed(DataStore& books, DATA4* d);

// Putting back the tables of pointDir (a restore point) over those of
// dataDir would change records of the locked period when the locked records
// of the two differ: the refusal with how many differ (a locked record in
// one and not the other, however the records are numbered), else ok. With
// the lock off, ok at once.
Result UndoAllowed(DataStore& books, const QString& dataDir, const QString& pointDir);
