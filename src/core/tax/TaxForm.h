// The forms of the tax offices, as data: each is a file of the program's
// resources (core/tax/forms/<id>.json) naming its boxes, each box's rule over
// the period's sums by return category, its rounding and its wording, and
// the instructions it follows. Another country's form is another file.
//
// A rule adds and subtracts terms:
//   gross(c, ...)   the amounts (tax included) of the records of those categories
//   tax(c, ...)     the tax recorded with them
//   net(c, ...)     gross less tax
//   box(CODE)       an earlier box, as rounded
//   fraction(term)  the term times the tax fraction of the settings' rate,
//                   rate / (100 + rate), to the cent, a half away from zero
//   0               nothing
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/Result.h"

// What an account's records are to a return.
enum class ReturnCategory {
    TaxableSales,
    GstFreeSales,
    ExportSales,
    InputTaxedSales,
    PurchasesWithTax,
    PurchasesWithoutTax,
    CapitalPurchases,
    NotReported,
};
constexpr int kReturnCategories = 8;

// "taxable-sales", ... as the form files and the books' categories file write them.
QString CategoryKey(ReturnCategory category);
bool CategoryFromKey(const QString& key, ReturnCategory* category);
// "Taxable sales", ... as the windows show them.
QString CategoryWords(ReturnCategory category);
// The categories an income account may have, and those of an expense account.
std::vector<ReturnCategory> IncomeCategories();
std::vector<ReturnCategory> ExpenseCategories();
// The category an account has until one is chosen, from its tax flag.
ReturnCategory DefaultCategory(bool income, bool taxFlag);

// How a box's figure is rounded.
enum class BoxRounding {
    Cents,      // to the cent (figures are whole cents already)
    WholeDown,  // whole units, the cents dropped towards zero
};

// A box's rule, ready to be worked out.
class BoxRule;

struct TaxBox {
    QString code;   // as the form prints it: "G1", "1A", "6"
    QString label;  // the form's wording, shortened
    BoxRounding rounding = BoxRounding::Cents;
    bool optional = false;  // a box a simpler form of the return leaves out
    std::shared_ptr<const BoxRule> rule;
    QString ruleText;
};

struct TaxForm {
    QString id;                              // "au-bas"
    QString title;                           // "Business Activity Statement: GST"
    QString country;                         // "Australia"; empty for the plain return
    QString source;                          // the instructions it follows, with their year
    QString basis;                           // which period a record counts in
    QString rounding;                        // how its figures are rounded, in words
    std::vector<ReturnCategory> categories;  // those it knows
    std::vector<TaxBox> boxes;

    bool knows(ReturnCategory category) const;
    const TaxBox* box(const QString& code) const;
};

// The forms the program has, by id, in the order they are offered.
QStringList TaxFormIds();

// Reads the form of that id from the program's resources. Fails, naming it,
// when there is none or its file does not read: a box rule that names an
// unknown category or a box not defined before it is refused.
Result LoadTaxForm(const QString& id, TaxForm* form);
// Reads a form from its text (for tests of form files).
Result ReadTaxForm(const QByteArray& json, TaxForm* form);

// What a rule is worked out over: the period's sums, in cents.
struct CategorySums {
    long long gross[kReturnCategories] = {};
    long long tax[kReturnCategories] = {};
};

// The boxes' figures in the form's order, each rounded as the form says
// and used so by the boxes after it. Unrounded, no box drops its cents: a
// record's share of each box, which the shares of the box's other records
// add up to the box before its rounding (a fraction of a sum may differ by
// a cent from the sum of the fractions).
std::vector<long long> WorkOutBoxes(const TaxForm& form, const CategorySums& sums,
                                    double ratePercent, bool rounded = true);

// The categories whose records make up a box, through the boxes it names.
std::vector<ReturnCategory> BoxCategories(const TaxForm& form, const QString& code);
