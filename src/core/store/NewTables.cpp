/*
 * Creates the program's tables in an existing folder, either nearly empty or filled with a
 * generated sample business. CreateTables checks the folder, refuses tables already there unless
 * forced, then opens an engine on the folder and has writeTable create, fill, index and close each
 * schema's table in turn. Sample records come from makeSample, which walks every day from the
 * first of the month seventeen months back up to today and adds records by weekday and day of
 * month. Writer carries the engine and the text of the first failure, which stops the run.
 */
#include "core/store/NewTables.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <random>

#include "core/conversions/DbUtil.h"
#include "core/seams/Clock.h"
#include "core/store/TableAccess.h"
#include "xbase/FileSystem.h"
#include "xbase/Number.h"

namespace {

// no is the account number written to ACCNO; flag decides, through taxable, whether GST is worked
// out on records of this account and is stored as the account's ACDED.
struct Account {
    int no;
    const char* name;
    bool flag;  // taxable income / deductible expense
};

// The sample business: a bakery with a shop, online orders and a little
// consulting for other bakeries.
const Account kIncomeAccounts[] = {
    {1, "Shop Sales", true},        {2, "Online Sales", true},
    {3, "Consulting Fees", true},   {4, "Catering", true},
    {5, "Gift Vouchers", true},     {6, "Interest Received", false},
    {7, "Export Sales", false},     {8, "Government Grants", false},
    {9, "Sale of Equipment", true}, {10, "Customer Payments", true},
};

const Account kExpenseAccounts[] = {
    {1, "Purchases - Ingredients", true},
    {2, "Rent", true},
    {3, "Electricity and Gas", true},
    {4, "Telephone and Internet", true},
    {5, "Wages", false},
    {6, "Superannuation", false},
    {7, "Advertising", true},
    {8, "Bank Fees", false},
    {9, "Insurance", true},
    {10, "Vehicle - Fuel", true},
    {11, "Vehicle - Travel by km", true},
    {12, "Repairs and Maintenance", true},
    {13, "Office Supplies", true},
    {14, "Accounting Fees", true},
    {15, "Subscriptions", true},
    {16, "Postage and Freight", true},
    {17, "Cleaning", true},
    {18, "Entertainment", false},
    {19, "Drawings", false},
    {20, "Income Tax Instalments", false},
    {21, "Equipment Purchases", true},
};

// A folder's number is its place here plus one, so "Shop" is 1 and "Weekend Markets" is 4,
// matching the folder numbers makeSample uses.
const char* const kFolders[] = {"Shop", "Online Sales", "Consulting", "Weekend Markets"};

// The GST percentage; it is both stored in ZORN1's GSTRATE and used to split the tax out of sample
// amounts.
constexpr double kRate = 10.0;

// Rounds to the nearest cent: 3.14159 becomes 314.159, rounds to 314 and comes back as 3.14.
double cents(double v) {
    return std::round(v * 100.0) / 100.0;
}
// The tax part of a tax-inclusive amount: 110 gives 110 * 10 / 110 = 10.00, and the 3200 rent
// gives 290.909, rounded to 290.91.
double taxIn(double amount) {
    return cents(amount * kRate / (100.0 + kRate));
}

// fail builds the message from the engine's own error text and clears the engine's error code, so
// the next engine call does not start in error; it returns false so callers can return it as their
// result.
struct Writer {
    CODE4* c4;
    QString error;

    bool fail(const QString& what) {
        error = what + ": " + QString::fromStdString(code4errorText(c4));
        code4errorCode(c4, 0);
        return false;
    }
};

// A thin wrapper over an open table whose setters return false when the field is not in the table
// or the engine refuses the value, so they chain with && and stop at the first failure. Text is
// converted to Latin-1, so characters outside it are not kept as they are.
class Table {
  public:
    explicit Table(DATA4* d) : d_(d) {}
    bool append() { return d4appendBlank(d_) == 0; }
    bool set(const char* field, const QString& text) {
        FIELD4* f = d4field(d_, field);
        return f && f4assign(f, text.toLatin1().constData()) == 0;
    }
    bool set(const char* field, double v) {
        FIELD4* f = d4field(d_, field);
        return f && f4assignDouble(f, v) == 0;
    }
    bool set(const char* field, int v) {
        FIELD4* f = d4field(d_, field);
        return f && f4assignInt(f, v) == 0;
    }
    // Logical fields are written as the text "T" or "F".
    bool flag(const char* field, bool v) { return set(field, QString(v ? "T" : "F")); }
    DATA4* data() const { return d_; }

  private:
    DATA4* d_;
};

struct SampleIncome {
    double date;
    int acc, folder;
    QString desc;
    double amount;
    bool imported;
};

struct SampleExpense {
    double date;
    long cheque;
    int acc, folder;
    QString payee, memo;
    double amount;
};

// A linear search by account number; a number not in the list counts as not taxable.
bool taxable(const Account* list, size_t n, int acc) {
    for (size_t i = 0; i < n; ++i)
        if (list[i].no == acc) return list[i].flag;
    return false;
}

// The generator is seeded with a fixed number, so for the same range of dates every call yields
// the same lists; writeTable relies on this because it calls makeSample once for each of the two
// record tables.
void makeSample(std::vector<SampleIncome>* income, std::vector<SampleExpense>* expenses) {
    std::mt19937 rng(20240701);
    // Picks one of 100000 even steps from lo up to just below hi, rounded to cents: with rng() %
    // 100000 equal to 50000, between(600, 1400) gives 600 + 800 * 0.5 = 1000.00.
    auto between = [&](double lo, double hi) {
        return cents(lo + (hi - lo) * static_cast<double>(rng() % 100000) / 100000.0);
    };
    double today = Today();
    int y, m, d;
    DecodeDate(today, &y, &m, &d);
    // From the first day of the month seventeen months back, up to today.
    int sy = y, sm = m - 17;
    while (sm < 1) sm += 12, --sy;
    double start = EncodeDate(sy, sm, 1);
    long cheque = 100231;
    int invoice = 1041;
    for (double day = start; day <= today; day += 1) {
        int dy, dm, dd;
        DecodeDate(day, &dy, &dm, &dd);
        // With day 0 a Saturday, day + 5 makes Saturday 5, Sunday 6 and Monday 0.
        int weekday = static_cast<int>(std::fmod(day + 5, 7));  // 0 = Monday; day 0 was a Saturday
        // Income.
        if (weekday == 5)
            income->push_back({day, 1, 1, "Weekly takings", between(2800, 5200), false});
        if (weekday == 6)
            income->push_back({day, 4, 4, "Market stall takings", between(600, 1400), false});
        if (weekday == 0)
            income->push_back({day, 2, 2, "Online orders for the week", between(900, 2400), false});
        if (dd == 15 || dd == 28)
            income->push_back(
                {day, 3, 3, QString("Invoice %1").arg(invoice++), between(800, 2600), false});
        // A payment names the invoice three numbers below the next one to be issued, and is marked
        // imported.
        if (dd == 10 || dd == 24)
            income->push_back(
                {day, 10, 3, QString("Payment inv %1").arg(invoice - 3), between(400, 1800), true});
        if (dd == 1)
            income->push_back({day, 6, 1, "Interest on cheque account", between(4, 19), false});
        if (dd == 20 && dm % 2 == 0)
            income->push_back({day, 5, 1, "Gift vouchers sold", between(150, 400), false});
        if (dd == 5 && dm % 3 == 0)
            income->push_back({day, 7, 2, "Export order - NZ", between(700, 1500), false});
        if (dd == 12 && dm == 3)
            income->push_back({day, 8, 1, "Small business grant", 2500, false});
        if (dd == 18 && dm == 11) income->push_back({day, 9, 1, "Sold old mixer", 450, false});
        // Expenses.
        if (weekday == 1)
            expenses->push_back(
                {day, 0, 1, 1, "Bakers Wholesale", "Flour, sugar, butter", between(700, 1500)});
        // Produce is charged to folder 1 on odd days of the month and to folder 2 on even ones.
        if (weekday == 3)
            expenses->push_back(
                {day, 0, 1, (dd % 2) ? 1 : 2, "Fresh Produce Co", "", between(150, 420)});
        if (dd == 1)
            expenses->push_back({day, cheque++, 2, 1, "Harris Property Group", "Shop rent", 3200});
        if (dd == 3)
            expenses->push_back(
                {day, 0, 4, 1, "Telco Direct", "Phone and internet", between(110, 140)});
        if (dd == 14 || dd == 28)
            expenses->push_back(
                {day, 0, 5, 1, "Staff wages", "Fortnightly pay", between(3900, 4300)});
        if (dd == 28 && dm % 3 == 1)
            expenses->push_back(
                {day, 0, 6, 1, "Super fund", "Quarterly contribution", between(1400, 1600)});
        if (dd == 7)
            expenses->push_back(
                {day, 0, 7, 2, "Social Ads Pty Ltd", "Online advertising", between(150, 350)});
        // February never reaches the 30th, so its fee falls on the 28th instead.
        if (dd == 30 || (dm == 2 && dd == 28))
            expenses->push_back({day, 0, 8, 1, "City Bank", "Account fees", 25});
        if (dd == 2 && dm == 7)
            expenses->push_back({day, cheque++, 9, 1, "Secure Insurance", "Annual premium", 2870});
        if (weekday == 4) expenses->push_back({day, 0, 10, 3, "Fuel Stop", "", between(60, 110)});
        // The distance also draws from the generator, so it shifts every later random amount; 250
        // km gives 250 * 0.88 = 220.00.
        if (dd == 27) {
            int km = 180 + static_cast<int>(rng() % 300);
            expenses->push_back({day, 0, 11, 3, "Business travel", QString("%1 km @ 0.88").arg(km),
                                 cents(km * 0.88)});
        }
        if (dd == 19 && dm % 4 == 2)
            expenses->push_back(
                {day, 0, 12, 1, "Oven Repairs Co", "Oven service", between(180, 650)});
        if (dd == 11 && dm % 2 == 1)
            expenses->push_back({day, 0, 13, 1, "Office Supplies Plus", "", between(30, 120)});
        if (dd == 25 && dm % 3 == 0)
            expenses->push_back(
                {day, cheque++, 14, 1, "Brown & Co Accountants", "BAS preparation", 660});
        if (dd == 9) expenses->push_back({day, 0, 15, 2, "Web Shop Platform", "Monthly plan", 59});
        // A weekday of 2 in the first seven days is the month's first Wednesday.
        if (weekday == 2 && dd <= 7)
            expenses->push_back(
                {day, 0, 16, 2, "Parcel Post", "Online order freight", between(80, 260)});
        if (dd == 16) expenses->push_back({day, 0, 17, 1, "Sparkle Cleaning", "", 220});
        if (dd == 22 && dm == 12)
            expenses->push_back({day, 0, 18, 1, "The Corner Bistro", "Staff Christmas lunch", 480});
        if (dd == 26) expenses->push_back({day, 0, 19, 1, "Owner", "Drawings", 2000});
        if (dd == 21 && dm % 3 == 1)
            expenses->push_back(
                {day, 0, 20, 1, "Tax Office", "PAYG instalment", between(1200, 1800)});
        if (dd == 8 && dm == 9)
            expenses->push_back(
                {day, cheque++, 21, 1, "Bakery Equipment Sales", "Dough sheeter", 5400});
    }
}

// ZORN1 always gets its single settings record, with the year starting on 1 July, the GST rate and
// its label; the other tables are filled only when sample is set, and any table not named here is
// created empty. The index group is made after the records are written, so its keys cover them.
bool writeTable(Writer& w, const TableSchema& schema, const QString& dir, bool sample) {
    DATA4* d = d4create(w.c4, schema.alias, schema.fields.data());
    if (d == nullptr) return w.fail(QString("cannot create %1.dbf in %2").arg(schema.alias, dir));
    Table t(d);
    bool ok = true;
    const QString alias = schema.alias;
    if (alias == "ZORN1") {
        ok = t.append() && t.set("FYMONTH", 7) && t.set("FYDAY", 1) &&
             t.set("FONTNAME", QString()) && t.set("FONTSIZE", 0) && t.set("GSTRATE", kRate) &&
             t.set("GSTSTRING", QString("GST"));
    } else if (sample && (alias == "ACC" || alias == "ACCI")) {
        const Account* list = alias == "ACC" ? kExpenseAccounts : kIncomeAccounts;
        size_t n = alias == "ACC" ? std::size(kExpenseAccounts) : std::size(kIncomeAccounts);
        for (size_t i = 0; i < n && ok; ++i)
            ok = t.append() && t.set("ACCNO", list[i].no) &&
                 t.set("ACDESC", QString(list[i].name)) && t.flag("ACDED", list[i].flag);
    } else if (sample && alias == "FOLDER") {
        for (size_t i = 0; i < std::size(kFolders) && ok; ++i)
            ok = t.append() && t.set("FOLNO", static_cast<int>(i + 1)) &&
                 t.set("FOLNAME", QString(kFolders[i]));
    } else if (sample && (alias == "GSTINC1" || alias == "GSTEXP1")) {
        std::vector<SampleIncome> income;
        std::vector<SampleExpense> expenses;
        makeSample(&income, &expenses);
        // The first month's records are archived, as a user does with old years.
        double archiveBefore = income.empty() ? 0 : income.front().date + 28;
        if (alias == "GSTINC1") {
            for (const SampleIncome& r : income) {
                if (!ok) break;
                bool tax = taxable(kIncomeAccounts, std::size(kIncomeAccounts), r.acc);
                ok = t.append() && t.set("INCACC", r.acc) && t.flag("INCIMP", r.imported) &&
                     t.set("INCDATE", DateToKey(r.date)) && t.set("INCDESC", r.desc) &&
                     t.set("INCAMT", r.amount) && t.flag("LGSTI", tax) &&
                     t.set("GSTI", tax ? taxIn(r.amount) : 0.0) && t.set("FOLNO", r.folder) &&
                     t.flag("ARCHIVE", r.date < archiveBefore);
            }
        } else {
            for (const SampleExpense& r : expenses) {
                if (!ok) break;
                bool tax = taxable(kExpenseAccounts, std::size(kExpenseAccounts), r.acc);
                // CHECKNO is written as a number; expenses not paid by cheque carry 0.
                ok = t.append() && t.set("EXPDATE", DateToKey(r.date)) &&
                     t.set("CHECKNO", static_cast<double>(r.cheque)) && t.set("ACCNO", r.acc) &&
                     t.set("FOLNO", r.folder) && t.set("PAYTO", r.payee) &&
                     t.set("AMOUNT", r.amount) && t.flag("LGSTE", tax) &&
                     t.set("GSTE", tax ? taxIn(r.amount) : 0.0) && t.set("EMEMO", r.memo) &&
                     t.flag("ARCHIVE", r.date < archiveBefore);
            }
        }
    }
    if (!ok) {
        d4close(d);
        return w.fail(QString("cannot write %1.dbf").arg(schema.alias));
    }
    // Tables whose schema names no group get no index files.
    if (schema.groupName != nullptr && i4create(d, schema.groupName, schema.tags.data()) != 0) {
        d4close(d);
        return w.fail(QString("cannot create the index files of %1").arg(schema.alias));
    }
    if (d4close(d) != 0) return w.fail(QString("cannot write %1.dbf").arg(schema.alias));
    return true;
}

}  // namespace

// Fails when dir is missing or not a folder. A listing that fails is ignored and leaves no names,
// so no table is seen as existing. The names are sorted so the refusal lists them in order; any
// entry but a folder whose name matches a table's ".dbf", case ignored, counts as existing. With
// force, the engine's safety is turned off so that creating a table may replace a file already at
// its name. The tables are written in schema order and the first failure stops the run, leaving
// those already written in place; the engine is released whether or not all succeeded.
Result CreateTables(const QString& dir, bool sample, bool force) {
    QFileInfo info(dir);
    if (!info.exists() || !info.isDir()) {
        return Result::failure(QString("The folder %1 does not exist.").arg(dir));
    }
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    std::vector<std::string> names;
    static_cast<void>(fs->list(dir.toStdString(), &names));
    std::sort(names.begin(), names.end());
    QStringList existing;
    for (const std::string& name : names) {
        const QString entry = QString::fromStdString(name);
        // Whatever stands at a table's name counts: a link there is refused
        // when the tables are written, never written through.
        const xbase::EntryKind kind = fs->kind(xbase::joinPath(dir.toStdString(), name));
        if (kind == xbase::EntryKind::Folder || kind == xbase::EntryKind::Missing) continue;
        for (const TableSchema& t : AllTables())
            if (entry.compare(QString(t.alias) + ".dbf", Qt::CaseInsensitive) == 0)
                existing << entry;
    }
    if (!existing.isEmpty() && !force) {
        return Result::failure(
            QString("The folder %1 already holds tables (%2). Nothing was written; use --force to "
                    "replace them.")
                .arg(dir, existing.join(", ")));
    }
    CODE4* c4 = code4initP();
    code4directory(c4, dir.toStdString());
    code4safety(c4, 0);
    Writer w{c4, {}};
    bool ok = true;
    for (const TableSchema& t : AllTables()) {
        if (!ok) break;
        ok = writeTable(w, t, dir, sample);
    }
    code4initUndoP(c4);
    return ok ? Result::ok() : Result::failure(w.error);
}
