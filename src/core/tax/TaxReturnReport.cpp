/*
 * Turns a worked tax return into a report through a ReportWriter, and lists the records behind one
 * of its boxes. ViewTaxReturn gathers everything the report needs: the return as the books give it
 * now, the lodging of the same form and period if there is one, and the adjustments to returns
 * lodged earlier. WriteTaxReturnReport then writes one row per box in the form's order, then an
 * adjustments section, then two closing paragraphs, and copies each figure into the writer's data
 * table when the writer has one. TaxBoxReport works out each record's share of a box by putting
 * that record alone through WorkOutBoxes, totals the shares, and ends with the box as the whole
 * return rounds it.
 */
#include "core/tax/TaxReturnReport.h"

#include <map>
#include <utility>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportLines.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/store/DataStore.h"

using namespace rpt;

namespace {

// The return's columns: a box's code, its wording (wrapped to the width
// between them), and three figures.
constexpr int kWidth = 99;
// The box wording wraps at this many characters, so a long label takes several rows under its
// code.
constexpr int kWordingWidth = 50;
// Column codes are handed both to setColumns and to each putCell, so a cell lands under its
// heading only when the two use the same code.
const char kCode[] = "L00";
const char kWording[] = "L05";
const char kFigure[] = "R70";
const char kLodged[] = "R85";
const char kDifference[] = "R99";

// Words of text in lines no longer than width (a longer word on its own).
QStringList wrapped(const QString& text, int width) {
    // Words are joined greedily. For example, "Net amount of sales" at width 10 gives "Net amount"
    // (3 + 1 + 6 = 10, which is not over the width) and then "of sales".
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The test needs a non-empty line, so a word longer than the width is never held back and
        // stands alone on its own line.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // Empty or all-space text still yields one empty line, so putBox writes a row for a box that
    // has no wording.
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

// Empty text writes no cell at all, so a blank difference or a missing label leaves its column
// empty.
void put(ReportWriter& w, int cell, const char* code, const QString& text) {
    if (!text.isEmpty()) w.putCell(cell, code, ToUtf8(text));
}

// A box's row: its code, its wording and up to three figures; the wording's
// further lines under it, on the same page.
void putBox(ReportWriter& w, const QString& code, const QString& label,
            const QStringList& figures) {
    const QStringList lines = wrapped(label, kWordingWidth);
    // The page is checked against all of the wording's lines at once, so one box's lines are never
    // split across two pages.
    w.newPageIfFull(w.pageLine() + static_cast<int>(lines.size()), true);
    const char* const places[] = {kFigure, kLodged, kDifference};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        w.newRow();
        if (i == 0) put(w, 0, kCode, code);
        put(w, 1, kWording, lines[i]);
        // Figures go only on the first row, beside the code; any figure past the third is dropped.
        if (i == 0)
            for (qsizetype f = 0; f < figures.size() && f < 3; ++f)
                put(w, static_cast<int>(f) + 2, places[f], figures[f]);
    }
}

// A paragraph across the page, each line in the first column.
void putParagraph(ReportWriter& w, const QString& text, const char* style = "") {
    for (const QString& line : wrapped(text, kWidth)) {
        // Each line of a paragraph checks the page on its own, so a paragraph may run onto the
        // next page.
        w.newPageIfFull(w.pageLine() + 1, false);
        w.newRow();
        put(w, 0, kCode, line);
        w.putStyle(style);
    }
}

QString periodText(double from, double through) {
    return ShortDateText(from) + " to " + ShortDateText(through);
}

// This is a linear search by code, and the first match wins. A box that the lodging does not hold
// gives 0 with *found set to false, so the caller can tell it apart from a lodged zero.
long long lodgedFigure(const LodgedReturn& l, const QString& code, bool* found) {
    for (const auto& [c, cents] : l.boxes)
        if (c == code) {
            *found = true;
            return cents;
        }
    *found = false;
    return 0;
}

}  // namespace

Result ViewTaxReturn(DataStore& books, const TaxForm& form, const AccountCategories& categories,
                     double from, double through, TaxReturnView* view) {
    *view = TaxReturnView{};
    TaxReturnView made;
    made.form = form;
    if (Result r = BuildTaxReturn(books, form, categories, from, through, &made.made); !r) return r;
    std::vector<LodgedReturn> returns;
    if (Result r = LoadLodgedReturns(books.dir(), &returns); !r) return r;
    made.lodged = FindLodged(returns, form.id, from, through, &made.lodging);
    // `from` is passed as the cut-off, so only lodged returns that end before this period starts
    // count as adjustments.
    if (Result r = AdjustmentsToLodged(books, form, categories, from, &made.adjustments); !r)
        return r;
    *view = std::move(made);
    return Result::ok();
}

// Cents become units as a double. WholeDown picks a format with no decimals and every other
// rounding picks two; trimming drops the padding left by the width of 14.
QString BoxFigureText(long long cents, BoxRounding rounding) {
    const double v = static_cast<double>(cents) / 100.0;
    return FormatNumber(rounding == BoxRounding::WholeDown ? "%14.0n" : "%14.2n", v).trimmed();
}

void WriteTaxReturnReport(ReportWriter& w, const TaxReturnView& view) {
    const TaxForm& form = view.form;
    w.begin(kWidth, 6);
    // The country is added in parentheses only when the form names one.
    w.setTitles(
        QStringList{form.title + (form.country.isEmpty() ? QString() : " (" + form.country + ")"),
                    PeriodLine(view.made.from, view.made.through)});
    QList<ReportWriter::Column> columns{{kCode, "Box"}, {kWording, "Description"}};
    // A lodged period shows three figure columns: now, as lodged, and the difference. Otherwise it
    // shows one.
    if (view.lodged)
        columns << ReportWriter::Column{kFigure, "Books now"}
                << ReportWriter::Column{kLodged, "As lodged"}
                << ReportWriter::Column{kDifference, "Difference"};
    else
        columns << ReportWriter::Column{kFigure, "Figure"};
    w.setColumns(columns);
    w.headingRows().setCell(5, 0, u"U");
    if (view.lodged) w.setSubTitle("Lodged on " + ShortDateText(view.lodging.lodged));
    ReportData* data = w.data();
    // The data table always has six columns, so rows from the return and from the adjustments line
    // up. An unlodged return leaves the last two empty.
    if (data)
        data->setColumns({{"Section", DataType::Text},
                          {"Box", DataType::Text},
                          {"Description", DataType::Text},
                          {view.lodged ? "Books Now" : "Figure", DataType::Money},
                          {"As Lodged", DataType::Money},
                          {"Difference", DataType::Money}});
    // A box's figures as data: the figure, and for a lodged return the
    // lodged one and the difference.
    const auto dataRow = [data](const QString& section, const QString& code, const QString& label,
                                long long now, const long long* lodged) {
        if (!data) return;
        DataRow& r = data->next(line_kind::kRecord)
                         .text(ToUtf8(section))
                         .text(ToUtf8(code))
                         .text(ToUtf8(label))
                         .money(now);
        // A null lodged pointer fills the two cells with empties, so every row keeps six cells.
        if (lodged)
            r.money(*lodged).money(now - *lodged);
        else
            r.empty().empty();
        data->add();
    };

    // figures[i] belongs to form.boxes[i], because the return keeps the boxes' figures in the
    // form's order.
    for (size_t i = 0; i < form.boxes.size(); ++i) {
        const TaxBox& b = form.boxes[i];
        const long long now = view.made.figures[i];
        QStringList figures{BoxFigureText(now, b.rounding)};
        bool found = false;
        // found stays false when the period was not lodged, so the row then carries a single
        // figure.
        const long long lodged = view.lodged ? lodgedFigure(view.lodging, b.code, &found) : 0;
        if (found)
            figures << BoxFigureText(lodged, b.rounding)
                    << (now == lodged ? QString() : BoxFigureText(now - lodged, b.rounding));
        putBox(w, b.code, b.label, figures);
        dataRow("Return", b.code, b.label, now, found ? &lodged : nullptr);
    }
    w.styleLastRow("U");

    // The section and its five-column headings appear only when some earlier return now differs.
    if (!view.adjustments.empty()) {
        w.setSubTitle("Adjustments to earlier returns");
        w.setColumns({{kCode, "Box"},
                      {kWording, "Description"},
                      {kFigure, "Books now"},
                      {kLodged, "As lodged"},
                      {kDifference, "Difference"}});
        w.sectionHeader();
        for (const Adjustment& a : view.adjustments) {
            // The period's heading row is kept on the same page as at least one of its box rows.
            w.newPageIfFull(w.pageLine() + 2, true);
            w.newRow();
            put(w, 0, kCode,
                periodText(a.lodged.from, a.lodged.through) + ", lodged on " +
                    ShortDateText(a.lodged.lodged));
            w.putStyle("B");
            for (const auto& [code, figures] : a.boxes) {
                // A code that the form no longer has falls back to cents and an empty label.
                const TaxBox* b = form.box(code);
                const BoxRounding r = b ? b->rounding : BoxRounding::Cents;
                // The pair holds (lodged, now), as Adjustment states, so `second` goes in the
                // "Books now" column and the difference is now minus lodged.
                putBox(w, code, b ? b->label : QString(),
                       {BoxFigureText(figures.second, r), BoxFigureText(figures.first, r),
                        BoxFigureText(figures.second - figures.first, r)});
                dataRow("Adjustment to " + periodText(a.lodged.from, a.lodged.through), code,
                        b ? b->label : QString(), figures.second, &figures.first);
            }
        }
        w.styleLastRow("U");
    }
    // The subtitle is cleared so the closing paragraphs are not headed as adjustments.
    w.setSubTitle(QString());
    w.newRow();
    putParagraph(w, form.rounding);
    w.newRow();
    putParagraph(w, "Prepared by Tallywick from the books, following " + form.source +
                        ". Tallywick does not submit returns: lodge the figures with the tax "
                        "office yourself.");
}

ReportOutcome TaxReturnReport(ReportWriter& w, const TaxReturnView& view) {
    WriteTaxReturnReport(w, view);
    ShowReport(w);
    return ShownOutcome();
}

ReportOutcome TaxBoxReport(DataStore& books, ReportWriter& w, const TaxForm& form,
                           const AccountCategories& categories, double from, double through,
                           const QString& code) {
    const TaxBox* box = form.box(code);
    // An unknown code gives the no-data outcome rather than a failure.
    if (box == nullptr) return NoDataOutcome();
    std::vector<CategorisedAccount> accounts;
    std::vector<ReturnRecord> records;
    // The records are read only when the accounts could be listed, so the first failure is the one
    // reported.
    Result r = ListCategorisedAccounts(books, categories, &accounts);
    if (r) r = ReturnRecords(books, form, categories, from, through, code, &records);
    if (!r) return {ReportEnd::Failed, r.message()};
    if (records.empty()) return NoDataOutcome();
    // These names are cut to 21 characters to fit the printed column. fullNames below keeps them
    // whole for the data table.
    std::map<std::pair<bool, int>, std::string> names;
    for (const CategorisedAccount& a : accounts)
        names[{a.income, a.number}] =
            ToUtf8((QString::number(a.number) + " " + a.description).left(21));
    // This is the box's position in form.boxes, so the same index reads both WorkOutBoxes' result
    // and made.figures.
    const size_t at = static_cast<size_t>(box - form.boxes.data());

    w.begin(kWidth, 8);
    w.setTitles(
        QStringList{form.title + ": box " + box->code, box->label, PeriodLine(from, through)});
    w.setColumns({{"L00", "Date"},
                  {"L11", "Account"},
                  {"R36", "Fol."},
                  {"R50", "Amount"},
                  {"R64", "Tax"},
                  {"R78", "In the box"},
                  {"L80", "Payee"}});
    w.headingRows().setCell(7, 0, u"U");
    ReportData* data = w.data();
    if (data)
        data->setColumns({{"Date", DataType::Date},
                          {"Account", DataType::Integer},
                          {"Account Name", DataType::Text},
                          {"Folder", DataType::Integer},
                          {"Amount", DataType::Money},
                          {"Tax", DataType::Money},
                          {"In The Box", DataType::Money},
                          {"Payee", DataType::Text}});
    std::map<std::pair<bool, int>, std::string> fullNames;
    for (const CategorisedAccount& a : accounts)
        fullNames[{a.income, a.number}] = ToUtf8(a.description.trimmed());
    const double rate = books.settings().GSTRate;
    MoneyFormat money;
    DateCells dates(w.dateFormat());
    LineCells line(w);
    long long amount = 0, tax = 0, share = 0;
    for (const ReturnRecord& rec : records) {
        // The record is put alone into its own category, so what WorkOutBoxes gives for this box
        // is that record's share. The shares add up to the box before its rounding.
        CategorySums one;
        one.gross[static_cast<int>(rec.category)] = rec.cents;
        one.tax[static_cast<int>(rec.category)] = rec.taxCents;
        const long long s = WorkOutBoxes(form, one, rate, false)[at];
        amount += rec.cents;
        tax += rec.taxCents;
        share += s;
        w.newPageIfFull(w.pageLine() + 1, true);
        line.put(0, "L00", dates.text(DayYmd(rec.date)));
        // A record of an account the books no longer have shows its number.
        const auto name = names.find({rec.income, rec.account});
        if (name != names.end())
            line.put(1, "L11", name->second);
        else
            line.putNumber(1, "L11", rec.account);
        line.putNumber(2, "R36", rec.folder);
        line.put(3, "R50", money.view(rec.cents));
        line.put(4, "R64", money.view(rec.taxCents));
        line.put(5, "R78", money.view(s));
        // The payee is cut to 19 characters for the printed column; the data table gets it whole
        // but trimmed.
        const std::string payee = ToUtf8(rec.payee.left(19));
        line.put(6, "L80", payee);
        line.newRow();
        if (data) {
            const auto full = fullNames.find({rec.income, rec.account});
            data->next(line_kind::kRecord)
                .date(DayYmd(rec.date))
                .integer(rec.account)
                .text(full != fullNames.end() ? full->second : std::string())
                .integer(rec.folder)
                .money(rec.cents)
                .money(rec.taxCents)
                .money(s)
                .text(ToUtf8(rec.payee.trimmed()));
            data->add();
        }
    }
    w.styleLastRow("U");
    w.newPageIfFull(w.pageLine() + 2, true);
    line.put(1, "L11", "Total");
    line.put(3, "R50", money.view(amount));
    line.put(4, "R64", money.view(tax));
    line.put(5, "R78", money.view(share));
    line.newRow();
    line.put(1, "L11", ToUtf8("Box " + box->code + " on the return"));
    // The box's figure comes from the whole return, rounded as the form says, so it can differ
    // from the share total above it.
    TaxReturn made;
    if (Result built = BuildTaxReturn(books, form, categories, from, through, &made); !built)
        return {ReportEnd::Failed, built.message()};
    line.put(5, "R78", ToUtf8(BoxFigureText(made.figures[at], box->rounding)));
    line.newRow();
    if (data) {
        // Zero stands in the date cell of the total rows, which have no date.
        data->next(line_kind::kTotal)
            .date(0)
            .empty()
            .text("Total")
            .empty()
            .money(amount)
            .money(tax)
            .money(share)
            .empty();
        data->add();
        // The figure the form takes, rounded as the form says: no sum of
        // the lines above.
        data->next(line_kind::kReturnFigure)
            .date(0)
            .empty()
            .text(ToUtf8("Box " + box->code + " on the return"))
            .empty()
            .empty()
            .empty()
            .money(made.figures[at])
            .empty();
        data->add();
    }
    w.styleLastRow("B");
    ShowReport(w);
    return ShownOutcome();
}
