// A tax return as a report document, and the records behind one of its
// boxes: written through a ReportWriter as every report is, so that the
// viewer, the printer, PDF and the text exports serve them as they serve the
// others.
#pragma once

#include <QString>
#include <vector>

#include "core/reports/ReportBuilders.h"
#include "core/tax/TaxReturn.h"

class DataStore;
class ReportWriter;

// What is shown of the return of one form and period.
struct TaxReturnView {
    TaxForm form;
    TaxReturn made;       // what the books say now
    bool lodged = false;  // the period was lodged; lodging holds it as lodged
    LodgedReturn lodging;
    std::vector<Adjustment> adjustments;  // to the form's returns lodged before the period
};

// Works the return of the period out, finds its lodging and the
// adjustments to earlier returns. Fails as BuildTaxReturn does (an account
// whose category the form has no place for is named), or when the books'
// own files do not read. The books' settings must be loaded.
Result ViewTaxReturn(DataStore& books, const TaxForm& form, const AccountCategories& categories,
                     double from, double through, TaxReturnView* view);

// A box's figure as the form takes it, in the locale's figures: whole
// units where it drops the cents.
QString BoxFigureText(long long cents, BoxRounding rounding);

// Writes the return into w: the form and the period as titles; each box
// with its code, wording and figure (a lodged return: the figure as lodged,
// what the books say now, and the difference); the adjustments to earlier
// returns under the boxes; how the form rounds, the instructions it
// follows, and that Tallywick does not submit returns. Shows nothing.
void WriteTaxReturnReport(ReportWriter& w, const TaxReturnView& view);
// The same, then handed to the report presenter.
ReportOutcome TaxReturnReport(ReportWriter& w, const TaxReturnView& view);

// The records of the period behind a box (ReturnRecords): date, account,
// folder, amount, tax, each one's share of the box and the payee, with
// their totals (the shares' total is the box before its rounding) and the
// box as the return shows it; handed to the report presenter. No records:
// "Report contains no data.". A table that cannot be read: Failed.
ReportOutcome TaxBoxReport(DataStore& books, ReportWriter& w, const TaxForm& form,
                           const AccountCategories& categories, double from, double through,
                           const QString& box);
