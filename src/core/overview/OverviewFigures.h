// The overview's figures: how this month, this quarter and this fiscal year
// stand, the last twelve months, where the money goes, and what needs the
// user's attention.
//
// The sums are the report builders' own: income and expenses as the profit
// report adds them (every record of the folders, by date), the tax collected
// and paid as the tax summary adds it (records of the accounts there are),
// and an expense account's sum as the expense summary's period column. So
// the overview and the reports agree to the cent.
//
// ReadOverview works on a reading context of its own (DataStore::startApart)
// and may run on any thread; it shows nothing, asks nothing and writes no
// file.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <vector>

#include "core/Result.h"

class DataStore;

struct OverviewRequest {
    double today = 0;  // the day number the periods run to, included
    int folder = -1;   // a folder's number; -1 (or none such): every folder
};

// Sums in cents over the days from `from` to `to`, both included.
struct PeriodSums {
    double from = 0, to = 0;
    long long income = 0, expenses = 0;
    long long taxCollected = 0, taxPaid = 0;
    long long profit() const { return income - expenses; }
    // Below 0 the tax is refundable.
    long long taxOwed() const { return taxCollected - taxPaid; }
};

// An expense account's sum over the fiscal year to date.
struct AccountSum {
    int account = 0;
    QString name;  // trimmed
    long long cents = 0;
};

enum class AttentionKind {
    Unfiled,        // records whose folder is none of the folders
    LodgedChanged,  // a lodged return's period changed since it was lodged
    BackupDue,      // no backup for a while, and records changed since
    LockBehind,     // a lodged period ends after the lock date
};

// A line of "What needs attention"; from and through: the lodged period.
struct AttentionLine {
    AttentionKind kind = AttentionKind::Unfiled;
    QString text;
    double from = 0, through = 0;
    bool incomeUnfiled = false;  // Unfiled: income records are among them
};

struct OverviewFigures {
    QString taxName;     // as the settings name the tax ("GST")
    QString folderName;  // the one folder summed; empty for every folder
    QList<int> folders;  // the folders summed, by number
    PeriodSums month, quarter, year;
    // The twelve months to today's, oldest first; the last runs to today.
    std::vector<PeriodSums> months;
    // The five expense accounts of the fiscal year to date with the largest
    // sums (above zero), largest first.
    std::vector<AccountSum> largestExpenses;
    std::vector<AttentionLine> attention;
};

// The first day of the fiscal quarter holding today: the fiscal year is
// cut into quarters of three months from its first day.
double FiscalQuarterStart(double fiscalYearStart, double today);

// The figures but the attention lines. FOLDER, GSTEXP1, GSTINC1, ACC and
// ACCI open; the settings loaded. Fails with the engine's description when
// a table could not be read.
Result ComputeOverviewFigures(DataStore& books, const OverviewRequest& request,
                              OverviewFigures* figures);
// The attention lines, in the order of AttentionKind. The same tables open;
// the tax return work opens and closes its own.
Result ComputeAttention(DataStore& books, const OverviewRequest& request,
                        std::vector<AttentionLine>* lines);

// Both, on a reading context of its own on the books in dataDir. The
// figures come to *figures first; figuresReady, when given, is called with
// them before the attention lines are worked out (which read every record).
Result ReadOverview(const QString& dataDir, const OverviewRequest& request,
                    OverviewFigures* figures,
                    const std::function<void(const OverviewFigures&)>& figuresReady = {});
