#include "core/period/PeriodOps.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/conversions/DbUtil.h"
#include "core/period/PeriodLock.h"
#include "core/reports/ReportBuilders.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/StatusLine.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/Records.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "xbase/Number.h"

const char* const kPaymentFileName = "gstpmt.dbf";

namespace {

// The progress bar moves only when its figure changes: a scan of a million
// records would otherwise redraw it a million times.
class Progress {
  public:
    explicit Progress(long total) : total_(total) {}
    void at(long k) {
        if (total_ <= 0) return;
        const int percent = static_cast<int>(k * 100 / total_);
        if (percent == shown_) return;
        shown_ = percent;
        ShowProgress(percent);
    }

  private:
    long total_;
    int shown_ = 0;  // ShowStatus leaves the bar at 0
};

// No tag selected: every record in the order it is stored, marked or not.
void selectRecordOrder(DataStore& books, DATA4* d) {
    const int old = code4errTagName(books.engine(), 0);
    d4tagSelect(d, d4tag(d, ""));
    code4errTagName(books.engine(), old);
}

// Whether v can be stored in a numeric field as it stands, without the
// engine refusing it.
bool fitsField(double v, FIELD4* field) {
    if (!std::isfinite(v)) return false;
    std::string out(static_cast<size_t>(std::max(f4len(field), 1)), ' ');
    return xbase::formatField(v, f4len(field), f4decimals(field), &out[0]);
}

// After a write the disk refused: the table is closed (its close may fail
// too; the first failure is the one reported), its tags are made again when
// the failure left them out of step, and it is opened again as its open
// routine leaves it. A table that does not open again is the failure to report.
// A day as a restore point's name gives it: "2026-12-13".
QString isoDay(double day) {
    int y = 0, m = 0, d = 0;
    DecodeDate(std::floor(day), &y, &m, &d);
    return QString::asprintf("%04d-%02d-%02d", y, m, d);
}

Result reopenAfterFailure(DataStore& books, TableId id, const char* alias) {
    static_cast<void>(books.close(id));
    code4errorCode(books.engine(), 0);
    if (!IndexFilesUsable(books, alias)) static_cast<void>(RecreateIndexes(books, alias));
    return books.open(id);
}

}  // namespace

// ---- Dates ------------------------------------------------------------------------

namespace {
// The fiscal year's first day in year, as FiscalYearStart gives it.
double fiscalYearDay(DataStore& books, int year) {
    const int month = books.settings().FyMonth >= 1 && books.settings().FyMonth <= 12
                          ? books.settings().FyMonth
                          : 1;
    const int day = std::clamp(books.settings().FyDay, 1, DaysInMonth(year, month));
    return EncodeDate(year, month, day);
}
}  // namespace

void LastCompleteFiscalYear(DataStore& books, double today, double* from, double* through) {
    int s, m, d;
    DecodeDate(FiscalYearStart(books, today), &s, &m, &d);
    *through = fiscalYearDay(books, s) - 1;
    *from = fiscalYearDay(books, s - 1);
}

// ---- Rate change ------------------------------------------------------------------

namespace {

struct Scaling {
    long recNo;
    double before;
    double after;
};

// Puts the old amounts back where the new ones reached the file; true when
// every record of the range holds its old amount again.
bool restoreAmounts(DataStore& books, const std::vector<Scaling>& scalings) {
    DATA4* d = books.expenses().data;
    for (const Scaling& s : scalings) {
        if (d4go(d, s.recNo) != 0) return false;
        if (f4double2(books.expenses().Amount) != s.before &&
            f4assignDouble(books.expenses().Amount, s.before) != 0)
            return false;
    }
    return d4flush(d) == 0;
}

}  // namespace

Result ApplyRateChange(DataStore& books, double oldRate, double newRate, int account, double start,
                       double end, long* changed) {
    if (changed) *changed = 0;
    start = CenturyWindow(start);
    end = CenturyWindow(end);
    if (oldRate == 0 || newRate == 0) return Result::failure("RATES MUST BE NON-ZERO");
    if (oldRate == newRate) return Result::failure("RATES MUST NOT BE EQUAL");
    if (start > end) return Result::failure("Beginning date must be on or before end date.");

    // Expenses of a filed period keep the amounts they were filed with.
    if (Result locked = LockedCount(books).expenseAccount(account, start, end).verdict(); !locked)
        return locked;

    // First every new amount, reading only: a change is made whole or not at all.
    DATA4* d = books.expenses().data;
    d4tagSelect(d, books.expenses().eDate);
    std::vector<Scaling> scalings;
    bool allFit = true;
    int rc = d4seek(d, DateToKey(start).toLatin1().constData());
    for (; rc == 0 || rc == XB_AFTER; rc = d4skip(d, 1)) {
        LoadExpenseRec(books);
        if (books.expenseRec().ExpDate > end) break;
        if (books.expenseRec().AccNo != account || books.expenseRec().ExpDate < start) continue;
        const double after = books.expenseRec().Amount * newRate / oldRate;
        if (!fitsField(after, books.expenses().Amount)) allFit = false;
        scalings.push_back({d4recNo(d), books.expenseRec().Amount, after});
    }
    if (rc < 0)
        return Result::failure("The expense records could not be read:\n" + EngineFailure(books));
    if (!allFit)
        return Result::failure(
            "Scaled amounts would not fit the amount field. Nothing was changed.");

    BulkChange change(books);
    if (Result point =
            scalings.empty()
                ? Result::ok()
                : change.begin(QString("Rate change of expense account %1").arg(account));
        !point)
        return point;
    // In the order they are stored: each block of the file is visited once.
    std::sort(scalings.begin(), scalings.end(),
              [](const Scaling& a, const Scaling& b) { return a.recNo < b.recNo; });
    bool written = true;
    for (const Scaling& s : scalings) {
        if (d4go(d, s.recNo) != 0 || f4assignDouble(books.expenses().Amount, s.after) != 0) {
            written = false;
            break;
        }
    }
    if (written && d4flush(d) != 0) written = false;
    QString why;
    if (written) {
        const Result committed = change.commit();
        if (committed) {
            if (changed) *changed = static_cast<long>(scalings.size());
            return Result::ok();
        }
        why = committed.message();
    } else {
        why = EngineFailure(books);
    }
    if (change.begun()) {
        Result back = change.rollBack("The new amounts could not be written.", why);
        if (books.expenses().data != nullptr)
            d4tagSelect(books.expenses().data, books.expenses().eDate);
        return back;
    }

    // Without a restore point (benchmarks only) the old amounts are written back.
    if (Result opened = reopenAfterFailure(books, TableId::Expenses, "GSTEXP1"); !opened)
        return opened;
    if (restoreAmounts(books, scalings)) {
        d4tagSelect(books.expenses().data, books.expenses().eDate);
        return Result::failure("The new amounts could not be written. Nothing was changed.\n" +
                               why);
    }
    const QString again = EngineFailure(books);
    if (Result opened = reopenAfterFailure(books, TableId::Expenses, "GSTEXP1"); !opened)
        return opened;
    return Result::failure(
        "The new amounts could not all be written, and the old ones could not be put back: "
        "some expenses of the range may hold the new amount and others the old one.\n" +
        why + (again == why ? QString() : "\n" + again));
}

// ---- Payment import ---------------------------------------------------------------

QString FindPaymentFile(const QString& dir) {
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    // The spelling asked for first, as the engine finds its tables.
    if (names.contains(kPaymentFileName)) return kPaymentFileName;
    for (const QString& n : names)
        if (n.compare(kPaymentFileName, Qt::CaseInsensitive) == 0) return n;
    return QString();
}

namespace {

// The payment table, opened for reading only and closed with the object.
class PaymentTable {
  public:
    PaymentTable(DataStore& books, const QString& path) : books_(books) {
        const int oldAuto = code4autoOpen(books.engine(), 0);
        const int oldReadOnly = code4readOnly(books.engine(), 1);
        d_ = d4open(books.engine(), QFile::encodeName(path).constData());
        code4readOnly(books.engine(), oldReadOnly);
        code4autoOpen(books.engine(), oldAuto);
    }
    ~PaymentTable() {
        if (d_ != nullptr) d4close(d_);
        code4errorCode(books_.engine(), 0);
    }
    PaymentTable(const PaymentTable&) = delete;
    PaymentTable& operator=(const PaymentTable&) = delete;

    DATA4* data() const { return d_; }
    // The field of that name when it has one of the types; null otherwise.
    FIELD4* field(const char* name, const char* types) const {
        FIELD4* f = d4field(d_, name);
        code4errorCode(books_.engine(), 0);  // a missing field is an answer here, not an error
        if (f == nullptr || std::string(types).find(f4type(f)) == std::string::npos) return nullptr;
        return f;
    }

  private:
    DataStore& books_;
    DATA4* d_ = nullptr;
};

// A number field's value; false for text that is no number.
bool numberOf(FIELD4* f, double* value) {
    const std::string text = f4str(f);
    return xbase::parseNumber(text.data(), text.size(), value) && std::isfinite(*value);
}

// What the engine said of its last failure, or otherwise when it said nothing.
QString engineReason(DataStore& books, const char* otherwise) {
    const QString why = QString::fromStdString(code4errorText(books.engine())).trimmed();
    return why.isEmpty() ? QString(otherwise) : why;
}

}  // namespace

Result ReadPayments(DataStore& books, const QString& path, double start, double end,
                    PaymentBatch* batch) {
    *batch = PaymentBatch{};
    // The first line is the one the window always gave; the second says why.
    auto unusable = [&path](const QString& why) {
        return Result::failure("Unable to Open " + path + "\n" + why);
    };
    if (path.isEmpty()) return unusable("no payment table was chosen");
    // A name alone is the table's in the books folder, where it was found.
    PaymentTable table(books, QFileInfo(QDir(books.dir()), path).absoluteFilePath());
    DATA4* p = table.data();
    if (p == nullptr) return unusable(engineReason(books, "the file cannot be read as a table"));
    struct Wanted {
        FIELD4** field;
        const char* name;
        const char* types;
        const char* kind;
    };
    FIELD4 *pdate = nullptr, *pamt = nullptr, *gst = nullptr, *lgst = nullptr, *ivno = nullptr;
    const Wanted wanted[] = {{&pdate, "PDATE", "D", "a date field"},
                             {&pamt, "PAMT", "N", "a numeric field"},
                             {&gst, "GST", "N", "a numeric field"},
                             {&lgst, "LGST", "L", "a logical field"},
                             {&ivno, "IVNO", "CN", "a character or numeric field"}};
    for (const Wanted& w : wanted) {
        if (table.field(w.name, "CNDLFM") == nullptr)
            return unusable(QString("field %1 is missing").arg(w.name));
        *w.field = table.field(w.name, w.types);
        if (*w.field == nullptr) return unusable(QString("field %1 is not %2").arg(w.name, w.kind));
    }
    // A file cut short holds fewer payments than its header counts: the
    // missing ones would go unnoticed, so the table is not read at all.
    if (d4headerCount(p) > d4recCountDo(p))
        return unusable(QString::fromStdString(d4countFault(p)));

    PaymentBatch b;
    b.path = path;
    b.start = start;
    b.end = end;
    b.fileRecords = d4recCountDo(p);
    b.beyondCount = d4recordsAfterCount(p);
    auto atRecord = [p](const QString& what) {
        return QString("record %1: %2").arg(d4recNo(p)).arg(what);
    };
    int rc = d4top(p);
    for (; rc == 0; rc = d4skip(p, 1)) {
        if (d4deleted(p)) continue;
        Payment pay;
        pay.fileRecord = d4recNo(p);
        pay.date = KeyToDate(QString::fromLatin1(QByteArray::fromStdString(f4str(pdate))));
        // A blank or impossible date is outside every range, whatever the range.
        if (pay.date == 0) {
            b.undated.push_back(pay.fileRecord);
            continue;
        }
        if (pay.date < start || pay.date > end) continue;
        if (!numberOf(pamt, &pay.amount)) return unusable(atRecord("PAMT is not a number"));
        if (!numberOf(gst, &pay.tax)) return unusable(atRecord("GST is not a number"));
        if (!fitsField(pay.amount, books.income().IncAmt))
            return unusable(atRecord("PAMT is too large for an income record"));
        if (!fitsField(pay.tax, books.income().GstI))
            return unusable(atRecord("GST is too large for an income record"));
        pay.taxIncluded = f4true(lgst) != 0;
        pay.invoice = QString::fromLatin1(QByteArray::fromStdString(f4str(ivno))).trimmed();
        b.payments.push_back(std::move(pay));
    }
    if (rc < 0) return unusable(engineReason(books, "the file cannot be read to its end"));
    *batch = std::move(b);
    return Result::ok();
}

QString SkippedPaymentsNote(const PaymentBatch& batch) {
    QStringList lines;
    if (const auto n = static_cast<long>(batch.undated.size()); n > 0) {
        // A long list is cut: the numbers are there to find the records, not to be read out.
        constexpr long kListed = 20;
        QStringList numbers;
        for (long i = 0; i < n && i < kListed; ++i) numbers << QString::number(batch.undated[i]);
        QString list = numbers.join(", ");
        if (n > kListed) list += QString(" and %1 more").arg(n - kListed);
        lines << QString("%1 skipped: %2 blank or not a valid date (%3 %4).")
                     .arg(n == 1 ? "1 payment was" : QString("%1 payments were").arg(n),
                          n == 1 ? "its date is" : "their dates are", n == 1 ? "record" : "records",
                          list);
    }
    if (batch.beyondCount > 0)
        lines << QString("The payment table holds %1 after the %2 its header counts; %3 not read.")
                     .arg(batch.beyondCount == 1 ? QString("1 record")
                                                 : QString("%1 records").arg(batch.beyondCount))
                     .arg(batch.fileRecords)
                     .arg(batch.beyondCount == 1 ? "it was" : "they were");
    return lines.join('\n');
}

namespace {

Result importFailed() {
    return Result::failure("Import failed. Try again later.");
}

}  // namespace

Result ImportPayments(DataStore& books, const PaymentBatch& batch, int account, int folder,
                      ImportCounts* counts) {
    ImportCounts done;
    if (counts) *counts = done;
    auto finish = [&](Result r) {
        if (books.income().data != nullptr) selectRecordOrder(books, books.income().data);
        ShowStatus("");
        if (counts) *counts = done;
        return r;
    };

    // Neither the earlier imports nor the payments may fall in a filed period.
    {
        LockedCount locked(books);
        locked.income(batch.start, batch.end,
                      [&books] { return f4true(books.income().IncImp) != 0; });
        for (const Payment& pay : batch.payments) locked.date(pay.date);
        if (Result r = locked.verdict(); !r) return finish(std::move(r));
    }

    // The earlier imports of the range, wherever they stand in the table.
    DATA4* d = books.income().data;
    selectRecordOrder(books, d);
    const long c = d4recCountDo(d);
    ShowStatus("Loading Payments");
    std::vector<long> earlier;
    {
        Progress progress(c);
        long k = 0;
        int rc = d4top(d);
        for (; rc == 0; rc = d4skip(d, 1)) {
            if (!d4deleted(d)) {
                LoadIncomeRec(books);
                if (books.incomeRec().IncImp && books.incomeRec().IncDate >= batch.start &&
                    books.incomeRec().IncDate <= batch.end)
                    earlier.push_back(d4recNo(d));
            }
            progress.at(++k);
        }
        // The engine's description is dropped: the user is told the import failed.
        if (rc < 0) {
            static_cast<void>(PendingEngineFailure(books));
            return finish(importFailed());
        }
    }

    BulkChange change(books);
    if (Result point = batch.payments.empty() && earlier.empty()
                           ? Result::ok()
                           : change.begin("Import payments " + isoDay(batch.start) + " to " +
                                          isoDay(batch.end));
        !point)
        return finish(point);
    // A failure from here on takes every change of the import back.
    auto failed = [&](const QString& why) {
        if (!change.begun()) return importFailed();
        done = ImportCounts{};
        return change.rollBack(importFailed().message(), why);
    };
    // The new records, each committed before the next.
    books.incomeRec() = IncomeRecord{};
    books.incomeRec().IncAcc = account;
    books.incomeRec().FolNo = folder;
    books.incomeRec().IncImp = true;
    books.incomeRec().Archive = false;
    {
        Progress progress(batch.fileRecords);
        size_t next = 0;
        for (long k = 1; k <= batch.fileRecords; ++k) {
            for (; next < batch.payments.size() && batch.payments[next].fileRecord == k; ++next) {
                const Payment& pay = batch.payments[next];
                books.incomeRec().IncDate = pay.date;
                books.incomeRec().IncAmt = pay.amount;
                books.incomeRec().GstI = pay.tax;
                books.incomeRec().lGstI = pay.taxIncluded;
                books.incomeRec().IncDesc = "Payment on Invoice #" + pay.invoice;
                if (d4appendBlank(books.income().data) != 0)
                    return finish(failed(EngineFailure(books)));
                if (Result stored = StoreIncomeRec(books); !stored) {
                    if (!change.begun() && !stored.unopenedFile().isEmpty()) return finish(stored);
                    return finish(failed(stored.message()));
                }
                ++done.imported;
            }
            progress.at(k);
        }
    }

    // Only now do the earlier imports go: until this flush they stand beside the new ones.
    if (!earlier.empty()) {
        d = books.income().data;
        selectRecordOrder(books, d);
        done.packNeeded = true;
        bool marked = true;
        for (long recNo : earlier) {
            if (d4go(d, recNo) != 0) {
                marked = false;
                break;
            }
            d4delete(d);
        }
        if (marked && d4flush(d) != 0) marked = false;
        if (!marked) {
            const QString why = EngineFailure(books);
            if (change.begun()) return finish(failed(why));
            if (Result opened = reopenAfterFailure(books, TableId::Income, "GSTINC1"); !opened)
                return finish(opened);
            return finish(importFailed());
        }
        done.removed = static_cast<long>(earlier.size());
    }
    if (Result committed = change.commit(); !committed) return finish(failed(committed.message()));
    return finish(Result::ok());
}

// ---- Archive ------------------------------------------------------------------------

namespace {

// Gives every record of the open table dated from to through the mark, in
// the order of its selected tag; the change reaches the file as the scan
// moves on. False when the engine reports an error.
template <typename Load, typename BeforeChange>
bool markRange(DATA4* d, FIELD4* archiveField, Load loadDate, bool archive, double from,
               double through, Progress& progress, long& k, long& changed,
               BeforeChange beforeChange) {
    int rc = d4top(d);
    for (; rc == 0; rc = d4skip(d, 1)) {
        progress.at(++k);
        bool marked = false;
        const double date = loadDate(&marked);
        if (date < from || date > through || marked == archive) continue;
        if (!beforeChange()) return false;
        if (f4assign(archiveField, archive ? "T" : "F") != 0) return false;
        ++changed;
    }
    return rc >= 0;
}

}  // namespace

Result ArchiveRecords(DataStore& books, bool archive, double from, double through, long* changed) {
    if (changed) *changed = 0;
    if (Result opened = books.open(TableId::Expenses); !opened) return opened;
    if (Result opened = books.open(TableId::Income); !opened) {
        static_cast<void>(books.closeAll());
        return opened;
    }
    // Records of a filed period keep their mark.
    {
        auto differs = [archive](FIELD4* mark) { return (f4true(mark) != 0) != archive; };
        Result locked =
            LockedCount(books)
                .expenses(from, through, [&] { return differs(books.expenses().Archive); })
                .income(from, through, [&] { return differs(books.income().Archive); })
                .verdict();
        if (!locked) {
            static_cast<void>(books.closeAll());
            return locked;
        }
    }

    const long total = d4recCountDo(books.expenses().data) + d4recCountDo(books.income().data);
    ShowStatus("Archiving Data");
    Progress progress(total);
    long k = 0, n = 0;
    // The restore point comes at the first mark to change: a range with none leaves no point.
    Result point = Result::ok();
    bool pointTried = false;
    BulkChange change(books);
    auto beforeChange = [&] {
        if (!pointTried)
            point = change.begin(QString(archive ? "Archive " : "De-archive ") + isoDay(from) +
                                 " to " + isoDay(through));
        pointTried = true;
        return point.isOk();
    };
    bool ok = markRange(
        books.expenses().data, books.expenses().Archive,
        [&books](bool* marked) {
            LoadExpenseRec(books);
            *marked = books.expenseRec().Archive;
            return books.expenseRec().ExpDate;
        },
        archive, from, through, progress, k, n, beforeChange);
    ok = ok && markRange(
                   books.income().data, books.income().Archive,
                   [&books](bool* marked) {
                       LoadIncomeRec(books);
                       *marked = books.incomeRec().Archive;
                       return books.incomeRec().IncDate;
                   },
                   archive, from, through, progress, k, n, beforeChange);
    if (!point) {
        static_cast<void>(books.closeAll());
        ShowStatus("");
        return point;
    }
    // The engine's description is taken before the closes can replace it.
    const Result work = ok ? Result::ok() : Result::failure(EngineFailure(books));
    const Result ended = change.commitAfter(work, books.closeAll());
    ok = ended.isOk();
    const QString why = ended.message();
    ShowStatus("");
    if (ok) {
        if (changed) *changed = n;
        return Result::ok();
    }
    code4errorCode(books.engine(), 0);
    if (change.begun())
        return change.rollBack(archive ? "The archive marks could not be written."
                                       : "The archive marks could not be cleared.",
                               why);
    if (changed) *changed = n;
    // What the refused write left out of step with the tables is made again from them.
    for (const char* alias : {"GSTEXP1", "GSTINC1"})
        if (!IndexFilesUsable(books, alias)) static_cast<void>(RecreateIndexes(books, alias));
    return Result::failure(
        QString(archive ? "The archive marks" : "The archive marks to be cleared") +
        " could not all be written; the records keep the marks written so far. Run it again "
        "over the same dates to finish.\n" +
        why);
}
