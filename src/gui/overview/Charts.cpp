/*
 * Builds Qt Charts bar charts from ChartData, and shows them in ChartView. MakeChart turns each
 * bar series into a QBarSet and each line into a dashed QLineSeries, both on one category axis and
 * one value axis, in the palette's colours. DescribeChart gives the same figures as text.
 * ChartView keeps its own copy of the data and of the chosen category. It builds a whole new chart
 * on new data or on a palette or font change, then applies the selection again to the new bar
 * sets.
 */
#include "gui/overview/Charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QEvent>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cstdlib>

#include "core/conversions/DbUtil.h"

namespace {

// The bars take this share of their category's width, as QAbstractBarSeries
// draws them by default.
constexpr double kBarWidth = 0.5;

// QColor lightness runs from 0 to 255, so a window colour below the middle counts as dark.
bool darkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

// Every axis colour comes from a palette role, so the axes follow the theme that the chart is
// built in.
void paintAxis(QAbstractAxis* axis, const QPalette& palette, const QFont& font) {
    axis->setLabelsBrush(palette.color(QPalette::WindowText));
    axis->setLabelsFont(font);
    axis->setLinePenColor(palette.color(QPalette::Mid));
    axis->setGridLineColor(palette.color(QPalette::Midlight));
    axis->setTitleBrush(palette.color(QPalette::WindowText));
}

}  // namespace

QColor BarColour(const QPalette& palette, int series) {
    // Blue and orange stay apart for the common colour-vision deficiencies.
    static const char* const light[] = {"#0072B2", "#E69F00", "#009E73",
                                        "#CC79A7", "#56B4E9", "#D55E00"};
    static const char* const dark[] = {"#56B4E9", "#E69F00", "#2CC59A",
                                       "#E08FC0", "#9AD0F0", "#FF7F3F"};
    // std::abs and then % 6 map any int, negatives included, to one of the six entries. For
    // example, series 7 gives 1 and series -2 gives 2.
    const int i = std::abs(series) % 6;
    return QColor(darkPalette(palette) ? dark[i] : light[i]);
}

QString AmountText(long long cents) {
    // Cents become units by dividing by 100. trimmed() removes the padding that the field width of
    // 14 adds.
    return FormatNumber("%14.2n", static_cast<double>(cents) / 100.0).trimmed();
}

QChart* MakeChart(const ChartData& data, const QPalette& palette, const QFont& font) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(palette.color(QPalette::Base));
    chart->setPlotAreaBackgroundVisible(false);
    chart->setTitle(data.title);
    chart->setTitleBrush(palette.color(QPalette::WindowText));
    QFont titleFont = font;
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->legend()->setFont(font);
    chart->legend()->setLabelColor(palette.color(QPalette::WindowText));
    chart->legend()->setAlignment(Qt::AlignBottom);

    // The cast gives both branches of ?: the same type.
    QAbstractBarSeries* bars = data.horizontal
                                   ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                   : new QBarSeries;
    bars->setBarWidth(kBarWidth);
    chart->setLocalizeNumbers(true);
    // Both bounds start at 0, so the value axis always includes zero. All-positive figures start
    // the axis at 0, and all-negative ones end it at or above 1 (see the range set below).
    long long low = 0, high = 0;
    for (size_t s = 0; s < data.bars.size(); ++s) {
        auto* set = new QBarSet(data.bars[s].name);
        const int colour = data.bars[s].colour;
        // A colour given in the series keeps its hue whatever its position. A colour of -1 falls
        // back to the series index s.
        set->setColor(BarColour(palette, colour >= 0 ? colour : static_cast<int>(s)));
        // The border in the background colour keeps neighbouring bars apart.
        set->setBorderColor(palette.color(QPalette::Base));
        set->setSelectedColor(palette.color(QPalette::Highlight));
        for (long long c : data.bars[s].cents) {
            *set << static_cast<double>(c) / 100.0;
            low = std::min(low, c);
            high = std::max(high, c);
        }
        bars->append(set);
    }
    chart->addSeries(bars);
    // The axis keeps one of equal labels (two Junes, two accounts of one
    // name): a later one differs by spaces of no width.
    QStringList labels;
    // Given the labels "Jun", "Jun", "Jun", the second becomes "Jun" plus one zero-width space and
    // the third gets two, so all three stay distinct.
    for (QString label : data.categories) {
        while (labels.contains(label)) label += QChar(0x200B);
        labels << label;
    }
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    auto* values = new QValueAxis;
    values->setLabelFormat("%.0f");
    // Horizontal charts swap the axes: categories go on the left and values along the bottom.
    chart->addAxis(categories, data.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, data.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    bars->attachAxis(categories);
    bars->attachAxis(values);
    for (const ChartSeries& l : data.lines) {
        auto* line = new QLineSeries;
        line->setName(l.name);
        QPen pen(palette.color(QPalette::WindowText));
        pen.setWidthF(2.5);
        pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        line->setPointsVisible(true);
        for (size_t i = 0; i < l.cents.size(); ++i) {
            // Point i takes x = i, so it sits over category i on the category axis.
            line->append(static_cast<double>(i), static_cast<double>(l.cents[i]) / 100.0);
            low = std::min(low, l.cents[i]);
            high = std::max(high, l.cents[i]);
        }
        chart->addSeries(line);
        line->attachAxis(categories);
        line->attachAxis(values);
    }
    // The top is at least 1, so an all-zero chart gets the range 0 to 1 rather than an empty one.
    // applyNiceNumbers then rounds both ends outward to tidy values.
    values->setRange(static_cast<double>(low) / 100.0,
                     std::max(1.0, static_cast<double>(high) / 100.0));
    values->applyNiceNumbers();
    values->setTickCount(data.horizontal ? 3 : 5);

    paintAxis(categories, palette, font);
    paintAxis(values, palette, font);
    return chart;
}

// Each category gives one sentence, listing only the series that have an amount at that index.
// value(c, categories[c]) falls back to the shown label when spokenCategories is shorter.
QString DescribeChart(const ChartData& data) {
    QStringList sentences;
    if (!data.title.isEmpty()) sentences << data.title + ".";
    for (qsizetype c = 0; c < data.categories.size(); ++c) {
        QStringList parts;
        const auto at = static_cast<size_t>(c);
        for (const auto* group : {&data.bars, &data.lines})
            for (const ChartSeries& s : *group)
                if (at < s.cents.size()) parts << s.name + " " + AmountText(s.cents[at]);
        sentences << data.spokenCategories.value(c, data.categories[c]) + ": " + parts.join(", ") +
                         ".";
    }
    return sentences.join(" ");
}

ChartView::ChartView(QWidget* parent) : QChartView(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setRenderHint(QPainter::Antialiasing);
    // An empty chart from the start means chart() is never null when rebuild deletes the old one.
    setChart(new QChart);
}

void ChartView::setData(const ChartData& data) {
    data_ = data;
    // A current category past the new data's end is dropped, so setCurrent never indexes out of
    // range.
    if (current_ >= data_.categories.size()) current_ = -1;
    rebuild();
}

// The new chart is installed before the old one is deleted. Bar clicks are connected again each
// time because the old bar sets go with the old chart.
void ChartView::rebuild() {
    QChart* chart = MakeChart(data_, palette(), font());
    QChart* old = this->chart();
    setChart(chart);
    delete old;
    for (QAbstractSeries* s : chart->series()) {
        auto* bars = qobject_cast<QAbstractBarSeries*>(s);
        if (bars == nullptr) continue;
        for (QBarSet* set : bars->barSets()) {
            connect(set, &QBarSet::clicked, this, [this](int category) {
                setCurrent(category);
                emit chosen(category);
            });
        }
    }
    setAccessibleDescription(DescribeChart(data_));
    setCurrent(current_);
}

void ChartView::setCurrent(int category) {
    // -1 clears the selection, and any other value outside the categories is ignored, leaving
    // current_ as it was.
    if (category < -1 || category >= data_.categories.size()) return;
    current_ = category;
    for (QAbstractSeries* s : chart()->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
            for (QBarSet* set : bars->barSets()) {
                set->deselectAllBars();
                if (current_ >= 0) set->selectBar(current_);
            }
    if (current_ >= 0) {
        // What the chosen category holds, read out as the user moves.
        ChartData one;
        one.categories = {data_.categories[current_]};
        one.spokenCategories = {data_.spokenCategories.value(current_, one.categories[0])};
        for (const ChartSeries& b : data_.bars)
            one.bars.push_back({b.name, {b.cents.at(static_cast<size_t>(current_))}});
        for (const ChartSeries& l : data_.lines)
            one.lines.push_back({l.name, {l.cents.at(static_cast<size_t>(current_))}});
        setAccessibleName(DescribeChart(one));
        setToolTip(DescribeChart(one));
    }
}

// Returns a default QPoint when there is no bar series or the series index is out of range. Only
// the first bar series found is used.
QPoint ChartView::barCentre(int series, int category) const {
    QAbstractBarSeries* bars = nullptr;
    for (QAbstractSeries* s : chart()->series())
        if ((bars = qobject_cast<QAbstractBarSeries*>(s)) != nullptr) break;
    if (bars == nullptr || series < 0 || series >= bars->count()) return {};
    const int sets = bars->count();
    // Bars of one category share kBarWidth side by side. For example, with 2 sets, category 3 and
    // series 1: 3 - 0.25 + 1.5 * 0.25 = 3.125. along is half the bar's value, its middle, and the
    // point goes through chart, scene and view coordinates.
    const double across = category - kBarWidth / 2 + (series + 0.5) * kBarWidth / sets;
    const double along = bars->barSets().at(series)->at(category) / 2;
    const QPointF at = data_.horizontal ? QPointF(along, across) : QPointF(across, along);
    const QPointF inChart = chart()->mapToPosition(at, bars);
    return mapFromScene(chart()->mapToScene(inChart));
}

void ChartView::keyPressEvent(QKeyEvent* event) {
    const int n = static_cast<int>(data_.categories.size());
    // Horizontal bars run from the bottom up: Up moves to the next.
    const int back = data_.horizontal ? Qt::Key_Down : Qt::Key_Up;
    const int key = event->key();
    // With nothing current, both directions land on category 0. Moving back stops at 0, and moving
    // forward stops at n - 1.
    if (key == Qt::Key_Left || key == back) {
        if (n > 0) setCurrent(current_ <= 0 ? 0 : current_ - 1);
        return;
    }
    if (key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        if (n > 0) setCurrent(current_ < 0 ? 0 : std::min(n - 1, current_ + 1));
        return;
    }
    switch (key) {
        case Qt::Key_Home:
            if (n > 0) setCurrent(0);
            return;
        case Qt::Key_End:
            if (n > 0) setCurrent(n - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Enter and Space emit only when a category is current.
            if (current_ >= 0) emit chosen(current_);
            return;
        default:
            QChartView::keyPressEvent(event);
    }
}

void ChartView::changeEvent(QEvent* event) {
    QChartView::changeEvent(event);
    // Colours and fonts are fixed into the chart when MakeChart runs, so a palette or font change
    // needs a rebuild.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) rebuild();
}
