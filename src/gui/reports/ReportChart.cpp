#include "gui/reports/ReportChart.h"

#include <QDate>
#include <QGraphicsScene>
#include <QLocale>
#include <QPaintDevice>
#include <algorithm>

#include "core/reports/ReportData.h"
#include "core/reports/ReportWriter.h"

namespace {

constexpr size_t kLabelsAtMost = 13;

// A money cell as kept ("-12.34"), in cents; an empty cell is 0.
long long CellCents(const ReportData& data, int column, int row) {
    QString text = data.cell(column, row);
    text.remove('.');
    return text.toLongLong();
}

bool IsRecord(const ReportData& data, int row) {
    return data.cell(0, row) == line_kind::kRecord;
}

// Each period: taxable and nontaxable income and all expenses as bars, the
// net profit as a line, all as the report's own columns give them.
ChartData ProfitChart(const ReportData& data, const QString& title, bool weekly) {
    const int date = 1;
    const int ti = data.column("Taxable Income"), ni = data.column("Nontaxable Income");
    const int de = data.column("Deductible Expenses"), ne = data.column("Nondeductible Expenses");
    const int net = data.column("Net Profit");
    ChartData chart;
    chart.title = title;
    // Income in blues, the darker taxable, expenses in orange, as on the
    // overview.
    ChartSeries taxable{"Taxable Income", {}, 0}, nontaxable{"Nontaxable Income", {}, 4};
    ChartSeries expenses{"Expenses", {}, 1}, profit{"Net Profit", {}};
    const QLocale locale;
    std::vector<QDate> endings;
    for (int r = 0; r < data.rowCount(); ++r)
        if (IsRecord(data, r))
            endings.push_back(QDate::fromString(data.cell(date, r), Qt::ISODate));
    // Under a window's width a label takes the room of at most one
    // category in thirteen at a 14-point font: a longer report names every
    // second (third, ...) period, the others read out only.
    const size_t step = std::max<size_t>(1, (endings.size() + kLabelsAtMost - 1) / kLabelsAtMost);
    const char* format = weekly ? "d MMM" : step > 1 ? "MMM yy" : "MMM";
    for (size_t i = 0; i < endings.size(); ++i) {
        chart.categories << (i % step == 0 ? locale.toString(endings[i], format) : QString());
        chart.spokenCategories << (weekly ? "Week ending " + locale.toString(endings[i], "d MMMM yyyy")
                                          : locale.toString(endings[i], "MMMM yyyy"));
    }
    for (int r = 0; r < data.rowCount(); ++r) {
        if (!IsRecord(data, r)) continue;
        taxable.cents.push_back(CellCents(data, ti, r));
        nontaxable.cents.push_back(CellCents(data, ni, r));
        expenses.cents.push_back(CellCents(data, de, r) + CellCents(data, ne, r));
        profit.cents.push_back(CellCents(data, net, r));
    }
    chart.bars = {taxable, nontaxable, expenses};
    chart.lines = {profit};
    return chart;
}

// Each account's total for the period, its bar along the amounts.
ChartData SummaryChart(const ReportData& data, const QString& title) {
    const int name = data.column("Account Name"), period = data.column("Period Total");
    ChartData chart;
    chart.title = title;
    chart.horizontal = true;
    ChartSeries totals{"Period Total", {}, 0};
    for (int r = 0; r < data.rowCount(); ++r) {
        if (!IsRecord(data, r)) continue;
        // Expenses in orange, income in blue, as on the overview: the
        // sections say which ("Deductible Expenses").
        if (data.cell(1, r).endsWith("Expenses")) totals.colour = 1;
        chart.categories << data.cell(name, r).trimmed();
        totals.cents.push_back(CellCents(data, period, r));
    }
    chart.bars = {totals};
    return chart;
}

}  // namespace

std::optional<ChartData> ReportChart(const ReportWriter& report) {
    const ReportData* data = report.data();
    if (data == nullptr) return std::nullopt;
    const QString title = report.titles().value(0).trimmed();
    const int first = data->columns().size() > 1 ? 1 : 0;
    const QString dates = data->columns()[static_cast<size_t>(first)].name;
    if (data->column("Net Profit") > 0 && (dates == "Month Ending" || dates == "Week Ending"))
        return ProfitChart(*data, title, dates == "Week Ending");
    if (data->column("Period Total") > 0 && data->column("Account Name") > 0)
        return SummaryChart(*data, title);
    return std::nullopt;
}

void DrawChartOnPage(QPainter& painter, const QRect& area, const ChartData& data,
                     const QFont& font) {
    QPalette paper;
    paper.setColor(QPalette::Window, Qt::white);
    paper.setColor(QPalette::Base, Qt::white);
    paper.setColor(QPalette::WindowText, Qt::black);
    paper.setColor(QPalette::Text, Qt::black);
    paper.setColor(QPalette::Mid, Qt::darkGray);
    paper.setColor(QPalette::Midlight, Qt::lightGray);
    paper.setColor(QPalette::Highlight, Qt::darkBlue);
    // The chart is laid out at the screen's 96 pixels an inch and scaled
    // onto the page; a font sized in those pixels keeps its points there.
    const double scale = painter.device()->logicalDpiX() / 96.0;
    QFont onPage = font;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    onPage.setPixelSize(std::max(1, qRound(points * 96.0 / 72.0)));
    // Letters one by one, no "fi" made one: the PDF's words are found and
    // copied as they are spelt.
    onPage.setStyleStrategy(QFont::PreferNoShaping);
    const QRectF laidOut(0, 0, area.width() / scale, area.height() / scale);
    QGraphicsScene scene;
    QChart* chart = MakeChart(data, paper, onPage);
    scene.addItem(chart);
    chart->setGeometry(laidOut);
    scene.setSceneRect(laidOut);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(area), laidOut);
}
