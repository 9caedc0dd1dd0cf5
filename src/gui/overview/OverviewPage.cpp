/*
 * Builds the Overview page: a grid of labels named from kColumns and kRows, two ChartViews and an
 * attention box, all showing kWaiting until figures come. refresh keeps the folder and request and
 * starts a worker thread running ReadOverview. Its progress callback and its end are both posted
 * back with queued invokeMethod, so widgets are touched only on the page's thread. showFigures
 * fills the grid and charts; the end shows the attention lines and starts again if another refresh
 * came meanwhile. Labels are found again by object name, so the names built here and in
 * showFigures must match.
 */
#include "gui/overview/OverviewPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>

#include "core/reports/ReportWriter.h"
#include "gui/overview/Charts.h"
#include "gui/platform/QtDates.h"

namespace {

const char kWaiting[] = "…";

// Object names join these words: "Month" + "Income" gives "MonthIncome", a heading is
// "MonthHeading", and a row label is "IncomeLabel". kRows follows figureText's row order 0 to 5.
const char* const kColumns[] = {"Month", "Quarter", "Year"};
const char* const kRows[] = {"Income", "Expenses", "Profit", "TaxCollected", "TaxPaid", "TaxOwed"};

// The returned name becomes part of a button's object name. Any value outside the four cases gets
// an empty name.
const char* kindName(AttentionKind kind) {
    switch (kind) {
        case AttentionKind::Unfiled:
            return "Unfiled";
        case AttentionKind::LodgedChanged:
            return "LodgedChanged";
        case AttentionKind::BackupDue:
            return "BackupDue";
        case AttentionKind::LockBehind:
            return "LockBehind";
    }
    return "";
}

// The figure of row r of the table for the period.
QString figureText(const PeriodSums& p, int row) {
    switch (row) {
        case 0:
            return AmountText(p.income);
        case 1:
            return AmountText(p.expenses);
        case 2:
            return AmountText(p.profit());
        case 3:
            return AmountText(p.taxCollected);
        case 4:
            return AmountText(p.taxPaid);
        default:
            // A negative amount owed is shown as positive with a word after it. For example,
            // taxOwed() of -1500 cents reads "15.00 refundable".
            return p.taxOwed() < 0 ? AmountText(-p.taxOwed()) + " refundable"
                                   : AmountText(p.taxOwed());
    }
}

QString periodText(const PeriodSums& p) {
    return ShortDateText(p.from) + " to " + ShortDateText(p.to);
}

}  // namespace

OverviewPage::OverviewPage(QWidget* parent) : QWidget(parent) {
    setObjectName("TabOverview");
    auto* page = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName("OverviewHeading");
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    heading_->setText(kWaiting);
    page->addWidget(heading_);

    table_ = new QGridLayout;
    const char* headings[] = {"This month", "This quarter", "This fiscal year"};
    for (int c = 0; c < 3; ++c) {
        auto* h = new QLabel(headings[c], this);
        h->setObjectName(QString("%1Heading").arg(kColumns[c]));
        h->setFont(bold);
        h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->addWidget(h, 0, c + 1);
    }
    // The three tax rows start blank. showFigures gives them the tax name through the pointers
    // kept just below.
    const char* rowTexts[] = {"Income", "Expenses", "Profit", "", "", ""};
    for (int r = 0; r < 6; ++r) {
        auto* label = new QLabel(rowTexts[r], this);
        label->setObjectName(QString("%1Label").arg(kRows[r]));
        table_->addWidget(label, r + 1, 0);
        if (r == 3) taxCollectedLabel_ = label;
        if (r == 4) taxPaidLabel_ = label;
        if (r == 5) taxOwedLabel_ = label;
        for (int c = 0; c < 3; ++c) {
            auto* value = new QLabel(kWaiting, this);
            value->setObjectName(QString(kColumns[c]) + kRows[r]);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
            // TabFocus lets keyboard and screen-reader users step through each figure.
            value->setFocusPolicy(Qt::TabFocus);
            table_->addWidget(value, r + 1, c + 1);
        }
    }
    // Columns 0 to 3 hold the grid, so the empty column 4 takes the spare width and keeps the
    // figures packed together.
    table_->setColumnStretch(4, 1);
    page->addLayout(table_);

    auto* charts = new QHBoxLayout;
    months_ = new ChartView(this);
    months_->setObjectName("MonthsChart");
    months_->setAccessibleName("The last twelve months");
    months_->setMinimumSize(440, 300);
    accounts_ = new ChartView(this);
    accounts_->setObjectName("ExpenseAccountsChart");
    accounts_->setAccessibleName("Where the money goes");
    accounts_->setMinimumSize(400, 300);
    charts->addWidget(months_, 1);
    charts->addWidget(accounts_, 1);
    page->addLayout(charts, 1);

    auto* box = new QGroupBox("What needs attention", this);
    box->setObjectName("AttentionBox");
    attentionBox_ = box;
    attention_ = new QVBoxLayout(box);
    page->addWidget(box);

    auto* help = new QPushButton(QIcon(":/icons/help.svg"), "&Help", this);
    help->setObjectName("BitBtn0");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(help);
    page->addLayout(bottom);

    connect(help, &QPushButton::clicked, this, &OverviewPage::helpAsked);
    connect(months_, &ChartView::chosen, this, [this](int month) {
        // The chart's categories come from shown_.months in the same order, so the index maps
        // straight to a month once it is checked against the vector's size.
        if (month >= 0 && month < static_cast<int>(shown_.months.size()))
            emit monthChosen(shown_.months[month].from, shown_.months[month].to);
    });
    // The largest account is drawn at the top, the last category.
    connect(accounts_, &ChartView::chosen, this, [this](int category) {
        const int n = static_cast<int>(shown_.largestExpenses.size());
        // Categories were added in reverse. With n = 5, category 4 gives i = 0, the first entry of
        // largestExpenses.
        const int i = n - 1 - category;
        if (i >= 0 && i < n)
            emit expenseAccountChosen(shown_.largestExpenses[i].account, shown_.year.from,
                                      shown_.year.to);
    });
    // With no lines, no failure and arrived false, the box shows kWaiting and attentionShown is
    // not emitted.
    showAttention({}, QString(), false);
}

OverviewPage::~OverviewPage() {
    // The worker's lambdas capture this, so the thread must finish before the page goes.
    if (worker_.joinable()) worker_.join();
}

QLabel* OverviewPage::figure(const QString& objectName) const {
    return findChild<QLabel*>(objectName);
}

void OverviewPage::refresh(const QString& dataDir, const OverviewRequest& request) {
    dir_ = dataDir;
    request_ = request;
    // A refresh during a run only stores the newest folder and request. The end of the run sees
    // pending_ and starts again with them.
    if (running_) {
        pending_ = true;
        return;
    }
    start();
}

void OverviewPage::start() {
    running_ = true;
    pending_ = false;
    // By now the previous worker's work is done, because running_ is cleared only in its final
    // queued call. Joining it is still needed before the assignment, since assigning to a joinable
    // std::thread calls std::terminate.
    if (worker_.joinable()) worker_.join();
    // dir and request are copied, so a later refresh changing dir_ and request_ does not affect
    // this run.
    worker_ = std::thread([this, dir = dir_, request = request_] {
        // The shared_ptr is copied into the final queued lambda, keeping the figures alive after
        // the worker's function has returned.
        auto figures = std::make_shared<OverviewFigures>();
        const Result r =
            ReadOverview(dir, request, figures.get(), [this](const OverviewFigures& f) {
                // f is captured by copy, so the shown figures do not depend on the worker's object
                // once the call is queued.
                QMetaObject::invokeMethod(
                    this, [this, f] { showFigures(f); }, Qt::QueuedConnection);
            });
        QMetaObject::invokeMethod(
            this,
            [this, figures, r] {
                // running_ is cleared on the page's thread before a pending start, which sets it
                // again.
                running_ = false;
                // A failure message is shown only when ReadOverview's result is not ok. arrived is
                // true here, so the lines count as final.
                showAttention(figures->attention, r.isOk() ? QString() : r.message(), true);
                if (pending_) start();
            },
            Qt::QueuedConnection);
    });
}

void OverviewPage::showFigures(const OverviewFigures& f) {
    shown_ = f;
    const QString tax = f.taxName;
    taxCollectedLabel_->setText(tax + " collected");
    taxPaidLabel_->setText(tax + " paid");
    taxOwedLabel_->setText(tax + " owed");
    heading_->setText((f.folderName.isEmpty() ? QString("All folders") : "Folder " + f.folderName) +
                      ", to " + ShortDateText(f.year.to));
    const PeriodSums* periods[] = {&f.month, &f.quarter, &f.year};
    const char* columnWords[] = {"this month", "this quarter", "this fiscal year"};
    for (int c = 0; c < 3; ++c) {
        findChild<QLabel*>(QString("%1Heading").arg(kColumns[c]))
            ->setToolTip(periodText(*periods[c]));
        for (int r = 0; r < 6; ++r) {
            QLabel* value = figure(QString(kColumns[c]) + kRows[r]);
            // Rows 3 to 5 take the tax name, the same way their row labels do, so the accessible
            // names match what is shown.
            const QString rowText = r < 3 ? QString(kRows[r])
                                          : (r == 3   ? tax + " collected"
                                             : r == 4 ? tax + " paid"
                                                      : tax + " owed");
            value->setText(figureText(*periods[c], r));
            value->setAccessibleName(rowText + ", " + columnWords[c]);
            value->setAccessibleDescription(rowText + " " + columnWords[c] + " (" +
                                            periodText(*periods[c]) + "): " + value->text());
        }
    }

    ChartData months;
    months.title = "The last twelve months";
    ChartSeries income{"Income", {}}, expenses{"Expenses", {}}, profit{"Profit", {}};
    for (const PeriodSums& m : f.months) {
        // Twelve months side by side leave room for a letter each, at any font
        // size; the month and year are read out.
        months.categories << QLocale().standaloneMonthName(DayToQDate(m.from).month(),
                                                           QLocale::NarrowFormat);
        // The narrow month names above can repeat, such as two Junes a year apart; the spoken text
        // keeps the full month and year.
        months.spokenCategories << QLocale().toString(DayToQDate(m.from), "MMMM yyyy");
        income.cents.push_back(m.income);
        expenses.cents.push_back(m.expenses);
        profit.cents.push_back(m.profit());
    }
    months.bars = {income, expenses};
    months.lines = {profit};
    months_->setData(months);

    // The largest at the top: horizontal bars run from the bottom up.
    ChartData accounts;
    accounts.title = "Where the money goes";
    accounts.horizontal = true;
    ChartSeries spent{"Expenses this fiscal year", {}};
    // Reverse order puts the first entry of largestExpenses in the last category.
    for (auto it = f.largestExpenses.rbegin(); it != f.largestExpenses.rend(); ++it) {
        // The amount first: a long name is cut short, never the amount.
        accounts.categories << AmountText(it->cents) + "  " + it->name;
        accounts.spokenCategories << it->name;
        spent.cents.push_back(it->cents);
    }
    accounts.bars = {spent};
    accounts_->setData(accounts);
    emit figuresShown();
}

void OverviewPage::showAttention(const std::vector<AttentionLine>& lines, const QString& failure,
                                 bool arrived) {
    // The old lines and their widgets are deleted before new ones are added, so a refresh never
    // leaves stale buttons.
    while (QLayoutItem* item = attention_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!failure.isEmpty()) {
        auto* label = new QLabel("The figures could not be read: " + failure, attentionBox_);
        label->setObjectName("OverviewFailure");
        label->setWordWrap(true);
        attention_->addWidget(label);
    }
    std::map<AttentionKind, int> seen;
    for (const AttentionLine& line : lines) {
        auto* button = new QPushButton(line.text, attentionBox_);
        // Counts per kind make object names distinct: the first Unfiled line is "AttentionUnfiled"
        // and the second is "AttentionUnfiled2".
        const int n = ++seen[line.kind];
        button->setObjectName(QString("Attention") + kindName(line.kind) +
                              (n > 1 ? QString::number(n) : QString()));
        button->setFlat(true);
        button->setStyleSheet("text-align: left");
        button->setAccessibleDescription(line.text);
        connect(button, &QPushButton::clicked, this, [this, line] { emit attentionChosen(line); });
        attention_->addWidget(button);
    }
    // "Nothing needs attention." shows only after a refresh ended without failure; before that the
    // box keeps kWaiting.
    if (lines.empty() && failure.isEmpty()) {
        auto* label = new QLabel(arrived ? "Nothing needs attention." : kWaiting, attentionBox_);
        label->setObjectName("AttentionNone");
        attention_->addWidget(label);
    }
    // Only a call from a finished refresh emits attentionShown, so the constructor's call stays
    // silent.
    if (arrived) emit attentionShown();
}
