/*
 * Computes the overview's figures and its attention lines from the income and expense tables.
 * ComputeOverviewFigures walks each table once along its date tag and adds every record of the
 * chosen folders to each period it falls in: this month, quarter and fiscal year, one of the last
 * twelve months, and the expense-by-account sums that rank the largest expenses. ComputeAttention
 * counts records filed in no folder, checks lodged returns and the lock date, and judges whether a
 * backup is due. ReadOverview opens its own DataStore, loads the settings, opens the five tables,
 * then runs the figures and the attention lines in that order.
 */
#include "core/overview/OverviewFigures.h"

#include <QList>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportLines.h"
#include "core/reports/ReportWriter.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderSettings.h"
#include "core/store/DataStore.h"
#include "core/store/Records.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "core/tax/TaxReturn.h"

using namespace rpt;

namespace {

// Account numbers the books can hold (four digits).
constexpr int kAccounts = 10000;

// months after the first day `from`, the day of the month kept where the
// month has it, else its last day.
double addMonths(double from, int months) {
    int y, m, d;
    DecodeDate(std::floor(from), &y, &m, &d);
    // Counts months from year 0, so a move can cross years. For example, 31 January 2024 plus 1
    // gives index 2024*12+1, which is February 2024, and the day becomes min(31, 29) = 29.
    const int index = y * 12 + (m - 1) + months;
    y = index / 12;
    m = index % 12 + 1;
    return EncodeDate(y, m, std::min(d, DaysInMonth(y, m)));
}

// The first day of the month that holds day; any fraction of the day is dropped.
double monthStart(double day) {
    int y, m, d;
    DecodeDate(std::floor(day), &y, &m, &d);
    return EncodeDate(y, m, 1);
}

// Uses the same month count as addMonths, read from a YYYYMMDD number: 20240315 gives 2024*12+3-1
// = 24290.
int monthIndex(int ymd) {
    return ymd / 10000 * 12 + ymd / 100 % 100 - 1;
}

// Which accounts the account table holds, those marked deleted too, as the
// summaries walk them; their trimmed descriptions when names is given.
std::vector<char> knownAccounts(AccountTable& t, std::vector<QString>* names) {
    // One flag per possible account number. Numbers outside 0..9999 are skipped, so they never
    // count as known.
    std::vector<char> known(kAccounts, 0);
    if (names != nullptr) names->assign(kAccounts, QString());
    ForEachAccount(t, [&](long) {
        const int n = static_cast<int>(FieldInt(t.AccNo));
        if (n < 0 || n >= kAccounts) return;
        known[static_cast<size_t>(n)] = 1;
        if (names != nullptr) (*names)[static_cast<size_t>(n)] = FieldText(t.AcDesc).trimmed();
    });
    return known;
}

QList<int> folderNumbers(DataStore& books) {
    QList<int> numbers;
    ForEachFolder(books, [&](long) {
        numbers << static_cast<int>(FieldInt(books.folders().FolNo));
        return true;
    });
    return numbers;
}

// One record table as the overview reads it.
struct Side {
    DATA4* data;
    TAG4* dateTag;
    FIELD4 *date, *folder, *account, *amount, *tax;
    // Chooses whether add() puts amounts into income and taxCollected, or into expenses and
    // taxPaid.
    bool income;
};

struct Buckets {
    // Period starts are YYYYMMDD numbers, compared with each record's date. firstMonthIndex is the
    // monthIndex of the oldest of the twelve months.
    int monthYmd, quarterYmd, yearYmd, firstMonthIndex;
    OverviewFigures* out;
    std::vector<long long>* byAccount;  // expenses of the fiscal year, by account
};

void add(PeriodSums& p, bool income, long long amount, long long tax) {
    if (income) {
        p.income += amount;
        p.taxCollected += tax;
    } else {
        p.expenses += amount;
        p.taxPaid += tax;
    }
}

// Sums the records of the folders dated from `from` through toYmd: every
// record's amount (the profit report's sums), the tax of those of known
// accounts (the tax summary's), and the known expense accounts' amounts.
int scan(const Side& s, double from, int toYmd, const FolderSet& folders,
         const std::vector<char>& known, Buckets& b) {
    // The seek may return XB_AFTER when no key equals `from`; the loop accepts that too, because
    // it stands on the first later date. The walk stops past toYmd, at the end of the table, or on
    // an error, and the caller tests the returned rc.
    d4tagSelect(s.data, s.dateTag);
    int rc = d4seek(s.data, DateToKey(from).toLatin1().constData());
    for (; rc == 0 || rc == XB_AFTER; rc = d4skip(s.data, 1)) {
        const int d = FieldYmd(s.date);
        if (d > toYmd) break;
        // A record of another folder is skipped without ending the walk, since the date order
        // mixes folders.
        if (!folders.has(static_cast<int>(FieldInt(s.folder)))) continue;
        const long long amount = FieldCents(s.amount);
        const long account = FieldInt(s.account);
        const bool isKnown = account >= 0 && account < kAccounts && known[account] != 0;
        const long long tax = isKnown ? FieldCents(s.tax) : 0;
        // For example, if the twelve months start in April 2023, a June 2023 record gets 2.
        // Records dated before the oldest month give a negative value and go only to the year
        // sums.
        const int month = monthIndex(d) - b.firstMonthIndex;
        if (month >= 0 && month < static_cast<int>(b.out->months.size()))
            add(b.out->months[static_cast<size_t>(month)], s.income, amount, tax);
        // The walk can start at the year's start, which may be earlier than the twelve months, so
        // each period tests its own start. The quarter and the month begin on or after the year's
        // start.
        if (d >= b.yearYmd) {
            add(b.out->year, s.income, amount, tax);
            if (!s.income && isKnown) (*b.byAccount)[static_cast<size_t>(account)] += amount;
        }
        if (d >= b.quarterYmd) add(b.out->quarter, s.income, amount, tax);
        if (d >= b.monthYmd) add(b.out->month, s.income, amount, tax);
    }
    return rc;
}

// A blank tax name in the settings gives "Tax".
QString taxNameOf(DataStore& books) {
    const QString name = books.settings().GSTString.trimmed();
    return name.isEmpty() ? QStringLiteral("Tax") : name;
}

// ---- Attention -----------------------------------------------------------------------

// The records of the table (not marked deleted) whose folder is none of
// the folders; -1 when a read failed.
long long unfiled(DATA4* data, FIELD4* folder, const FolderSet& folders) {
    long long n = 0;
    // No tag is selected, so the walk runs in record order over every record. Records marked
    // deleted are skipped.
    d4tagSelect(data, nullptr);
    int rc = d4top(data);
    for (; rc == 0; rc = d4skip(data, 1))
        if (d4deleted(data) == 0 && !folders.has(static_cast<int>(FieldInt(folder)))) ++n;
    return ReadFailed(rc) ? -1 : n;
}

bool anyRecord(DataStore& books) {
    // True when d4top on either table returns 0.
    return d4top(books.income().data) == 0 || d4top(books.expenses().data) == 0;
}

void lodgedLines(DataStore& books, double today, std::vector<AttentionLine>* lines,
                 std::vector<AttentionLine>* lockLines) {
    const QString taxName = taxNameOf(books);
    std::vector<LodgedReturn> lodged;
    // A return list or category file that cannot be loaded becomes a single LodgedChanged line
    // with the reason, and the lodged checks end there.
    if (Result r = LoadLodgedReturns(books.dir(), &lodged); !r) {
        lines->push_back({AttentionKind::LodgedChanged, r.message()});
        return;
    }
    if (lodged.empty()) return;
    AccountCategories categories;
    if (Result r = LoadAccountCategories(books.dir(), &categories); !r) {
        lines->push_back({AttentionKind::LodgedChanged, r.message()});
        return;
    }
    // The map keeps each form once, so each form's adjustments are worked out only once.
    // lastThrough becomes the latest end of any lodged return.
    std::map<QString, bool> forms;
    double lastThrough = 0;
    for (const LodgedReturn& l : lodged) {
        forms[l.form] = true;
        lastThrough = std::max(lastThrough, l.through);
    }
    for (const auto& [id, unused] : forms) {
        TaxForm form;
        std::vector<Adjustment> adjustments;
        Result r = LoadTaxForm(id, &form);
        // Every lodged return, whatever day it ends on.
        if (r) r = AdjustmentsToLodged(books, form, categories, today + 100000, &adjustments);
        if (!r) {
            lines->push_back({AttentionKind::LodgedChanged, r.message()});
            continue;
        }
        for (const Adjustment& a : adjustments)
            lines->push_back(
                {AttentionKind::LodgedChanged,
                 QStringLiteral("The %1 return lodged for %2 to %3 no longer matches "
                                "the records of its period.")
                     .arg(taxName, ShortDateText(a.lodged.from), ShortDateText(a.lodged.through)),
                 a.lodged.from, a.lodged.through});
    }
    const FolderSettings& s = books.folderSettings();
    // No line is needed when the lock reaches the end of every lodged period.
    if (s.lockEnabled && s.lockDate >= lastThrough) return;
    const QString text =
        s.lockEnabled ? QStringLiteral(
                            "Records are locked up to %1 only: those of the %2 return lodged "
                            "to %3 can still be changed.")
                            .arg(ShortDateText(s.lockDate), taxName, ShortDateText(lastThrough))
                      : QStringLiteral(
                            "Records are not locked: those of the %1 return lodged to %2 can "
                            "still be changed.")
                            .arg(taxName, ShortDateText(lastThrough));
    // Kept apart from lines so that the caller can add it last.
    lockLines->push_back({AttentionKind::LockBehind, text, 0, lastThrough});
}

}  // namespace

// Tries the points 3, 6 and 9 months after the year's start, each taken from the start itself so
// that no day is clamped twice. It keeps the last one not after today: with a year starting 1 July
// and today 10 February, that is 1 January.
double FiscalQuarterStart(double fiscalYearStart, double today) {
    double start = fiscalYearStart;
    for (int k = 1; k < 4; ++k) {
        const double next = addMonths(fiscalYearStart, 3 * k);
        if (next > std::floor(today)) break;
        start = next;
    }
    return start;
}

Result ComputeOverviewFigures(DataStore& books, const OverviewRequest& request,
                              OverviewFigures* figures) {
    OverviewFigures& f = *figures;
    // Resets the whole output so that a reused object carries nothing over.
    f = OverviewFigures();
    f.taxName = taxNameOf(books);
    const double today = std::floor(request.today);
    const double yearStart = FiscalYearStart(books, today);
    const double quarterStart = FiscalQuarterStart(yearStart, today);
    const double thisMonth = monthStart(today);
    f.month = {thisMonth, today};
    f.quarter = {quarterStart, today};
    f.year = {yearStart, today};
    // The oldest month comes first (k = 11). Each month ends the day before the next month's first
    // day; the current month ends today.
    for (int k = 11; k >= 0; --k) {
        const double from = addMonths(thisMonth, -k);
        f.months.push_back({from, k == 0 ? today : addMonths(from, 1) - 1});
    }

    QList<int> folders = folderNumbers(books);
    // A folder that was asked for but does not exist falls back to every folder, and folderName
    // stays empty.
    if (request.folder >= 0 && folders.contains(request.folder)) {
        folders = {request.folder};
        f.folderName = FolderName(books, request.folder);
    }
    f.folders = folders;
    const FolderSet folderSet(folders);
    std::vector<QString> names;
    const std::vector<char> knownIncome = knownAccounts(books.incomeAccounts(), nullptr);
    // Names are needed only for the expense accounts, which are the ones largestExpenses shows.
    const std::vector<char> knownExpenses = knownAccounts(books.expenseAccounts(), &names);
    std::vector<long long> byAccount(kAccounts, 0);
    Buckets b{DayYmd(thisMonth),
              DayYmd(quarterStart),
              DayYmd(yearStart),
              monthIndex(DayYmd(f.months.front().from)),
              &f,
              &byAccount};
    // One walk from the earlier of the year's start and the oldest month feeds every bucket.
    const double from = std::min(yearStart, f.months.front().from);
    const int toYmd = DayYmd(today);
    IncomeTable& inc = books.income();
    ExpenseTable& exp = books.expenses();
    // The expense table is not walked when the income walk fails.
    if (ReadFailed(scan({inc.data, inc.tags.IncDate, inc.IncDate, inc.FolNo, inc.IncAcc, inc.IncAmt,
                         inc.GstI, true},
                        from, toYmd, folderSet, knownIncome, b)) ||
        ReadFailed(scan(
            {exp.data, exp.eDate, exp.ExpDate, exp.FolNo, exp.AccNo, exp.Amount, exp.GSTE, false},
            from, toYmd, folderSet, knownExpenses, b)))
        return Result::failure(EngineFailure(books));

    // Only sums above zero are listed. The stable sort keeps equal sums in account-number order,
    // and the list is then cut to five.
    for (int n = 0; n < kAccounts; ++n)
        if (byAccount[static_cast<size_t>(n)] > 0)
            f.largestExpenses.push_back(
                {n, names[static_cast<size_t>(n)], byAccount[static_cast<size_t>(n)]});
    std::stable_sort(f.largestExpenses.begin(), f.largestExpenses.end(),
                     [](const AccountSum& a, const AccountSum& c) { return a.cents > c.cents; });
    if (f.largestExpenses.size() > 5) f.largestExpenses.resize(5);
    return Result::ok();
}

Result ComputeAttention(DataStore& books, const OverviewRequest& request,
                        std::vector<AttentionLine>* lines) {
    lines->clear();
    const QList<int> folders = folderNumbers(books);
    // With no folders at all, no unfiled line is made.
    if (!folders.isEmpty()) {
        const FolderSet folderSet(folders);
        const long long income = unfiled(books.income().data, books.income().FolNo, folderSet);
        const long long expenses =
            unfiled(books.expenses().data, books.expenses().FolNo, folderSet);
        if (income < 0 || expenses < 0) return Result::failure(EngineFailure(books));
        if (income > 0 || expenses > 0) {
            QStringList parts;
            if (income > 0) parts << QStringLiteral("%1 income").arg(income);
            if (expenses > 0) parts << QStringLiteral("%1 expense").arg(expenses);
            // For example, 1 income and 2 expense records give "1 income and 2 expense records are
            // in no folder, so no report counts them."
            AttentionLine line{AttentionKind::Unfiled,
                               parts.join(QStringLiteral(" and ")) +
                                   (income + expenses == 1 ? QStringLiteral(" record is")
                                                           : QStringLiteral(" records are")) +
                                   QStringLiteral(" in no folder, so no report counts them.")};
            line.incomeUnfiled = income > 0;
            lines->push_back(line);
        }
    }
    std::vector<AttentionLine> lockLines;
    // Lock lines are held back and added after the backup lines, so the lines keep the order of
    // AttentionKind.
    lodgedLines(books, std::floor(request.today), lines, &lockLines);

    // The backup fields come from the folder settings file as it is now.
    const FolderSettings settings = LoadFolderSettings(books.dir());
    const double today = std::floor(request.today);
    if (anyRecord(books)) {
        if (settings.lastBackup <= 0) {
            lines->push_back(
                {AttentionKind::BackupDue, QStringLiteral("The books have never been backed up.")});
        } else {
            // The line appears only when the days since the last backup exceed the reminder and
            // the books' stamp differs from the one saved with that backup. For example, 40 days
            // against a 30-day reminder, with a changed stamp, gives "No backup for 40 days".
            const auto days = static_cast<long long>(today - std::floor(settings.lastBackup));
            if (days > settings.backupReminderDays &&
                BooksStamp(books.dir()) != settings.lastBackupStamp)
                lines->push_back(
                    {AttentionKind::BackupDue,
                     QStringLiteral("No backup for %1 days, and records have changed since.")
                         .arg(days)});
        }
    }
    lines->insert(lines->end(), lockLines.begin(), lockLines.end());
    return Result::ok();
}

Result ReadOverview(const QString& dataDir, const OverviewRequest& request,
                    OverviewFigures* figures,
                    const std::function<void(const OverviewFigures&)>& figuresReady) {
    // Work that needs the tables to itself waits for this reading to end,
    // and this one for it.
    const ApartReading reading;
    DataStore books;
    books.startApart(dataDir);
    books.folderSettings() = LoadFolderSettings(dataDir);
    // The program settings are loaded and that table is closed again before the others open. Each
    // later step runs only while r holds success.
    Result r = books.open(TableId::ProgramSettings);
    if (r) {
        LoadSettings(books);
        r = books.close(TableId::ProgramSettings);
    }
    for (TableId id : {TableId::Folders, TableId::Income, TableId::Expenses,
                       TableId::IncomeAccounts, TableId::ExpenseAccounts})
        if (r) r = books.open(id);
    if (r) r = ComputeOverviewFigures(books, request, figures);
    // The caller gets the figures before the slower attention pass, and only when they were
    // computed.
    if (r && figuresReady) figuresReady(*figures);
    if (r) r = ComputeAttention(books, request, &figures->attention);
    // The reading context is stopped whether or not a step failed.
    books.stop();
    return r;
}
