/*
 * Reads tax forms from JSON and works out their boxes. ReadTaxForm parses each box's rule text
 * with RuleReader into a tree of BoxRule terms. The parse is checked against only the boxes
 * accepted before that box, so a rule can refer only to earlier boxes. WorkOutBoxes then evaluates
 * the rules in form order, giving each the figures already worked out. BoxCategories walks the
 * same trees to find which categories feed a box. kCategories maps each category to its file key
 * and its wording, indexed by the enum's value.
 */
#include "core/tax/TaxForm.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>

namespace {

// One category's key, as form files write it, and its wording, as the windows show it.
struct CategoryName {
    ReturnCategory category;
    const char* key;
    const char* words;
};
// CategoryKey and CategoryWords index this by the category's enum value, so the entries must stay
// in the enum's order and count.
const CategoryName kCategories[kReturnCategories] = {
    {ReturnCategory::TaxableSales, "taxable-sales", "Taxable sales"},
    {ReturnCategory::GstFreeSales, "gst-free-sales", "Tax-free sales"},
    {ReturnCategory::ExportSales, "export-sales", "Export sales"},
    {ReturnCategory::InputTaxedSales, "input-taxed-sales", "Input-taxed (exempt) sales"},
    {ReturnCategory::PurchasesWithTax, "purchases-with-tax", "Purchases with tax"},
    {ReturnCategory::PurchasesWithoutTax, "purchases-without-tax", "Purchases without tax"},
    {ReturnCategory::CapitalPurchases, "capital-purchases", "Capital purchases"},
    {ReturnCategory::NotReported, "not-reported", "Not reported"},
};

}  // namespace

// ---- The rules -----------------------------------------------------------------

class BoxRule {
  public:
    // One signed term of a rule. categories is used only by Gross, Tax and Net; box only by Box,
    // as an index into the boxes before; inner only by Fraction. A default Term is Zero, which is
    // how "0" is read.
    struct Term {
        enum Kind { Zero, Gross, Tax, Net, Box, Fraction } kind = Zero;
        bool minus = false;
        std::vector<ReturnCategory> categories;  // Gross, Tax, Net
        size_t box = 0;                          // Box: its place in the form
        std::shared_ptr<const BoxRule> inner;    // Fraction
    };
    std::vector<Term> terms;

    // Adds the terms in order, each negated when minus, all in cents. boxes holds the figures of
    // the boxes before this one, as WorkOutBoxes pushes them, and a Box index always names an
    // earlier box, so it falls inside boxes.
    long long value(const CategorySums& sums, const std::vector<long long>& boxes,
                    double rate) const {
        long long total = 0;
        for (const Term& t : terms) {
            long long v = 0;
            switch (t.kind) {
                case Term::Zero:
                    break;
                case Term::Gross:
                case Term::Tax:
                case Term::Net:
                    // Gross adds each category's gross, Tax adds its tax, Net adds gross less tax.
                    // With gross 11000 and tax 1000 in one category, they give 11000, 1000 and
                    // 10000.
                    for (ReturnCategory c : t.categories) {
                        const int i = static_cast<int>(c);
                        if (t.kind != Term::Tax) v += sums.gross[i];
                        if (t.kind != Term::Gross)
                            v += t.kind == Term::Tax ? sums.tax[i] : -sums.tax[i];
                    }
                    break;
                case Term::Box:
                    v = boxes[t.box];
                    break;
                case Term::Fraction: {
                    const long double whole = t.inner->value(sums, boxes, rate);
                    // With whole 11000 and rate 10 this is 11000 × 10 / 110 = 1000. With whole
                    // 11005 it is 1000.45…, which llroundl takes to 1000; an exact half goes away
                    // from zero.
                    v = std::llroundl(whole * static_cast<long double>(rate) /
                                      (100.0L + static_cast<long double>(rate)));
                    break;
                }
            }
            total += t.minus ? -v : v;
        }
        return total;
    }

    // Collects the categories of this rule's terms, without duplicates and in first-seen order. It
    // follows Box terms into the rules of earlier boxes and Fraction terms into their inner rule.
    // boxRules must hold every box's rule by form position. Since a Box term only names an earlier
    // box, the recursion ends.
    void categoriesInto(const std::vector<const BoxRule*>& boxRules,
                        std::vector<ReturnCategory>* out) const {
        for (const Term& t : terms) {
            for (ReturnCategory c : t.categories)
                if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
            if (t.kind == Term::Box) boxRules[t.box]->categoriesInto(boxRules, out);
            if (t.inner) t.inner->categoriesInto(boxRules, out);
        }
    }
};

namespace {

// Reads a rule over the boxes before it; the problem in words, or empty.
class RuleReader {
  public:
    // before is kept by reference, so it must outlive the reader. It holds only the boxes read so
    // far.
    RuleReader(const QString& text, const std::vector<TaxBox>& before)
        : text_(text), before_(before) {}

    // Parses the whole text as one sum into rule, and refuses anything left over. An empty text
    // fails as "\"\" is no term", since no term reads from nothing.
    QString read(BoxRule* rule) {
        if (QString p = sum(rule); !p.isEmpty()) return p;
        skipBlanks();
        if (at_ < text_.size()) return QStringLiteral("unexpected \"%1\"").arg(text_.mid(at_));
        return QString();
    }

  private:
    void skipBlanks() {
        while (at_ < text_.size() && text_[at_].isSpace()) ++at_;
    }
    bool take(QChar c) {
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // A word runs over letters, digits and hyphens, so keys such as taxable-sales read whole. It
    // is empty when the next character is none of these.
    QString word() {
        skipBlanks();
        const qsizetype start = at_;
        while (at_ < text_.size() && (text_[at_].isLetterOrNumber() || text_[at_] == '-')) ++at_;
        return text_.mid(start, at_ - start);
    }

    // A sign may lead only the first term; after it, each term is joined by + or -. The sum ends
    // at the first character that is neither, and the caller checks that character: a ")" closing
    // a fraction, or the end of the text for the rule.
    QString sum(BoxRule* rule) {
        bool minus = take('-');
        for (;;) {
            BoxRule::Term t;
            t.minus = minus;
            if (QString p = term(&t); !p.isEmpty()) return p;
            rule->terms.push_back(std::move(t));
            if (take('+'))
                minus = false;
            else if (take('-'))
                minus = true;
            else
                return QString();
        }
    }

    // Reads one term into t. "0" takes no parentheses and leaves t as Zero. Every other term is a
    // name, "(", its argument and ")".
    QString term(BoxRule::Term* t) {
        const QString name = word();
        if (name == QLatin1String("0")) return QString();
        if (!take('(')) return QStringLiteral("\"%1\" is no term").arg(name);
        if (name == QLatin1String("box")) {
            const QString code = word();
            size_t i = 0;
            while (i < before_.size() && before_[i].code != code) ++i;
            if (i == before_.size())
                return QStringLiteral("box(%1) names no box before it").arg(code);
            t->kind = BoxRule::Term::Box;
            t->box = i;
        } else if (name == QLatin1String("fraction")) {
            // The inner sum stops at its closing parenthesis, which the check after the branches
            // takes.
            auto inner = std::make_shared<BoxRule>();
            if (QString p = sum(inner.get()); !p.isEmpty()) return p;
            t->kind = BoxRule::Term::Fraction;
            t->inner = std::move(inner);
        } else if (name == QLatin1String("gross") || name == QLatin1String("tax") ||
                   name == QLatin1String("net")) {
            t->kind = name == QLatin1String("gross") ? BoxRule::Term::Gross
                      : name == QLatin1String("tax") ? BoxRule::Term::Tax
                                                     : BoxRule::Term::Net;
            // One or more comma-separated category keys, as in gross(taxable-sales, export-sales).
            do {
                const QString key = word();
                ReturnCategory c{};
                if (!CategoryFromKey(key, &c))
                    return QStringLiteral("\"%1\" is no return category").arg(key);
                t->categories.push_back(c);
            } while (take(','));
        } else {
            return QStringLiteral("\"%1\" is no term").arg(name);
        }
        if (!take(')')) return QStringLiteral("a \")\" is missing");
        return QString();
    }

    const QString text_;
    const std::vector<TaxBox>& before_;
    qsizetype at_ = 0;
};

Result unreadableForm(const QString& id, const QString& why) {
    return Result::failure(QStringLiteral("The tax form %1 cannot be read: %2").arg(id, why));
}

}  // namespace

// ---- Categories ------------------------------------------------------------------

QString CategoryKey(ReturnCategory category) {
    return QLatin1String(kCategories[static_cast<int>(category)].key);
}

// Compares exactly, case included. *category is left as it was when no key matches.
bool CategoryFromKey(const QString& key, ReturnCategory* category) {
    for (const CategoryName& c : kCategories)
        if (key == QLatin1String(c.key)) {
            *category = c.category;
            return true;
        }
    return false;
}

QString CategoryWords(ReturnCategory category) {
    return QLatin1String(kCategories[static_cast<int>(category)].words);
}

std::vector<ReturnCategory> IncomeCategories() {
    return {ReturnCategory::TaxableSales, ReturnCategory::GstFreeSales, ReturnCategory::ExportSales,
            ReturnCategory::InputTaxedSales, ReturnCategory::NotReported};
}

std::vector<ReturnCategory> ExpenseCategories() {
    return {ReturnCategory::PurchasesWithTax, ReturnCategory::PurchasesWithoutTax,
            ReturnCategory::CapitalPurchases, ReturnCategory::NotReported};
}

// Income with the tax flag is taxable sales, and without it tax-free sales. An expense with the
// flag is purchases with tax, and without it is not reported.
ReturnCategory DefaultCategory(bool income, bool taxFlag) {
    if (income) return taxFlag ? ReturnCategory::TaxableSales : ReturnCategory::GstFreeSales;
    return taxFlag ? ReturnCategory::PurchasesWithTax : ReturnCategory::NotReported;
}

// ---- Forms --------------------------------------------------------------------

bool TaxForm::knows(ReturnCategory category) const {
    return std::find(categories.begin(), categories.end(), category) != categories.end();
}

const TaxBox* TaxForm::box(const QString& code) const {
    for (const TaxBox& b : boxes)
        if (b.code == code) return &b;
    return nullptr;
}

QStringList TaxFormIds() {
    return {QStringLiteral("au-bas"), QStringLiteral("uk-vat"), QStringLiteral("nz-gst"),
            QStringLiteral("plain")};
}

// Only ids from TaxFormIds are looked up in the program's Qt resources. An unknown id fails with
// the list of forms there are.
Result LoadTaxForm(const QString& id, TaxForm* form) {
    if (!TaxFormIds().contains(id))
        return Result::failure(QStringLiteral("There is no tax form %1; the forms are %2.")
                                   .arg(id, TaxFormIds().join(QStringLiteral(", "))));
    QFile file(QStringLiteral(":/tax-forms/%1.json").arg(id));
    if (!file.open(QIODevice::ReadOnly)) return unreadableForm(id, file.errorString());
    return ReadTaxForm(file.readAll(), form);
}

// *form is cleared first and set only once the whole form has read, so on any failure it is left
// empty.
Result ReadTaxForm(const QByteArray& json, TaxForm* form) {
    *form = TaxForm{};
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    const QString id = o.value("id").toString();
    if (error.error != QJsonParseError::NoError) return unreadableForm(id, error.errorString());
    TaxForm read;
    read.id = id;
    read.title = o.value("title").toString();
    read.country = o.value("country").toString();
    read.source = o.value("source").toString();
    read.basis = o.value("basis").toString();
    read.rounding = o.value("rounding").toString();
    if (id.isEmpty() || read.title.isEmpty() || read.source.isEmpty())
        return unreadableForm(id, QStringLiteral("it lacks its id, title or source."));
    for (const QJsonValue& v : o.value("categories").toArray()) {
        ReturnCategory c{};
        if (!CategoryFromKey(v.toString(), &c))
            return unreadableForm(
                id, QStringLiteral("\"%1\" is no return category.").arg(v.toString()));
        read.categories.push_back(c);
    }
    for (const QJsonValue& v : o.value("boxes").toArray()) {
        const QJsonObject b = v.toObject();
        TaxBox box;
        box.code = b.value("code").toString();
        box.label = b.value("label").toString();
        box.optional = b.value("optional").toBool(false);
        box.ruleText = b.value("rule").toString();
        // Every box must name its rounding. A missing round reads as empty, which is neither cents
        // nor whole-down, and so is refused.
        const QString round = b.value("round").toString();
        if (round == QLatin1String("whole-down"))
            box.rounding = BoxRounding::WholeDown;
        else if (round != QLatin1String("cents"))
            return unreadableForm(id,
                                  QStringLiteral("box %1 rounds as \"%2\", which is no rounding.")
                                      .arg(box.code, round));
        // read.box searches the boxes accepted so far, which refuses a code used twice.
        if (box.code.isEmpty() || box.label.isEmpty() || read.box(box.code) != nullptr)
            return unreadableForm(id, QStringLiteral("a box lacks its code or label, or has the "
                                                     "code of another."));
        auto rule = std::make_shared<BoxRule>();
        // The rule is parsed against read.boxes, which at this point holds only the boxes before
        // this one.
        if (QString p = RuleReader(box.ruleText, read.boxes).read(rule.get()); !p.isEmpty())
            return unreadableForm(id, QStringLiteral("the rule of box %1: %2.").arg(box.code, p));
        box.rule = std::move(rule);
        read.boxes.push_back(std::move(box));
    }
    if (read.boxes.empty()) return unreadableForm(id, QStringLiteral("it has no boxes."));
    *form = std::move(read);
    return Result::ok();
}

// Works the boxes in form order, pushing each figure before the next rule runs, so a box(CODE)
// term reads that earlier box as rounded here. The result has one figure in cents per box, in the
// form's order.
std::vector<long long> WorkOutBoxes(const TaxForm& form, const CategorySums& sums,
                                    double ratePercent, bool rounded) {
    std::vector<long long> figures;
    for (const TaxBox& b : form.boxes) {
        long long v = b.rule->value(sums, figures, ratePercent);
        // The remainder has the sign of v: the cents go towards zero.
        if (rounded && b.rounding == BoxRounding::WholeDown) v -= v % 100;
        figures.push_back(v);
    }
    return figures;
}

// The rules are gathered by form position so that Box indices can be followed. A code the form
// lacks gives an empty list.
std::vector<ReturnCategory> BoxCategories(const TaxForm& form, const QString& code) {
    std::vector<const BoxRule*> rules;
    for (const TaxBox& b : form.boxes) rules.push_back(b.rule.get());
    std::vector<ReturnCategory> out;
    if (const TaxBox* b = form.box(code)) b->rule->categoriesInto(rules, &out);
    return out;
}
