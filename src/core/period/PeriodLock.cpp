#include "core/period/PeriodLock.h"

#include <QDate>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/seams/AppLocale.h"
#include "core/store/TableAccess.h"

namespace {

// A record's date as a day number (0 for a blank or invalid one, as
// KeyToDate gives it), read where the record lies: a pass may read every
// record of a large table, and a text made for each would cost more than
// the read itself.
double dayOf(const FIELD4* date) {
    const std::string_view s = f4view(date);
    if (s.size() < 8) return 0;
    int parts[3] = {0, 0, 0};
    const size_t ends[3] = {4, 6, 8};
    size_t i = 0;
    for (int p = 0; p < 3; ++p) {
        for (; i < ends[p]; ++i) {
            if (s[i] < '0' || s[i] > '9') return 0;
            parts[p] = parts[p] * 10 + (s[i] - '0');
        }
    }
    double day = 0;
    return TryEncodeDate(parts[0], parts[1], parts[2], &day) ? day : 0;
}

}  // namespace

QString LockDateText(DataStore& books) {
    int y = 0, m = 0, d = 0;
    DecodeDate(books.folderSettings().lockDate, &y, &m, &d);
    return QDate(y, m, d).toString(AppLocale().shortDateFormat);
}

QString LockedRecordMessage(DataStore& books) {
    return "This record is in a locked period (up to " + LockDateText(books) +
           "). Change the lock date on the Program Setup page to edit it.";
}

Result RefuseLockedRecords(DataStore& books, long n) {
    if (n <= 0) return Result::ok();
    const QString records = n == 1 ? QString("1 record of this operation is")
                                   : QString("%1 records of this operation are").arg(n);
    return Result::failure(records + " in a locked period (up to " + LockDateText(books) +
                           "). Nothing was changed.");
}

LockedCount& LockedCount::income(double from, double through, const Wanted& wanted) {
    const IncomeTable& t = books_.income();
    return scan(t.data, t.tags.IncDate, t.IncDate, from, through, wanted);
}

LockedCount& LockedCount::expenses(double from, double through, const Wanted& wanted) {
    const ExpenseTable& t = books_.expenses();
    return scan(t.data, t.eDate, t.ExpDate, from, through, wanted);
}

LockedCount& LockedCount::date(double day) {
    if (books_.folderSettings().locks(day)) ++n_;
    return *this;
}

LockedCount& LockedCount::incomeAccount(int account, double from, double through) {
    const IncomeTable& t = books_.income();
    return scanAccount(t.data, t.tags.IncAcc, t.IncAcc, t.IncDate, account, from, through);
}

LockedCount& LockedCount::expenseAccount(int account, double from, double through) {
    const ExpenseTable& t = books_.expenses();
    return scanAccount(t.data, t.eAcc, t.AccNo, t.ExpDate, account, from, through);
}

LockedCount& LockedCount::allIncome(const Wanted& wanted) {
    return scanAll(books_.income().data, books_.income().IncDate, wanted);
}

LockedCount& LockedCount::allExpenses(const Wanted& wanted) {
    return scanAll(books_.expenses().data, books_.expenses().ExpDate, wanted);
}

LockedCount& LockedCount::scanAll(DATA4* d, FIELD4* date, const Wanted& wanted) {
    const FolderSettings& lock = books_.folderSettings();
    if (!lock.lockEnabled || lock.lockDate <= 0 || !failure_.isEmpty()) return *this;
    const auto everyRecord = [](double) { return true; };
    walk(d, nullptr, QString(), date, everyRecord, wanted);
    return *this;
}

// Along the date tag from the first date asked for to the lock date, never
// further: the pass reads only the locked part of the range.
LockedCount& LockedCount::scan(DATA4* d, TAG4* tag, FIELD4* date, double from, double through,
                               const Wanted& wanted) {
    const FolderSettings& lock = books_.folderSettings();
    if (!lock.lockEnabled || lock.lockDate <= 0 || !failure_.isEmpty()) return *this;
    through = std::min(through, lock.lockDate);
    if (from > through) return *this;
    walk(
        d, tag, from > 0 ? DateToKey(from) : QString(), date,
        [through](double day) { return day <= through; }, wanted);
    return *this;
}

// The account tag orders by number, then date: the account's records of the
// locked period come first and together.
LockedCount& LockedCount::scanAccount(DATA4* d, TAG4* tag, FIELD4* account, FIELD4* date, int no,
                                      double from, double through) {
    const FolderSettings& lock = books_.folderSettings();
    if (!lock.lockEnabled || lock.lockDate <= 0 || !failure_.isEmpty()) return *this;
    through = std::min(through, lock.lockDate);
    if (from > through) return *this;
    const QString key = PadNumber(no, 4) + (from > 0 ? DateToKey(from) : QString());
    const auto within = [account, no, through](double day) {
        return f4int(account) == no && day <= through;
    };
    walk(d, tag, key, date, within, {});
    return *this;
}

void LockedCount::walk(DATA4* d, TAG4* tag, const QString& key, FIELD4* date,
                       const std::function<bool(double)>& within, const Wanted& wanted) {
    if (tag != nullptr) {
        d4tagSelect(d, tag);
    } else {
        // An empty tag name asks for no tag; with tag-name errors off that is no error.
        const int old = code4errTagName(books_.engine(), 0);
        d4tagSelect(d, d4tag(d, ""));
        code4errTagName(books_.engine(), old);
    }
    int rc = key.isEmpty() ? d4top(d) : d4seek(d, key.toLatin1().constData());
    for (; rc == 0 || rc == XB_AFTER; rc = d4skip(d, 1)) {
        const double day = dayOf(date);
        if (!within(day)) break;
        if (d4deleted(d) || !books_.folderSettings().locks(day)) continue;
        if (!wanted || wanted()) ++n_;
    }
    if (rc < 0) failure_ = "The records could not be read:\n" + EngineFailure(books_);
}

Result LockedCount::verdict() const {
    if (!failure_.isEmpty()) return Result::failure(failure_);
    return RefuseLockedRecords(books_, n_);
}

Result EraseAllowed(DataStore& books, DATA4* d) {
    if (d != nullptr && d == books.income().data) return LockedCount(books).allIncome().verdict();
    if (d != nullptr && d == books.expenses().data)
        return LockedCount(books).allExpenses().verdict();
    return Result::ok();
}

namespace {

// The locked records of one table file of dir (not marked deleted, dated
// on or before the lock date), each as a hash of its fields, sorted. The
// file is read in record order through an engine context of its own,
// reading only.
Result lockedRecordHashes(DataStore& books, const QString& dir, const char* table,
                          const char* dateField, std::vector<std::uint64_t>* hashes) {
    hashes->clear();
    CODE4* c4 = code4initP();
    code4exitHandler(c4, [](int, const std::string&) {});
    code4readOnly(c4, 1);
    code4autoOpen(c4, 0);
    code4directory(c4, dir.toStdString());
    QString problem;
    DATA4* d = d4open(c4, table);
    FIELD4* date = d != nullptr ? d4field(d, dateField) : nullptr;
    if (date == nullptr) {
        problem = QString::fromStdString(code4errorText(c4));
    } else {
        const int fields = d4numFields(d);
        int rc = d4top(d);
        for (; rc == 0; rc = d4skip(d, 1)) {
            if (d4deleted(d) || !books.folderSettings().locks(dayOf(date))) continue;
            std::uint64_t h = 14695981039346656037ULL;  // FNV-1a over every field
            for (int j = 1; j <= fields; ++j) {
                for (const char c : f4view(d4fieldJ(d, j))) {
                    h ^= static_cast<unsigned char>(c);
                    h *= 1099511628211ULL;
                }
            }
            hashes->push_back(h);
        }
        if (rc < 0) problem = QString::fromStdString(code4errorText(c4));
    }
    code4initUndoP(c4);
    if (!problem.isEmpty())
        return Result::failure(QString("%1 of %2 could not be read: %3").arg(table, dir, problem));
    std::sort(hashes->begin(), hashes->end());
    return Result::ok();
}

// How many records putting `then` in place of `now` changes: records of one
// list not in the other, a changed record counted once (it is missing from
// both sides).
long recordsChanged(const std::vector<std::uint64_t>& now, const std::vector<std::uint64_t>& then) {
    long onlyNow = 0, onlyThen = 0;
    size_t i = 0, j = 0;
    while (i < now.size() && j < then.size()) {
        if (now[i] == then[j]) {
            ++i;
            ++j;
        } else if (now[i] < then[j]) {
            ++onlyNow;
            ++i;
        } else {
            ++onlyThen;
            ++j;
        }
    }
    onlyNow += static_cast<long>(now.size() - i);
    onlyThen += static_cast<long>(then.size() - j);
    return std::max(onlyNow, onlyThen);
}

}  // namespace

Result UndoAllowed(DataStore& books, const QString& dataDir, const QString& pointDir) {
    const FolderSettings& lock = books.folderSettings();
    if (!lock.lockEnabled || lock.lockDate <= 0) return Result::ok();
    static const struct {
        const char* table;
        const char* date;
    } kDated[] = {{"GSTEXP1", "ExpDate"}, {"GSTINC1", "IncDate"}};
    long differ = 0;
    std::vector<std::uint64_t> now, then;
    for (const auto& t : kDated) {
        if (Result r = lockedRecordHashes(books, dataDir, t.table, t.date, &now); !r) return r;
        if (Result r = lockedRecordHashes(books, pointDir, t.table, t.date, &then); !r) return r;
        differ += recordsChanged(now, then);
    }
    return RefuseLockedRecords(books, differ);
}
