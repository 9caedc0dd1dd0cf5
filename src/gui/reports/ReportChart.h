// The chart of a report, drawn from the rows the report keeps as data so
// that the chart and the table never disagree: the weekly and monthly
// profit reports (each period's income, expenses and net profit) and the
// income and expense summaries (each account's total for the period).
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>
#include <optional>

#include "gui/overview/Charts.h"

class ReportWriter;

// The report's chart, or none for a report that has no chart or was not
// kept as data.
std::optional<ChartData> ReportChart(const ReportWriter& report);

// Draws the chart into area on a page, as on paper: dark on white whatever
// the window's colours, its labels in font at its point size on the page.
void DrawChartOnPage(QPainter& painter, const QRect& area, const ChartData& data,
                     const QFont& font);
