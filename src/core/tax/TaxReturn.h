// A tax return made from the books: each account's return category, the
// period's sums by category, the form's boxes worked out from them, the
// records behind a box, and the returns lodged.
//
// The categories and the lodged returns are kept beside the tables, each in
// a file of its own written whole in one step and never through a link
// (kCategoriesFile, kReturnsFile).
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

#include "core/Result.h"
#include "core/safety/FolderSettings.h"
#include "core/store/OwnFiles.h"  // kCategoriesFile, which restore points and backups keep
#include "core/tax/TaxForm.h"

class DataStore;

extern const char* const kReturnsFile;  // "tallywick-returns.json"

// ---- Categories ------------------------------------------------------------------

// The return category chosen for each account; an account without one has
// the default of its tax flag (DefaultCategory).
class AccountCategories {
  public:
    ReturnCategory of(bool income, int account, bool taxFlag) const;
    bool chosen(bool income, int account, ReturnCategory* category) const;
    // Choosing the default of the account's flag keeps the choice: a later
    // change of the flag does not move the account.
    void choose(bool income, int account, ReturnCategory category);
    void forget(bool income, int account);
    const std::map<std::pair<bool, int>, ReturnCategory>& chosenAll() const { return chosen_; }

  private:
    std::map<std::pair<bool, int>, ReturnCategory> chosen_;
};

// Reads the categories of the books in dataDir; a missing file chooses none.
// Fails, naming the file and the line, when it does not read.
Result LoadAccountCategories(const QString& dataDir, AccountCategories* categories);
Result SaveAccountCategories(const QString& dataDir, const AccountCategories& categories);

// An account, with its category for returns.
struct CategorisedAccount {
    bool income = false;
    int number = 0;
    QString description;  // trimmed
    bool taxFlag = false;
    ReturnCategory category = ReturnCategory::NotReported;
};

// Every account of the books with its category. Opens the account tables it
// needs and closes those it opened.
Result ListCategorisedAccounts(DataStore& books, const AccountCategories& categories,
                               std::vector<CategorisedAccount>* accounts);

// ---- The return ------------------------------------------------------------------

struct TaxReturn {
    QString form;  // the form's id
    double from = 0, through = 0;
    CategorySums sums;
    std::vector<long long> figures;  // the boxes', in the form's order
};

// Works the return of the period (whole days, both included) out from the
// records of every folder, archived ones too, as the tax summary counts them.
// Refused, naming them, while an account has a category the form does not
// know: "The form au-bas has no place for these accounts' category: ...".
// Opens the tables it needs and closes those it opened; the books' settings
// (the rate) must be loaded.
Result BuildTaxReturn(DataStore& books, const TaxForm& form, const AccountCategories& categories,
                      double from, double through, TaxReturn* taxReturn);

// A record of the period behind a box.
struct ReturnRecord {
    bool income = false;
    double date = 0;
    int account = 0, folder = 0;
    long long cents = 0, taxCents = 0;
    QString payee;  // an expense's payee, an income's description
    ReturnCategory category = ReturnCategory::NotReported;
};

// The records of the period whose categories make up the box (through the
// boxes it names), by date, income first.
Result ReturnRecords(DataStore& books, const TaxForm& form, const AccountCategories& categories,
                     double from, double through, const QString& box,
                     std::vector<ReturnRecord>* records);

// The return period of `months` months (1 or 3), counted from the start of
// the fiscal year of the books' settings, that ends last before today: the
// period whose return is due. Whole days, both included.
void ReturnPeriodBefore(DataStore& books, double today, int months, double* from, double* through);

// ---- Lodged returns -----------------------------------------------------------------

struct LodgedReturn {
    QString form;
    double from = 0, through = 0;
    double lodged = 0;                                 // the day it was lodged
    std::vector<std::pair<QString, long long>> boxes;  // code and figure, as lodged
};

// The lodged returns of the books, as lodged (oldest first); a missing file has none.
Result LoadLodgedReturns(const QString& dataDir, std::vector<LodgedReturn>* returns);
// Adds the return as lodged on `day`, replacing an earlier lodging of the same
// form and period.
Result LodgeReturn(const QString& dataDir, const TaxForm& form, const TaxReturn& taxReturn,
                   double day);

// The lodging of exactly that form and period; false when it was not lodged.
bool FindLodged(const std::vector<LodgedReturn>& returns, const QString& form, double from,
                double through, LodgedReturn* lodged);

// Lodges the return on `day` (LodgeReturn) and locks the records up to the
// period's end; a lock already later stays. Both or neither: when the lock
// cannot be written, the returns file is put back as it was. On success
// *settings (the folder's settings as the books hold them) has the new
// lock; on failure it is as it was and the message says what failed.
Result LodgeAndLock(const QString& dataDir, const TaxForm& form, const TaxReturn& taxReturn,
                    double day, FolderSettings* settings);

// What the books now say of a lodged return: each box whose figure differs
// from the lodged one, with both figures.
struct Adjustment {
    LodgedReturn lodged;
    std::vector<std::pair<QString, std::pair<long long, long long>>> boxes;  // code, lodged, now
};
// The adjustments to the lodged returns of a form that end before `before`.
Result AdjustmentsToLodged(DataStore& books, const TaxForm& form,
                           const AccountCategories& categories, double before,
                           std::vector<Adjustment>* adjustments);
